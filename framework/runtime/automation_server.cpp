#include "framework/runtime/automation_server.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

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
    // Read on this thread as they arrive, so that a command wakes one thread rather than a
    // reader and then this one. One read after the notifier fires never blocks, on a pipe, a
    // terminal or a file alike, so standard input is left as it was given.
    input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input_.get(), &QSocketNotifier::activated, input_.get(),
                     [this] { readCommands(); });
}

void AutomationServer::readCommands() {
    char bytes[16384];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got > 0) unread_.append(bytes, static_cast<std::size_t>(got));
    for (std::size_t end; (end = unread_.find('\n')) != std::string::npos;) {
        std::string line = unread_.substr(0, end);
        unread_.erase(0, end + 1);
        if (!line.empty()) sequence_->add(std::move(line));
    }
    if (got > 0) return;
    // The end of input: a last line without its line feed counts too.
    input_->setEnabled(false);
    if (!unread_.empty()) sequence_->add(std::exchange(unread_, {}));
    sequence_->end();
}

AutomationServer::~AutomationServer() = default;

}  // namespace fw
