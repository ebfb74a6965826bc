#pragma once

#include <memory>

#include "framework/core/timers.h"

namespace fw {

// One-shot timers on the Qt event loop of the thread that starts them. Timers still running when
// this object is destroyed never fire.
class QtTimers final : public Timers {
  public:
    QtTimers();
    ~QtTimers() override;
    QtTimers(const QtTimers&) = delete;
    QtTimers& operator=(const QtTimers&) = delete;

    TimerId startOneShot(std::int64_t ms, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    std::size_t running() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw
