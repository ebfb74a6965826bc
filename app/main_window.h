#pragma once

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The logged-in window: the market header under its top bar, one content view at a time, and the
// bottom menu that the unit MainMenu builds. Owns navigation, the idle timer and the dark look.
class MainWindow {
  public:
    explicit MainWindow(App& app);

    fw::ViewPtr mainWindow;
    fw::ViewPtr mainHeader;
    fw::ViewPtr balanceUser, flagUser, balanceInfoBTC, balanceInfoOther;
    fw::ViewPtr tickerLast, tickerLast_, tickerHigh, tickerHigh_, tickerLow, tickerLow_, tickerVwap,
        tickerVwap_, tickerVol, tickerVol_;
    fw::ViewPtr mainTop, mainTopLogo;
    fw::ViewPtr merchantLink, merchantLink_, historyLink, historyLink_, depthLink, depthLink_,
        liveLink, liveLink_;

    // Navigation: bottom-menu tabs, then header links.
    void homeClick();
    void buyClick();
    void sellClick();
    void withdrawClick();
    void voucherClick();
    void liveClick();
    void depthClick();
    void historyClick();
    void merchantClick();

    // Shows `view` with its highlighted `link` and its `refresh` control in the bottom menu.
    void windowChange(const fw::ViewPtr& view, const fw::ViewPtr& link, const fw::ViewPtr& refresh);

    // Idle timer. The login starts it once (startTimeout); afterwards only resetTimeout restarts
    // it.
    void startTimeout();
    void resetTimeout();
    void logout();

    // Taps on the currency flag and the logo.
    void flagClick();
    void logoClick();
    bool darkLook() const;

  private:
    void buildHeader();
    void buildTop();
    void recolour(const char* textColour, const char* qrBackground);

    App& app_;
};

}  // namespace quenlio
