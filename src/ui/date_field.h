// The date field of the screens: a date typed as MM/DD/YY (or with a four-digit year),
// edited until it is valid; a text that is no date brings error 10 and the field again.
#pragma once

#include <cstdint>

#include "values/dates.h"

// Where the field stands and how it behaves around a refused text and a date taken.
struct DateField {
    int row, col;                  // in the current window; the field is DATE_FIELD_WIDTH wide
    int blank = DATE_FIELD_WIDTH;  // cells blanked at (row, col) before each entry
    bool again_as_typed = true;    // a refused text is offered again as typed, else the date again
    bool show_taken = true;        // the date taken is shown as MM/DD/YY in the blanked cells
};

// The field pre-filled with the date: 1 when a valid date was entered and stored, 27 on
// Escape (the date unchanged). A text left as offered keeps the date, whatever century
// its two-digit year would read in.
int edit_date(const DateField& field, int32_t* date);
// The usual field: edit_date({.row = row, .col = col}, date).
int edit_date_at(int row, int col, int32_t* date);
