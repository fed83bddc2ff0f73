// The date field of the screens: a date typed as MM/DD/YY until it is valid.
#pragma once

#include <cstdint>

// A field of DATE_FIELD_WIDTH pre-filled with the date: 1 when a valid date was entered
// and stored (the field then shows it as MM/DD/YY), 27 on Escape (the date unchanged).
int edit_date_at(int row, int col, int32_t* date);
