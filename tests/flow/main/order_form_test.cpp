/*
 * Checks the buy and sell order forms. It covers the total drawn as amount times price, how typed
 * numbers are rewritten when an order is placed, and the signed request each Now button sends. It
 * also covers how success, refusal, other status codes, transport failures and overlapping orders
 * are reported. The parameterised fixtures build field names from a side prefix, so one test body
 * covers both forms.
 */
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

struct TotalCase {
    const char* amount;
    const char* price;
    const char* total;
};

class Totals : public MainFlow, public ::testing::WithParamInterface<TotalCase> {};

// Price is typed before amount, so the total checked is the one redrawn by the last edit;
// SCOPED_TRACE names the side in a failure.
TEST_P(Totals, FollowEveryEditOfBothForms) {
    logIn();
    for (const char* side : {"buy", "sell"}) {
        SCOPED_TRACE(side);
        const std::string s = side;
        type(s + "Price", GetParam().price);
        type(s + "Amount", GetParam().amount);
        EXPECT_EQ(text(s + "Total_"), GetParam().total);
    }
}

// 2 × 100 gives "$200.00". 1.23456789 × 100 gives "$123.456789", so decimals beyond two are kept.
// 0.123456789 × 1 is rounded to eight decimals, "$0.12345679". An empty amount counts as zero, and
// ".5" × 3 gives "$1.50".
INSTANTIATE_TEST_SUITE_P(Main, Totals,
                         ::testing::Values(TotalCase{"2", "100", "$200.00"},
                                           TotalCase{"1.23456789", "100", "$123.456789"},
                                           TotalCase{"0.123456789", "1", "$0.12345679"},
                                           TotalCase{"", "100", "$0.00"},
                                           TotalCase{".5", "3", "$1.50"}));

// The price field still holds the suggested 120.50001 from the login's ticker, so amount 2 gives
// 241.00002 after the EUR symbol taken from ourCurrency. "1,5" is no number, so the total keeps
// that text.
TEST_F(MainFlow, TotalUsesTheChosenCurrencySymbolAndKeepsItsTextForANonNumber) {
    logIn();
    app->ourCurrency = "EUR";
    type("buyAmount", "2");
    EXPECT_EQ(text("buyTotal_"), "\u20AC241.00002");
    type("buyPrice", "1,5");
    EXPECT_EQ(text("buyTotal_"), "\u20AC241.00002");
}

struct LeadingZeroCase {
    const char* typed;
    const char* sent;  // percent-encoded as on the wire
    const char* shown;
};

class LeadingZero : public MainFlow, public ::testing::WithParamInterface<LeadingZeroCase> {};

// The same text goes into amount and price, so the body shows what became of both.
TEST_P(LeadingZero, IsAddedOnlyBeforeALeadingPoint) {
    logIn();
    type("buyAmount", GetParam().typed);
    type("buyPrice", GetParam().typed);
    tap("buyNow");
    const std::string v = GetParam().sent;
    EXPECT_EQ(body(0), nonce(1) + "&price=" + v + "&Currency=USD&amount=" + v);
    EXPECT_EQ(text("buyAmount"), GetParam().shown);
    EXPECT_EQ(text("buyPrice"), GetParam().shown);
}

// A zero is added only when the point is the first character: ".5" becomes "0.5" and "." becomes
// "0.", on the wire and in the fields. "-.5" and " .5" stay as typed, the space going out as %20;
// empty and non-numeric text pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Main, LeadingZero,
    ::testing::Values(LeadingZeroCase{".5", "0.5", "0.5"}, LeadingZeroCase{".", "0.", "0."},
                      LeadingZeroCase{"-.5", "-.5", "-.5"}, LeadingZeroCase{" .5", "%20.5", " .5"},
                      LeadingZeroCase{"", "", ""}, LeadingZeroCase{"abc", "abc", "abc"}));

struct SideCase {
    const char* side;
    const char* path;
    const char* busy;
    const char* title;
};

class PlacedOrders : public MainFlow, public ::testing::WithParamInterface<SideCase> {
  protected:
    std::string name(const std::string& suffix) const { return GetParam().side + suffix; }
};

// The body fields come in a fixed order (nonce, price, Currency, amount) whatever order they were
// typed in, and Rest-Sign must equal signData over that exact body.
TEST_P(PlacedOrders, SignedRequestInFieldOrder) {
    logIn();
    type(name("Amount"), "0.5");
    type(name("Price"), "120.50001");
    tap(name("Now"));
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(lastRequest()), GetParam().path);
    EXPECT_EQ(body(0), nonce(1) + "&price=120.50001&Currency=USD&amount=0.5");
    EXPECT_EQ(header(lastRequest(), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(lastRequest(), "Rest-Sign"), app->signData(body(0)));
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), GetParam().busy);
}

// The answer's balances and orders are stored and the view switches to Orders. The status becomes
// the alert message, tags removed, under the side's own title, and the typed amount stays in the
// form.
TEST_P(PlacedOrders, SuccessRecordsSwitchesAlertsAndReloads) {
    logIn();
    type(name("Amount"), "0.5");
    tap(name("Now"));
    idleFor();
    respondJson({{"status", "<b>Order placed</b>"},
                 {"btcs", "3"},
                 {"usds", "99"},
                 {"orders", json::array({order(1, 2, 0, "USD", 1, 1)})}});
    EXPECT_EQ(app->orders.size(), 1u);
    EXPECT_EQ(app->balance["btcs"], "3");
    EXPECT_EQ(app->balance["usds"], "99");
    EXPECT_TRUE(shown("homeWindow"));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, GetParam().title);
    EXPECT_EQ(alert()->message, "Order placed");
    // Two mode-1 runs: the Orders view's first visit and the completion's own.
    const std::string tickerPath = "/api/1/BTCUSD/public/ticker";
    // paths(1) leaves out request 0, the order itself.
    EXPECT_EQ(paths(1), (std::vector<std::string>{tickerPath, tickerPath}));
    // The order hides the indicator, "Reloading" included.
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(text(name("Amount")), "0.5");
    expectTimerRestarted();  // through the switch to the Orders view
}

// An error answer is alerted under "Error" and the orders in that same answer are ignored: the
// list stays empty, the view stays put and nothing reloads.
TEST_P(PlacedOrders, RefusedOrderChangesNothing) {
    logIn();
    tap(name("Now"));
    respondJson(
        {{"error", "Insufficient funds"}, {"orders", json::array({order(1, 2, 0, "USD", 1, 1)})}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "Insufficient funds");
    EXPECT_TRUE(app->orders.empty());
    EXPECT_FALSE(shown("homeWindow"));
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_FALSE(indicatorShown());
}

// Two taps send two requests. A 503 answer gives no alert even with a status in its body, yet it
// hides the indicator while another order is pending. The transport failure that follows is
// alerted with its own text, and nothing is retried.
TEST_P(PlacedOrders, OtherStatusAndTransportFailure) {
    logIn();
    tap(name("Now"));
    tap(name("Now"));
    respond(503, R"({"status":"x"})");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(indicatorShown());
    fail("The request timed out.");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "The request timed out.");
    EXPECT_EQ(requestCount(), 2u);
}

// Each tap takes the next nonce. The answers arrive newest first, and each alert carries its own
// request's status in arrival order.
TEST_P(PlacedOrders, OverlappingOrdersEachAlertTheirOwnStatus) {
    logIn();
    tap(name("Now"));
    tap(name("Now"));
    EXPECT_EQ(body(0).substr(0, body(0).find('&')), nonce(1));
    EXPECT_EQ(body(1).substr(0, body(1).find('&')), nonce(2));
    const auto& form = GetParam().side == std::string("buy") ? app->buyWindow : app->sellWindow;
    EXPECT_EQ(form->x->request().body, request(1).body);  // the newer client takes the variable
    respond(1, 200, json{{"status", "second"}}.dump());
    respond(0, 200, json{{"status", "first"}}.dump());
    std::vector<std::string> messages;
    for (const auto& a : ui.alerts()) messages.push_back(a.title + ": " + a.message);
    const std::string t = GetParam().title;
    EXPECT_EQ(messages, (std::vector<std::string>{t + ": second", t + ": first"}));
}

TEST_P(PlacedOrders, ButtonShowsItsPressedImageOnlyWhileDown) {
    logIn();
    EXPECT_EQ(background(name("Now")), "img/button.png");
    touchDown(name("Now"));
    EXPECT_EQ(background(name("Now")), "img/buttons.png");
    touchUp(name("Now"));
    EXPECT_EQ(background(name("Now")), "img/button.png");
}

// The ticker answer replaces the typed 50 with its suggested price, and the chain's next request,
// index 1, is the balances.
TEST_P(PlacedOrders, RefreshControlReplacesTheTypedPrice) {
    logIn();
    type(name("Price"), "50");
    tap(name("Refresh"));
    respondJson(ticker());
    EXPECT_EQ(path(request(1)), "/api/0/info.php");
    EXPECT_NE(text(name("Price")), "50");
}

INSTANTIATE_TEST_SUITE_P(
    Main, PlacedOrders,
    ::testing::Values(SideCase{"buy", "/api/0/buyBTC.php", "Buying Bitcoins", "Buy Order"},
                      SideCase{"sell", "/api/0/sellBTC.php", "Selling Bitcoins", "Sell Order"}),
    [](const auto& info) { return std::string(info.param.side); });

// With start() alone, the hints, titles, keyboard type and the fee notice at 0.65% are present
// before any answer.
TEST_F(MainFlow, FormsCarryTheirOwnHintsAndTitles) {
    start();
    EXPECT_EQ(view("buyAmount").hint(), "amount to buy");
    EXPECT_EQ(view("sellAmount").hint(), "amount to sell");
    EXPECT_EQ(view("buyNow").title(), "buy bitcoins");
    EXPECT_EQ(view("sellNow").title(), "sell bitcoins");
    EXPECT_EQ(view("buyAmount").keyboard(), fw::Keyboard::NumbersAndPunctuation);
    EXPECT_EQ(text("sellZolvex"), "Zolvex charges a small fee (0.65%) for each trade.");
}

}  // namespace
}  // namespace quenlio::testing
