#include "platform/fixed_clock.h"

namespace {

class FixedClock : public ClockBackend {
public:
    explicit FixedClock(const ClockReading& reading) : reading_(reading) {}
    ClockReading now() override { return reading_; }

private:
    ClockReading reading_;
};

}  // namespace

void clock_fix(const ClockReading& reading) { clock_use(std::make_unique<FixedClock>(reading)); }

void clock_release() { clock_use(nullptr); }
