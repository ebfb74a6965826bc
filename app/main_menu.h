#pragma once

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The bottom menu of the logged-in window: five tabs and, right of them, the slot where
// MainWindow::windowChange puts the shown view's refresh control. The taps go to MainWindow.
class MainMenu {
  public:
    explicit MainMenu(App& app);

    fw::ViewPtr mainMenu;
    fw::ViewPtr homeLink, homeIcon, homeText;
    fw::ViewPtr buyLink, buyIcon, buyText;
    fw::ViewPtr sellLink, sellIcon, sellText;
    fw::ViewPtr withdrawLink, withdrawIcon, withdrawText;
    fw::ViewPtr voucherLink, voucherIcon, voucherText;

  private:
    App& app_;
};

}  // namespace quenlio
