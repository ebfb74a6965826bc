/*
 * Refreshes the ticker, open orders and balances through chained requests, then redraws the
 * windows that show them. reloadAll fetches the ticker, stores it and redraws the header and the
 * Buy and Sell forms, then, by mode, starts either updateOrders or updateBalance. updateOrders
 * stores the orders, redraws their table and then calls updateBalance, which stores the balances
 * and redraws the header again. The client of each step is kept, in reloadX, reload2X or app_.ost.
 */
#include "app/updates.h"

#include <string>

#include "app/app.h"
#include "app/main_window.h"
#include "app/screens/home_window.h"
#include "app/screens/order_form.h"

namespace quenlio {
namespace {

// Lowercases ASCII capitals only and adds "s", so "USD" becomes "usds", in the same form as the
// "btcs" key kept for bitcoin.
std::string balanceKey(const std::string& code) {
    std::string key;
    for (char c : code) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return key + "s";
}

// Reads answer.Wallets[code].Balance.value; callers treat a null result as no balance for that
// code.
const json& walletBalance(const json& answer, const std::string& code) {
    return member(member(member(member(answer, "Wallets"), code), "Balance"), "value");
}

}  // namespace

Updates::Updates(App& app) : app_(app) {}

void Updates::reloadAll(int mode) {
    Request r;
    r.busy = "Reloading";
    r.url = app_.sites.ticker(app_.ourCurrency);
    r.body = false;
    r.onAnswer = [this, mode](const json& answer) {
        app_.setTicker(answer);
        reloadMain();
        reloadBuy();
        reloadSell();
        // Mode 3 skips the orders step and goes straight to balances; any mode other than 1 or 3
        // ends after the redraws.
        if (mode == 3) updateBalance();
        // Orders are fetched only with info or trade rights; without either, mode 1 stops after
        // the ticker.
        if (mode == 1 && (app_.rights.get_info || app_.rights.trade)) updateOrders();
        // Hidden only once the next step is under way: the account steps run without it.
        app_.actInd.hide();
    };
    // Each reload replaces the client kept from the previous ticker step.
    reloadX = app_.request(std::move(r));
}

void Updates::updateOrders() {
    Request r;
    r.url = app_.sites.getOrders;
    r.fields = {{"nonce", ""}};
    r.sign = true;
    r.onOther = [] {};  // the chain just ends
    r.onAnswer = [this](const json& answer) {
        app_.setOrders(answer);
        reloadOrders();
        // Balances are asked for only after the orders have arrived, so one refresh draws orders
        // and balances in turn.
        updateBalance();
    };
    reload2X = app_.request(std::move(r));
}

void Updates::updateBalance() {
    Request r;
    r.url = app_.sites.info;
    r.fields = {{"nonce", ""}};
    r.sign = true;
    r.onOther = [] {};
    r.onAnswer = [this](const json& answer) {
        // Without info rights the answer is not stored, but the header is still redrawn, and that
        // blanks its balance labels.
        if (app_.rights.get_info) {
            json wallets = json::object();
            // A wallet absent from the answer leaves its key out of the new object instead of
            // storing null.
            if (const json& btc = walletBalance(answer, "BTC"); !btc.is_null())
                wallets["btcs"] = btc;
            if (const json& other = walletBalance(answer, app_.ourCurrency); !other.is_null())
                wallets[balanceKey(app_.ourCurrency)] = other;
            app_.setBalance(wallets);
        }
        reloadMain();
    };
    // Stored on the app, not here, unlike the other two steps.
    app_.ost = app_.request(std::move(r));
}

void Updates::reloadMain() {
    MainWindow& w = *app_.mainWindow;
    w.balanceUser->setText(app_.params.name);

    const std::string symbol = App::symbolOf(app_.ourCurrency);
    const std::pair<fw::View*, const char*> figures[] = {{w.tickerLast_.get(), "last"},
                                                         {w.tickerHigh_.get(), "high"},
                                                         {w.tickerLow_.get(), "low"},
                                                         {w.tickerVwap_.get(), "vwap"},
                                                         {w.tickerVol_.get(), "vol"}};
    for (const auto& [label, name] : figures) {
        const json& figure = member(app_.ticker, name);
        // A figure missing from the ticker keeps the label's previous text.
        if (figure.is_null()) continue;
        // Volume is a quantity, not a price, so it alone is shown without the currency symbol.
        label->setText(label == w.tickerVol_.get() ? textOf(figure) : symbol + textOf(figure));
    }

    if (app_.rights.get_info) {
        w.balanceInfoBTC->setText(textOf(member(app_.balance, "btcs")) + " \u0E3FTC");
        w.balanceInfoOther->setText(textOf(member(app_.balance, balanceKey(app_.ourCurrency))) +
                                    " " + app_.ourCurrency);
    } else {
        w.balanceInfoBTC->setText("");
        w.balanceInfoOther->setText("");
    }

    // The fee notice is written only once a percentage is known; the Buy and Sell forms get the
    // same text.
    if (!app_.percent.is_null()) {
        const std::string notice =
            "Zolvex charges a small fee (" + textOf(app_.percent) + "%) for each trade.";
        app_.buyWindow->zolvex->setText(notice);
        app_.sellWindow->zolvex->setText(notice);
    }
}

void Updates::reloadBuy() {
    app_.buyWindow->prefill();
}

void Updates::reloadSell() {
    app_.sellWindow->prefill();
}

void Updates::reloadOrders() {
    // Until orders have been stored, the table keeps whatever rows it already has.
    if (app_.orders.is_null()) return;
    auto& home = *app_.homeWindow;
    home.orderTable->setRows(home.createData());
}

}  // namespace quenlio
