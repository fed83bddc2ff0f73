// Amount fields: an amount shown in a field, edited, and read back as the screens read
// numbers; amounts refused with their error when they pass the limits of values/amounts.h.
#pragma once

// Edits an amount at (row, col) in a numeric field of width characters, pre-filled with
// the value in format ("%7.2f") or empty when format is null. Escape returns 27 and
// leaves the value; otherwise 13 and the value is the number typed.
int edit_amount_at(int row, int col, int width, double* value, const char* format);
// True, after error 11, when the amount is at or above AMOUNT_LIMIT.
bool amount_refused(double amount);
// True, after error 48, when an amount kept to cents would not fit an eleven-character
// field of receipts, adjustments and allocations.
bool wide_amount_refused(double amount);
