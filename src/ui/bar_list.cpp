/*
 * Draws rows of text and moves a bar among them by recolouring cells, without writing the text
 * again. The selected index is the only state that changes between keys.
 */
#include "ui/bar_list.h"

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

void colour_row(const BarList& list, int index, int fg, int bg) {
    const int row = list.first_row + index;
    recolour_at(fg, bg, row, list.bar_col, list.bar_width);
    // Done after the whole bar, which would otherwise paint over the accent.
    const int accent = list.rows[size_t(index)].accent;
    if (accent >= 0) recolour_at(list.accent_fg, bg, row, list.text_col + accent, 1);
}

// Up and Down go round the list; false for any other code.
bool moved(BarList* list, int code) {
    if (code != KEY_UP && code != KEY_DOWN) return false;
    const int count = int(list->rows.size());
    if (count == 0) return true;
    // With 3 rows, Up from 0 gives 2 and Down from 2 gives 0.
    if (code == KEY_UP)
        list->selected = list->selected == 0 ? count - 1 : list->selected - 1;
    else
        list->selected = list->selected + 1 < count ? list->selected + 1 : 0;
    return true;
}

}  // namespace

void draw_bar_rows(const BarList& list) {
    for (size_t i = 0; i < list.rows.size(); ++i) {
        const BarRow& row = list.rows[i];
        put_fmt_at(list.first_row + int(i), list.text_col, "%s\n", row.text.c_str());
        if (row.accent >= 0)
            recolour_at(list.accent_fg, list.bg, list.first_row + int(i), list.text_col + row.accent, 1);
    }
}

void show_bar(const BarList& list, bool on) {
    // Also covers an empty list, where selected 0 names no row.
    if (list.selected < 0 || list.selected >= int(list.rows.size())) return;
    if (on)
        colour_row(list, list.selected, list.bg, list.fg);
    else
        colour_row(list, list.selected, list.fg, list.bg);
}

void select_bar_row(BarList* list, int row) {
    list->selected = row;
    show_bar(*list, true);
}

BarKey read_bar_list(BarList* list) {
    for (;;) {
        show_bar(*list, true);
        int key = list->read();
        if (key == KEY_ENTER_CODE || key == KEY_ESCAPE_CODE) return {key, 0};
        // Taken off before moved changes selected, or the old row would keep the bar's colours.
        show_bar(*list, false);
        if (key != 0) return {key, 0};
        // Read with get_key even when the list reads with read_key, whose emptying of the
        // type-ahead could drop the second code.
        int code = get_key();
        if (!moved(list, code)) return {0, code};
    }
}
