// Dates as the operator types and reads them (MM/DD/YY) and as the tables keep them
// (engine day numbers, 0 for no date), and today's date, which places two-digit years.
#pragma once

#include <cstdint>

// Today as the program keeps it for the whole run, taken from the clock at start-up.
extern int16_t today_year;  // two digits, the year modulo 100: 1993 gives 93, 2005 gives 5
extern int16_t today_month;
extern int16_t today_day;
extern char today_text[9];  // "MM/DD/YY"
extern int32_t today_date;

// Sets today_year, today_month, today_day, today_text and today_date from the clock.
void take_todays_date();
// January 1 of today's year, as a date.
int32_t january_first_of_this_year();

// Room for a date typed with a four-digit year, MM/DD/YYYY.
constexpr int DATE_FIELD_WIDTH = 10;

// 1 and the date stored when the text is a valid date; 0 and nothing changed otherwise.
// Month, day and year come in that order, each of one or two digits followed by at most
// one of the separators "/- ,."; only blanks may follow the year. A year of two digits
// may go on with two more straight after it (a four-digit year, taken as written);
// otherwise it is the one year from 79 years before today's year to 20 years after it
// that ends in those digits (today being today_date, or the clock before it is set).
int parse_date(const char* text, int32_t* date);
// parse_date for a field that was pre-filled with format_date of *date: that text given
// back unchanged keeps *date, also when its two-digit year would read in another century.
int parse_edited_date(const char* text, int32_t* date);
// "%02d/%02d/%02d" of month, day and the year modulo 100; the date 0 gives "". The text
// lives in a static buffer that the next call overwrites; it is also copied to
// destination if given (at least 9 bytes).
const char* format_date(char* destination, int32_t date);
// The month, day and four-digit year of a date; false for the date 0 or one out of range.
bool split_date(int32_t date, int* month, int* day, int* year);
// The date of a month, day and year (1 to 9999, taken as written); false, and nothing
// stored, for a day the calendar does not have.
bool encode_date(int month, int day, int year, int32_t* date);
