/*
 * Posts work to the application object's event loop as queued invocations and keeps a count of
 * what has not yet run. The count and an alive flag live in State, shared by the queue and every
 * posted lambda, so destroying the queue only clears the flag.
 */
#include "framework/core/qt_event_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <stdexcept>

#include "framework/core/contain.h"

namespace fw {

// Shared with the posted work, so work that outlives the queue finds out and does nothing.
struct QtEventQueue::State {
    int waiting = 0;
    bool alive = true;
};

QtEventQueue::QtEventQueue() : state_(std::make_shared<State>()) {}

QtEventQueue::~QtEventQueue() {
    state_->alive = false;
}

void QtEventQueue::post(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) throw std::logic_error("QtEventQueue needs a QCoreApplication");
    // Counted before posting, so idle() is false as soon as post() returns; the count is undone if
    // posting fails.
    ++state_->waiting;
    const bool queued = QMetaObject::invokeMethod(
        app,
        [state = state_, work = std::move(work)] {
            // Work of a destroyed queue returns here without running.
            if (!state->alive) return;
            // Decremented before running, so work that calls idle() does not count itself.
            --state->waiting;
            contained(work);
        },
        Qt::QueuedConnection);
    if (!queued) {
        --state_->waiting;
        throw std::logic_error("QtEventQueue could not post to the event loop");
    }
}

bool QtEventQueue::idle() const {
    return state_->waiting == 0;
}

}  // namespace fw
