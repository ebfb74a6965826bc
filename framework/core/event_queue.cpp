/*
 * Runs posted work in order until the queue is empty, each item run through contained().
 */
#include "framework/core/event_queue.h"

#include "framework/core/contain.h"

namespace fw {

void ManualEventQueue::runPending() {
    while (!pending_.empty()) {
        // Taken off the queue before it runs, so work it posts lands behind it and is run in the
        // same call.
        auto work = std::move(pending_.front());
        pending_.pop_front();
        contained(work);
    }
}

}  // namespace fw
