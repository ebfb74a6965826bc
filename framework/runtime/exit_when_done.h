#pragma once

#include <memory>

#include "framework/runtime/platform.h"

namespace fw {

// Whether nothing is left for the user: no window open, no alert to answer, no request still
// running (its answer may yet bring an alert), no event waiting and no capture pending.
bool nothingLeftForTheUser(const Platform& platform);

// Honours the window setting that ends the app when its window closes: once such a window has
// closed (Ui::exitAsked) and nothing is left for the user, the event loop ends with status 0.
// It looks each time the loop goes to wait, so a request that finishes, an alert answered or a
// window closed afterwards is seen at once. Needs a QCoreApplication.
class ExitWhenDone {
  public:
    explicit ExitWhenDone(const Platform& platform);
    ~ExitWhenDone();
    ExitWhenDone(const ExitWhenDone&) = delete;
    ExitWhenDone& operator=(const ExitWhenDone&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw
