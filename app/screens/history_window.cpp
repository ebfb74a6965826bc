/*
 * Builds the two-tab history view and loads each tab's CSV history through signed requests. A tab
 * click or the refresh control calls getHistory, which picks downloadHistoryBTC or
 * downloadHistoryOther; their answer callback hands the text to processHistory, which turns it
 * into rows with history::rowsOf and replaces the table's rows with ones built by makeRow. The App
 * flags gotHistoryBTC and gotHistoryOther record which history has been requested, so a tab loads
 * only the first time it is shown. Per-history request counters let only the newest answer fill a
 * table, while every answer or failure hides the activity indicator.
 */
#include "app/screens/history_window.h"

#include <utility>

#include "app/app.h"
#include "app/csv_answer_tail.h"
#include "app/main_window.h"
#include "app/qr_windows.h"
#include "app/screens/history_rows.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

// Tab backgrounds: the selected tab shows the first image and the other tab shows the second,
// swapped by doHistoryTabChange.
constexpr const char* kSelected = "img/selectedBar.png";
constexpr const char* kUnselected = "img/menuBar.png";

}  // namespace

// The BTC tab starts selected and shown; the other table is built here but is added only when its
// tab is first chosen.
HistoryWindow::HistoryWindow(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    historyWindow = ui.view("historyWindow");
    historyWindow->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});

    otherLink = tabLabel(ui, "otherLink", app_.ourCurrency,
                         {.left = 160, .top = 0, .width = 75, .height = 24}, kUnselected);
    otherLink->on(fw::Event::Click, [this] {
        app_.mainWindow->resetTimeout();
        doHistoryTabChange(historyTableOther, otherLink, app_.ourCurrency);
    });
    btcLink = tabLabel(ui, "btcLink", "BTC", {.right = 160, .top = 0, .width = 75, .height = 24},
                       kSelected);
    btcLink->on(fw::Event::Click, [this] {
        app_.mainWindow->resetTimeout();
        doHistoryTabChange(historyTableBTC, btcLink, "BTC");
    });

    // Both tables get the same place; the view name follows from which member is being filled.
    for (auto* table : {&historyTableBTC, &historyTableOther}) {
        *table = ui.tableView(table == &historyTableBTC ? "historyTableBTC" : "historyTableOther");
        (*table)->place({.left = 0, .top = 22, .width = 320, .height = app_.layoutHeight(288)});
    }

    historyRefresh = refreshControl(ui, "historyRefresh", [this] { historyRefreshClick(); });

    historyWindow->add(otherLink);
    historyWindow->add(btcLink);
    historyWindow->add(historyTableBTC);
    // historyView and historyLinkCurrent must name the table and label on screen, because
    // doHistoryTabChange removes historyView and compares tables against it.
    historyView = historyTableBTC;
    historyLinkCurrent = btcLink;
}

void HistoryWindow::getHistory(const std::string& wallet) {
    app_.actInd.setMessage("Loading History (" + wallet + ")");
    app_.actInd.show();
    // A history counts as loaded once its request is sent, whatever the outcome.
    if (wallet == app_.ourCurrency) {
        downloadHistoryOther();
        // The flag is set as soon as the request is sent, so switching tabs before the answer
        // arrives sends no second request.
        app_.gotHistoryOther = 1;
    } else {
        downloadHistoryBTC();
        app_.gotHistoryBTC = 1;
    }
}

void HistoryWindow::downloadHistoryBTC() {
    // Example: two quick refreshes number their requests 1 and 2; when request 1 answers,
    // btcRequests_ is already 2, so latest() is false and its text is dropped.
    const unsigned number = ++btcRequests_;
    auto latest = [this, number] { return number == btcRequests_; };
    historyBTCX = app_.request(Request{
        .url = app_.sites.getActivityBTC,
        .fields = {{"nonce", ""}},
        .sign = true,
        .reply = Request::Reply::Text,
        .tail = csvAnswerTail(App::NUM_ROWS),
        .onText =
            [this, latest](const std::string& text, const fw::HttpClient&) {
                if (latest()) {
                    processHistory(text, "BTC");
                    app_.gotHistoryBTC = 1;
                }
                // The indicator is hidden for every answer, including one that latest() drops.
                app_.actInd.hide();
            },
        .onFailure =
            [this, latest](const std::string& description) {
                app_.actInd.hide();
                if (latest()) app_.alertDialog("Error", description);
            },
    });
}

void HistoryWindow::downloadHistoryOther() {
    const unsigned number = ++otherRequests_;
    const std::string code = app_.ourCurrency;
    // An earlier request, or one for a currency that is no longer the active one, only hides the
    // indicator: the currency change has already emptied the table it would fill.
    auto current = [this, number, code] {
        return number == otherRequests_ && code == app_.ourCurrency;
    };
    historyOtherX = app_.request(Request{
        .url = app_.sites.history(code),
        .fields = {{"nonce", ""}},
        .sign = true,
        .reply = Request::Reply::Text,
        .tail = csvAnswerTail(App::NUM_ROWS),
        .onText =
            [this, current, code](const std::string& text, const fw::HttpClient&) {
                if (current()) {
                    processHistory(text, code);
                    app_.gotHistoryOther = 1;
                }
                app_.actInd.hide();
            },
        .onFailure =
            [this, current](const std::string& description) {
                app_.actInd.hide();
                if (current()) app_.alertDialog("Error", description);
            },
    });
}

void HistoryWindow::processHistory(const std::string& text, const std::string& wallet) {
    const bool btc = wallet == "BTC";
    const fw::ViewPtr& table = btc ? historyTableBTC : historyTableOther;
    // BTC rows use the U+0E3F sign; rows of the other tab use the symbol App gives for the active
    // currency.
    const std::string symbol = btc ? "\u0E3F" : App::symbolOf(app_.ourCurrency);
    // The answer is read whole before the table changes: one that cannot be read leaves it.
    const auto rows = history::rowsOf(text, symbol, App::NUM_ROWS);
    // At most NUM_ROWS rows result, because rowsOf reads no more records than that.
    table->removeAllRows();
    for (const auto& r : rows) table->appendRow(makeRow(r.when, r.description, r.balance));
}

fw::ViewPtr HistoryWindow::makeRow(const std::string& when, const std::string& description,
                                   const std::string& balance) {
    fw::Ui& ui = app_.ui;
    auto row = ui.tableRow("history_row");
    row->setRowHeight(50);
    // The colours alternate app-wide, across reloads and both tables.
    row->setBackgroundColor(app_.g ? "#ffe6c8" : "#fff");
    // Example: with g false, three rows get #fff, #ffe6c8 and #fff, and g is left true, so the
    // next table starts with #ffe6c8.
    app_.g = !app_.g;

    auto hWhen = ui.label("hWhen", true);
    hWhen->setText(when);
    hWhen->place({.left = 4, .top = 6, .width = 54});
    hWhen->apply(
        {.color = "#555", .font = fw::Font{"", 8, false}, .textAlign = fw::TextAlign::Left});

    auto hDesc = ui.label("hDesc", true);
    hDesc->setText(description);
    hDesc->place({.left = 62, .top = 5, .width = 266});
    hDesc->apply(
        {.color = "#333", .font = fw::Font{"", 11, true}, .textAlign = fw::TextAlign::Left});

    auto hBalance = ui.label("hBalance", true);
    hBalance->setText(balance);
    hBalance->place({.left = 200, .bottom = 3});
    hBalance->apply(
        {.color = "#666", .font = fw::Font{"", 10, true}, .textAlign = fw::TextAlign::Right});

    row->add(hWhen);
    row->add(hDesc);
    row->add(hBalance);
    const fw::View* self = row.get();  // the handler lives in the row itself
    row->on(fw::Event::Click, [this, self] { rowClick(*self); });
    return row;
}

// Offers the voucher code of a voucher-creation row again; no request, no idle-timer restart.
void HistoryWindow::rowClick(const fw::View& row) {
    // A row without an hDesc label, or one whose description holds no voucher code, opens nothing.
    const auto desc = row.find("hDesc");
    if (!desc) return;
    const auto code = history::voucherCode(desc->text());
    if (!code) return;
    // Choosing the first button, "View QR", shows the code as a QR image; any other choice only
    // closes the alert.
    app_.ui.showAlert(
        fw::Alert{"Voucher", *code, {"View QR", "Ok"}, 1, [this, code = *code](int index) {
                      if (index == 0) app_.qrWindows->showQR(code);
                  }});
}

void HistoryWindow::doHistoryTabChange(const fw::ViewPtr& table, const fw::ViewPtr& label,
                                       const std::string& wallet) {
    // Tapping the tab already shown does nothing at all, not even a load.
    if (table == historyView) return;
    if (wallet == "BTC") {
        // Only an unrequested history is loaded; a history that was already requested is shown as
        // it stands until the user refreshes it.
        if (app_.gotHistoryBTC == 0) getHistory("BTC");
    } else if (app_.gotHistoryOther == 0) {
        getHistory(app_.ourCurrency);
    }
    label->setBackgroundImage(kSelected);
    historyLinkCurrent->setBackgroundImage(kUnselected);
    historyWindow->remove(historyView);
    historyView = table;
    historyLinkCurrent = label;
    historyWindow->add(table);
}

void HistoryWindow::historyRefreshClick() {
    app_.mainWindow->resetTimeout();
    // The rows are cleared before the request is sent, so a request that fails leaves this table
    // empty.
    historyView->removeAllRows();
    getHistory(historyView == historyTableBTC ? "BTC" : app_.ourCurrency);
}

}  // namespace quenlio
