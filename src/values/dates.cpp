#include "values/dates.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/engine.h"

int16_t today_year;
int16_t today_month;
int16_t today_day;
char today_text[9];
int32_t today_date;

namespace {

constexpr int YEARS_BEHIND = 79;  // the window of two-digit years: today's year - 79 ...
constexpr int YEARS_AHEAD = 20;   // ... to today's year + 20
static_assert(YEARS_BEHIND + YEARS_AHEAD + 1 == 100, "the window holds each two-digit year once");
constexpr int32_t DAYS_IN_400_YEARS = 146097;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_separator(char c) { return c != '\0' && std::strchr("/- ,.", c) != nullptr; }

// One or two digits; -1 when the number is missing. *digits tells how many were read.
int read_digits(const char** text, int* digits) {
    const char* p = *text;
    if (!is_digit(*p)) return -1;
    int value = *p++ - '0';
    if (is_digit(*p)) value = value * 10 + (*p++ - '0');
    *digits = int(p - *text);
    *text = p;
    return value;
}

void skip_separator(const char** text) {
    if (is_separator(**text)) ++*text;
}

// A month or a day: its digits and at most one separator.
int read_date_number(const char** text) {
    int digits = 0;
    int value = read_digits(text, &digits);
    if (value >= 0) skip_separator(text);
    return value;
}

// The year of today_date, or the clock's before start-up sets today.
int todays_full_year() {
    int month, day, year;
    if (!split_date(today_date, &month, &day, &year)) clock_today(&year, &month, &day);
    return year;
}

// The year as written, or the window's year for one or two digits; -1 when the year is
// missing or anything but blanks follows it and its separator.
int read_year(const char* p) {
    int digits = 0;
    int year = read_digits(&p, &digits);
    if (year < 0) return -1;
    bool as_written = false;
    if (digits == 2 && is_digit(p[0]) && is_digit(p[1])) {
        year = year * 100 + (p[0] - '0') * 10 + (p[1] - '0');
        p += 2;
        as_written = true;
    }
    skip_separator(&p);
    while (*p == ' ') ++p;
    if (*p != '\0') return -1;
    if (as_written) return year;
    int window_end = todays_full_year() + YEARS_AHEAD;
    return window_end - ((window_end - year) % 100 + 100) % 100;
}

}  // namespace

// The engine reads the years 0 to 99 as 19xx; the calendar repeats every 400 years, so
// such a year is reached through the same day 400 years later.
bool encode_date(int month, int day, int year, int32_t* date) {
    if (year < 1 || year > 9999) return false;
    int32_t result = 0;
    if (year < 100) {
        if (engine_encode_date(month, day, year + 400, &result) != 0) return false;
        result -= DAYS_IN_400_YEARS;
    } else if (engine_encode_date(month, day, year, &result) != 0) {
        return false;
    }
    *date = result;
    return true;
}

void take_todays_date() {
    int year, month, day;
    clock_today(&year, &month, &day);
    today_year = int16_t(year % 100);
    today_month = int16_t(month);
    today_day = int16_t(day);
    today_date = 0;
    encode_date(month, day, year, &today_date);
    format_date(today_text, today_date);
}

int32_t january_first_of_this_year() {
    int32_t date = 0;
    encode_date(1, 1, todays_full_year(), &date);
    return date;
}

int parse_date(const char* text, int32_t* date) {
    const char* p = text;
    int month = read_date_number(&p);
    int day = month > 0 ? read_date_number(&p) : -1;
    int year = day > 0 ? read_year(p) : -1;
    if (month <= 0 || day <= 0 || year < 0) return 0;
    return encode_date(month, day, year, date) ? 1 : 0;
}

int parse_edited_date(const char* text, int32_t* date) {
    char shown[DATE_FIELD_WIDTH + 1];
    format_date(shown, *date);
    if (*date != 0 && std::strcmp(text, shown) == 0) return 1;
    return parse_date(text, date);
}

const char* format_date(char* destination, int32_t date) {
    static char text[16];
    int month, day, year;
    if (split_date(date, &month, &day, &year)) {
        std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
    } else {
        text[0] = '\0';
    }
    if (destination) std::strcpy(destination, text);
    return text;
}

bool split_date(int32_t date, int* month, int* day, int* year) {
    return date != 0 && engine_decode_date(date, month, day, year) == 0;
}
