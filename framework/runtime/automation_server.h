#pragma once

#include <memory>

#include "framework/automation/driver.h"

namespace fw {

// Serves the automation driver on stdin/stdout: lines are read on a thread of their own and handled
// one by one on the event thread; end of input ends the app. Needs a QCoreApplication.
class AutomationServer {
public:
    AutomationServer(Platform& platform, ManualTimers& timers);
    Driver& driver() { return *driver_; }

private:
    std::unique_ptr<Driver> driver_;
};

}  // namespace fw
