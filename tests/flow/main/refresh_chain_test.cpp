/*
 * Checks the reload chain that updates->reloadAll runs. Mode 1 requests the ticker, then open
 * orders, then balances; mode 3 requests the ticker then balances. Each step is sent only once the
 * one before it has been answered. Which account steps run depends on the login's rights, and each
 * signs its body, the next nonce. Other cases cover how figures, suggested prices, totals, the fee
 * notice and balances are drawn, how each failure ends the run, and how overlapping runs keep
 * their answers apart.
 */
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

using Paths = std::vector<std::string>;
// The ticker path carries the currency pair, so another currency changes the USD in it, as the EUR
// case shows.
const std::string kTicker = "/api/1/BTCUSD/public/ticker";
const std::string kOrders = "/api/0/getOrders.php";
const std::string kInfo = "/api/0/info.php";

// The ticker is a POST with no body and an empty Rest-Key, timed out after App::HTTP_TIMEOUT and
// shown with "Reloading". The orders and balances steps are signed with nonce(1) and nonce(2) in
// turn, and nothing more is sent after the balances.
TEST_F(MainFlow, ModeOneFetchesTickerOrdersAndBalancesEachSigned) {
    logIn();
    app->updates->reloadAll(1);
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Reloading");
    ASSERT_EQ(paths(), Paths{kTicker});
    EXPECT_EQ(request(0).method, "POST");
    EXPECT_FALSE(request(0).body.has_value());
    EXPECT_EQ(header(request(0), "Rest-Key"), "");
    EXPECT_EQ(request(0).timeoutMs, App::HTTP_TIMEOUT);

    respondJson(ticker());
    EXPECT_FALSE(indicatorShown());  // the account steps run without it
    ASSERT_EQ(paths(), (Paths{kTicker, kOrders}));
    EXPECT_EQ(body(1), nonce(1));
    EXPECT_EQ(header(request(1), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(request(1), "Rest-Sign"), app->signData(nonce(1)));

    respondJson({{"orders", nlohmann::json::array({order(1, 2, 0, "USD", 1, 95)})}});
    EXPECT_EQ(view("orderTable").rows().size(), 1u);
    ASSERT_EQ(paths(), (Paths{kTicker, kOrders, kInfo}));
    EXPECT_EQ(body(2), nonce(2));
    EXPECT_EQ(header(request(2), "Rest-Sign"), app->signData(nonce(2)));
    respondJson(info());
    EXPECT_EQ(requestCount(), 3u);
    ASSERT_NE(app->ost, nullptr);  // the balances step keeps its client in the shared variable
    EXPECT_EQ(app->ost->request().url, request(2).url);
}

TEST_F(MainFlow, ModeOneWithTradeOnlyStillFetchesOrders) {
    logIn({"trade"});
    app->updates->reloadAll(1);
    respondJson(ticker());
    EXPECT_EQ(paths(), (Paths{kTicker, kOrders}));
}

// With neither right only the ticker is fetched, yet it is still drawn and the indicator is gone.
TEST_F(MainFlow, ModeOneWithNeitherGetInfoNorTradeFetchesOnlyTheTicker) {
    logIn({"deposit", "withdraw"});
    app->updates->reloadAll(1);
    respondJson(ticker());
    EXPECT_EQ(paths(), Paths{kTicker});
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(text("tickerLast_"), "$121");
}

// The buy view's refresh control runs mode 3, which skips the orders step.
TEST_F(MainFlow, ModeThreeFetchesTickerThenBalances) {
    logIn();
    tap("buyRefresh");
    respondJson(ticker());
    ASSERT_EQ(paths(), (Paths{kTicker, kInfo}));
    EXPECT_EQ(body(1), nonce(1));
    respondJson(info());
    EXPECT_EQ(requestCount(), 2u);
}

// The currency is read when the run starts, so setting EUR first gives the BTCEUR path.
TEST_F(MainFlow, TickerUsesTheCurrencyOfTheMomentOfTheCall) {
    logIn();
    app->ourCurrency = "EUR";
    app->updates->reloadAll(3);
    EXPECT_EQ(path(lastRequest()), "/api/1/BTCEUR/public/ticker");
}

// Goes through the real login, whose own refresh shows "Reloading". The ticker answer draws every
// figure and sets the fee notice to the 0.6% from the login's info answer, but balances stay empty
// until the balances step.
TEST_F(MainFlow, TheLoginsRefreshRedrawsAfterTheTickerAndAgainAfterTheBalances) {
    LoginFlowTest::logIn(infoAnswer({"get_info", "trade"}));
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Reloading");
    respondJson(ticker());
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(text("balanceUser"), "alice");
    EXPECT_EQ(text("tickerLast_"), "$121");
    EXPECT_EQ(text("tickerHigh_"), "$130.5");
    EXPECT_EQ(text("tickerLow_"), "$110");
    EXPECT_EQ(text("tickerVwap_"), "$119.75");
    EXPECT_EQ(text("tickerVol_"), "1234.5");
    // Until the balances arrive the lines carry their suffixes alone.
    EXPECT_EQ(text("balanceInfoBTC"), " \u0E3FTC");
    EXPECT_EQ(text("balanceInfoOther"), " USD");
    EXPECT_EQ(text("buyZolvex"), "Zolvex charges a small fee (0.6%) for each trade.");
    EXPECT_EQ(text("sellZolvex"), "Zolvex charges a small fee (0.6%) for each trade.");
    respondJson(info());
    EXPECT_EQ(text("balanceInfoBTC"), "1.5 \u0E3FTC");
    EXPECT_EQ(text("balanceInfoOther"), "125.30 USD");
}

// A numeric percent of 0.6 is written as "0.6", with no trailing zeros.
TEST_F(MainFlow, ANumericFeeIsWrittenInItsShortestForm) {
    logIn();
    app->percent = 0.6;
    app->updates->reloadAll(3);
    respondJson(ticker());
    EXPECT_EQ(text("buyZolvex"), "Zolvex charges a small fee (0.6%) for each trade.");
}

// Without get_info the balances request still goes out, but both lines are cleared and the stored
// "9" is neither shown nor replaced.
TEST_F(MainFlow, BalancesWithoutGetInfoAreEmptiedYetStillRequested) {
    logIn({"trade"});
    app->balance["btcs"] = "9";
    app->updates->reloadAll(3);
    respondJson(ticker());
    ASSERT_EQ(paths(), (Paths{kTicker, kInfo}));
    respondJson(info());
    EXPECT_EQ(app->balance["btcs"], "9");
    EXPECT_EQ(text("balanceInfoBTC"), "");
    EXPECT_EQ(text("balanceInfoOther"), "");
}

// Only wallets in the answer change balances: BTC takes "2", and with USD chosen the EUR wallet is
// ignored, so the other line keeps "7.00".
TEST_F(MainFlow, AnInfoAnswerWithoutTheCurrencyWalletKeepsThatBalance) {
    logIn();
    app->balance["usds"] = "7.00";
    app->updates->reloadAll(3);
    respondJson(ticker());
    respondJson(
        {{"Wallets",
          {{"BTC", {{"Balance", {{"value", "2"}}}}}, {"EUR", {{"Balance", {{"value", "3"}}}}}}}});
    EXPECT_EQ(text("balanceInfoBTC"), "2 \u0E3FTC");
    EXPECT_EQ(text("balanceInfoOther"), "7.00 USD");
}

// Without Trade_Fee in the login answer, the notice keeps its starting 0.65%.
TEST_F(MainFlow, FeeNoticeKeepsItsTextWhileTheFeeIsAbsent) {
    auto answer = infoAnswer({"get_info", "trade"});
    answer.erase("Trade_Fee");
    logInWith(answer);
    app->updates->reloadAll(3);
    respondJson(ticker());
    EXPECT_EQ(text("buyZolvex"), "Zolvex charges a small fee (0.65%) for each trade.");
}

// A result other than success still redraws the stored, emptied figures. Last shows the EUR symbol
// alone and the volume nothing, the prices fall to 0.00001 and -0.00001, and the chain goes on to
// the balances.
TEST_F(MainFlow, AFailedTickerResultRedrawsThePreviousFiguresAndGoesOn) {
    logIn();
    for (auto& [name, figure] : app->ticker.items())
        figure = "";  // as a currency change leaves them
    app->ourCurrency = "EUR";
    app->updates->reloadAll(3);
    respondJson({{"result", "error"}});
    EXPECT_EQ(text("tickerLast_"), "\u20AC");
    EXPECT_EQ(text("tickerVol_"), "");
    EXPECT_EQ(text("buyPrice"), "0.00001");
    EXPECT_EQ(text("sellPrice"), "-0.00001");
    EXPECT_EQ(paths(1), Paths{kInfo});
}

// Failure rows: each step's failure ends the run there, with or without the indicator and alert.
enum class Fault { Transport, ErrorAnswer, Status500, NotJson };

struct FailureRow {
    const char* name;
    std::size_t step;  // 0 ticker, 1 open orders, 2 balances (mode 1)
    Fault fault;
    const char* alertMessage;  // empty: no alert
    bool hidesIndicator;
};

class ChainFailures : public MainFlow, public ::testing::WithParamInterface<FailureRow> {};

// Steps before the failing one are answered normally. A foreign "Deleting Order" indicator is then
// put up, so the test sees whether a failure hides whatever indicator is shown, not just its own.
TEST_P(ChainFailures, EndTheRunAtTheirStep) {
    const auto& row = GetParam();
    logIn();
    app->updates->reloadAll(1);
    if (row.step >= 1) respondJson(ticker());
    if (row.step >= 2) respondJson({{"orders", nlohmann::json::array()}});
    // Another operation's indicator is up when the failing answer arrives.
    ui.indicator().setMessage("Deleting Order");
    ui.indicator().show();
    const auto before = text("tickerLast_");

    switch (row.fault) {
        case Fault::Transport:
            fail("Connection refused");
            break;
        case Fault::ErrorAnswer:
            respondJson({{"error", "<b>Invalid</b> nonce"}});
            break;
        case Fault::Status500:
            respond(500, R"({"result":"success"})");
            break;
        case Fault::NotJson:
            respond(200, "<html>busy</html>");
            break;
    }
    EXPECT_EQ(requestCount(), row.step + 1) << "the run went on after the failed step";
    EXPECT_EQ(indicatorShown(), !row.hidesIndicator);
    // An empty C string starts with its terminator, so it means no alert is expected.
    if (*row.alertMessage) {
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title, "Error");
        EXPECT_EQ(alert()->message, row.alertMessage);
    } else {
        EXPECT_EQ(alert(), nullptr);
    }
    EXPECT_EQ(text("tickerLast_"), before);
}

// Transport failures and error answers end the run with an alert at every step, the error's tags
// removed. A 500 status, whatever its body, or a body that is no JSON ends it silently. That
// silent end hides the indicator only at the ticker step and leaves it up at later ones.
INSTANTIATE_TEST_SUITE_P(
    Main, ChainFailures,
    ::testing::Values(
        FailureRow{"TickerTransport", 0, Fault::Transport, "Connection refused", true},
        FailureRow{"TickerError", 0, Fault::ErrorAnswer, "Invalid nonce", true},
        FailureRow{"TickerStatus", 0, Fault::Status500, "", true},
        FailureRow{"TickerNotJson", 0, Fault::NotJson, "", true},
        FailureRow{"OrdersTransport", 1, Fault::Transport, "Connection refused", true},
        FailureRow{"OrdersError", 1, Fault::ErrorAnswer, "Invalid nonce", true},
        FailureRow{"OrdersStatus", 1, Fault::Status500, "", false},
        FailureRow{"OrdersNotJson", 1, Fault::NotJson, "", false},
        FailureRow{"BalancesTransport", 2, Fault::Transport, "Connection refused", true},
        FailureRow{"BalancesError", 2, Fault::ErrorAnswer, "Invalid nonce", true},
        FailureRow{"BalancesStatus", 2, Fault::Status500, "", false},
        FailureRow{"BalancesNotJson", 2, Fault::NotJson, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A ticker figure that is not a number ends the ticker step where it stands: "Reloading" goes,
// nothing is shown, and the run goes no further.
TEST_F(MainFlow, ATickerFigureThatIsNoNumberEndsTheRunAndHidesItsIndicator) {
    logIn();
    // Each pass answers its own run's ticker by index, with an ask given as text or as an array;
    // the count then grows by exactly one.
    for (const nlohmann::json& figure : {nlohmann::json("abc"), nlohmann::json::array()}) {
        SCOPED_TRACE(figure.dump());
        const std::size_t before = requestCount();
        app->updates->reloadAll(1);
        respond(before, 200, tickerAnswer(figure, "120.1").dump());
        EXPECT_FALSE(indicatorShown());
        EXPECT_EQ(alert(), nullptr);
        EXPECT_EQ(requestCount(), before + 1);
    }
}

// A failure at the orders step leaves the ticker's figures and the buy price it suggested on
// screen.
TEST_F(MainFlow, ALaterStepFailureKeepsWhatTheEarlierStepsDrew) {
    logIn();
    app->updates->reloadAll(1);
    respondJson(ticker());
    fail("timed out");
    EXPECT_EQ(text("tickerLast_"), "$121");
    EXPECT_EQ(text("buyPrice"), "120.50001");
}

// Both runs send their tickers first. The newer is answered first, so the older's ask of 100 lands
// last and sets the buy price to 100.00001. Each run then sends its balances step; nonces follow
// the order of sending, so nonce(1) goes to the newer run.
TEST_F(MainFlow, OverlappingRunsEachHandleTheirOwnAnswers) {
    logIn();
    app->updates->reloadAll(3);
    app->updates->reloadAll(3);
    respond(1, 200, tickerAnswer("200", "199").dump());  // the newer run answers first
    respond(0, 200, tickerAnswer("100", "99").dump());
    EXPECT_EQ(text("buyPrice"), "100.00001");
    EXPECT_EQ(paths(2), (Paths{kInfo, kInfo}));
    EXPECT_EQ(body(2), nonce(1));
    EXPECT_EQ(body(3), nonce(2));
}

// Prices the ticker suggests: one step inside the spread.
struct PriceCase {
    // ask and bid are JSON so rows can give them as text or as numbers.
    nlohmann::json ask, bid;
    const char* buyPrice;
    const char* sellPrice;
};

class SuggestedPrices : public MainFlow, public ::testing::WithParamInterface<PriceCase> {};

// The buy price is the ask plus 0.00001 and the sell price the bid less 0.00001: ask 120.5 gives
// 120.50001 and bid 120.1 gives 120.09999. Zero or empty gives 0.00001 and -0.00001. The typed
// price is overwritten, the amount kept.
TEST_P(SuggestedPrices, FollowEveryTickerAnswer) {
    logIn();
    type("buyPrice", "99");  // the user's price is replaced
    type("buyAmount", "2");
    app->updates->reloadAll(3);
    respondJson(tickerAnswer(GetParam().ask, GetParam().bid));
    EXPECT_EQ(text("buyPrice"), GetParam().buyPrice);
    EXPECT_EQ(text("sellPrice"), GetParam().sellPrice);
    EXPECT_EQ(text("buyAmount"), "2");
}

INSTANTIATE_TEST_SUITE_P(Main, SuggestedPrices,
                         ::testing::Values(PriceCase{"120.5", "120.1", "120.50001", "120.09999"},
                                           PriceCase{120.5, 120.1, "120.50001", "120.09999"},
                                           PriceCase{0, 0, "0.00001", "-0.00001"},
                                           PriceCase{"", "", "0.00001", "-0.00001"}));

// Before any answer the forms hold the zero suggestions and their totals are "$0.00".
TEST_F(MainFlow, FormsStartFromTheTickerOfTheStart) {
    start();
    EXPECT_EQ(text("buyPrice"), "0.00001");
    EXPECT_EQ(text("sellPrice"), "-0.00001");
    EXPECT_EQ(text("buyTotal_"), "$0.00");
    EXPECT_EQ(text("sellTotal_"), "$0.00");
}

// The new buy price 120.50001 times amount 2 gives "$241.00002". The sell price is still replaced,
// but with amount "abc" the sell total keeps its text, and the chain goes on to the balances.
TEST_F(MainFlow, PrefillRecomputesTheTotalAndANonNumberAmountTouchesOnlyItsTotal) {
    logIn();
    type("buyAmount", "2");
    type("sellAmount", "abc");
    const std::string sellTotal = text("sellTotal_");
    app->updates->reloadAll(3);
    respondJson(ticker());
    EXPECT_EQ(text("buyTotal_"), "$241.00002");
    EXPECT_EQ(text("sellPrice"), "120.09999");
    EXPECT_EQ(text("sellTotal_"), sellTotal);
    EXPECT_EQ(paths(1), Paths{kInfo});  // the chain went on
}

// The reload takes over an indicator already up for the login, changing its message, and hides it
// once the ticker is handled.
TEST_F(MainFlow, BusyIndicatorShowsReloadingUntilTheTickerStepIsHandled) {
    logIn();
    ui.indicator().setMessage("Logging in");
    ui.indicator().show();
    app->updates->reloadAll(3);
    EXPECT_EQ(busyMessage(), "Reloading");
    EXPECT_TRUE(indicatorShown());
    respondJson(ticker());
    EXPECT_FALSE(indicatorShown());
}

}  // namespace
}  // namespace quenlio::testing
