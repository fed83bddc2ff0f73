/*
 * Turns dates from typed text into engine day numbers and back, and keeps today's parts for the
 * program. Typed text goes through read_date_number for month, day and year in turn, then to the
 * engine, which has the last word on whether the date exists. edit_date_at joins both directions:
 * format_date fills the field once, then entry and parse_date repeat until a date is taken or
 * Escape is pressed.
 */
#include "ui/dates.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/engine.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"

int16_t today_year;
int16_t today_month;
int16_t today_day;
char today_text[9];
int32_t today_date;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One or two digits, then at most one separator; -1 when the number is missing.
int read_date_number(const char** text) {
    const char* p = *text;
    if (!is_digit(*p)) return -1;
    int value = *p++ - '0';
    if (is_digit(*p)) value = value * 10 + (*p++ - '0');
    // The test of *p comes first because strchr also finds the terminating zero, which would move
    // p past the end of the text.
    if (*p && std::strchr("/- ,.", *p)) ++p;
    *text = p;
    return value;
}

}  // namespace

void take_todays_date() {
    int year, month, day;
    clock_today(&year, &month, &day);
    today_year = int16_t(year - (year / 100) * 100);
    today_month = int16_t(month);
    today_day = int16_t(day);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%2d", today_month, today_day, today_year);
    std::snprintf(today_text, sizeof today_text, "%.8s", text);
}

int parse_date(const char* text, int32_t* date) {
    const char* p = text;
    int month = read_date_number(&p);
    int day = month > 0 ? read_date_number(&p) : -1;
    int year = day > 0 ? read_date_number(&p) : -1;
    if (month <= 0 || day <= 0 || year <= 0) return 0;
    // Text after the year carries on a four-digit year: 01/07/1993 reads 19, then 93.
    long long full_year = year;
    if (*p) {
        long rest = std::strtol(p, nullptr, 10);
        // The bounds also catch a number that strtol had to saturate, so the sum below stays
        // small; 19 and 93 give 1993.
        if (rest < -100000 || rest > 100000) return 0;
        full_year = full_year * 100 + rest;
    }
    if (full_year < 1 || full_year > 9999) return 0;
    int32_t result;
    if (engine_encode_date(month, day, int(full_year), &result) != 0) return 0;
    *date = result;
    return 1;
}

const char* format_date(char* destination, int32_t date) {
    static char text[40];
    int month, day, year;
    if (date == 0 || engine_decode_date(date, &month, &day, &year) != 0) {
        text[0] = '\0';
    } else {
        if (year > 100) year -= 1900;
        std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year);
    }
    if (destination) std::strcpy(destination, text);
    return text;
}

int edit_date_at(int row, int col, int32_t* date) {
    char text[16];
    format_date(text, *date);
    for (;;) {
        clear_at(row, col, 10);
        // A refused text stays in the buffer, so the next round offers it again for correction.
        if (edit_field_at(row, col, text, 8) == KEY_ESCAPE_CODE) return KEY_ESCAPE_CODE;
        if (parse_date(text, date)) return 1;
        show_error(ERR_INVALID_DATE);
    }
}

void round_to_cents(double* amount) {
    char text[64];
    // Rounding goes through decimal text: 12.3456 becomes 12.35, padded to 17 characters, and
    // strtod skips the blanks.
    std::snprintf(text, sizeof text, "%17.2f", *amount);
    *amount = std::strtod(text, nullptr);
}

bool split_date(int32_t date, int* month, int* day, int* year) {
    return date != 0 && engine_decode_date(date, month, day, year) == 0;
}
