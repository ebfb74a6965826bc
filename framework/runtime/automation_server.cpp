#include "framework/runtime/automation_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace fw {

AutomationServer::AutomationServer(Platform& platform, ManualTimers& timers) {
    auto* core = QCoreApplication::instance();
    driver_ = std::make_unique<Driver>(
        platform, timers, [core](int ms, std::function<void()> f) { QTimer::singleShot(ms, core, std::move(f)); },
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

}  // namespace fw
