#include "ui/amount_field.h"

#include <cstdio>

#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "values/amounts.h"
#include "values/numbers.h"

int edit_amount_at(int row, int col, int width, double* value, const char* format) {
    char text[40] = "";
    if (format) std::snprintf(text, sizeof text, format, *value);
    if (edit_field_at(row, col, text, -width) == KEY_ESCAPE_CODE) return KEY_ESCAPE_CODE;
    *value = field_amount(text);
    return KEY_ENTER_CODE;
}

bool amount_refused(double amount) {
    if (amount < AMOUNT_LIMIT) return false;
    show_error(ERR_VALUE_TOO_LARGE);
    return true;
}

bool wide_amount_refused(double amount) {
    if (fits_wide_field(amount)) return false;
    show_error(ERR_VALUE_OVER_FIELD);
    return true;
}
