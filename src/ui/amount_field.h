// Amount fields: an amount shown in a field, edited, and read back as the screens read
// numbers; and the limit every quantity, price, tax and repeat amount stays under.
#pragma once

// Quantities, prices, taxes and repeat amounts stay below this.
constexpr double AMOUNT_LIMIT = 10000;

// Edits an amount at (row, col) in a numeric field of width characters, pre-filled with
// the value in format ("%7.2f") or empty when format is null. Escape returns 27 and
// leaves the value; otherwise 13 and the value is the number typed.
int edit_amount_at(int row, int col, int width, double* value, const char* format);
// True, after error 11, when the amount is at or above the limit.
bool amount_refused(double amount);
