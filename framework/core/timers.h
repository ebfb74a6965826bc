#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace fw {

using TimerId = std::uint64_t;

// One-shot, cancellable timers.
class Timers {
public:
    virtual ~Timers() = default;
    virtual TimerId startOneShot(std::int64_t ms, std::function<void()> fire) = 0;
    virtual void cancel(TimerId id) = 0;
};

// A clock that moves only when told to, so five idle minutes pass in a microsecond.
class ManualTimers final : public Timers {
public:
    TimerId startOneShot(std::int64_t ms, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    // Moves the clock forward, firing every due timer in time order.
    void advance(std::int64_t ms);
    std::int64_t now() const { return now_; }
    std::size_t pending() const { return timers_.size(); }

private:
    struct Entry {
        std::int64_t due;
        std::function<void()> fire;
    };
    std::int64_t now_ = 0;
    TimerId next_ = 1;
    std::map<TimerId, Entry> timers_;
};

}  // namespace fw
