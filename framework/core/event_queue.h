#pragma once

#include <deque>
#include <functional>

namespace fw {

// Delivers work later, on the app's one event thread, after the current handler has returned.
class EventQueue {
public:
    virtual ~EventQueue() = default;
    virtual void post(std::function<void()> work) = 0;
    virtual bool idle() const = 0;
};

// For tests and headless runs driven step by step: posted work waits until runPending().
class ManualEventQueue final : public EventQueue {
public:
    void post(std::function<void()> work) override { pending_.push_back(std::move(work)); }
    bool idle() const override { return pending_.empty(); }
    // Runs everything posted so far and everything that posts while running.
    void runPending();

private:
    std::deque<std::function<void()>> pending_;
};

}  // namespace fw
