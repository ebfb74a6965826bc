#include "framework/core/timers.h"

#include "framework/core/contain.h"

namespace fw {

TimerId ManualTimers::startOneShot(std::int64_t ms, std::function<void()> fire) {
    const TimerId id = next_++;
    timers_[id] = Entry{now_ + (ms < 0 ? 0 : ms), std::move(fire)};
    return id;
}

void ManualTimers::cancel(TimerId id) { timers_.erase(id); }

void ManualTimers::advance(std::int64_t ms) {
    const std::int64_t target = now_ + (ms < 0 ? 0 : ms);
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due <= target && (due == timers_.end() || it->second.due < due->second.due))
                due = it;
        }
        if (due == timers_.end()) break;
        now_ = due->second.due;
        auto fire = std::move(due->second.fire);
        timers_.erase(due);
        contained(fire);
    }
    now_ = target;
}

}  // namespace fw
