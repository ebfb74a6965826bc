/*
 * Tests the wallet list that the flag button opens: the request to the info endpoint, the rows
 * drawn from its answer, the rights check, closing the list, reloads and failures, and everything
 * that choosing another currency changes. Each test logs in through MainFlow, taps views, answers
 * queued requests by their index and then inspects views, app fields and stored settings. The
 * Currency fixture adds helpers that open the list and answer its request, and that tap the row of
 * a given code.
 */
#include <gmock/gmock.h>

#include "app/currency_view.h"
#include "app/screens/depth_window.h"
#include "app/screens/history_window.h"
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;
using Paths = std::vector<std::string>;

const std::string kInfo = "/api/0/info.php";

json wallet(const std::string& balance) {
    return {{"Balance", {{"value", balance}}}};
}

// Wallets in an order of their own, with a code the app does not know and a null entry.
json wallets() {
    // The first test expects rows BTC, USD, EUR, GBP from this answer: the unknown code and the
    // null entry get no row, and the order is not the one written here.
    return {{"Login", "alice"},
            {"Wallets",
             {{"GBP", wallet("7.5")},
              {"XYZ", wallet("1")},
              {"EUR", wallet("20.00000")},
              {"JPY", nullptr},
              {"USD", wallet("250")},
              {"BTC", wallet("12.50000000")}}}};
}

class Currency : public MainFlow {
  protected:
    fw::View& rows() { return view("currencyTable"); }
    // at(row) throws on a missing row rather than reading out of range.
    std::string cell(std::size_t row, const char* name) {
        return rows().rows().at(row)->find(name)->text();
    }
    bool listOpen() { return ui.isOpen(app->currencyView->currencyWindow); }
    // Opens the wallet list and answers its request with `answer`.
    void openWallets(const json& answer = wallets()) {
        tap("flagUser");
        // In a void helper, ASSERT_EQ returns from the helper only, so the calling test goes on
        // after a failure. The answer goes to the newest request.
        ASSERT_EQ(path(lastRequest()), kInfo);
        respond(requestCount() - 1, 200, answer.dump());
    }
    void chooseCode(const std::string& code) {
        const auto& codes = app->_currency;
        // The row index is the code's position in app->_currency, which the first test shows
        // matches the table order.
        const auto at = std::find(codes.begin(), codes.end(), code);
        ASSERT_NE(at, codes.end()) << code << " has no row";
        tapRow("currencyTable", static_cast<std::size_t>(at - codes.begin()));
    }
};

TEST_F(Currency, FlagOpensTheListWhichFetchesTheWallets) {
    logIn();
    idleFor();
    tap("flagUser");
    EXPECT_TRUE(listOpen());
    EXPECT_EQ(view("currencyWindow").title(), "Wallets");
    ASSERT_EQ(paths(), Paths{kInfo});
    // The body is nonce(1), and Rest-Sign must equal app->signData of that same body.
    EXPECT_EQ(body(0), nonce(1));
    EXPECT_EQ(header(request(0), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(request(0), "Rest-Sign"), app->signData(nonce(1)));
    EXPECT_EQ(app->ost->request().url, request(0).url);
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Retrieving Wallets");

    respondJson(wallets());
    EXPECT_FALSE(indicatorShown());
    // Only USD, the active currency, is bold, and BTC takes its own image instead of a flag path.
    EXPECT_EQ(app->_currency, (std::vector<std::string>{"BTC", "USD", "EUR", "GBP"}));
    ASSERT_EQ(rows().rows().size(), 4u);
    struct Row {
        const char *code, *balance, *flag;
        bool bold;
    } const expected[] = {{"BTC", "12.50000000", "img/btc.png", false},
                          {"USD", "250", "img/Flags/USD.gif", true},
                          {"EUR", "20.00000", "img/Flags/EUR.gif", false},
                          {"GBP", "7.5", "img/Flags/GBP.gif", false}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(cell(i, "currencyType"), expected[i].code);
        EXPECT_EQ(cell(i, "currencyBalance"), expected[i].balance);
        EXPECT_EQ(rows().rows()[i]->find("currencyFlag")->image(), expected[i].flag);
        EXPECT_EQ(rows().rows()[i]->find("currencyType")->style().font->bold, expected[i].bold);
        EXPECT_EQ(rows().rows()[i]->find("currencyBalance")->style().font->bold, expected[i].bold);
    }
    expectTimerNotRestarted();  // nothing in the wallet list keeps the login alive
}

TEST_F(Currency, WithoutGetInfoTheFlagIsRefused) {
    // Rights without get_info: the tap must raise the alert and send no request.
    logIn({"trade"});
    tap("flagUser");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Rights");
    EXPECT_EQ(alert()->message, "You do not have the right to get_info.");
    EXPECT_FALSE(listOpen());
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(Currency, BtcAndTheActiveRowCannotBeChosenAndCloseOnlyCloses) {
    logIn();
    openWallets();
    // Neither tap sends a request or closes the list.
    tapRow("currencyTable", 0);  // BTC
    tapRow("currencyTable", 1);  // USD, the active one
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(app->ourCurrency, "USD");
    EXPECT_TRUE(listOpen());

    // Pressing the closer swaps its background, and releasing it restores the image.
    touchDown("currencyCloser");
    EXPECT_EQ(background("currencyCloser"), "img/buttons.png");
    touchUp("currencyCloser");
    EXPECT_EQ(background("currencyCloser"), "img/button.png");
    tap("currencyCloser");
    EXPECT_FALSE(listOpen());
    EXPECT_EQ(app->ourCurrency, "USD");
    EXPECT_EQ(requestCount(), 1u);

    // Escape closes it as Close does, from a row as from the window.
    openWallets();
    // Row 2 is the target of the key, so Escape must work from inside a row as well.
    EXPECT_TRUE(ui.press(fw::Key::Escape, rows().rows()[2].get()));
    EXPECT_FALSE(listOpen());
    EXPECT_EQ(app->ourCurrency, "USD");
}

TEST_F(Currency, EachOpeningReloadsAndFailuresKeepThePreviousRows) {
    logIn();
    openWallets();
    tap("currencyCloser");
    tap("flagUser");
    EXPECT_EQ(rows().rows().size(), 4u);  // the previous rows until the answer
    // The error text carries a tag, and the alert shows it with the markup removed.
    respondJson({{"error", "Invalid <b>nonce</b>"}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "Invalid nonce");
    // After the alert is answered, the indicator is gone and the old rows stay.
    choose(0);
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(rows().rows().size(), 4u);

    // Calling initCurrency directly starts another fetch without tapping the flag.
    app->currencyView->initCurrency();
    respond(200, "not json");
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(rows().rows().size(), 4u);

    app->currencyView->initCurrency();
    respondJson({{"Login", "alice"}});  // no wallets: no rows
    EXPECT_TRUE(rows().rows().empty());
    EXPECT_TRUE(app->_currency.empty());
}

TEST_F(Currency, AWalletRequestAndARefreshChainKeepTheirOwnAnswers) {
    logIn();
    tap("buyRefresh");  // ticker, then the balances through app.ost
    tap("flagUser");
    // Index 0 is the refresh's ticker, and index 1 is the wallet list's request.
    ASSERT_EQ(paths(), (Paths{"/api/1/BTCUSD/public/ticker", kInfo}));
    respond(0, 200, ticker().dump());
    // Answering the ticker queues the chain's own info request at index 2, so two info requests
    // are open at once.
    ASSERT_EQ(paths(), (Paths{"/api/1/BTCUSD/public/ticker", kInfo, kInfo}));
    respond(2, 200, info("3", "99").dump());  // the chain's balances
    // The chain's balances do not fill the wallet rows.
    EXPECT_TRUE(rows().rows().empty());
    respond(1, 200, wallets().dump());
    EXPECT_EQ(rows().rows().size(), 4u);
    EXPECT_EQ(app->balance["usds"], "99");  // the wallet answer never reaches the chain
}

// Every step of the change, observed afterwards.
TEST_F(Currency, ChangeSwitchesTheWholeAppToTheNewCurrency) {
    // A setting kept under another login's key must stay JPY while the current login's key is
    // written.
    store.set("bob.currency", "JPY");
    logIn({"get_info", "trade", "withdraw", "deposit", "merchant"});
    // State of the old currency: a ladder, the currency history shown with rows, the live page.
    tap("depthLink");
    respondJson({{"bids", {{120, 1}}}, {"asks", {{121, 1}}}});
    ASSERT_EQ(view("depthTable").rows().size(), 2u);
    tap("historyLink");
    respond(200, "h\n1,2013-03-14,in,Deposit,1,1\n2,2013-03-14,in,Deposit,1,2\n");
    tap("otherLink");
    respond(200, "h\n1,2013-03-14,in,Deposit,1,1\n2,2013-03-14,in,Deposit,1,2\n");
    ASSERT_EQ(view("historyTableOther").rows().size(), 2u);
    ASSERT_EQ(app->gotHistoryOther, 1);
    // before is the index of the wallet request that openWallets sends, so before + 1 is the first
    // request after the change.
    const std::size_t before = requestCount();

    openWallets();
    chooseCode("EUR");
    const std::string flag = "img/Flags/EUR.gif";
    EXPECT_EQ(app->ourCurrency, "EUR");
    EXPECT_EQ(store.get("alice.currency"), "EUR");
    EXPECT_EQ(store.get("bob.currency"), "JPY");
    EXPECT_EQ(view("buyPrice__").image(), flag);
    EXPECT_EQ(view("sellPrice__").image(), flag);
    EXPECT_EQ(view("flagUser").image(), flag);
    EXPECT_EQ(view("voucherAmountOther_").image(), flag);
    EXPECT_EQ(view("createMDAmount_").image(), flag);
    EXPECT_EQ(view("createMDAmount").hint(), "Amount (EUR)");
    EXPECT_EQ(text("createOtherVoucherLink"), "EUR");
    EXPECT_EQ(text("otherLink"), "EUR");
    EXPECT_EQ(app->gotDepth, 0);
    for (const char* figure : {"high", "low", "vol", "sell", "buy", "last", "vwap"})
        EXPECT_EQ(app->ticker[figure], "") << figure;
    EXPECT_EQ(app->depthBids, json::array());
    EXPECT_EQ(app->depthAsks, json::array());
    EXPECT_TRUE(view("depthTable").rows().empty());
    EXPECT_TRUE(view("historyTableOther").rows().empty());
    EXPECT_EQ(view("liveWindow").url(), "http://site.test/orders?currency=EUR");
    // The history view switches back to the BTC table, and its tab is selected again.
    EXPECT_EQ(app->historyWindow->historyView, ui.find("historyTableBTC"));
    EXPECT_EQ(background("btcLink"), "img/selectedBar.png");
    EXPECT_EQ(background("otherLink"), "img/menuBar.png");
    EXPECT_TRUE(shown("buyWindow"));
    EXPECT_EQ(background("buyLink"), "img/selectedBar.png");
    EXPECT_EQ(background("historyLink"), "img/menuBar.png");
    EXPECT_TRUE(inMenu("buyRefresh"));
    EXPECT_FALSE(listOpen());
    EXPECT_EQ(app->gotHistoryOther, 0);  // the BTC tab's return loaded nothing
    // Exactly one request follows the change: the EUR ticker.
    ASSERT_EQ(paths(before + 1), Paths{"/api/1/BTCEUR/public/ticker"});

    respondJson(tickerAnswer("130", "129"));
    EXPECT_EQ(text("tickerLast_"), "\u20AC121");
    // Answering the ticker shows the last price with the euro sign and then sends the info
    // request.
    ASSERT_EQ(paths(before + 1), (Paths{"/api/1/BTCEUR/public/ticker", kInfo}));
}

TEST_F(Currency, WithoutTradeTheChangeShowsTheLivePageAndLeavesTheVoucherTabBlank) {
    logIn({"get_info"});
    tap("historyLink");
    openWallets();
    chooseCode("GBP");
    EXPECT_TRUE(shown("liveWindow"));
    EXPECT_TRUE(inMenu("liveRefresh"));
    EXPECT_EQ(app->activeLink, ui.find("liveLink"));
    EXPECT_EQ(view("liveWindow").url(), "http://site.test/orders?currency=GBP");
    EXPECT_EQ(text("createOtherVoucherLink"), "");
    EXPECT_EQ(text("otherLink"), "GBP");
}

TEST_F(Currency, TheNextVisitsLoadTheNewCurrencysDepthAndHistory) {
    logIn();
    openWallets();
    chooseCode("EUR");
    respondJson(ticker());
    respondJson(info());
    const std::size_t before = requestCount();

    tap("depthLink");
    ASSERT_EQ(paths(before), Paths{"/api/0/data/getDepth.php"});
    // The depth request names the new currency, and the price cell shows 120.5 with two decimals
    // after the euro sign.
    EXPECT_EQ(body(before), "Currency=EUR");
    respondJson({{"bids", {{120.5, 1}}}, {"asks", json::array()}});
    EXPECT_EQ(view("depthTable").rows().at(0)->find("dPrice")->text(), "\u20AC120.50");

    tap("historyLink");
    respond(200, "h\n1,2013-03-14,in,Deposit,1,1\n");
    tap("otherLink");
    // The other-currency history is fetched from a path built from the new code, EUR.
    ASSERT_EQ(path(lastRequest()), "/api/0/history_EUR.csv");
    EXPECT_EQ(busyMessage(), "Loading History (EUR)");
    respond(200, "h\n1,2013-03-14,in,Deposit,1,1\n");
    EXPECT_EQ(view("historyTableOther").rows().at(0)->find("hBalance")->text(), "Balance: \u20AC1");
}

// A slow book of the former currency arrives after the change: it is dropped, and the next visit
// loads the chosen currency's book.
TEST_F(Currency, ADepthAnswerForTheFormerCurrencyIsDropped) {
    logIn();
    tap("depthLink");
    // The wallet request follows at depth + 1, and choosing EUR queues its ticker at depth + 2 and
    // the info request at depth + 3.
    const std::size_t depth = requestCount() - 1;
    ASSERT_EQ(body(depth), "Currency=USD");
    openWallets();
    chooseCode("EUR");
    ASSERT_EQ(paths(depth + 2), Paths{"/api/1/BTCEUR/public/ticker"});
    respond(depth + 2, 200, ticker().dump());
    respond(depth + 3, 200, info().dump());

    // The USD book answers last; it changes no view or counter and raises no alert.
    respond(depth, 200, json{{"bids", {{120.5, 1}}}, {"asks", {{121, 1}}}}.dump());
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(view("depthTable").rows().empty());
    EXPECT_EQ(app->gotDepth, 0);
    EXPECT_EQ(app->depthAsks, json::array());

    tap("depthLink");
    ASSERT_EQ(path(lastRequest()), "/api/0/data/getDepth.php");
    EXPECT_EQ(body(requestCount() - 1), "Currency=EUR");
    respondJson({{"bids", {{130.5, 1}}}, {"asks", json::array()}});
    EXPECT_EQ(view("depthTable").rows().at(0)->find("dPrice")->text(), "\u20AC130.50");
    EXPECT_EQ(app->gotDepth, 1);
}

TEST_F(Currency, TheNextLoginStartsInTheStoredCurrency) {
    store.set("alice.currency", "EUR");
    // This logs in with an explicit info answer that names the rights, so the stored EUR choice
    // applies from the first ticker request on.
    LoginFlowTest::logIn(infoAnswer({"get_info", "trade", "merchant"}));
    EXPECT_EQ(app->ourCurrency, "EUR");
    EXPECT_EQ(path(lastRequest()), "/api/1/BTCEUR/public/ticker");
    EXPECT_EQ(view("flagUser").image(), "img/Flags/EUR.gif");
    EXPECT_EQ(view("buyPrice__").image(), "img/Flags/EUR.gif");
    EXPECT_EQ(view("createMDAmount_").image(), "img/Flags/EUR.gif");
    EXPECT_EQ(view("createMDAmount").hint(), "Amount (EUR)");
    EXPECT_EQ(view("liveWindow").url(), "http://site.test/orders?currency=EUR");
    EXPECT_EQ(text("otherLink"), "EUR");
}

}  // namespace
}  // namespace quenlio::testing
