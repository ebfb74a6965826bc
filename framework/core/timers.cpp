/*
 * Keeps each timer with an absolute due time and lets advance() fire the due ones one at a time,
 * earliest first, setting now() to each one's due time before firing it.
 */
#include "framework/core/timers.h"

#include "framework/core/contain.h"

#include <limits>

namespace fw {
namespace {

// a + b for b >= 0, held at the largest value: the clock may be told to run to any time.
std::int64_t later(std::int64_t a, std::int64_t b) {
    constexpr auto kLast = std::numeric_limits<std::int64_t>::max();
    // Compared against the largest value minus b, so the sum never overflows: a of 10 with b at
    // the largest value gives the largest value.
    return a > kLast - b ? kLast : a + b;
}

}  // namespace

TimerId ManualTimers::startOneShot(std::int64_t ms, std::function<void()> fire) {
    const TimerId id = next_++;
    timers_[id] = Entry{later(now_, ms < 0 ? 0 : ms), std::move(fire)};
    return id;
}

void ManualTimers::cancel(TimerId id) {
    timers_.erase(id);
}

void ManualTimers::advance(std::int64_t ms) {
    const std::int64_t target = later(now_, ms < 0 ? 0 : ms);
    for (;;) {
        auto due = timers_.end();
        // Rescanned after every fire, since a handler may start or cancel timers; on equal due
        // times the strict < keeps the first in id order, the oldest.
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due <= target &&
                (due == timers_.end() || it->second.due < due->second.due))
                due = it;
        }
        if (due == timers_.end()) break;
        now_ = due->second.due;
        auto fire = std::move(due->second.fire);
        timers_.erase(due);
        contained(fire);
    }
    // Ends at the target even when nothing was due.
    now_ = target;
}

}  // namespace fw
