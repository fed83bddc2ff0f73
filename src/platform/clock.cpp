/*
 * Answers from the installed backend, or from the system clock when there is none. Dates come from
 * local wall time and milliseconds from a steady clock, so the two cannot be set against each
 * other.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

const char* const weekday_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

class SystemClock : public ClockBackend {
public:
    ClockReading now() override {
        std::time_t seconds = std::time(nullptr);
        std::tm local{};
        localtime_r(&seconds, &local);
        // tm counts years from 1900 and months from 0, so 93 and 0 become 1993 and 1.
        return ClockReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min,         local.tm_sec,     local.tm_wday};
    }
    int64_t milliseconds() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

SystemClock system_clock;
std::unique_ptr<ClockBackend> installed;

}  // namespace

void clock_use(std::unique_ptr<ClockBackend> backend) { installed = std::move(backend); }

ClockReading clock_now() { return installed ? installed->now() : system_clock.now(); }

int64_t clock_milliseconds() { return installed ? installed->milliseconds() : system_clock.milliseconds(); }

void clock_today(int* year, int* month, int* day) {
    // One reading serves all three values, so midnight cannot fall between them.
    ClockReading now = clock_now();
    *year = now.year;
    *month = now.month;
    *day = now.day;
}

std::string clock_local_text() {
    ClockReading now = clock_now();
    char text[64];
    // Weekday -1 gives (-1 + 7) % 7 = 6, Sat; month 1 gives 12 % 12 = 0, Jan.
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d", weekday_names[(now.weekday % 7 + 7) % 7],
                  month_names[(now.month + 11) % 12], now.day, now.hour, now.minute, now.second, now.year);
    return text;
}
