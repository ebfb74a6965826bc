/*
 * Checks the open-orders table and deleting an order from it. The Orders fixture writes a JSON
 * list straight into app->orders, asks updates->reloadOrders to redraw, then reads rows back by
 * index. A delete goes through a row tap, a Delete/Cancel alert and a signed cancel request. Its
 * answer may replace the list and balances, raise an error alert, or leave the rows as they were.
 */
#include "app/formatting.h"
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

class Orders : public MainFlow {
  protected:
    void showOrders(const json& list) {
        app->orders = list;
        app->updates->reloadOrders();
    }
    fw::View& row(std::size_t i) { return *view("orderTable").rows().at(i); }
    std::string rowText(std::size_t i, const std::string& child) {
        return row(i).find(child)->text();
    }
};

struct RowCase {
    const char* name;
    json order;
    const char* total;
    const char* subtitle;
    const char* background;
    const char* icon;
    double iconHeight;
};

class OrderRows : public Orders, public ::testing::WithParamInterface<RowCase> {};

// Every row has class "order_row" and height 50. The date line is "Placed " followed by
// stringDate's text for 1363253160.0.
TEST_P(OrderRows, ShowTheOrderAsReceived) {
    const auto& c = GetParam();
    logIn();
    showOrders(json::array({c.order}));
    ASSERT_EQ(view("orderTable").rows().size(), 1u);
    EXPECT_EQ(row(0).rowClass(), "order_row");
    EXPECT_EQ(row(0).rowHeight(), 50);
    EXPECT_EQ(rowText(0, "orderTotal"), c.total);
    EXPECT_EQ(rowText(0, "orderSubtitle"), c.subtitle);
    EXPECT_EQ(row(0).style().backgroundColor, c.background);
    EXPECT_EQ(row(0).find("orderType")->image(), c.icon);
    EXPECT_EQ(row(0).find("orderType")->placement().height, c.iconHeight);
    EXPECT_EQ(rowText(0, "orderDate"), "Placed " + stringDate(1363253160.0));
}

INSTANTIATE_TEST_SUITE_P(
    Main, OrderRows,
    ::testing::Values(RowCase{"BuyUsd", order(1, 2, 1, "USD", 0.5, 120.12345), "$60.06",
                              "Buy \u0E3F0.5 for $120.12345", "#fff", "img/btc.png", 32},
                      RowCase{"SellEurAsText", order("2", "1", "2", "EUR", "0.50000000", "95"),
                              "\u20AC47.50", "Sell \u0E3F0.50000000 for \u20AC95", "#f00",
                              "img/Flags/EUR.gif", 22},
                      RowCase{"StatusTwoAsNumber", order(3, 2, 2, "USD", 1, 95), "$95.00",
                              "Buy \u0E3F1 for $95", "#f00", "img/btc.png", 32},
                      RowCase{"OtherTypeIsABuy", order(4, 7, 0, "USD", 0, 95), "$0.00",
                              "Buy \u0E3F0 for $95", "#fff", "img/btc.png", 32},
                      // Rounded to eight decimals first, then to two with a half going up.
                      RowCase{"HalfCentUp", order(5, 2, 0, "USD", 1, 0.125), "$0.13",
                              "Buy \u0E3F1 for $0.125", "#fff", "img/btc.png", 32},
                      RowCase{"EightDecimalsFirst", order(6, 2, 0, "GBP", 1.005, 1), "\u00A31.01",
                              "Buy \u0E3F1.005 for \u00A31", "#fff", "img/btc.png", 32},
                      RowCase{"CarryIntoTheWhole", order(7, 1, 0, "JPY", 1, 9.995), "\u00A510.00",
                              "Sell \u0E3F1 for \u00A59.995", "#fff", "img/Flags/JPY.gif", 22}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows follow list order, with the EUR order second at 2 × 1 = 2.00, and showing an empty list
// removes every row.
TEST_F(Orders, RowsFollowTheListInOrderAndAnEmptyListLeavesNoRow) {
    logIn();
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1), order(2, 1, 0, "EUR", 2, 1)}));
    ASSERT_EQ(view("orderTable").rows().size(), 2u);
    EXPECT_EQ(rowText(1, "orderTotal"), "\u20AC2.00");
    showOrders(json::array());
    EXPECT_TRUE(view("orderTable").rows().empty());
}

// Without trade, a row tap raises no question and sends nothing.
TEST_F(Orders, RowTapWithoutTradeDoesNothing) {
    logIn({"get_info"});
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1)}));
    tapRow("orderTable", 0);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(requestCount(), 0u);
}

// cancelIndex 1 marks the second button, "Cancel", as the cancel choice.
TEST_F(Orders, CancelChoiceSendsNothing) {
    logIn();
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1)}));
    tapRow("orderTable", 0);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Delete");
    EXPECT_EQ(alert()->message, "Are you sure you want to delete this order?");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_EQ(alert()->cancelIndex, 1);
    choose("Cancel");
    EXPECT_EQ(requestCount(), 0u);
}

// The tapped order is fixed at the moment of the tap. The list is replaced while the question is
// open, yet the request still names "b 2", percent-encoded as b%202, with its type 2. The cancel
// client is held in homeWindow->deleteX.
TEST_F(Orders, DeleteSendsTheTappedOrderEvenAfterTheListChanged) {
    logIn();
    showOrders(json::array({order("a-1", 1, 0, "USD", 1, 1), order("b 2", 2, 0, "USD", 1, 1)}));
    tapRow("orderTable", 1);
    showOrders(
        json::array({order("c", 1, 0, "USD", 1, 1)}));  // a refresh while the question is open
    choose("Delete");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(lastRequest()), "/api/0/cancelOrder.php");
    EXPECT_EQ(body(0), nonce(1) + "&oid=b%202&type=2");
    EXPECT_EQ(header(lastRequest(), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(lastRequest(), "Rest-Sign"), app->signData(body(0)));
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Deleting Order");
    EXPECT_EQ(app->homeWindow->deleteX->request().url, lastRequest().url);
}

// A good answer replaces the list and balances with its own, leaving one row of 3 × 1 = "$3.00",
// and no reload follows.
TEST_F(Orders, SuccessfulCancelRedrawsWithoutAlert) {
    logIn();
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1), order(2, 2, 0, "USD", 3, 1)}));
    tapRow("orderTable", 0);
    choose("Delete");
    respondJson({{"btcs", "4.5"},
                 {"usds", "10.00"},
                 {"orders", json::array({order(2, 2, 0, "USD", 3, 1)})}});
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(indicatorShown());
    ASSERT_EQ(view("orderTable").rows().size(), 1u);
    EXPECT_EQ(rowText(0, "orderTotal"), "$3.00");
    EXPECT_EQ(text("balanceInfoBTC"), "4.5 \u0E3FTC");
    EXPECT_EQ(text("balanceInfoOther"), "10.00 USD");
    EXPECT_EQ(requestCount(), 1u);  // nothing reloads
}

// An answer with no "orders" keeps the list but still rebuilds the table, as the changed row
// pointer shows.
TEST_F(Orders, CancelAnswerWithoutOrdersKeepsTheListButRedrawsIt) {
    logIn();
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1)}));
    const auto oldRow = view("orderTable").rows().at(0);
    tapRow("orderTable", 0);
    choose("Delete");
    respondJson({{"btcs", "1"}});
    ASSERT_EQ(view("orderTable").rows().size(), 1u);
    EXPECT_NE(view("orderTable").rows().at(0), oldRow);  // rebuilt
    EXPECT_EQ(text("balanceInfoBTC"), "1 \u0E3FTC");
}

// An error answer keeps the stored order even though its body holds an empty list.
TEST_F(Orders, RefusedCancelKeepsTheOrder) {
    logIn();
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1)}));
    tapRow("orderTable", 0);
    choose("Delete");
    respondJson({{"error", "Order not found"}, {"orders", json::array()}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "Order not found");
    EXPECT_EQ(app->orders.size(), 1u);
    EXPECT_FALSE(indicatorShown());
}

// A 502 status hides the indicator and ignores the body's empty list.
TEST_F(Orders, OtherStatusOnlyHidesTheIndicator) {
    logIn();
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1)}));
    tapRow("orderTable", 0);
    choose("Delete");
    respond(502, R"({"orders":[]})");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(view("orderTable").rows().size(), 1u);
}

// An order the list cannot show ends the cancel's handler: its indicator goes, nothing is shown,
// and the table keeps the rows it had.
TEST_F(Orders, ACancelAnswerWithAnUnreadableOrderHidesTheIndicatorAndKeepsTheRows) {
    logIn();
    showOrders(json::array({order(1, 2, 0, "USD", 1, 1), order(2, 2, 0, "USD", 3, 1)}));
    // rowsBefore holds the row pointers, so the comparison proves the very same rows survive each
    // try.
    const auto rowsBefore = view("orderTable").rows();
    // Null, text and an array each stand in as an amount the list cannot show. Row 0 is tapped and
    // deleted again each pass, since the rows never change.
    for (const json& amount : {json(nullptr), json("abc"), json::array()}) {
        SCOPED_TRACE(amount.dump());
        tapRow("orderTable", 0);
        choose("Delete");
        respondJson({{"orders", json::array({order(2, 2, 0, "USD", 3, 1),
                                             order(3, 2, 0, "USD", amount, 1)})}});
        EXPECT_FALSE(indicatorShown());
        EXPECT_EQ(alert(), nullptr);
        EXPECT_EQ(view("orderTable").rows(), rowsBefore);
    }
}

// With get_info alone, the first visit's reload ends on the 500 answer. The refresh control then
// starts a second run, ticker then orders, whose list is drawn: 2 × 10 = "$20.00".
TEST_F(Orders, RefreshControlRunsModeOne) {
    logIn({"get_info"});
    tap("homeLink");
    respond(500, "");
    tap("homeRefresh");
    EXPECT_EQ(requestCount(), 2u);
    respondJson(ticker());
    respondJson({{"orders", json::array({order(1, 2, 0, "USD", 2, 10)})}});
    EXPECT_EQ(rowText(0, "orderTotal"), "$20.00");
}

}  // namespace
}  // namespace quenlio::testing
