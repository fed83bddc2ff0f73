// Dates as the operator types and reads them (MM/DD/YY) and as the tables keep them
// (engine day numbers, 0 for no date); amounts rounded to cents.
#pragma once

#include <cstdint>

// Today as the program keeps it for the whole run, taken from the clock at start-up.
extern int16_t today_year;   // two digits: 1993 gives 93
extern int16_t today_month;
extern int16_t today_day;
extern char today_text[9];   // "MM/DD/YY"
extern int32_t today_date;

// Sets today_year, today_month, today_day and today_text from the clock.
void take_todays_date();

// Room for a date typed with a four-digit year, MM/DD/YYYY.
constexpr int DATE_FIELD_WIDTH = 10;

// 1 and the date stored when the text is a valid date; 0 and nothing changed otherwise.
int parse_date(const char* text, int32_t* date);
// "%02d/%02d/%02d", a year above 100 shown less 1900, the date 0 as "". The text lives in
// a static buffer that the next call overwrites; it is also copied to destination if given
// (at least 12 bytes: the longest text is "12/31/8099").
const char* format_date(char* destination, int32_t date);
// 1 when a valid date was entered and stored, 27 on Escape (the date is then unchanged).
int edit_date_at(int row, int col, int32_t* date);
void round_to_cents(double* amount);
// The month, day and four-digit year of a date; false for the date 0 or one out of range.
bool split_date(int32_t date, int* month, int* day, int* year);
