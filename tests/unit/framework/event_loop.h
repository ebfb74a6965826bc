#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace fw::test {

// Runs the Qt event loop until the condition holds or the time is up; true if it holds.
inline bool spinUntil(const std::function<bool()>& condition, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

}  // namespace fw::test
