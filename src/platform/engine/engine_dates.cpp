// The engine's day numbers: day 1 is 1 January of year 1, counted back over the
// Gregorian calendar without gaps.
#include "platform/engine.h"

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int month_length(int month, int year) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : lengths[month - 1];
}

int32_t days_before_year(int year) {
    int32_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

int32_t days_before_month(int month, int year) {
    int32_t days = 0;
    for (int m = 1; m < month; ++m) days += month_length(m, year);
    return days;
}

}  // namespace

int16_t engine_encode_date(int month, int day, int year, int32_t* date) {
    if (year >= 0 && year <= 99) year += 1900;
    if (month < 1 || month > 12 || year < 1 || year > 9999) return ENGINE_BAD_DATE;
    if (day < 1 || day > month_length(month, year)) return ENGINE_BAD_DATE;
    *date = days_before_year(year) + days_before_month(month, year) + day;
    return ENGINE_OK;
}

int16_t engine_decode_date(int32_t date, int* month, int* day, int* year) {
    if (date < 1 || date > days_before_year(10000)) return ENGINE_BAD_DATE;
    // Estimate the year from the mean year length, then correct by at most a step or two.
    int y = int(int64_t(date) * 400 / 146097) + 1;
    while (y > 1 && days_before_year(y) >= date) --y;
    while (days_before_year(y + 1) < date) ++y;
    int32_t rest = date - days_before_year(y);
    int m = 1;
    while (rest > month_length(m, y)) rest -= month_length(m++, y);
    *month = m;
    *day = int(rest);
    *year = y;
    return ENGINE_OK;
}
