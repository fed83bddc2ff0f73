/*
 * Runs one entry field that can be filled by typing or from a pick list. The F1 hint shows only
 * while the field is being edited; the key that ended the edit, and for some fields the text left
 * in it, then decide whether the list opens.
 */
#include "store/pick_field.h"

#include "store/pick_list.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace {

void show_hint(const PickField& field, int show) {
    int remembered = current_window;
    if (field.hint_window >= 0) select_window(field.hint_window);
    show_f1_hint(show, field.hint_row, field.hint_col);
    select_window(remembered);
}

bool wants_list(const PickField& field, int key, const char* text) {
    // Any key but Enter asks for the list, so the caller must deal with Escape first.
    if (key != KEY_ENTER_CODE) return true;
    switch (field.list_on) {
    case ListOn::f1: return false;
    case ListOn::f1_or_empty: return text[0] == '\0';
    case ListOn::f1_or_no_number: return field_whole_number(text) < 1;
    }
    return false;
}

}  // namespace

Picked enter_pick_field(const PickField& field, char* text, size_t size) {
    show_hint(field, 1);
    int key = edit_field_at(field.row, field.col, text, field.width);
    show_hint(field, 0);
    if (key == KEY_ESCAPE_CODE) return Picked::escape;
    if (!wants_list(field, key, text)) return Picked::typed;
    field.list();
    // The list leaves its choice in the global picked_key, which replaces whatever was typed.
    copy_text(text, size, picked_key);
    put_text_at(field.row, field.col, text);
    return Picked::from_list;
}
