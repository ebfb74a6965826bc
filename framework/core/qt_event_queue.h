#pragma once

#include <memory>

#include "framework/core/event_queue.h"

namespace fw {

// Posts work to the Qt event loop of the application object, to run after the current handler.
// Work still waiting when the queue is destroyed never runs.
class QtEventQueue final : public EventQueue {
  public:
    QtEventQueue();
    ~QtEventQueue() override;
    QtEventQueue(const QtEventQueue&) = delete;
    QtEventQueue& operator=(const QtEventQueue&) = delete;

    void post(std::function<void()> work) override;
    bool idle() const override;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace fw
