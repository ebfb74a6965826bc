#include "app/currency_view.h"

#include <utility>
#include <vector>

#include "app/app.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/saving.h"
#include "app/screens/depth_window.h"
#include "app/screens/history_window.h"
#include "app/screens/live_window.h"
#include "app/screens/merchant_window.h"
#include "app/screens/order_form.h"
#include "app/screens/voucher_window.h"
#include "app/updates.h"
#include "app/widgets.h"

namespace quenlio {

CurrencyView::CurrencyView(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    currencyWindow = ui.window("currencyWindow");
    currencyWindow->setTitle("Wallets");
    currencyWindow->setBackgroundImage("img/backgroundImage.png");

    // No height: the header reaches to the window's bottom and centres its text; on an iPhone the
    // negative top puts that centre near the window's top.
    currencyHeader = ui.label("currencyHeader");
    currencyHeader->setText("Choose Currency");
    const double headerTop = app_.platform.device().osName == "iphone" ? -420 : 2;
    currencyHeader->place({.left = 10, .top = headerTop, .width = 300});
    currencyHeader->apply(
        {.color = "#000", .font = fw::Font{"Arial", 16, true}, .textAlign = fw::TextAlign::Center});

    currencyTable = ui.tableView("currencyTable");
    currencyTable->place({.left = 10, .top = 40, .width = 300, .height = app_.layoutHeight(340)});
    currencyTable->setBackgroundColor("transparent");

    currencyCloser = ui.button("currencyCloser");
    currencyCloser->setTitle("Close");
    currencyCloser->place({.right = 5, .bottom = 5, .width = 144, .height = 39});
    pressableBackground(*currencyCloser, "img/button.png");
    currencyCloser->apply(
        {.color = "#000", .font = fw::Font{"Arial", 0, true}, .textAlign = fw::TextAlign::Center});
    currencyCloser->on(fw::Event::Click, [this] { app_.ui.close(currencyWindow); });
    // Escape closes the list, as it closes a QR window.
    currencyWindow->setKeyButton(fw::Key::Escape, currencyCloser);

    currencyWindow->add(currencyHeader);
    currencyWindow->add(currencyTable);
    currencyWindow->add(currencyCloser);
}

void CurrencyView::initCurrency() {
    app_.ost = app_.request(Request{
        .busy = "Retrieving Wallets",
        .url = app_.sites.info,
        .fields = {{"nonce", ""}},
        .sign = true,
        .onAnswer = [this](const json& answer) { showWallets(answer); },
    });
}

void CurrencyView::showWallets(const json& answer) {
    const json& wallets = member(answer, "Wallets");
    // Rows follow the app's fixed order of currencies, whatever the answer's order. All are made
    // before the list changes, so an answer that cannot be read leaves the list as it was.
    std::vector<std::string> codes;
    std::vector<fw::ViewPtr> rows;
    for (const std::string& code : App::currencies) {
        const json& wallet = member(wallets, code);
        if (wallet.is_null()) continue;
        auto row = makeRow(code, wallet);
        const std::size_t index = codes.size();
        codes.push_back(code);
        // Neither BTC nor the active currency can be chosen.
        if (code != "BTC" && code != app_.ourCurrency)
            row->on(fw::Event::Click, [this, index] { changeCurrency(index); });
        rows.push_back(std::move(row));
    }
    app_._currency = std::move(codes);
    currencyTable->removeAllRows();
    for (const auto& row : rows) currencyTable->appendRow(row);
    app_.actInd.hide();
}

fw::ViewPtr CurrencyView::makeRow(const std::string& code, const json& wallet) {
    fw::Ui& ui = app_.ui;
    auto row = ui.tableRow("currency_row");
    row->setRowHeight(50);

    auto flag = ui.imageView("currencyFlag", true);
    if (code == "BTC") {
        flag->setImage("img/btc.png");
        flag->place({.left = 0, .top = 8, .width = 32, .height = 33});
    } else {
        flag->setImage("img/Flags/" + code + ".gif");
        flag->place({.left = 0, .top = 12, .width = 32, .height = 22});
    }

    const fw::Style text{.color = "#000",
                         .font = fw::Font{"", 16, code == app_.ourCurrency},
                         .textAlign = fw::TextAlign::Left};
    auto type = ui.label("currencyType", true);
    type->setText(code);
    type->place({.left = 36, .top = 12, .width = 150});
    type->apply(text);

    // The balance as the answer gives it, without reformatting.
    auto balance = ui.label("currencyBalance", true);
    balance->setText(textOf(member(member(wallet, "Balance"), "value")));
    balance->place({.right = 36, .top = 12, .width = 150});
    balance->apply(text);

    row->add(flag);
    row->add(type);
    row->add(balance);
    return row;
}

void CurrencyView::changeCurrency(std::size_t index) {
    if (index >= app_._currency.size()) return;
    const std::string code = app_._currency[index];
    const std::string flag = "img/Flags/" + code + ".gif";
    // Stored first: a choice that cannot be saved changes nothing at all.
    if (!saveTogether(
            app_, [&] { app_.platform.store.set(app_.params.name + ".currency", code); },
            "The currency choice"))
        return;

    app_.ourCurrency = code;
    app_.buyWindow->price__->setImage(flag);
    app_.sellWindow->price__->setImage(flag);
    app_.mainWindow->flagUser->setImage(flag);
    app_.voucherWindow->voucherAmountOther_->setImage(flag);
    MerchantWindow& merchant = *app_.merchantWindow;
    merchant.createMDAmount_->setImage(flag);
    merchant.createMDAmount->setHint("Amount (" + code + ")");
    // Without withdraw the tab stays blank, as the login left it.
    if (app_.rights.withdraw) app_.voucherWindow->createOtherVoucherLink->setText(code);
    HistoryWindow& history = *app_.historyWindow;
    history.otherLink->setText(code);

    // The previous currency's data goes: the history, the depth and the ticker load afresh.
    app_.gotHistoryOther = 0;
    app_.gotDepth = 0;
    for (const char* figure : {"high", "low", "vol", "sell", "buy", "last", "vwap"})
        app_.ticker[figure] = "";
    app_.depthBids = json::array();
    app_.depthAsks = json::array();
    app_.depthWindow->depthTable->removeAllRows();
    history.historyTableOther->removeAllRows();

    LiveWindow& live = *app_.liveWindow;
    live.liveWindow->setUrl(app_.sites.live + "?currency=" + code);
    history.doHistoryTabChange(history.historyTableBTC, history.btcLink, "BTC");
    if (app_.rights.trade)
        app_.mainWindow->windowChange(app_.buyWindow->window, app_.mainMenu->buyLink,
                                      app_.buyWindow->refresh);
    else
        app_.mainWindow->windowChange(live.liveWindow, app_.mainWindow->liveLink, live.liveRefresh);
    app_.updates->reloadAll(3);
    app_.ui.close(currencyWindow);
}

}  // namespace quenlio
