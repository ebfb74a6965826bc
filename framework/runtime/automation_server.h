#pragma once

#include <memory>

#include "framework/automation/command_sequence.h"
#include "framework/automation/driver.h"

namespace fw {

// Serves the automation driver on stdin/stdout: lines are read on a thread of their own and handled
// on the event thread strictly one after another, each answered before the next starts; end of
// input ends the app once every command read has been answered. Needs a QCoreApplication.
class AutomationServer {
  public:
    AutomationServer(Platform& platform, ManualTimers& timers);
    ~AutomationServer();
    Driver& driver() { return *driver_; }

  private:
    class IdleWaiter;
    std::unique_ptr<IdleWaiter> idle_;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<CommandSequence> sequence_;
};

}  // namespace fw
