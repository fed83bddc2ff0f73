/*
 * Edits a date as text until it parses or Escape is pressed, starting from the date passed in,
 * which must therefore be set beforehand.
 */
#include "ui/date_field.h"

#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"

int edit_date(const DateField& field, int32_t* date) {
    char text[DATE_FIELD_WIDTH + 1];
    format_date(text, *date);
    for (;;) {
        clear_at(field.row, field.col, field.blank);
        if (edit_field_at(field.row, field.col, text, DATE_FIELD_WIDTH) == KEY_ESCAPE_CODE) return KEY_ESCAPE_CODE;
        if (parse_edited_date(text, date)) break;
        show_error(ERR_INVALID_DATE);
        if (!field.again_as_typed) format_date(text, *date);
    }
    if (field.show_taken) {
        clear_at(field.row, field.col, field.blank);
        put_text_at(field.row, field.col, format_date(nullptr, *date));
    }
    // Not the 13 that edit_amount_at returns, so callers compare with KEY_ESCAPE_CODE rather than
    // KEY_ENTER_CODE.
    return 1;
}

int edit_date_at(int row, int col, int32_t* date) { return edit_date({.row = row, .col = col}, date); }
