/*
 * Runs the typing loop of an entry field on top of the screen cursor and the key reader. In that
 * loop n counts the characters held, and the cursor stands just after the last of them on the
 * screen. The buffer gets its new terminating zero when an ending key comes, so it needs room for
 * the width plus one. f1_hint_active, set by show_f1_hint, decides whether function keys can end
 * the entry.
 */
#include "ui/field_entry.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ui/keyboard.h"
#include "ui/screen.h"

bool edit_upper_case = false;
bool f1_hint_active = false;
const char NUMERIC_CHARS[] = "0123456789+-.";

namespace {

constexpr int BLOCK_CURSOR = 219;
constexpr int REJECTED_KEY = 255;

void erase_text(int* n) {
    for (; *n > 0; --*n) erase_back();
}

int finish_entry(char* buffer, int n, int key) {
    buffer[n] = '\0';
    edit_upper_case = false;
    return key;
}

// Key 0 is tested first, as strchr would find it in the string's terminating zero.
bool is_numeric_char(int key) { return key != 0 && std::strchr(NUMERIC_CHARS, key) != nullptr; }

}  // namespace

int edit_field(char* buffer, int width) {
    const bool numeric = width < 0;
    const int size = numeric ? -width : width;
    int n = int(std::strlen(buffer));
    bool prefilled = false;
    if (n > 0) {
        put_text(buffer);
        prefilled = true;
    }
    for (;;) {
        put_cell_at_cursor(BLOCK_CURSOR);
        int key = get_key();
        put_cell_at_cursor(' ');
        if (key == 0) {
            int code = get_key();
            if (code >= KEY_F1 && code <= KEY_F10 && f1_hint_active && function_key_enabled[code - KEY_F1])
                return finish_entry(buffer, n, code);
            // Insert keeps the offered text, so typing goes on at its end.
            if (code == KEY_INSERT) prefilled = false;
            if (code == KEY_DELETE) erase_text(&n);
            key = REJECTED_KEY;
        }
        if (key == KEY_ENTER_CODE || key == KEY_ESCAPE_CODE) return finish_entry(buffer, n, key);
        // The first key typed into a pre-filled field replaces the old text.
        if (prefilled) {
            // This comes before the size test below, so that a full offered text makes room for
            // the new key; Backspace, being under 32, takes off just the last character.
            if (key >= 32) erase_text(&n);
            prefilled = false;
        }
        if (key == KEY_BACKSPACE_CODE) {
            if (n == 0) {
                beep();
            } else {
                erase_back();
                --n;
            }
            continue;
        }
        if (n >= size) {
            beep();
            continue;
        }
        if (numeric && !is_numeric_char(key)) key = REJECTED_KEY;
        if (key >= 32 && key <= 126) {
            if (edit_upper_case) key = std::toupper(key);
            buffer[n++] = char(key);
            put_char(key);
        } else {
            beep();
        }
    }
}

int edit_field_at(int row, int col, char* buffer, int width) {
    // A numeric field's width is negative, hence abs; clear_at leaves the cursor at the field's
    // start, where edit_field begins.
    clear_at(row, col, std::abs(width));
    return edit_field(buffer, width);
}

int ask_yes_no() {
    for (;;) {
        int key = std::tolower(read_key());
        if (key == 'y' || key == 'n' || key == KEY_ESCAPE_CODE) return key;
    }
}

void show_f1_hint(int show, int row, int col) {
    if (show) {
        int fg = current_foreground(), bg = current_background();
        set_colour(15, 5);
        f1_hint_active = true;
        put_text_at(row, col, "Press F1 for SELECTIONS");
        set_colour(fg, bg);
    } else {
        f1_hint_active = false;
        clear_at(row, col, 24);
    }
}
