// Amount fields: an amount shown in a field, edited, and read back as the screens read
// numbers; the limit every quantity, price, tax and repeat amount stays under, and the
// room of the eleven-character fields of receipts, adjustments and allocations.
#pragma once

// Quantities, prices, taxes and repeat amounts stay below this.
constexpr double AMOUNT_LIMIT = 10000;

// Edits an amount at (row, col) in a numeric field of width characters, pre-filled with
// the value in format ("%7.2f") or empty when format is null. Escape returns 27 and
// leaves the value; otherwise 13 and the value is the number typed.
int edit_amount_at(int row, int col, int width, double* value, const char* format);
// True, after error 11, when the amount is at or above the limit.
bool amount_refused(double amount);

// Receipt, discount, adjustment and allocation amounts and the balances they leave are
// shown with "%11.2f" in fields eleven characters wide: up to 99999999.99, and down to
// -9999999.99, whose sign takes the place of a digit.
constexpr double WIDE_AMOUNT_MOST = 99999999.99;
constexpr double WIDE_AMOUNT_LEAST = -9999999.99;
// True, after error 48, when an amount kept to cents would not fit such a field.
bool wide_amount_refused(double amount);
