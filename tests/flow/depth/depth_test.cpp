#include <gmock/gmock.h>

#include "app/screens/depth_window.h"
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;
using ::testing::ElementsAreArray;

const std::string kDepth = "/api/0/data/getDepth.php";

// One side of a book in ascending price order: entry k (1-based) has price base + k and amount k.
json side(int count, int base) {
    json entries = json::array();
    for (int k = 1; k <= count; ++k) entries.push_back({base + k, k});
    return entries;
}
json book(int bids, int asks) {
    return {{"bids", side(bids, 100)}, {"asks", side(asks, 200)}};
}

class Depth : public MainFlow {
  protected:
    fw::View& table() { return view("depthTable"); }
    std::string cell(std::size_t row, const char* name) {
        return table().rows().at(row)->find(name)->text();
    }
    // The ladder as "Bid 120" / "Ask 201" lines: side and bare price, top to bottom.
    std::vector<std::string> ladder() {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < table().rows().size(); ++i) {
            std::string price = cell(i, "dPrice").substr(1);  // without "$"
            out.push_back(cell(i, "dType") + " " + price.substr(0, price.find('.')));
        }
        return out;
    }
    static std::vector<std::string> expected(int firstBid, int lastBid, int firstAsk, int lastAsk) {
        std::vector<std::string> out;
        for (int k = firstBid; k <= lastBid; ++k) out.push_back("Bid " + std::to_string(100 + k));
        for (int k = firstAsk; k <= lastAsk; ++k) out.push_back("Ask " + std::to_string(200 + k));
        return out;
    }
    void openDepthWith(const json& answer) {
        tap("depthLink");
        ASSERT_EQ(path(lastRequest()), kDepth);
        respondJson(answer);
    }
};

TEST_F(Depth, FirstVisitSendsAPublicRequestForTheActiveCurrency) {
    logIn();
    idleFor();
    tap("depthLink");
    EXPECT_TRUE(shown("depthWindow"));
    EXPECT_TRUE(inMenu("depthRefresh"));
    ASSERT_EQ(paths(), std::vector<std::string>{kDepth});
    EXPECT_EQ(request(0).method, "POST");
    EXPECT_EQ(body(0), "Currency=USD");
    EXPECT_EQ(header(request(0), "Rest-Key"), "");
    EXPECT_EQ(header(request(0), "Rest-Sign"), "");
    EXPECT_EQ(request(0).timeoutMs, App::HTTP_TIMEOUT);
    EXPECT_EQ(nonce(0), "nonce=" + store.get("nonce").value_or(""));  // no nonce drawn
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Loading Depth");
    EXPECT_EQ(app->depthWindow->depthX->request().url, request(0).url);
    respondJson(book(3, 3));
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(app->gotDepth, 1);
    expectTimerRestarted();
}

// The ladder shows the 14 best of each side and drops nothing: highest bids with the best last,
// directly above the lowest asks with the best first.
TEST_F(Depth, LadderHoldsTheBestFourteenOfEachSide) {
    struct Case {
        int bids, asks;
        std::vector<std::string> rows;
        std::size_t scrolledTo;
    } const cases[] = {
        {20, 20, expected(7, 20, 1, 14), 17},
        {3, 3, expected(1, 3, 1, 3), 5},
        {1, 1, expected(1, 1, 1, 1), 1},
        {3, 1, expected(1, 3, 1, 1), 3},  // one ask only: it is shown
        {3, 0, expected(1, 3, 1, 0), 2},  // no asks: the bids stand alone
    };
    logIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bids) + " bids, " + std::to_string(c.asks) + " asks");
        tap(&c == cases ? "depthLink" : "depthRefresh");  // the refresh empties the ladder first
        respondJson(book(c.bids, c.asks));
        EXPECT_THAT(ladder(), ElementsAreArray(c.rows));
        EXPECT_EQ(table().scrolledToRow(), c.scrolledTo);
        EXPECT_EQ(app->depthBids, [&] {
            json reversed = json::array();
            for (int k = c.bids; k >= 1; --k) reversed.push_back({100 + k, k});
            return reversed;
        }());
        EXPECT_EQ(app->depthAsks, side(c.asks, 200));
    }
}

TEST_F(Depth, RowsCarryTheirSideColourClassAndFormattedFigures) {
    logIn();
    openDepthWith({{"bids", {{119.75, 0.5}, {120.5, 2}}}, {"asks", {{121, 1.23456789}}}});
    ASSERT_EQ(table().rows().size(), 3u);
    struct Row {
        const char *type, *price, *amount, *background;
    } const rows[] = {{"Bid", "$119.75", "0.50", "#ffe6c8"},
                      {"Bid", "$120.50", "2.00", "#ffe6c8"},
                      {"Ask", "$121.00", "1.23456789", "#fff"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& row = *table().rows()[i];
        EXPECT_EQ(row.rowClass(), "depth_row");
        EXPECT_EQ(row.rowHeight(), 50);
        EXPECT_EQ(row.style().backgroundColor, rows[i].background);
        EXPECT_EQ(cell(i, "dType"), rows[i].type);
        EXPECT_EQ(cell(i, "dPrice"), rows[i].price);
        EXPECT_EQ(cell(i, "dAmount"), rows[i].amount);
        EXPECT_EQ(row.find("dType")->style().textAlign, fw::TextAlign::Right);
    }
    EXPECT_EQ(ui.find("dType"), nullptr) << "row labels must not be registered views";
}

TEST_F(Depth, RefreshEmptiesTheLadderBeforeItsAnswerAndRestartsTheTimer) {
    logIn();
    openDepthWith(book(20, 20));
    ASSERT_EQ(table().rows().size(), 28u);
    idleFor();
    tap("depthRefresh");
    EXPECT_TRUE(table().rows().empty());
    ASSERT_EQ(paths(1), std::vector<std::string>{kDepth});
    EXPECT_TRUE(indicatorShown());
    respondJson(book(2, 2));
    EXPECT_THAT(ladder(), ElementsAreArray(expected(1, 2, 1, 2)));
    expectTimerRestarted();
}

TEST_F(Depth, LaterVisitsLoadOnlyUntilALoadHasSucceeded) {
    logIn();
    tap("depthLink");
    fail("Connection refused");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "Connection refused");
    choose(0);
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(app->gotDepth, 0);

    tap("buyLink");
    tap("depthLink");
    ASSERT_EQ(requestCount(), 2u);
    respond(1, 500, "oops");  // another status: nothing shown, nothing changes
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(app->gotDepth, 0);

    tap("depthLink");  // shown already, but nothing has loaded yet: loads again
    ASSERT_EQ(requestCount(), 3u);
    respondJson(book(2, 2));
    tap("buyLink");
    tap("depthLink");
    tap("depthLink");
    EXPECT_EQ(requestCount(), 3u);
    EXPECT_EQ(table().rows().size(), 4u);
}

TEST_F(Depth, OverlappingLoadsEachAddTheirRows) {
    logIn();
    tap("depthLink");
    tap("depthLink");
    ASSERT_EQ(requestCount(), 2u);
    respond(1, 200, book(1, 1).dump());
    respond(0, 200, book(2, 0).dump());
    EXPECT_THAT(ladder(), (std::vector<std::string>{"Bid 101", "Bid 102", "Bid 101", "Ask 201"}));
}

TEST_F(Depth, ABookIsShownDespiteAnErrorButAnAnswerWithoutOneChangesNothing) {
    logIn();
    tap("depthLink");
    respondJson({{"error", "slow down"}, {"bids", side(1, 100)}, {"asks", side(1, 200)}});
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(table().rows().size(), 2u);

    tap("depthRefresh");
    respondJson({{"error", "Unknown currency"}});
    EXPECT_FALSE(indicatorShown());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "Unknown currency");
    EXPECT_TRUE(table().rows().empty());
}

TEST_F(Depth, AnEntryThatIsNoNumberEndsTheLoadWithoutMarkingItDone) {
    logIn();
    tap("depthLink");
    respondJson({{"bids", json::array()}, {"asks", {{"abc", 1}}}});
    EXPECT_EQ(app->gotDepth, 0);
    EXPECT_TRUE(table().rows().empty());
    EXPECT_FALSE(indicatorShown());
}

// An answer is read whole before a row is added: one that cannot be read adds nothing, hides its
// indicator and shows nothing, and the ladder and its records stay as they were.
TEST_F(Depth, AnAnswerThatCannotBeReadLeavesTheLadderAsItWas) {
    const json unreadable[] = {
        {{"bids", {{1, 1}, {"abc", 2}}}, {"asks", {{2, 1}, {3, 1}}}},
        {{"bids", {{1, 1}, nullptr}}, {"asks", {{2, 1}, {3, 1}}}},
        {{"bids", {{1, 1}}}, {"asks", {{2, 1}, {3, nullptr}}}},
        {{"bids", {{1, 1}}}, {"asks", {{2, 1}, {3}}}},
        {{"bids", {{1, 1}}}, {"asks", {{2, 1}, json::object()}}},
    };
    logIn();
    tap("depthLink");
    for (const auto& answer : unreadable) {  // the first visit: nothing was there
        SCOPED_TRACE(answer.dump());
        respondJson(answer);
        EXPECT_FALSE(indicatorShown());
        EXPECT_EQ(alert(), nullptr);
        EXPECT_TRUE(table().rows().empty());
        EXPECT_EQ(app->gotDepth, 0);
        tap("depthRefresh");
    }
    respondJson(book(2, 2));  // the next good load is not mixed with the one before
    EXPECT_THAT(ladder(), ElementsAreArray(expected(1, 2, 1, 2)));

    app->depthWindow->getDepth();  // a second load into a shown ladder, as an overlapping one
    respondJson(unreadable[0]);
    EXPECT_FALSE(indicatorShown());
    EXPECT_THAT(ladder(), ElementsAreArray(expected(1, 2, 1, 2)));
    EXPECT_EQ(app->depthAsks, side(2, 200));
    EXPECT_EQ(app->depthBids.size(), 2u);
}

}  // namespace
}  // namespace quenlio::testing
