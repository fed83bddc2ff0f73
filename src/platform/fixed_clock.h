// A clock backend for tests: the time stands at a reading until it is released.
#pragma once

#include "platform/clock.h"

// Fixes the clock at a reading; clock_release goes back to the system's time.
void clock_fix(const ClockReading& reading);
void clock_release();
