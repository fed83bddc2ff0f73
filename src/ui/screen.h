// The cell screen and its windows. Positions given to the drawing operations are
// relative to the interior of the current window, (1, 1) being its first cell; text
// wraps inside the interior and never scrolls it.
#pragma once

#include <cstdint>

struct WindowRec {
    int16_t top;     // outer edges, frame included
    int16_t bottom;  // 0 marks a free entry
    int16_t left;
    int16_t right;
    int16_t shadow;  // a shadow was laid and is part of the saved area
    int16_t border;  // 0 or 1: how far the interior lies inside the outer edges
    unsigned char* saved;
    int16_t cursor_row;  // absolute, kept while another window is current
    int16_t cursor_col;
    int16_t background;
    int16_t foreground;
};

constexpr int WINDOW_COUNT = 10;

extern WindowRec window_table[WINDOW_COUNT];
extern int16_t current_window;

int16_t init_screen(int fg, int bg);
void shutdown_screen();

int16_t open_window(int top, int bottom, int left, int right, int fg, int bg, int shadow, int border);
void select_window(int n);
void close_window(int n);
void frame_window(int n, int style, const char* title, int fg, int bg);
void clear_window();

void goto_rc(int row, int col);
void put_char(int c);
void put_text(const char* s);
void put_text_at(int row, int col, const char* s);
void put_fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put_fmt_at(int row, int col, const char* format, ...) __attribute__((format(printf, 3, 4)));
void clear_chars(int n);
void clear_at(int row, int col, int n);
void clear_rows(int from, int to);
void set_colour(int fg, int bg);
void recolour_at(int fg, int bg, int row, int col, int n);
void scroll_up();
void scroll_down();
void erase_back();

// The current window's colours and absolute cursor, for screens that draw their own cursor.
int current_foreground();
int current_background();
int cursor_row();
int cursor_col();
// Writes one cell at the cursor without moving it.
void put_cell_at_cursor(unsigned char c);
unsigned char char_at_cursor();
