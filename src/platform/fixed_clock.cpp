/*
 * Replaces the clock's backend with one that returns a set reading and counts milliseconds only by
 * the chosen step, starting from 0.
 */
#include "platform/fixed_clock.h"

namespace {

class FixedClock : public ClockBackend {
public:
    explicit FixedClock(const ClockReading& reading) : reading_(reading) {}
    ClockReading now() override { return reading_; }
    int64_t milliseconds() override {
        // The step is added before returning: with a step of 5 the first call gives 5, the second
        // 10.
        milliseconds_ += step_;
        return milliseconds_;
    }
    void step(int64_t step) { step_ = step; }

private:
    ClockReading reading_;
    int64_t milliseconds_ = 0;
    int64_t step_ = 0;
};

// Not an owner: clock_use receives the object.
FixedClock* fixed = nullptr;

}  // namespace

void clock_fix(const ClockReading& reading) {
    auto clock = std::make_unique<FixedClock>(reading);
    fixed = clock.get();
    clock_use(std::move(clock));
}

void clock_step_milliseconds(int64_t step) {
    if (fixed) fixed->step(step);
}

void clock_release() {
    fixed = nullptr;
    clock_use(nullptr);
}
