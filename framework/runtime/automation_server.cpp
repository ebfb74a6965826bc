#include "framework/runtime/automation_server.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace fw {

// Runs work once the event loop next goes to wait for events (the app has nothing left to do),
// or after a time at the latest. One connection and one timer serve all, and a run posts nothing,
// so work that asks to run again waits for the loop's next real event instead of spinning it.
class AutomationServer::IdleWaiter {
  public:
    IdleWaiter() {
        fallback_.setSingleShot(true);
        QObject::connect(&fallback_, &QTimer::timeout, [this] { runAll(); });
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &fallback_, [this] { runAll(); });
    }

    void add(int ms, std::function<void()> work) {
        waiting_.push_back(std::move(work));
        if (!fallback_.isActive() || fallback_.remainingTime() > ms) fallback_.start(ms);
    }

  private:
    void runAll() {
        auto now = std::move(waiting_);
        waiting_.clear();
        for (auto& work : now) work();
    }

    QTimer fallback_;
    std::vector<std::function<void()>> waiting_;
};

AutomationServer::AutomationServer(Platform& platform, ManualTimers& timers)
    : idle_(std::make_unique<IdleWaiter>()) {
    auto* core = QCoreApplication::instance();
    driver_ = std::make_unique<Driver>(
        platform, timers,
        [waiter = idle_.get()](int ms, std::function<void()> work) {
            waiter->add(ms, std::move(work));
        },
        [] { return QDateTime::currentMSecsSinceEpoch(); }, [] { QCoreApplication::exit(0); });

    auto reply = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    Driver* driver = driver_.get();
    sequence_ = std::make_unique<CommandSequence>(
        [driver](const std::string& line, const CommandSequence::Reply& done) {
            driver->handle(line, done);
        },
        reply,
        [core](std::function<void()> f) {
            QMetaObject::invokeMethod(core, std::move(f), Qt::QueuedConnection);
        },
        [] { QCoreApplication::exit(0); });
    // The reader outlives nothing it touches: the process ends with _Exit once the loop returns.
    CommandSequence* sequence = sequence_.get();
    std::thread reader([core, sequence] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty()) continue;
            QMetaObject::invokeMethod(
                core, [sequence, line] { sequence->add(line); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            core, [sequence] { sequence->end(); }, Qt::QueuedConnection);
    });
    reader.detach();
}

AutomationServer::~AutomationServer() = default;

}  // namespace fw
