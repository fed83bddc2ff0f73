// A clock backend for tests: the time stands at a reading until it is released.
#pragma once

#include "platform/clock.h"

// Fixes the clock at a reading; clock_release goes back to the system's time. Its
// milliseconds stand still too, unless each reading of them is to move them on by a step.
void clock_fix(const ClockReading& reading);
void clock_step_milliseconds(int64_t step);
void clock_release();
