#pragma once

#include <memory>
#include <string>

#include "framework/automation/command_sequence.h"
#include "framework/automation/driver.h"

class QSocketNotifier;

namespace fw {

// Serves the automation driver on stdin/stdout: lines are read and handled on the event thread
// strictly one after another, each answered before the next starts; end of
// input ends the app once every command read has been answered. Needs a QCoreApplication.
class AutomationServer {
  public:
    AutomationServer(Platform& platform, ManualTimers& timers);
    ~AutomationServer();
    Driver& driver() { return *driver_; }

  private:
    class IdleWaiter;
    void readCommands();

    std::unique_ptr<IdleWaiter> idle_;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<CommandSequence> sequence_;
    std::unique_ptr<QSocketNotifier> input_;
    std::string unread_;  // read, but not yet a whole line
};

}  // namespace fw
