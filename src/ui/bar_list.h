// The highlight-bar list behind the menus and the pick lists: rows of text under a bar
// that Up and Down move round the list, from the last row to the first and back. The bar
// shows its row's cells with the colours swapped. Each list feeds it its rows (a menu its
// labels, a pick list a page of records) and acts on the keys it hands back:
//
//   BarList list{rows, 1, 2, 1, 41, scheme.C_MUTXT, scheme.C_HELP, 0, get_key};
//   draw_bar_rows(list);
//   for (;;) {
//       BarKey pressed = read_bar_list(&list);
//       if (pressed.key == KEY_ENTER_CODE) return list.selected;
//       if (pressed.key == 0 && pressed.code == KEY_PGDN) ...
//   }
#pragma once

#include <string>
#include <vector>

struct BarRow {
    std::string text;
    int accent = -1;  // the character of the text kept in the accent colour (a menu's hot key), -1 for none
};

struct BarList {
    std::vector<BarRow> rows;
    int first_row;           // the current window's row of the first row
    int text_col;            // where each row's text starts
    int bar_col, bar_width;  // the cells of a row that the bar covers
    int fg, bg;              // a row's colours
    int accent_fg;           // the accent's foreground, on the row's or the bar's background
    int (*read)();           // read_key, which first empties the type-ahead, or get_key
    int selected = 0;        // the row under the bar, from 0
};

// The key that ended a read: Enter, Escape, another key's code, or 0 for an extended key.
struct BarKey {
    int key;
    int code;  // an extended key's second code; never Up or Down, which move the bar
};

// Writes every row, each followed by a line end, and its accent.
void draw_bar_rows(const BarList& list);
// Shows the bar on the selected row, or takes it off.
void show_bar(const BarList& list, bool on);
// Moves the bar to a row and shows it there.
void select_bar_row(BarList* list, int row);
// Shows the bar and reads keys until one that is not Up or Down. The bar stays shown
// after Enter and Escape and is taken off after any other key.
BarKey read_bar_list(BarList* list);
