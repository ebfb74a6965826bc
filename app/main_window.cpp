/*
 * Builds the logged-in window and drives it. The constructor assembles a header of ticker and
 * balance labels under a top bar of four links, then adds the bottom menu that MainMenu built.
 * Each tab or link tap restarts the idle timer, checks the account's rights, and calls
 * windowChange. windowChange swaps the single content view and the menu's refresh control,
 * recording both with the highlighted link in the App's active fields. The one-shot idle timer
 * lives in App::cTimeout and closes this window when it fires, and tapping the logo on an iPhone
 * toggles a dark look that recolours labels across the header and several screens.
 */
#include "app/main_window.h"

#include <string>

#include "app/app.h"
#include "app/currency_view.h"
#include "app/main_menu.h"
#include "app/screens/depth_window.h"
#include "app/screens/history_window.h"
#include "app/screens/home_window.h"
#include "app/screens/live_window.h"
#include "app/screens/merchant_window.h"
#include "app/screens/order_form.h"
#include "app/screens/voucher_window.h"
#include "app/screens/withdraw_window.h"
#include "app/updates.h"

namespace quenlio {
namespace {

// The light look's background; darkLook treats an empty background image as dark, so logoClick
// restores this one.
constexpr const char* kBackground = "img/backgroundImage.png";
constexpr const char* kLightText = "#555";
constexpr const char* kDarkText = "#fff";

// A label placed at `at` in the light text colour and Arial of the given size; callers set the
// text.
fw::ViewPtr headerLabel(fw::Ui& ui, const std::string& name, const fw::Placement& at, double size,
                        bool bold) {
    auto label = ui.label(name);
    label->place(at);
    label->apply({.color = kLightText, .font = fw::Font{"Arial", size, bold}});
    return label;
}

}  // namespace

// Reads app_.mainMenu, so the menu unit must be built before this one; MainMenu's taps need the
// opposite order only at tap time.
MainWindow::MainWindow(App& app) : app_(app) {
    mainWindow = app_.ui.window("mainWindow");
    mainWindow->setBackgroundImage(kBackground);
    // The idle logout ends the app where the platform honours this; elsewhere the root stays.
    mainWindow->setExitOnClose(true);
    buildHeader();
    buildTop();
    mainHeader->add(mainTop);  // last, so the bar is drawn over the labels
    mainWindow->add(mainHeader);
    mainWindow->add(app_.mainMenu->mainMenu);
}

void MainWindow::buildHeader() {
    fw::Ui& ui = app_.ui;
    mainHeader = ui.view("mainHeader");
    mainHeader->place({.top = 0, .width = 320, .height = 124});

    balanceUser = headerLabel(ui, "balanceUser", {.right = 34, .top = 52}, 18, true);
    balanceUser->setText(app_.params.name);

    flagUser = ui.imageView("flagUser");
    flagUser->setImage("img/btc.png");
    // On an iPhone the flag sits near the top at 2; elsewhere it sits at 61, between balanceUser
    // (52) and balanceInfoBTC (74).
    const double flagTop = app_.platform.device().osName == "iphone" ? 2 : 61;
    flagUser->place({.right = 4, .top = flagTop, .width = 16});
    flagUser->on(fw::Event::Click, [this] { flagClick(); });

    balanceInfoBTC = headerLabel(ui, "balanceInfoBTC", {.right = 4, .top = 74}, 14, true);
    balanceInfoOther = headerLabel(ui, "balanceInfoOther", {.right = 4, .top = 86}, 14, true);
    balanceInfoBTC->setTextAlign(fw::TextAlign::Right);
    balanceInfoOther->setTextAlign(fw::TextAlign::Right);

    // The first texts follow the records as they stand at set-up: the symbol of "USD" and zeros.
    const std::string symbol = App::symbolOf(app_.ourCurrency);
    // Binds each caption/value label pair by reference to its member so the loop fills those
    // fields; `figure` names the ticker member read.
    struct Figure {
        fw::ViewPtr &caption, &value;
        const char* name;
        const char* title;
        const char* figure;
        double top;
    };
    const Figure figures[] = {
        {tickerLast, tickerLast_, "tickerLast", "Last", "last", 48},
        {tickerHigh, tickerHigh_, "tickerHigh", "High", "high", 62},
        {tickerLow, tickerLow_, "tickerLow", "Low", "low", 76},
        {tickerVwap, tickerVwap_, "tickerVwap", "VWAP", "vwap", 90},
        {tickerVol, tickerVol_, "tickerVol", "Volume", "vol", 104},
    };
    for (const auto& f : figures) {
        f.caption = headerLabel(ui, f.name, {.left = 10, .top = f.top}, 14, true);
        f.caption->setText(f.title);
        f.value = headerLabel(ui, std::string(f.name) + "_", {.left = 80, .top = f.top}, 14, false);
        // Volume is shown bare; the four prices get the currency symbol in front.
        const std::string figure = textOf(member(app_.ticker, f.figure));
        f.value->setText(f.value == tickerVol_ ? figure : symbol + figure);
    }

    for (const auto& label : {balanceUser, flagUser, balanceInfoBTC, balanceInfoOther, tickerLast,
                              tickerLast_, tickerHigh, tickerHigh_, tickerLow, tickerLow_,
                              tickerVwap, tickerVwap_, tickerVol, tickerVol_})
        mainHeader->add(label);
}

void MainWindow::buildTop() {
    fw::Ui& ui = app_.ui;
    mainTop = ui.view("mainTop");
    mainTop->place({.top = 0, .width = 320, .height = 48});
    mainTop->setBackgroundImage("img/menuBar.png");

    mainTopLogo = ui.imageView("mainTopLogo");
    mainTopLogo->setImage("img/zolvex2.png");
    mainTopLogo->place({.left = 2, .top = 2, .width = 100, .height = 44});
    // The logo toggles the dark look on an iPhone only; elsewhere it is a picture, no control.
    if (app_.platform.device().osName == "iphone")
        mainTopLogo->on(fw::Event::Click, [this] { logoClick(); });
    mainTop->add(mainTopLogo);

    // Each header link is a 44-wide view holding an icon; `right` steps by 46 from 4 to 142, so
    // the merchant link is leftmost.
    struct Link {
        fw::ViewPtr &link, &icon;
        const char* name;
        const char* image;
        double right;
        void (MainWindow::*tap)();
    };
    const Link links[] = {
        {merchantLink, merchantLink_, "merchantLink", "img/orderButton.png", 142,
         &MainWindow::merchantClick},
        {historyLink, historyLink_, "historyLink", "img/historyButton.png", 96,
         &MainWindow::historyClick},
        {depthLink, depthLink_, "depthLink", "img/depthButton.png", 50, &MainWindow::depthClick},
        {liveLink, liveLink_, "liveLink", "img/liveButton.png", 4, &MainWindow::liveClick},
    };
    for (const auto& l : links) {
        l.link = ui.view(l.name);
        l.link->place({.right = l.right, .top = 2, .width = 44, .height = 44});
        l.icon = ui.imageView(std::string(l.name) + "_");
        l.icon->setImage(l.image);
        l.icon->place({.right = 6, .top = 6, .width = 32, .height = 32});
        l.link->add(l.icon);
        // The member pointer is copied into the capture, so each link calls its own handler.
        l.link->on(fw::Event::Click, [this, tap = l.tap] { (this->*tap)(); });
        mainTop->add(l.link);
    }
}

// Navigation. Every entry restarts the idle timer first, also when the account lacks its right.

void MainWindow::homeClick() {
    resetTimeout();
    // Either trade or get_info suffices; with neither, an alert is shown and the shown view stays
    // as it was.
    if (!app_.rights.trade && !app_.rights.get_info)
        return app_.alertDialog("Rights", "You do not have the right to get_info or trade.");
    const auto& home = *app_.homeWindow;
    // Home uses the menu's homeLink, while live, depth, history and merchant pass header links
    // from this window.
    windowChange(home.homeWindow, app_.mainMenu->homeLink, home.homeRefresh);
    if (app_.gotOrders == 0) {
        // Set before the load, so a failed first load is not repeated by a later visit.
        app_.gotOrders = 1;
        app_.updates->reloadAll(1);
    }
}

void MainWindow::buyClick() {
    resetTimeout();
    if (!app_.rights.trade)
        return app_.alertDialog("Rights", "You do not have the right to trade.");
    windowChange(app_.buyWindow->window, app_.mainMenu->buyLink, app_.buyWindow->refresh);
}

void MainWindow::sellClick() {
    resetTimeout();
    if (!app_.rights.trade)
        return app_.alertDialog("Rights", "You do not have the right to trade.");
    windowChange(app_.sellWindow->window, app_.mainMenu->sellLink, app_.sellWindow->refresh);
}

void MainWindow::withdrawClick() {
    resetTimeout();
    // Either right opens the transfer view, and the voucher view below applies the same rule.
    if (!app_.rights.withdraw && !app_.rights.deposit)
        return app_.alertDialog("Rights", "You do not have the right to withdraw or deposit.");
    const auto& transfer = *app_.withdrawWindow;
    windowChange(transfer.withdrawWindow, app_.mainMenu->withdrawLink, transfer.withdrawRefresh);
}

void MainWindow::voucherClick() {
    resetTimeout();
    if (!app_.rights.withdraw && !app_.rights.deposit)
        return app_.alertDialog("Rights", "You do not have the right to withdraw or deposit.");
    const auto& voucher = *app_.voucherWindow;
    windowChange(voucher.voucherWindow, app_.mainMenu->voucherLink, voucher.voucherRefresh);
}

void MainWindow::liveClick() {
    resetTimeout();
    // No rights check: the live view opens for any account, and its link is the header one, not a
    // menu tab.
    windowChange(app_.liveWindow->liveWindow, liveLink, app_.liveWindow->liveRefresh);
}

void MainWindow::depthClick() {
    resetTimeout();
    const auto& depth = *app_.depthWindow;
    windowChange(depth.depthWindow, depthLink, depth.depthRefresh);
    if (app_.gotDepth == 0) app_.depthWindow->getDepth();  // until a load has succeeded
}

void MainWindow::historyClick() {
    resetTimeout();
    if (!app_.rights.get_info)
        return app_.alertDialog("Rights", "You do not have the right to get_info.");
    const auto& history = *app_.historyWindow;
    windowChange(history.historyWindow, historyLink, history.historyRefresh);
    // Loads the BTC history on each visit while gotHistoryBTC stays 0.
    if (app_.gotHistoryBTC == 0) app_.historyWindow->getHistory("BTC");
}

void MainWindow::merchantClick() {
    resetTimeout();
    if (!app_.rights.merchant && !app_.rights.withdraw)
        return app_.alertDialog("Rights", "You do not have the right to merchant or withdraw.");
    const auto& merchant = *app_.merchantWindow;
    windowChange(merchant.merchantWindow, merchantLink, merchant.merchantRefresh);
}

void MainWindow::windowChange(const fw::ViewPtr& view, const fw::ViewPtr& link,
                              const fw::ViewPtr& refresh) {
    // Tapping the already active link does nothing, so its view is not removed and re-added.
    if (link == app_.activeLink) return;
    // The previous link gets the bar background back; on the first change there is no previous
    // link.
    if (app_.activeLink) app_.activeLink->setBackgroundImage("img/menuBar.png");
    link->setBackgroundImage("img/selectedBar.png");
    link->setBorderRadius(5);
    const auto& menu = app_.mainMenu->mainMenu;
    if (app_.activeWindow) mainWindow->remove(app_.activeWindow);
    if (app_.activeRefresh) menu->remove(app_.activeRefresh);
    // A null view or refresh is allowed: nothing is added, and the null is still stored as active.
    if (view) mainWindow->add(view);
    if (refresh) menu->add(refresh);
    // These three App fields are the only record of what is shown; the next change removes exactly
    // these.
    app_.activeWindow = view;
    app_.activeLink = link;
    app_.activeRefresh = refresh;
}

// Cancels the running timer, if any, before starting a new one-shot of USER_TIMEOUT, so only the
// latest start leads to logout.
void MainWindow::startTimeout() {
    if (app_.cTimeout) app_.platform.timers.cancel(*app_.cTimeout);
    app_.cTimeout = app_.platform.timers.startOneShot(App::USER_TIMEOUT, [this] { logout(); });
}

void MainWindow::resetTimeout() {
    if (!app_.cTimeout) return;  // no login yet
    startTimeout();
}

void MainWindow::logout() {
    // Only this window closes and the start window stays closed: the app ends once nothing is
    // left for the user (the desktop), or stays on its root background (headless).
    app_.ui.close(mainWindow);
}

// Needs get_info; opens the currency window, then initCurrency sets it up.
void MainWindow::flagClick() {
    if (!app_.rights.get_info)
        return app_.alertDialog("Rights", "You do not have the right to get_info.");
    app_.ui.open(app_.currencyView->currencyWindow);
    app_.currencyView->initCurrency();
}

// Dark means the window has no background image or an empty one; logoClick clears the image for
// the dark look.
bool MainWindow::darkLook() const {
    return mainWindow->style().backgroundImage.value_or("").empty();
}

void MainWindow::logoClick() {
    // Dark look: the background image is cleared and black set; the second argument gives the
    // transfer address box a "#fff" background.
    if (!darkLook()) {
        mainWindow->setBackgroundImage("");
        mainWindow->setBackgroundColor("#000000");
        recolour(kDarkText, "#fff");
    } else {
        mainWindow->setBackgroundColor("");
        mainWindow->setBackgroundImage(kBackground);
        // The idle logout ends the app where the platform honours this; elsewhere the root stays.
        mainWindow->setExitOnClose(true);
        recolour(kLightText, "transparent");
    }
}

// Sets one text colour on the header labels, on the price and total labels of both the buy and
// sell forms, and on the transfer screen's address labels; qrBackground goes to the transfer
// address box. Every screen it reaches must already be built.
void MainWindow::recolour(const char* textColour, const char* qrBackground) {
    for (const auto& label :
         {balanceInfoBTC, balanceInfoOther, balanceUser, tickerLast, tickerLast_, tickerHigh,
          tickerHigh_, tickerLow, tickerLow_, tickerVwap, tickerVwap_, tickerVol, tickerVol_})
        label->setColor(textColour);
    for (const auto* form : {app_.buyWindow.get(), app_.sellWindow.get()})
        for (const auto& label : {form->price_, form->total, form->total_})
            label->setColor(textColour);
    const auto& transfer = *app_.withdrawWindow;
    for (const auto& label : {transfer.withdrawAddress_, transfer.withdrawMyAddressTitle,
                              transfer.withdrawMyAddressBTC, transfer.withdrawMyAddressShortName})
        label->setColor(textColour);
    transfer.withdrawMyAddressBox->setBackgroundColor(qrBackground);
}

}  // namespace quenlio
