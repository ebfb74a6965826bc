/*
 * Builds the bottom menu bar of five tabs and wires each tab's tap to a MainWindow handler.
 * makeTab builds a link view that holds an icon and a caption. The constructor copies each Tab's
 * three views into the MainMenu fields and adds the links to the bar. Taps look up the App's
 * MainWindow only when they fire, so that window may be built after this menu.
 */
#include "app/main_menu.h"

#include <tuple>
#include <utility>

#include "app/app.h"
#include "app/main_window.h"

namespace quenlio {
namespace {

// The three views of one tab, returned together by makeTab.
struct Tab {
    fw::ViewPtr link, icon, text;
};

// One tab: a link view holding its icon and, along its bottom, its caption. The link has no
// background of its own until it is first highlighted, so the bar shows through.
Tab makeTab(fw::Ui& ui, const std::string& name, double left, double iconRight,
            const std::string& image, const std::string& caption) {
    Tab t{ui.view(name + "Link"), ui.imageView(name + "Icon"), ui.label(name + "Text")};
    t.link->place({.left = left, .top = 2, .width = 54, .height = 46});
    t.icon->setImage(image);
    t.icon->place({.right = iconRight, .top = 6, .width = 32, .height = 32});
    t.text->setText(caption);
    t.text->place({.left = 0, .bottom = 0, .width = 54, .height = 22});
    t.text->apply(
        {.color = "#000", .font = fw::Font{"", 10, true}, .textAlign = fw::TextAlign::Center});
    t.link->add(t.icon);
    t.link->add(t.text);
    return t;
}

}  // namespace

MainMenu::MainMenu(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    mainMenu = ui.view("mainMenu");
    mainMenu->place({.bottom = 0, .width = 320, .height = 50});
    mainMenu->apply(
        {.backgroundImage = "img/menuBar.png", .shadow = fw::Shadow{"#009", 0, -2}, .zIndex = 100});

    // Tabs start 56 apart (2, 58, 114, 170, 226) and are each 54 wide, which leaves a 2-unit gap;
    // iconRight sets each 32-wide icon's offset from its tab's right edge.
    const auto home = makeTab(ui, "home", 2, 12, "img/homeButton.png", "Orders");
    const auto buy = makeTab(ui, "buy", 58, 10, "img/buyButton.png", "Buy");
    const auto sell = makeTab(ui, "sell", 114, 11, "img/sellButton.png", "Sell");
    const auto withdraw = makeTab(ui, "withdraw", 170, 11, "img/sendButton.png", "Transfer");
    const auto voucher = makeTab(ui, "voucher", 226, 11, "img/voucherButton.png", "Voucher");
    // Copies each tab's view handles into the public fields that MainWindow reads, for example
    // homeLink in homeClick.
    std::tie(homeLink, homeIcon, homeText) = std::tie(home.link, home.icon, home.text);
    std::tie(buyLink, buyIcon, buyText) = std::tie(buy.link, buy.icon, buy.text);
    std::tie(sellLink, sellIcon, sellText) = std::tie(sell.link, sell.icon, sell.text);
    std::tie(withdrawLink, withdrawIcon, withdrawText) =
        std::tie(withdraw.link, withdraw.icon, withdraw.text);
    std::tie(voucherLink, voucherIcon, voucherText) =
        std::tie(voucher.link, voucher.icon, voucher.text);

    // The window unit is set up after this one; the taps reach it at call time.
    const std::pair<fw::ViewPtr, void (MainWindow::*)()> taps[] = {
        {homeLink, &MainWindow::homeClick},       {buyLink, &MainWindow::buyClick},
        {sellLink, &MainWindow::sellClick},       {withdrawLink, &MainWindow::withdrawClick},
        {voucherLink, &MainWindow::voucherClick},
    };
    for (const auto& [link, handler] : taps) {
        // The member pointer is copied into the lambda, and app_.mainWindow is dereferenced only
        // at tap time, so it must exist by the first tap.
        link->on(fw::Event::Click,
                 [this, handler = handler] { (app_.mainWindow.get()->*handler)(); });
        mainMenu->add(link);
    }
}

}  // namespace quenlio
