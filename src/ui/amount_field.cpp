/*
 * Turns an amount into the text of a numeric field and back. The text lives in the AmountField, so
 * edit_amount starts from whatever offer_amount or the previous entry left there.
 */
#include "ui/amount_field.h"

#include <cstdio>

#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/amounts.h"
#include "values/numbers.h"

void offer_amount(AmountField* field, const char* format, double amount) {
    std::snprintf(field->text, sizeof field->text, format, amount);
}

bool edit_amount(AmountField* field, double* amount) {
    if (field->blank > field->width) clear_at(field->row, field->col, field->blank);
    if (edit_field_at(field->row, field->col, field->text, -field->width) == KEY_ESCAPE_CODE) return false;
    // Tested before parsing, so an empty field can stand for something other than 0.
    double typed = field->text[0] == '\0' ? field->when_empty : field_amount(field->text);
    *amount = field->cents ? rounded_to_cents(typed) : typed;
    return true;
}

int edit_amount_at(int row, int col, int width, double* value, const char* format) {
    // A fresh field each call: no extra blanking, no rounding to cents, and an empty entry gives
    // 0.
    AmountField field{row, col, width};
    if (format) offer_amount(&field, format, *value);
    return edit_amount(&field, value) ? KEY_ENTER_CODE : KEY_ESCAPE_CODE;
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
