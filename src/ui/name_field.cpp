/*
 * Repeats one field entry until it yields Escape, the word DELETE or other text; after a refused
 * blank the error shows and the field comes back.
 */
#include "ui/name_field.h"

#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "values/error_numbers.h"
#include "values/texts.h"

NameEntry edit_name_at(int row, int col, char* text, int width) {
    for (;;) {
        if (edit_field_at(row, col, text, width) == KEY_ESCAPE_CODE) return NameEntry::escape;
        if (text[0] != '\0')
            return same_text_ignoring_case(text, "DELETE") ? NameEntry::delete_word : NameEntry::entered;
        show_error(ERR_BLANK_FIELD);
    }
}
