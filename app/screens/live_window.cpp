#include "app/screens/live_window.h"

#include "app/app.h"

namespace quenlio {

LiveWindow::LiveWindow(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    liveWindow = ui.webView("liveWindow");
    liveWindow->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});
    liveWindow->setScalesPageToFit(false);
    // Until the login names a currency the page has no query.
    liveWindow->setUrl(app_.sites.live);

    liveRefresh = ui.imageView("liveRefresh");
    liveRefresh->place({.right = 2, .bottom = 11, .height = 25});
}

void LiveWindow::showCurrency(const std::string& code) {
    liveWindow->setUrl(app_.sites.live + "?currency=" + code);
}

}  // namespace quenlio
