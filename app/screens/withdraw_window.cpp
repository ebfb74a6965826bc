/*
 * Builds the Transfer view and switches among its three tabs. The constructor creates the tab bar
 * and all three sub-views but adds only Send, recording it in withdrawView and
 * withdrawLinkCurrent. Each tab handler checks the account's right and then calls
 * doWithdrawTabChange, which swaps the shown sub-view and the two labels' backgrounds. Choosing
 * Receive also calls loadMyAddress while gotAddressBTC is 0. The refresh control is created here
 * but not added to this view.
 */
#include "app/screens/withdraw_window.h"

#include "app/app.h"
#include "app/main_window.h"
#include "app/updates.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

constexpr const char* kTabImage = "img/menuBar.png";
constexpr const char* kChosenTabImage = "img/selectedBar.png";

}  // namespace

WithdrawWindow::WithdrawWindow(App& app) : app_(app) {
    withdrawWindow = app_.ui.view("withdrawWindow");
    withdrawWindow->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});
    buildTabBar();
    buildSendTab();
    buildReceiveTab();
    buildRedeemTab();

    // Send is the tab shown at first; the other two are placed when chosen.
    withdrawView = withdrawWindowSend;
    withdrawLinkCurrent = transferOutLink;
    withdrawWindow->add(withdrawWindowSend);

    withdrawRefresh = refreshControl(app_.ui, "withdrawRefresh", [this] { refreshClick(); });
}

void WithdrawWindow::buildTabBar() {
    fw::Ui& ui = app_.ui;
    // label is a reference to the member pointer, so the loop's assignment fills transferInLink,
    // transferOutLink and transferRedeemLink themselves.
    struct Tab {
        fw::ViewPtr& label;
        const char* name;
        const char* caption;
        double left;
        const char* image;
        void (WithdrawWindow::*tap)();
    };
    // The labels are 80 wide at left 40, 120 and 200, so Send is left, Receive middle and Redeem
    // right. Send starts with the chosen image because it is the tab shown first.
    const Tab tabs[] = {
        {transferInLink, "transferInLink", "Receive", 120, kTabImage,
         &WithdrawWindow::receiveTabClick},
        {transferOutLink, "transferOutLink", "Send", 40, kChosenTabImage,
         &WithdrawWindow::sendTabClick},
        {transferRedeemLink, "transferRedeemLink", "Redeem", 200, kTabImage,
         &WithdrawWindow::redeemTabClick},
    };
    for (const auto& t : tabs) {
        t.label = tabLabel(ui, t.name, t.caption,
                           {.left = t.left, .top = 0, .width = 80, .height = 24}, t.image);
        // tap is copied into the lambda because t refers into the local array, which is gone by
        // the time a click arrives.
        t.label->on(fw::Event::Click, [this, tap = t.tap] { (this->*tap)(); });
        withdrawWindow->add(t.label);
    }

    withdrawPowered = ui.label("withdrawPowered");
    withdrawPowered->setText("Powered by " + app_.platform.settings.shortAddressHost);
    withdrawPowered->place({.left = 10, .bottom = 10, .width = 300});
    withdrawPowered->apply({.color = "#999999",
                            .font = fw::Font{"Arial", 10, false},
                            .textAlign = fw::TextAlign::Center});
    withdrawWindow->add(withdrawPowered);
}

std::string WithdrawWindow::shortAddressBase() const {
    return "https://" + shortAddressPrefix();
}

std::string WithdrawWindow::shortAddressPrefix() const {
    return app_.platform.settings.shortAddressHost + "/";
}

void WithdrawWindow::doWithdrawTabChange(const fw::ViewPtr& subView, const fw::ViewPtr& tabLabel) {
    // Choosing the tab already shown does nothing: no re-add and no address load.
    if (subView == withdrawView) return;
    tabLabel->setBackgroundImage(kChosenTabImage);
    // The old label is reset before withdrawLinkCurrent moves on; otherwise two tabs would look
    // chosen.
    withdrawLinkCurrent->setBackgroundImage(kTabImage);
    withdrawWindow->remove(withdrawView);
    withdrawView = subView;
    withdrawLinkCurrent = tabLabel;
    withdrawWindow->add(subView);  // over the tab bar and the credit line
    if (subView == withdrawMyAddress && app_.gotAddressBTC == 0) loadMyAddress();
}

// Tab taps restart the idle timer also when the account lacks the tab's right.

void WithdrawWindow::sendTabClick() {
    app_.mainWindow->resetTimeout();
    // Without the right, only an alert shows and the current tab stays.
    if (!app_.rights.withdraw)
        return app_.alertDialog("Rights", "You do not have the right to withdraw.");
    doWithdrawTabChange(withdrawWindowSend, transferOutLink);
}

void WithdrawWindow::receiveTabClick() {
    app_.mainWindow->resetTimeout();
    if (!app_.rights.deposit)
        return app_.alertDialog("Rights", "You do not have the right to deposit.");
    doWithdrawTabChange(withdrawMyAddress, transferInLink);
}

void WithdrawWindow::redeemTabClick() {
    app_.mainWindow->resetTimeout();
    // Redeem is gated by the deposit right, the same one as Receive.
    if (!app_.rights.deposit)
        return app_.alertDialog("Rights", "You do not have the right to deposit.");
    doWithdrawTabChange(withdrawRedeem, transferRedeemLink);
}

// The balances only; the deposit address is not loaded again from here.
void WithdrawWindow::refreshClick() {
    app_.mainWindow->resetTimeout();
    app_.updates->reloadAll(3);
}

}  // namespace quenlio
