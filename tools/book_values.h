// Values of the books as the books tool writes and reads them: decimals that read back
// to the very number, ISO 8601 dates, keys without their padding. None of them depends
// on the locale.
#pragma once

#include <cstdint>
#include <string>

// The shortest decimal text that reads back to the same double: 952.82, 0.1, 12.3456.
std::string shortest_decimal(double value);
// Two decimals, as the reports print amounts: 952.82.
std::string cents_decimal(double value);
// A whole number.
std::string whole_decimal(long value);
// YYYY-MM-DD of a day number; "" for the date 0 or one the calendar does not hold.
std::string iso_date(int32_t date);
// The day number of a YYYY-MM-DD text; false when it is no such date.
bool parse_iso_date(const std::string& text, int32_t* date);
// A key text without its padding blanks: "  102" gives "102".
std::string trimmed_key(const std::string& key);
// The number of a key of digits padded with blanks ("  102") or zeros ("00102"); false
// for a key that holds anything else.
bool key_number(const std::string& key, long* number);
