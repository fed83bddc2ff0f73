// Amount fields: an amount offered in a numeric field, edited, and read back as the
// screens read numbers; amounts refused with their error when they pass the limits of
// values/amounts.h. The field keeps its text between entries, so that a refused amount is
// asked again as typed, or offered again as the screen writes it:
//
//   AmountField field{.row = 10, .col = 30, .width = 11, .cents = true};
//   offer_amount(&field, "%11.2f", balance);
//   if (!edit_amount_until(&field, &amount, [](double a) { return !wide_amount_refused(a); })) return false;
#pragma once

struct AmountField {
    int row, col;           // in the current window
    int width;              // the characters that may be typed
    int blank = 0;          // cells blanked at (row, col) before each entry, when more than width
    bool cents = false;     // the amount read is kept to cents (rounded_to_cents)
    double when_empty = 0;  // the amount an empty field stands for
    char text[40] = "";     // what the field holds: offered, or as typed
};

// The text becomes the amount as format (such as "%11.2f") writes it.
void offer_amount(AmountField* field, const char* format, double amount);
// Edits the text: false on Escape, the amount left as it was; else true with the amount read.
bool edit_amount(AmountField* field, double* amount);
// Edits until accept takes the amount read; each amount refused (accept having shown why,
// when it says) is asked again as typed. False on Escape.
template <typename Accept>
bool edit_amount_until(AmountField* field, double* amount, Accept accept) {
    for (;;) {
        if (!edit_amount(field, amount)) return false;
        if (accept(*amount)) return true;
    }
}

// Edits an amount at (row, col) in a numeric field of width characters, pre-filled with
// the value in format ("%7.2f") or empty when format is null. Escape returns 27 and
// leaves the value; otherwise 13 and the value is the number typed.
int edit_amount_at(int row, int col, int width, double* value, const char* format);
// True, after error 11, when the amount is at or above AMOUNT_LIMIT.
bool amount_refused(double amount);
// True, after error 48, when an amount kept to cents would not fit an eleven-character
// field of receipts, adjustments and allocations.
bool wide_amount_refused(double amount);
