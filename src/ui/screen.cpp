/*
 * Draws text windows straight into the display memory, two bytes to a cell: the character, then
 * its colour attribute. window_table holds the windows by number; entry 0 is the whole screen, set
 * up by init_screen, and an entry whose bottom is 0 is free. The current window's edges, cursor
 * and colours are copied into the variables below, which the writing routines use, and
 * select_window swaps them. Opening a window saves the cells it covers and closing puts them back,
 * so overlapping windows must be closed in the reverse order of opening.
 */
#include "ui/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/console.h"

WindowRec window_table[WINDOW_COUNT];
int16_t current_window = 0;

namespace {

// The current window's edges and border, copied out of its entry.
int win_top = 1, win_bottom = CONSOLE_ROWS, win_left = 1, win_right = CONSOLE_COLS, win_border = 0;
// The cursor in screen coordinates, not window ones; cur_offset is the same cell in screen_memory.
// Change them through set_cursor so that the three agree.
int cur_row = 1, cur_col = 1;
int cur_offset = 0;
int cur_fg = 7, cur_bg = 0;
unsigned char* screen_memory = display_memory;
int saved_cursor_row = 0, saved_cursor_col = 0;

// Background in the high four bits, foreground in the low: 15 on 5 gives 0x5F.
unsigned char attribute(int fg, int bg) { return static_cast<unsigned char>(((bg << 4) | fg) & 0xFF); }

int first_row() { return win_top + win_border; }
int last_row() { return win_bottom - win_border; }
int first_col() { return win_left + win_border; }
int last_col() { return win_right - win_border; }

void set_cursor(int row, int col) {
    cur_row = row;
    cur_col = col;
    cur_offset = cell_offset(row, col);
}

// Past the last interior cell the cursor wraps to the first one; nothing scrolls.
void advance_cursor() {
    int row = cur_row, col = cur_col + 1;
    if (col > last_col()) {
        col = first_col();
        if (++row > last_row()) row = first_row();
    }
    set_cursor(row, col);
}

void write_cell(int row, int col, unsigned char c, unsigned char attr) {
    int at = cell_offset(row, col);
    screen_memory[at] = c;
    screen_memory[at + 1] = attr;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void copy_area(const WindowRec& w, bool save) {
    // Bytes per row, shadow column included: left 10, right 20 and shadow 1 make 12 cells, 24
    // bytes. open_window sizes the saved buffer by the same sums, so the two must change together.
    int width = (w.right + w.shadow - w.left + 1) * 2;
    unsigned char* buffer = w.saved;
    for (int row = w.top; row <= w.bottom + w.shadow; ++row, buffer += width) {
        unsigned char* cells = &screen_memory[cell_offset(row, w.left)];
        if (save)
            std::memcpy(buffer, cells, size_t(width));
        else
            std::memcpy(cells, buffer, size_t(width));
    }
}

// The shadow darkens the cells right of and below the window but keeps their characters.
void lay_shadow(const WindowRec& w) {
    for (int row = w.top + 1; row <= w.bottom + 1; ++row) screen_memory[cell_offset(row, w.right + 1) + 1] = 8;
    for (int col = w.left + 1; col <= w.right; ++col) screen_memory[cell_offset(w.bottom + 1, col) + 1] = 8;
}

struct FrameGlyphs {
    unsigned char top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

const FrameGlyphs frame_styles[] = {
    {218, 191, 192, 217, 196, 179},
    {201, 187, 200, 188, 205, 186},
    {176, 176, 176, 176, 176, 176},
};

}  // namespace

int16_t init_screen(int fg, int bg) {
    for (int n = 1; n < WINDOW_COUNT; ++n) {
        delete[] window_table[n].saved;
        window_table[n] = WindowRec{};
    }
    window_table[0] = WindowRec{1, CONSOLE_ROWS, 1, CONSOLE_COLS, 0, 0, nullptr, 1, 1, int16_t(bg), int16_t(fg)};
    current_window = 0;
    win_top = 1, win_bottom = CONSOLE_ROWS, win_left = 1, win_right = CONSOLE_COLS, win_border = 0;
    set_cursor(1, 1);
    cur_fg = fg;
    cur_bg = bg;
    int mode = console_text_mode();
    screen_memory = display_memory;  // one display memory serves colour and monochrome modes
    console_get_cursor(&saved_cursor_row, &saved_cursor_col);
    console_set_cursor(CONSOLE_ROWS, 0);
    return int16_t(mode);
}

void shutdown_screen() {
    // Highest number first, so that windows opened in number order come off the screen with the
    // topmost first.
    for (int n = WINDOW_COUNT - 1; n >= 1; --n)
        if (window_table[n].bottom != 0) close_window(n);
    console_set_cursor(saved_cursor_row, saved_cursor_col);
}

// The edges given are the interior's; the entry keeps the outer ones, so rows 21 to 22 with border
// 1 are stored as 20 to 23, unless clamp holds them at the screen's edge. Returns 0 when no entry
// is free or memory runs out; close_window ignores that number.
int16_t open_window(int top, int bottom, int left, int right, int fg, int bg, int shadow, int border) {
    int n = 1;
    while (n < WINDOW_COUNT && window_table[n].bottom != 0) ++n;
    if (n == WINDOW_COUNT) return 0;

    WindowRec w{};
    w.top = int16_t(clamp(top - border, 1, CONSOLE_ROWS));
    w.bottom = int16_t(clamp(bottom + border, 1, CONSOLE_ROWS));
    w.left = int16_t(clamp(left - border, 1, CONSOLE_COLS - 1));
    w.right = int16_t(clamp(right + border, 1, CONSOLE_COLS));
    w.shadow = int16_t(shadow ? 1 : 0);
    // A shadow needs one more row and column on the screen. This is settled before the buffer is
    // sized and filled.
    if (w.bottom == CONSOLE_ROWS || w.right == CONSOLE_COLS) w.shadow = 0;
    w.border = int16_t(border);
    size_t cells = size_t(w.right + w.shadow - w.left + 1) * size_t(w.bottom + w.shadow - w.top + 1);
    w.saved = new (std::nothrow) unsigned char[cells * 2];
    if (!w.saved) return 0;
    // Saved before the shadow is laid, else closing would bring the shadow back with the old
    // cells.
    copy_area(w, true);
    if (w.shadow) lay_shadow(w);
    w.cursor_row = w.top;
    w.cursor_col = w.left;
    w.background = int16_t(bg);
    w.foreground = int16_t(fg);
    // The entry must be in the table first, because select_window refuses one whose bottom is 0,
    // and clear_window blanks whichever window is current.
    window_table[n] = w;
    select_window(n);
    clear_window();
    return int16_t(n);
}

void select_window(int n) {
    if (n < 0 || n >= WINDOW_COUNT || window_table[n].bottom == 0 || n == current_window) return;
    WindowRec& old = window_table[current_window];
    // A window just closed has bottom 0 and gets no cursor written back. Colours need no saving
    // here, since set_colour keeps them in the entry.
    if (old.bottom != 0) {
        old.cursor_row = int16_t(cur_row);
        old.cursor_col = int16_t(cur_col);
    }
    const WindowRec& w = window_table[n];
    win_top = w.top, win_bottom = w.bottom, win_left = w.left, win_right = w.right, win_border = w.border;
    set_cursor(w.cursor_row, w.cursor_col);
    cur_fg = w.foreground;
    cur_bg = w.background;
    current_window = int16_t(n);
}

void close_window(int n) {
    if (n <= 0 || n >= WINDOW_COUNT || window_table[n].bottom == 0) return;
    WindowRec& w = window_table[n];
    copy_area(w, false);
    unsigned char* buffer = w.saved;
    // Marking the entry free before select_window keeps it from being treated as the old open
    // window; window 0 becomes current whichever window was closed.
    w.bottom = 0;
    w.saved = nullptr;
    select_window(0);
    delete[] buffer;
}

void frame_window(int n, int style, const char* title, int fg, int bg) {
    int remembered = current_window;
    select_window(n);
    if (n < 0 || n >= WINDOW_COUNT || window_table[n].bottom == 0) return;
    const WindowRec& w = window_table[n];
    if (w.border == 0) return;
    const FrameGlyphs& g = frame_styles[(style >= 1 && style <= 3 ? style : 1) - 1];
    unsigned char attr = attribute(fg, bg);
    for (int row = w.top; row < w.bottom; ++row) {
        write_cell(row, w.left, g.vertical, attr);
        write_cell(row, w.right, g.vertical, attr);
    }
    for (int col = w.left; col < w.right; ++col) {
        write_cell(w.top, col, g.horizontal, attr);
        write_cell(w.bottom, col, g.horizontal, attr);
    }
    if (title) {
        for (int col = w.left + 2; *title && col <= w.right - 1; ++col, ++title)
            write_cell(w.top, col, static_cast<unsigned char>(*title), attr);
    }
    // The corners come last, over the line pieces the loops above left there.
    write_cell(w.top, w.left, g.top_left, attr);
    write_cell(w.top, w.right, g.top_right, attr);
    write_cell(w.bottom, w.left, g.bottom_left, attr);
    write_cell(w.bottom, w.right, g.bottom_right, attr);
    select_window(remembered);
}

// Writes as many blanks as the outer size holds: the writes wrap inside the interior,
// so the whole interior is blanked and the frame stays.
void clear_window() {
    goto_rc(1, 1);
    int count = (win_right - win_left + 1) * (win_bottom - win_top + 1);
    for (int i = 0; i < count; ++i) put_char(' ');
    goto_rc(1, 1);
}

// Row 1, column 1 is the first interior cell: with the outer left edge at 2 and a border of 1,
// column 1 is screen column 3. A position beyond the bottom or right edge is pulled back to the
// last interior row or column.
void goto_rc(int row, int col) {
    int r = win_top + win_border + row - 1;
    int c = win_left + win_border + col - 1;
    if (r < 1) r = 1;
    if (c < 1) c = 1;
    if (r >= win_bottom) r = win_bottom - win_border;
    if (c >= win_right) c = win_right - win_border;
    set_cursor(r, c);
}

void put_char(int c) {
    if (c == 10) {
        int row = cur_row + 1;
        if (row > last_row()) row = first_row();
        set_cursor(row, first_col());
        return;
    }
    screen_memory[cur_offset] = static_cast<unsigned char>(c);
    screen_memory[cur_offset + 1] = attribute(cur_fg, cur_bg);
    advance_cursor();
}

void put_text(const char* s) {
    while (*s) put_char(static_cast<unsigned char>(*s++));
}

void put_text_at(int row, int col, const char* s) {
    goto_rc(row, col);
    put_text(s);
}

namespace {

// The formatted text is built in a buffer of 260 bytes; a longer result is cut there.
void put_formatted(const char* format, va_list args) {
    char text[260];
    std::vsnprintf(text, sizeof text, format, args);
    put_text(text);
}

}  // namespace

void put_fmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    put_formatted(format, args);
    va_end(args);
}

void put_fmt_at(int row, int col, const char* format, ...) {
    goto_rc(row, col);
    va_list args;
    va_start(args, format);
    put_formatted(format, args);
    va_end(args);
}

void clear_chars(int n) {
    // A count outside 1 to 255 means the rest of the row. The blanks stop at the last interior
    // column and the cursor does not move, which edit_field_at relies on to start typing at the
    // field's first cell.
    if (n < 1 || n > 255) n = 255;
    unsigned char attr = attribute(cur_fg, cur_bg);
    for (int col = cur_col; col <= last_col() && n > 0; ++col, --n) write_cell(cur_row, col, ' ', attr);
}

void clear_at(int row, int col, int n) {
    goto_rc(row, col);
    clear_chars(n);
}

void clear_rows(int from, int to) {
    for (int row = from; row < to; ++row) {
        goto_rc(row, 1);
        clear_chars(255);
    }
}

void set_colour(int fg, int bg) {
    cur_fg = fg;
    cur_bg = bg;
    window_table[current_window].foreground = int16_t(fg);
    window_table[current_window].background = int16_t(bg);
}

void recolour_at(int fg, int bg, int row, int col, int n) {
    if (row < 1 || n < 1) return;
    int kept_fg = cur_fg, kept_bg = cur_bg;
    set_colour(fg, bg);
    goto_rc(row, col);
    // Writing each character back over itself gives it the new attribute and moves on, wrapping at
    // the row's end.
    for (int i = 0; i < n; ++i) put_char(screen_memory[cur_offset]);
    set_colour(kept_fg, kept_bg);
}

void scroll_up() { console_scroll(first_row(), first_col(), last_row(), last_col(), true, attribute(cur_fg, cur_bg)); }

void scroll_down() {
    console_scroll(first_row(), first_col(), last_row(), last_col(), false, attribute(cur_fg, cur_bg));
}

void erase_back() {
    int row = cur_row, col = cur_col - 1;
    if (col < win_left) {
        col = win_right;
        if (row > win_top) --row;
    }
    set_cursor(row, col);
    // The cursor stays on the blanked cell, so the next put_char fills it; the attribute is
    // unchanged.
    screen_memory[cur_offset] = ' ';
}

int current_foreground() { return cur_fg; }
int current_background() { return cur_bg; }
int cursor_row() { return cur_row; }
int cursor_col() { return cur_col; }

// Does not move the cursor, so edit_field can draw its block and then blank it in the same cell.
void put_cell_at_cursor(unsigned char c) {
    screen_memory[cur_offset] = c;
    screen_memory[cur_offset + 1] = attribute(cur_fg, cur_bg);
}

unsigned char char_at_cursor() { return screen_memory[cur_offset]; }
