/*
 * Builds one side of the Buy/Sell pair and places a signed limit order from it. The constructor
 * names every view through nameOf, wires both fields to fieldChange and the button to nowClick,
 * then calls prefill last, because prefill writes price and total_, which must exist by then.
 * prefill and fieldChange both end in updateTotal, so the total follows the ticker at start and
 * every later edit. nowClick sends the field texts as typed and, on the answer, refreshes orders
 * and balance, returns home, shows the status and reloads everything.
 */
#include "app/screens/order_form.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "app/app.h"
#include "app/formatting.h"
#include "app/main_window.h"
#include "app/updates.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

constexpr double kPriceStep = 0.00001;  // the suggested price sits one step inside the spread
constexpr const char* kLabelColour = "#555555";

// A ticker figure as a number: figures come as numbers or as text; empty text is 0.
double figureValue(const json& figure) {
    if (figure.is_number()) return figure.get<double>();
    if (figure.is_string())
        if (auto value = readNumber(figure.get<std::string>())) return *value;
    throw std::invalid_argument("ticker figure is not a number");
}

}  // namespace

std::string OrderForm::nameOf(const std::string& suffix) const {
    return (side_ == Side::Buy ? "buy" : "sell") + suffix;
}

OrderForm::OrderForm(App& app, Side side) : app_(app), side_(side) {
    fw::Ui& ui = app_.ui;
    const bool buy = side_ == Side::Buy;

    window = ui.view(nameOf("Window"));
    window->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});

    amount = ui.textField(nameOf("Amount"));
    amount->setHint(buy ? "amount to buy" : "amount to sell");
    price = ui.textField(nameOf("Price"));
    for (const auto& field : {amount, price}) {
        field->apply(kFieldStyle);
        field->setColor("#336699");
        field->setKeyboard(numberKeyboard(app_.platform.device().osName));
        field->on(fw::Event::Change, [this] { fieldChange(); });
    }
    amount->place({.left = 100, .top = 10, .width = 175, .height = 40});
    price->place({.left = 100, .top = 52, .width = 175, .height = 40});

    amount_ = ui.imageView(nameOf("Amount_"));
    amount_->setImage("img/btc.png");
    amount_->place({.right = 224, .top = 14, .width = 32, .height = 32});

    price_ = ui.label(nameOf("Price_"));
    price_->setText("@");
    price_->place({.right = 258, .top = 55});
    price__ = ui.imageView(nameOf("Price__"));
    price__->setImage("img/Flags/" + app_.ourCurrency + ".gif");
    price__->place({.right = 224, .top = 61, .width = 32, .height = 22});

    total = ui.label(nameOf("Total"));
    total->setText("Total");
    total->place({.right = 224, .top = 92});
    total_ = ui.label(nameOf("Total_"));
    total_->place({.right = 45, .top = 92});
    for (const auto& label : {price_, total, total_})
        label->apply({.color = kLabelColour, .font = fw::Font{"Arial", 22, true}});

    now = ui.button(nameOf("Now"));
    now->setTitle(buy ? "buy bitcoins" : "sell bitcoins");
    now->place({.right = 45, .top = 124, .width = 144, .height = 39});
    now->apply(
        {.color = "#333", .font = fw::Font{"Arial", 14, true}, .textAlign = fw::TextAlign::Center});
    pressableBackground(*now, "img/button.png");
    now->on(fw::Event::Click, [this] { nowClick(); });

    zolvex = ui.label(nameOf("Zolvex"));
    zolvex->setText("Zolvex charges a small fee (0.65%) for each trade.");
    zolvex->place({.left = 10, .bottom = 10, .width = 300});
    zolvex->apply({.color = "#999999",
                   .font = fw::Font{"Arial", 10, false},
                   .textAlign = fw::TextAlign::Center});

    refresh = refreshControl(ui, nameOf("Refresh"), [this] { refreshClick(); });

    for (const auto& v : {amount, amount_, price, price_, price__, total, total_, now, zolvex})
        window->add(v);

    // The first price and total come from the ticker as it stands at start: 0 in every figure.
    prefill();
}

void OrderForm::prefill() {
    // A buyer is offered the best ask and a seller the best bid, so each side reads the other
    // side's ticker figure. With no figure, price stays empty and the total is left alone.
    const json& figure = member(app_.ticker, side_ == Side::Buy ? "sell" : "buy");
    if (figure.is_null()) return;
    // With a best ask of 100.5 the buy price becomes 100.50001; with a best bid of 100.5 the sell
    // price becomes 100.49999.
    const double step = side_ == Side::Buy ? kPriceStep : -kPriceStep;
    price->setText(realNumber(figureValue(figure) + step));
    updateTotal();
}

void OrderForm::updateTotal() {
    const auto a = readNumber(amount->text());
    const auto p = readNumber(price->text());
    // While either field is empty or unreadable, the previous total stays on screen rather than
    // being cleared.
    if (!a || !p) return;
    const double product = *a * *p;
    // A product that is not finite or reaches 1e21 in magnitude is not shown either. Amount 2 at
    // price 300.5 gives the currency symbol followed by realNumber(601).
    if (!std::isfinite(product) || std::fabs(product) >= 1e21) return;
    total_->setText(App::symbolOf(app_.ourCurrency) + realNumber(product));
}

void OrderForm::fieldChange() {
    // Each edit counts as activity for the main window's idle timeout before the total is
    // recomputed.
    app_.mainWindow->resetTimeout();
    updateTotal();
}

void OrderForm::nowClick() {
    app_.mainWindow->resetTimeout();
    // A leading point gets its zero, in the field itself; nothing else is checked.
    for (const auto& field : {amount, price})
        if (field->text().starts_with('.')) field->setText("0" + field->text());

    const bool buy = side_ == Side::Buy;
    Request r;
    r.busy = buy ? "Buying Bitcoins" : "Selling Bitcoins";
    r.url = buy ? app_.sites.buyBTC : app_.sites.sellBTC;
    // The nonce goes out empty, and price and amount go out as the fields hold them after the
    // leading-zero step above.
    r.fields = {{"nonce", ""},
                {"price", price->text()},
                {"Currency", app_.ourCurrency},
                {"amount", amount->text()}};
    r.sign = true;
    // The title is captured by value, so the alert names the side that placed the order.
    r.onAnswer = [this, title = buy ? "Buy Order" : "Sell Order"](const json& answer) {
        // Orders and balance are both read from the one answer before the view returns home and
        // the status is shown.
        app_.setOrders(answer);
        app_.setBalance(answer);
        app_.mainWindow->homeClick();
        app_.alertDialog(title, member(answer, "status"));
        app_.updates->reloadAll(1);
        app_.actInd.hide();  // also hides the "Reloading" that the refresh just showed
    };
    // x keeps only the latest client; a second tap before the answer replaces it.
    x = app_.request(std::move(r));
}

void OrderForm::refreshClick() {
    app_.mainWindow->resetTimeout();
    // The refresh control passes 3 to reloadAll, where a completed order passes 1.
    app_.updates->reloadAll(3);
}

}  // namespace quenlio
