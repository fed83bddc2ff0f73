#include "platform/clock.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace {

std::optional<ClockReading> fixed;

const char* const weekday_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

ClockReading clock_now() {
    if (fixed) return *fixed;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ClockReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour, local.tm_min, local.tm_sec, local.tm_wday};
}

void clock_today(int* year, int* month, int* day) {
    ClockReading now = clock_now();
    *year = now.year;
    *month = now.month;
    *day = now.day;
}

std::string clock_local_text() {
    ClockReading now = clock_now();
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d",
                  weekday_names[(now.weekday % 7 + 7) % 7], month_names[(now.month + 11) % 12],
                  now.day, now.hour, now.minute, now.second, now.year);
    return text;
}

void clock_fix(const ClockReading& reading) { fixed = reading; }

void clock_release() { fixed.reset(); }
