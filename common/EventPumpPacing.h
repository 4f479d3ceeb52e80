#pragma once
// How often a run lets its window handle events: by time, not by row. A row costs a few
// microseconds, a pump of the window's events a poll of the display and more: pumped at
// every row, the events would take a fifth of an export's time. Every 25 ms keeps a click,
// Cancel included, answered at once to the eye.
//
//   common::EventPumpPacing pacing;
//   if (pacing.due()) QCoreApplication::processEvents();
#include <chrono>

namespace common {

inline constexpr std::chrono::milliseconds kEventPumpInterval{25};

class EventPumpPacing {
public:
    using Clock = std::chrono::steady_clock;

    // True the first time and then once kEventPumpInterval has passed since it last was.
    bool due() {
        const Clock::time_point now = Clock::now();
        if (now < next_) return false;
        next_ = now + kEventPumpInterval;
        return true;
    }

private:
    Clock::time_point next_{};
};

}  // namespace common
