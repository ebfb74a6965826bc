#pragma once

#include <string>

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The live page: the publisher's live trade page for the active currency in a web view, shown as
// a content view of the logged-in window. It has no refresh of its own: its control is an empty
// placeholder that does nothing.
class LiveWindow {
  public:
    explicit LiveWindow(App& app);

    fw::ViewPtr liveWindow, liveRefresh;

    // Points the page at a currency: sites.live + "?currency=" + code. Called by the login and by
    // a change of currency. The codes are plain capitals, so nothing needs escaping.
    void showCurrency(const std::string& code);

  private:
    App& app_;
};

}  // namespace quenlio
