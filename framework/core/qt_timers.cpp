#include "framework/core/qt_timers.h"

#include <QObject>
#include <QTimer>
#include <limits>

#include "framework/core/contain.h"

namespace fw {

struct QtTimers::Impl {
    QObject owner;  // parent of every running timer, so they all go with this object
    std::map<TimerId, QTimer*> running;
    TimerId next = 1;
};

QtTimers::QtTimers() : impl_(std::make_unique<Impl>()) {}

QtTimers::~QtTimers() = default;

TimerId QtTimers::startOneShot(std::int64_t ms, std::function<void()> fire) {
    const TimerId id = impl_->next++;
    auto* timer = new QTimer(&impl_->owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    Impl* impl = impl_.get();
    QObject::connect(timer, &QTimer::timeout, timer, [impl, id, timer, fire = std::move(fire)] {
        // Forgotten before it fires, so the handler may start or cancel timers freely.
        impl->running.erase(id);
        timer->deleteLater();
        contained(fire);
    });
    const std::int64_t limit = std::numeric_limits<int>::max();
    timer->start(static_cast<int>(ms < 0 ? 0 : (ms > limit ? limit : ms)));
    impl_->running[id] = timer;
    return id;
}

void QtTimers::cancel(TimerId id) {
    const auto it = impl_->running.find(id);
    if (it == impl_->running.end()) return;
    QTimer* timer = it->second;
    impl_->running.erase(it);
    timer->stop();
    timer->deleteLater();
}

std::size_t QtTimers::running() const {
    return impl_->running.size();
}

}  // namespace fw
