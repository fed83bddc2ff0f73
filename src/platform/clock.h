// The system clock as the program sees it. It follows the process's time, so a run
// under faketime sees the faked date; tests can also fix the time in process.
#pragma once

#include <string>

struct ClockReading {
    int year, month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

ClockReading clock_now();
void clock_today(int* year, int* month, int* day);
// Local date and time as "Thu Jan 07 10:15:00 1993".
std::string clock_local_text();
// Fixes the clock at a reading (tests); clock_release goes back to the real time.
void clock_fix(const ClockReading& reading);
void clock_release();
