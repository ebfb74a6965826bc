/*
 * Flow tests for the history screen, run through the logged-in window. Tapping the history link, a
 * tab or refresh sends a signed request for a BTC or currency CSV. The tests answer it through the
 * fake transport and check the rows, their colours, the tabs, the alerts and the idle timer. The
 * History fixture reads a named table's rows and opens the screen with a BTC answer. Request
 * indices and nonces count from after the login, as MainFlow arranges.
 */
#include <gmock/gmock.h>

#include "app/screens/history_window.h"
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

using Paths = std::vector<std::string>;

const std::string kBtcHistory = "/api/0/history_BTC.csv";
const std::string kUsdHistory = "/api/0/history_USD.csv";
const std::string kHeader = "Index,Date,Type,Info,Value,Balance\n";
const std::string kBtc = "\u0E3F";

// One CSV record with a quoted date whose seconds are i padded to two digits, value 1.5 and
// balance "i.25". entry(3) gives "3,\"2013-03-14 09:26:03\",in,entry 3,1.5,3.25\n".
std::string entry(int i, const std::string& info = "", const std::string& type = "in") {
    return std::to_string(i) + ",\"2013-03-14 09:26:" + (i < 10 ? "0" : "") + std::to_string(i) +
           "\"," + type + "," + (info.empty() ? "entry " + std::to_string(i) : info) + ",1.5," +
           std::to_string(i) + ".25\n";
}
// The header plus entries first..last, so the text always ends in a line feed.
std::string entries(int first, int last) {
    std::string text = kHeader;
    for (int i = first; i <= last; ++i) text += entry(i);
    return text;
}

class History : public MainFlow {
  protected:
    fw::View& table(const std::string& name = "historyTableBTC") { return view(name); }
    std::string cell(std::size_t row, const char* name, const std::string& t = "historyTableBTC") {
        return table(t).rows().at(row)->find(name)->text();
    }
    // Background colour of each row in order, "" where a row has none.
    std::vector<std::string> colours(const std::string& t = "historyTableBTC") {
        std::vector<std::string> out;
        for (const auto& row : table(t).rows())
            out.push_back(row->style().backgroundColor.value_or(""));
        return out;
    }
    // Opens the history view and answers its BTC load with `csv`.
    void openHistory(const std::string& csv) {
        tap("historyLink");
        // An ASSERT in a void helper only returns from the helper, so the calling test carries on
        // after a wrong path.
        ASSERT_EQ(path(lastRequest()), kBtcHistory);
        respond(200, csv);
    }
};

TEST_F(History, FirstVisitLoadsTheBtcHistoryWithASignedRequest) {
    logIn();
    idleFor();
    tap("historyLink");
    EXPECT_TRUE(shown("historyWindow"));
    EXPECT_TRUE(shown("historyTableBTC"));
    EXPECT_FALSE(shown("historyTableOther"));
    EXPECT_TRUE(inMenu("historyRefresh"));
    ASSERT_EQ(paths(), Paths{kBtcHistory});
    // The body is the first nonce drawn after the login. Unlike the depth request, this one is
    // signed: Rest-Sign is signData over that body.
    EXPECT_EQ(body(0), nonce(1));
    EXPECT_EQ(header(request(0), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(request(0), "Rest-Sign"), app->signData(nonce(1)));
    EXPECT_EQ(request(0).timeoutMs, App::HTTP_TIMEOUT);
    EXPECT_EQ(app->historyWindow->historyBTCX->request().url, request(0).url);
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Loading History (BTC)");
    EXPECT_EQ(app->gotHistoryBTC, 1);  // counted as loaded once sent

    respond(200, entries(1, 3));  // CSV, not JSON
    EXPECT_FALSE(indicatorShown());
    ASSERT_EQ(table().rows().size(), 3u);
    // The last CSV line comes first: entry 3, whose seconds are 03, with its quotes dropped and
    // its dashes turned to slashes.
    EXPECT_EQ(cell(0, "hWhen"), "2013/03/14 09:26:03");
    EXPECT_EQ(cell(0, "hDesc"), "In (" + kBtc + "1.5)\n entry 3");
    EXPECT_EQ(cell(0, "hBalance"), "Balance: " + kBtc + "3.25");
    EXPECT_EQ(table().rows()[0]->rowClass(), "history_row");
    EXPECT_EQ(table().rows()[0]->rowHeight(), 50);
    EXPECT_EQ(ui.find("hDesc"), nullptr) << "row labels must not be registered views";
    // The tap came after idleFor, so the window must last a full USER_TIMEOUT from here.
    expectTimerRestarted();
}

TEST_F(History, TheReaderBoundLeavesThirteenOrFourteenRows) {
    logIn();
    // entries(1, 20) ends in a line feed, so the 14-record bound leaves 13 rows, balances 20.25
    // down to 8.25. Removing that feed gives 14 rows down to 7.25.
    openHistory(entries(1, 20));
    ASSERT_EQ(table().rows().size(), 13u);
    EXPECT_EQ(cell(0, "hBalance"), "Balance: " + kBtc + "20.25");
    EXPECT_EQ(cell(12, "hBalance"), "Balance: " + kBtc + "8.25");

    std::string withoutFinalLineFeed = entries(1, 20);
    withoutFinalLineFeed.pop_back();
    tap("historyRefresh");
    respond(200, withoutFinalLineFeed);
    ASSERT_EQ(table().rows().size(), 14u);
    EXPECT_EQ(cell(13, "hBalance"), "Balance: " + kBtc + "7.25");
}

// With its line feed the single entry is one of two records and shows; without the feed it is the
// only record and gives nothing.
TEST_F(History, OneEntryShowsOnlyWithItsFinalLineFeed) {
    logIn();
    openHistory(kHeader + entry(1));
    EXPECT_EQ(table().rows().size(), 1u);
    tap("historyRefresh");
    std::string text = kHeader + entry(1);
    text.pop_back();
    respond(200, text);
    EXPECT_TRUE(table().rows().empty());
}

// Columns are taken from the end and lines are split only on line feeds. So the quoted balance
// keeps its opening quote and the trailing "\r", while the quoted type and info lose their quotes.
TEST_F(History, RowTextsFollowTheExchangesColumns) {
    logIn();
    const std::string address = "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2";
    openHistory(
        kHeader +                                                                        //
        "1,\"2011-06-28 08:03:37\",out,Bitcoin withdraw to " + address + ",0.5,2\r\n" +  //
        "2,\"2011-06-29 10:00:00\",\"spent\",\"BTC bought: [tid:13632] 1.00 BTC\",3,\"1.5\"\r\n");
    ASSERT_EQ(table().rows().size(), 2u);
    EXPECT_EQ(cell(0, "hWhen"), "2011/06/29 10:00:00");
    EXPECT_EQ(cell(0, "hDesc"), "BTC bought (" + kBtc + "3)\n 1.00 BTC");
    EXPECT_EQ(cell(0, "hBalance"), "Balance: " + kBtc + "\"1.5\r");
    EXPECT_EQ(cell(1, "hWhen"), "2011/06/28 08:03:37");
    EXPECT_EQ(cell(1, "hDesc"), "Withdraw (" + kBtc + "0.5)\n  " + address);
    EXPECT_EQ(cell(1, "hBalance"), "Balance: " + kBtc + "2\r");
}

TEST_F(History, RowColoursCarryOnAcrossListsAndTables) {
    logIn();
    // Row colours alternate and carry on between tables and reloads. The 13 BTC rows end on
    // "#ffe6c8", so the USD table starts with "#fff". After its second row, "#ffe6c8", the
    // reloaded BTC table starts with "#fff" again.
    openHistory(entries(1, 20));  // 13 rows, the first "#ffe6c8"
    const auto first = colours();
    ASSERT_EQ(first.size(), 13u);
    EXPECT_EQ(first[0], "#ffe6c8");
    EXPECT_EQ(first[1], "#fff");
    EXPECT_EQ(first[12], "#ffe6c8");

    tap("otherLink");
    ASSERT_EQ(path(lastRequest()), kUsdHistory);
    respond(200, entries(1, 2));
    EXPECT_THAT(colours("historyTableOther"), ::testing::ElementsAre("#fff", "#ffe6c8"));

    tap("btcLink");
    tap("historyRefresh");
    respond(200, entries(1, 1) + "\n");  // an empty line counts as a record but makes no row
    EXPECT_THAT(colours(), ::testing::ElementsAre("#fff"));
}

TEST_F(History, AVoucherRowShowsItsCodeAndOffersItsQrCode) {
    logIn();
    // Rows come newest first: row 0 is the plain deposit and has no code. Row 1's code stops at
    // the space before "for", and row 2's stops at the final ".", which the description still
    // shows.
    openHistory(kHeader + entry(1, "Generate redeem code: ZVX-btc_8KQ2.", "withdraw") +
                entry(2, "Generate redeem code: AB-12 for Bob", "withdraw") + entry(3, "Deposit"));
    ASSERT_EQ(table().rows().size(), 3u);
    EXPECT_EQ(cell(2, "hDesc"), "Generate redeem code (" + kBtc + "1.5)\n ZVX-btc_8KQ2.");

    idleFor();
    tapRow("historyTableBTC", 0);  // no code: nothing happens
    EXPECT_EQ(alert(), nullptr);

    tapRow("historyTableBTC", 1);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Voucher");
    EXPECT_EQ(alert()->message, "AB-12");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"View QR", "Ok"}));
    EXPECT_EQ(alert()->cancelIndex, 1);
    choose("Ok");
    // Counted after the voucher alert is dismissed, so the QR check below sees exactly one new
    // window.
    const std::size_t windows = ui.openWindows().size();

    tapRow("historyTableBTC", 2);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "ZVX-btc_8KQ2");
    choose("View QR");
    ASSERT_EQ(ui.openWindows().size(), windows + 1);
    EXPECT_EQ(ui.openWindows().back()->title(), "ZVX-btc_8KQ2");
    EXPECT_EQ(requestCount(), 1u);  // the tap makes no request
    // The idleFor above came before the row taps, so the window closes when that earlier period
    // ends.
    expectTimerNotRestarted();
}

// Each tab loads only on its first showing. Later taps on either tab, and later visits to the
// screen, send nothing and keep the tab last chosen.
TEST_F(History, TabsLoadOnceAndSwapTables) {
    logIn();
    openHistory(entries(1, 2));
    tap("otherLink");
    EXPECT_TRUE(shown("historyTableOther"));
    EXPECT_FALSE(shown("historyTableBTC"));
    EXPECT_EQ(background("otherLink"), "img/selectedBar.png");
    EXPECT_EQ(background("btcLink"), "img/menuBar.png");
    ASSERT_EQ(paths(1), Paths{kUsdHistory});
    EXPECT_EQ(busyMessage(), "Loading History (USD)");
    // The USD request is signed over its own body, the next nonce.
    EXPECT_EQ(header(request(1), "Rest-Sign"), app->signData(body(1)));
    respond(200, kHeader + entry(1, "Deposit") + entry(2, "Deposit"));
    EXPECT_EQ(cell(0, "hDesc", "historyTableOther"), "In ($1.5)\n Deposit");
    EXPECT_EQ(cell(0, "hBalance", "historyTableOther"), "Balance: $2.25");

    tap("btcLink");
    tap("otherLink");
    EXPECT_EQ(requestCount(), 2u);
    EXPECT_EQ(table("historyTableOther").rows().size(), 2u);
    EXPECT_EQ(table("historyTableBTC").rows().size(), 2u);

    tap("buyLink");
    tap("historyLink");  // a later visit reloads nothing and keeps the tab
    EXPECT_EQ(requestCount(), 2u);
    EXPECT_TRUE(shown("historyTableOther"));

    idleFor();
    tap("otherLink");  // the tab shown: nothing changes, but the timer restarts
    EXPECT_EQ(requestCount(), 2u);
    EXPECT_EQ(background("otherLink"), "img/selectedBar.png");
    expectTimerRestarted();
}

// Refresh empties only the table shown, here USD, before the answer arrives. A failed request
// raises an Error alert and leaves that table empty. A non-200 answer only hides the indicator.
TEST_F(History, RefreshEmptiesTheShownTableAndAFailureLeavesItEmpty) {
    logIn();
    openHistory(entries(1, 3));
    tap("otherLink");
    respond(200, entries(1, 3));
    idleFor();
    tap("historyRefresh");
    EXPECT_TRUE(table("historyTableOther").rows().empty());
    EXPECT_EQ(table("historyTableBTC").rows().size(), 3u);
    ASSERT_EQ(path(lastRequest()), kUsdHistory);
    fail("The request timed out");
    EXPECT_FALSE(indicatorShown());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "The request timed out");
    choose(0);
    EXPECT_TRUE(table("historyTableOther").rows().empty());

    tap("historyRefresh");
    respond(503, entries(1, 3));  // another status: nothing but the indicator
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(table("historyTableOther").rows().empty());
    // The refresh taps made after idleFor restarted the timer.
    expectTimerRestarted();
}

TEST_F(History, OnlyTheLatestRequestOfAHistoryIsActedOn) {
    logIn();
    tap("historyLink");
    tap("historyRefresh");
    ASSERT_EQ(requestCount(), 2u);
    // Request 0 was overtaken by the refresh's request 1, so its answer adds nothing even though
    // it holds more entries.
    respond(0, 200, entries(1, 5));  // the earlier answer only hides the indicator
    EXPECT_FALSE(indicatorShown());
    EXPECT_TRUE(table().rows().empty());
    respond(1, 200, entries(1, 2));
    EXPECT_EQ(table().rows().size(), 2u);

    tap("historyRefresh");
    tap("historyRefresh");
    fail("Connection refused");  // the earlier request's failure is not reported
    EXPECT_EQ(alert(), nullptr);
    // Index 3 is the latest of the two refreshes; its answer is acted on as usual.
    respond(3, 200, entries(1, 3));
    EXPECT_EQ(table().rows().size(), 3u);
}

// A history answer is dropped when the app's currency no longer matches the currency it was
// requested for. Only the indicator is hidden.
TEST_F(History, ACurrencyHistoryOfAFormerCurrencyIsNotActedOn) {
    logIn();
    openHistory(entries(1, 2));
    tap("otherLink");
    ASSERT_EQ(path(lastRequest()), kUsdHistory);
    // Index relative to the requests counted after the login.
    const std::size_t usd = requestCount() - 1;
    app->ourCurrency = "EUR";  // as a currency change leaves it
    respond(usd, 200, entries(1, 4));
    EXPECT_FALSE(indicatorShown());
    EXPECT_TRUE(table("historyTableOther").rows().empty());
}

// With get_info the login captions the currency tab with the currency stored for this login.
TEST_F(History, TheLoginNamesTheCurrencyTabOnlyWithGetInfo) {
    store.set("alice.currency", "EUR");
    logIn({"get_info"});
    EXPECT_EQ(text("otherLink"), "EUR");
}

// Without get_info the tab keeps its "USD" caption, and opening history is refused by an alert
// before any request is made.
TEST_F(History, WithoutGetInfoTheCurrencyTabKeepsItsCaption) {
    store.set("alice.currency", "EUR");
    logIn({"trade"});
    EXPECT_EQ(text("otherLink"), "USD");
    tap("historyLink");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "You do not have the right to get_info.");
    EXPECT_EQ(requestCount(), 0u);
}

}  // namespace
}  // namespace quenlio::testing
