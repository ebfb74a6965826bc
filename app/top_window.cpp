#include "app/top_window.h"

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/label_button.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/password_view.h"
#include "app/profile_view.h"
#include "app/saving.h"
#include "app/scan_api_window.h"
#include "app/screens/history_window.h"
#include "app/screens/live_window.h"
#include "app/screens/merchant_window.h"
#include "app/screens/order_form.h"
#include "app/screens/voucher_window.h"
#include "app/screens/withdraw_window.h"
#include "app/stored_secret.h"
#include "app/updates.h"
#include "app/widgets.h"
#include "include/wipe.h"

namespace quenlio {

namespace {

constexpr const char* kApiSuffix = ".api";

// Captions blank and icons turn to their grey twins where a right is missing.
void caption(const fw::ViewPtr& v, bool allowed, const char* text) {
    v->setText(allowed ? text : "");
}
void icon(const fw::ViewPtr& v, bool allowed, const char* image, const char* greyImage) {
    v->setImage(allowed ? image : greyImage);
}

}  // namespace

TopWindow::TopWindow(App& app) : app_(app) {
    buildHeader();
    buildLoginView();
    chooseStartView();
}

void TopWindow::buildHeader() {
    fw::Ui& ui = app_.ui;
    topWindow = ui.window("topWindow");
    topWindow->setTitle(App::NAME);
    topWindow->setBackgroundImage("img/backgroundImage.png");

    topLogo = ui.imageView("topLogo");
    topLogo->setImage("img/zolvex.png");
    topLogo->place({.right = 70, .top = 20, .width = 180, .height = 85});

    topSubtitle = ui.label("topSubtitle");
    topSubtitle->setText(std::string("MOBILE v") + App::VERSION_NUMBER);
    topSubtitle->place({.left = 160, .top = 72});
    topSubtitle->apply({.color = "#555", .font = fw::Font{"Arial", 18, true}});

    topWindow->add(topLogo);
    topWindow->add(topSubtitle);
}

void TopWindow::buildLoginView() {
    fw::Ui& ui = app_.ui;
    loginView = ui.view("loginView");
    loginView->place({.top = 68, .width = 320, .height = app_.layoutHeight(380)});

    // No height: the label reaches from its top to the bottom of the login view and centres
    // its text there, just above the PIN field.
    loginProfile = ui.label("loginProfile");
    loginProfile->place({.left = 10, .top = -250});
    loginProfile->apply({.color = "#555", .font = fw::Font{"", 16, true}});

    loginPass = pinField(ui, app_.platform.device().osName, "loginPass", "Enter your PIN", 75);

    loginNow = ui.imageView("loginNow");
    pressableImage(*loginNow, "img/loginButton.png");
    loginNow->place({.right = 12, .top = 130, .width = 140, .height = 51});
    loginNow->on(fw::Event::Click, [this] { loginClick(); });
    loginPass->setKeyButton(fw::Key::Return, loginNow);

    resetNow = labelButton(ui, "resetNow", "Discard",
                           {.left = 12, .bottom = 6, .width = 50, .height = 25});
    resetNow->on(fw::Event::Click, [this] { discardClick(); });
    editNow =
        labelButton(ui, "editNow", "Edit", {.left = 70, .bottom = 6, .width = 50, .height = 25});
    editNow->on(fw::Event::Click, [this] { editClick(); });
    changeNow = labelButton(ui, "changeNow", "Change Profile",
                            {.right = 12, .bottom = 6, .width = 120, .height = 25});
    changeNow->on(fw::Event::Click, [this] { changeProfileClick(); });

    for (const auto& v : {loginProfile, loginPass, loginNow, resetNow, editNow, changeNow})
        loginView->add(v);
}

// Once per run: the login view for a complete active profile, else the profile list when the
// store holds anything besides a counter, else the activation view.
void TopWindow::chooseStartView() {
    const fw::PropertyStore& store = app_.platform.store;
    if (store.has("api") && store.has("secret")) {
        loginProfile->setText(getCurrentProfileName());
        topWindow->add(loginView);
    } else if (store.keys().size() > 1) {
        app_.profileView->initProfile();
        topWindow->add(app_.profileView->profileWindow);
    } else {
        topWindow->add(app_.scanAPIWindow->scanAPIView);
    }
    app_.ui.open(topWindow);
}

std::string TopWindow::getCurrentProfileName() const {
    const fw::PropertyStore& store = app_.platform.store;
    const std::optional<std::string> active = store.get("api");
    if (!active) return {};
    for (const std::string& key : store.keys()) {
        if (key.ends_with(kApiSuffix) && store.get(key) == active)
            return key.substr(0, key.size() - std::char_traits<char>::length(kApiSuffix));
    }
    return {};
}

void TopWindow::loginClick() {
    // The app's own choice: one login request at a time from this button.
    if (loginsOutstanding_ > 0) return;
    std::string pin = loginPass->text();
    WipeOnExit wipePin(pin);
    if (pinLength(pin) < 4) return;
    doLogin(pin);
}

void TopWindow::doLogin(const std::string& password) {
    app_.actInd.setMessage("Logging in");
    app_.actInd.show();
    const fw::PropertyStore& store = app_.platform.store;
    app_.api = store.get("api").value_or("");
    // What this login sends is what its answer may save as the account's profile, whatever
    // the store holds by the time the answer comes.
    const SentProfile sent{app_.api, store.get("secret").value_or("")};
    wipe(app_.secret);
    app_.secret = openSecret(sent.container, password);
    app_.makeSigningKey();

    // The app's own choice: once a login has succeeded, the completions of other login
    // requests still under way do nothing at all (they would hide the refresh chain's
    // indicator or alert over the logged-in window).
    ++loginsOutstanding_;
    auto settle = [this] {
        --loginsOutstanding_;
        return !loggedIn_;
    };
    auto client = app_.request(Request{
        .url = app_.sites.info,
        .fields = {{"nonce", ""}},
        .sign = true,
        .onAnswer =
            [this, settle, sent](const json& answer) {
                if (!settle()) return;
                // The app's own choice: a profile chosen or discarded while the login was
                // under way wins; the late answer saves nothing and opens nothing.
                if (app_.platform.store.get("api") != sent.api) return app_.actInd.hide();
                loginSucceeded(answer, sent);
            },
        .onError =
            [this, settle](const json& error) {
                if (!settle()) return;
                app_.actInd.hide();
                app_.alertDialog("Error", error);
            },
        .onFailure =
            [this, settle](const std::string& description) {
                if (!settle()) return;
                app_.actInd.hide();
                app_.alertDialog("Error", description);
            },
        .onOther =
            [this, settle] {
                if (settle()) app_.actInd.hide();
            },
    });
    if (!client) {  // the nonce could not be saved, so nothing was sent
        --loginsOutstanding_;
        return;
    }
    app_.ost = client;
}

void TopWindow::loginSucceeded(const json& answer, const SentProfile& sent) {
    loggedIn_ = true;
    fw::PropertyStore& store = app_.platform.store;

    if (const json& rights = member(answer, "Rights"); !rights.is_null()) app_.setRights(rights);
    const std::string login = textOf(member(answer, "Login"));
    storeFirstProfileCopy(login, sent);
    app_.params.name = login;
    app_.percent = member(answer, "Trade_Fee");
    if (const auto currency = store.get(login + ".currency"); currency && !currency->empty())
        app_.ourCurrency = *currency;

    // The chain's "Reloading" replaces "Logging in"; the chain hides the indicator.
    app_.updates->reloadAll(3);
    app_.ui.close(topWindow);
    app_.mainWindow->startTimeout();

    shapeMenus();
    shapeLaterScreens();
    preselectLaterTabs();
    const FirstView first = chooseFirstView();
    app_.activeWindow = first.view;
    app_.activeLink = first.link;
    app_.activeRefresh = first.refresh;
    if (first.link) {
        first.link->setBackgroundImage("img/selectedBar.png");
        first.link->setBorderRadius(5);
    }
    pointLivePage();
    showCurrencyFlags();
    openMainWindow(first);
}

// An account's saved profile is taken at its first login on this device and never replaced:
// the key and container that the login sent, written together. A profile that lost its
// secret gets the pair again. No copy is made for an answer without a login name, nor when
// the PIN changed while the login was under way (the sent container is no longer current).
void TopWindow::storeFirstProfileCopy(const std::string& login, const SentProfile& sent) {
    fw::PropertyStore& store = app_.platform.store;
    if (login.empty() || store.get("secret") != sent.container) return;
    if (store.has(login + kApiSuffix) && store.has(login + ".secret")) return;
    saveTogether(
        app_,
        [&] {
            store.set(login + kApiSuffix, sent.api);
            store.set(login + ".secret", sent.container);
        },
        "The profile");
}

// Menu captions and icons, header-link icons and the order forms' flags by the rights.
void TopWindow::shapeMenus() {
    const Rights& r = app_.rights;
    const MainMenu& menu = *app_.mainMenu;
    const MainWindow& main = *app_.mainWindow;
    const bool orders = r.get_info || r.trade;
    const bool transfer = r.withdraw || r.deposit;

    caption(menu.homeText, orders, "Orders");
    icon(menu.homeIcon, orders, "img/homeButton.png", "img/homeButtons.png");
    caption(menu.buyText, r.trade, "Buy");
    icon(menu.buyIcon, r.trade, "img/buyButton.png", "img/buyButtons.png");
    caption(menu.sellText, r.trade, "Sell");
    icon(menu.sellIcon, r.trade, "img/sellButton.png", "img/sellButtons.png");
    caption(menu.withdrawText, transfer, "Transfer");
    icon(menu.withdrawIcon, transfer, "img/sendButton.png", "img/sendButtons.png");
    caption(menu.voucherText, transfer, "Voucher");
    icon(menu.voucherIcon, transfer, "img/voucherButton.png", "img/voucherButtons.png");
    icon(main.historyLink_, r.get_info, "img/historyButton.png", "img/historyButtons.png");
    icon(main.merchantLink_, r.withdraw || r.merchant, "img/orderButton.png",
         "img/orderButtons.png");

    if (r.trade) {
        const std::string flag = "img/Flags/" + app_.ourCurrency + ".gif";
        app_.buyWindow->price__->setImage(flag);
        app_.sellWindow->price__->setImage(flag);
    }
}

// The tab captions and flags inside the Voucher, Transfer, Merchant and History views.
void TopWindow::shapeLaterScreens() {
    const Rights& r = app_.rights;
    const std::string& code = app_.ourCurrency;

    const VoucherWindow& voucher = *app_.voucherWindow;
    caption(voucher.createBTCVoucherLink, r.withdraw, "BTC");
    caption(voucher.createOtherVoucherLink, r.withdraw, code.c_str());
    if (r.withdraw) voucher.voucherAmountOther_->setImage("img/Flags/" + code + ".gif");
    caption(voucher.redeemVoucherLink, r.deposit, "Redeem");

    // The Transfer view's third tab keeps its "Redeem" whatever the rights.
    const WithdrawWindow& transfer = *app_.withdrawWindow;
    caption(transfer.transferOutLink, r.withdraw, "Send");
    caption(transfer.transferInLink, r.deposit, "Receive");

    const MerchantWindow& merchant = *app_.merchantWindow;
    caption(merchant.payMerchantLink, r.withdraw, "Pay");
    caption(merchant.createMerchantLink, r.merchant, "Invoice");

    // The history's currency tab is renamed only with get_info; without it the caption stays.
    if (r.get_info) app_.historyWindow->otherLink->setText(code);
}

// Without withdraw, the Merchant, Voucher and Transfer views open on the tab that the account
// can use.
void TopWindow::preselectLaterTabs() {
    const Rights& r = app_.rights;
    if (r.withdraw) return;
    if (r.merchant) {
        MerchantWindow& merchant = *app_.merchantWindow;
        merchant.doMerchantTabChange(merchant.createMerchantWindow, merchant.createMerchantLink);
    }
    if (r.deposit) {
        VoucherWindow& voucher = *app_.voucherWindow;
        voucher.doVoucherTabChange(voucher.voucherRedeem, voucher.redeemVoucherLink);
        // Choosing Receive loads the deposit address now, during the login.
        WithdrawWindow& transfer = *app_.withdrawWindow;
        transfer.doWithdrawTabChange(transfer.withdrawMyAddress, transfer.transferInLink);
    }
}

// The first content view: Buy for traders, else the live page for readers, else the Voucher
// view for withdraw or deposit, else the live page.
TopWindow::FirstView TopWindow::chooseFirstView() const {
    const Rights& r = app_.rights;
    if (r.trade) return {app_.buyWindow->window, app_.mainMenu->buyLink, app_.buyWindow->refresh};
    if (r.get_info) return liveView();
    if (r.withdraw || r.deposit) return voucherView();
    return liveView();
}

TopWindow::FirstView TopWindow::liveView() const {
    const LiveWindow& live = *app_.liveWindow;
    return {live.liveWindow, app_.mainWindow->liveLink, live.liveRefresh};
}

TopWindow::FirstView TopWindow::voucherView() const {
    const VoucherWindow& voucher = *app_.voucherWindow;
    return {voucher.voucherWindow, app_.mainMenu->voucherLink, voucher.voucherRefresh};
}

// The live page follows the chosen currency.
void TopWindow::pointLivePage() {
    app_.liveWindow->showCurrency(app_.ourCurrency);
}

// The header flag and the invoice amount's flag and hint follow the chosen currency.
void TopWindow::showCurrencyFlags() {
    app_.mainWindow->flagUser->setImage("img/Flags/" + app_.ourCurrency + ".gif");
    app_.merchantWindow->showCurrency(app_.ourCurrency);
}

void TopWindow::openMainWindow(const FirstView& first) {
    MainWindow& main = *app_.mainWindow;
    if (first.view) main.mainWindow->add(first.view);
    if (first.refresh) app_.mainMenu->mainMenu->add(first.refresh);
    app_.ui.open(main.mainWindow);
}

void TopWindow::discardClick() {
    const std::string name = getCurrentProfileName();
    app_.ui.showAlert(fw::Alert{
        "Delete Profile",
        "Are you sure you want to delete " + name + "?",
        {"Yes", "No"},
        1,
        [this, name](int index) {
            if (index == 0) discard(name);
        },
    });
}

void TopWindow::discard(const std::string& name) {
    fw::PropertyStore& store = app_.platform.store;
    if (!deleteSecret(
            app_,
            [&] {
                for (const std::string& key : {name + kApiSuffix, name + ".secret",
                                               std::string("api"), std::string("secret")})
                    store.remove(key);
            },
            "The profile"))
        return;
    topWindow->remove(loginView);
    if (store.keys().size() <= 1) {
        topWindow->add(app_.scanAPIWindow->scanAPIView);
    } else {
        app_.profileView->initProfile();
        topWindow->add(app_.profileView->profileWindow);
    }
}

void TopWindow::editClick() {
    topWindow->remove(loginView);
    topWindow->add(app_.passwordView->passwordWindow);
}

void TopWindow::changeProfileClick() {
    topWindow->remove(loginView);
    app_.profileView->initProfile();
    topWindow->add(app_.profileView->profileWindow);
}

}  // namespace quenlio
