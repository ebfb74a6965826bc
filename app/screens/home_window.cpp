/*
 * Shows the user's open orders, taken from app.orders, as table rows and cancels one after the
 * user confirms a tap. createData builds one row per array entry through makeRow, which reads each
 * order's amount, price, type, status, currency and date and shows the total as amount times
 * price, rounded by twoDecimals. Each row's tap handler passes that row's own oid and type to
 * rowClick, which asks for confirmation. delete_order then sends the signed cancel request, and
 * its answer updates the balance and orders in App and reloads the main and order views through
 * Updates.
 */
#include "app/screens/home_window.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/app.h"
#include "app/formatting.h"
#include "app/main_window.h"
#include "app/updates.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

// Order fields come as numbers or as decimal text; both compare as numbers.
std::optional<double> numberOf(const json& value) {
    // JSON numbers are read directly; text goes through readNumber, and an empty optional from it
    // passes on unchanged.
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return readNumber(value.get<std::string>());
    return std::nullopt;
}

// The throw leaves makeRow, and createData with it, so one unreadable amount or price stops the
// whole list from being built.
double requireNumber(const json& value) {
    if (auto n = numberOf(value)) return *n;
    throw std::invalid_argument("order field is not a number");
}

// A realNumber text rounded again to exactly two decimals, a half going away from zero. Works on
// the digits, so the eight-decimal text is rounded as written, not as a double near it.
std::string twoDecimals(const std::string& text) {
    // Example: "12.345" splits into whole "12" and fraction "345", so kept is "1234"; the third
    // decimal, 5, rounds it up to "1235", giving "12.35". "9.995" carries through every 9 in kept
    // "999", a 1 is prepended, and the result is "10.00".
    const bool negative = text.starts_with('-');
    std::string digits = text.substr(negative ? 1 : 0);
    const auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    // The fraction is padded to at least three digits, so fraction[2] exists: "7" becomes "700"
    // and "7.1" becomes "7.100".
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
    std::string kept = whole + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        auto it = kept.rbegin();
        for (; it != kept.rend() && *it == '9'; ++it) *it = '0';
        if (it == kept.rend())
            kept.insert(kept.begin(), '1');
        else
            ++*it;
    }
    const std::string result = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    // A negative value that rounds to zero loses its sign: "-0.001" gives "0.00", not "-0.00".
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + result;
}

std::string dateText(const json& date) {
    // A date can arrive as a number or as text; both kinds go through stringDate.
    if (date.is_number()) return stringDate(date.get<double>());
    return stringDate(textOf(date));
}

}  // namespace

HomeWindow::HomeWindow(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    homeWindow = ui.view("homeWindow");
    homeWindow->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});

    orderTable = ui.tableView("orderTable");
    orderTable->place({.top = 0, .height = app_.layoutHeight(310)});
    orderTable->setBackgroundColor("transparent");
    homeWindow->add(orderTable);

    homeRefresh = refreshControl(ui, "homeRefresh", [this] { homeRefreshClick(); });
}

std::vector<fw::ViewPtr> HomeWindow::createData() {
    std::vector<fw::ViewPtr> rows;
    // Anything but an array in app.orders gives an empty table rather than an error.
    if (!app_.orders.is_array()) return rows;
    rows.reserve(app_.orders.size());
    for (const auto& order : app_.orders) rows.push_back(makeRow(order));
    return rows;
}

fw::ViewPtr HomeWindow::makeRow(const json& order) {
    fw::Ui& ui = app_.ui;
    const json& amount = member(order, "amount");
    const json& price = member(order, "price");
    const std::string currency = textOf(member(order, "currency"));
    const std::string symbol = App::symbolOf(currency);
    // Type 1 marks a sell and status 2 a closed order. A missing or unreadable field gives an
    // empty optional, which is unequal to any number, so such an order shows as an open buy.
    const bool sell = numberOf(member(order, "type")) == 1.0;
    const bool closed = numberOf(member(order, "status")) == 2.0;

    auto row = ui.tableRow("order_row");
    row->setRowHeight(50);
    row->setBackgroundColor(closed ? "#f00" : "#fff");

    auto type = ui.imageView("orderType", true);
    if (sell) {
        type->setImage("img/Flags/" + currency + ".gif");
        type->place({.left = 0, .top = 14, .width = 32, .height = 22});
    } else {
        type->setImage("img/btc.png");
        type->place({.left = 0, .top = 14, .width = 32, .height = 32});
    }

    const fw::Style rowText{.color = "#000", .font = fw::Font{"", 14, true}};
    auto total = ui.label("orderTotal", true);
    // Example: amount 0.5 and price 0.25 multiply to 0.125, and twoDecimals rounds realNumber's
    // text of it to "0.13".
    total->setText(symbol + twoDecimals(realNumber(requireNumber(amount) * requireNumber(price))));
    total->place({.right = 4, .top = 9});
    total->apply(rowText);
    total->setTextAlign(fw::TextAlign::Right);

    auto subtitle = ui.label("orderSubtitle", true);
    subtitle->setText(std::string(sell ? "Sell \u0E3F" : "Buy \u0E3F") + textOf(amount) + " for " +
                      symbol + textOf(price));
    subtitle->place({.left = 34, .top = 9, .width = 240});
    subtitle->apply(rowText);
    subtitle->setTextAlign(fw::TextAlign::Left);

    auto date = ui.label("orderDate", true);
    date->setText("Placed " + dateText(member(order, "date")));
    date->place({.left = 35, .top = 25});
    date->apply({.color = "#000", .font = fw::Font{"", 12, false}});

    for (const auto& v : {type, total, subtitle, date}) row->add(v);
    // The row keeps its own order's values: a list replaced while the confirmation is open does
    // not change which order is cancelled.
    row->on(fw::Event::Click, [this, oid = member(order, "oid"), kind = member(order, "type")] {
        rowClick(oid, kind);
    });
    return row;
}

void HomeWindow::rowClick(const json& oid, const json& type) {
    // Without the trade right a tap does nothing, not even a restart of the idle timer.
    if (!app_.rights.trade) return;
    app_.mainWindow->resetTimeout();
    app_.ui.showAlert({"Delete",
                       "Are you sure you want to delete this order?",
                       {"Delete", "Cancel"},
                       1,
                       [this, oid, type](int index) {
                           // Only the first button, "Delete", sends the cancel request.
                           if (index == 0) delete_order(oid, type);
                       }});
}

void HomeWindow::delete_order(const json& oid, const json& type) {
    Request r;
    r.busy = "Deleting Order";
    r.url = app_.sites.cancelOrder;
    r.fields = {{"nonce", ""}, {"oid", textOf(oid)}, {"type", textOf(type)}};
    r.sign = true;
    // The same answer feeds both setBalance and setOrders before the main and order views reload.
    r.onAnswer = [this](const json& answer) {
        app_.setBalance(answer);
        app_.setOrders(answer);
        app_.updates->reloadMain();
        app_.updates->reloadOrders();
        app_.actInd.hide();
    };
    deleteX = app_.request(std::move(r));
}

void HomeWindow::homeRefreshClick() {
    app_.mainWindow->resetTimeout();
    app_.updates->reloadAll(1);
}

}  // namespace quenlio
