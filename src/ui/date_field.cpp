#include "ui/date_field.h"

#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"

int edit_date_at(int row, int col, int32_t* date) {
    char text[DATE_FIELD_WIDTH + 1];
    format_date(text, *date);
    for (;;) {
        clear_at(row, col, DATE_FIELD_WIDTH);
        if (edit_field_at(row, col, text, DATE_FIELD_WIDTH) == KEY_ESCAPE_CODE) return KEY_ESCAPE_CODE;
        if (parse_edited_date(text, date)) break;
        show_error(ERR_INVALID_DATE);
    }
    clear_at(row, col, DATE_FIELD_WIDTH);
    put_text_at(row, col, format_date(nullptr, *date));
    return 1;
}
