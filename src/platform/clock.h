// The system clock as the program sees it. It follows the process's time, so a run
// under faketime sees the faked date; tests can also install a clock of their own
// (fixed_clock.h fixes the time in process).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct ClockReading {
    int year, month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

ClockReading clock_now();
void clock_today(int* year, int* month, int* day);
// Local date and time as "Thu Jan 07 10:15:00 1993".
std::string clock_local_text();
// Milliseconds from some moment of the run, never going back, whatever the date does.
int64_t clock_milliseconds();

// What clock_now reads: the system's local time unless another backend is installed.
struct ClockBackend {
    virtual ~ClockBackend() = default;
    virtual ClockReading now() = 0;
    virtual int64_t milliseconds() = 0;
};
// Installs a backend in place of the system's time, or gives that back when null.
void clock_use(std::unique_ptr<ClockBackend> backend);
