/*
 * Checks the merchant invoice tab: how an edit in one amount field writes the other at
 * ticker.last, what the makeInvoice request carries and when nothing is sent, and the alert that
 * follows a created invoice. Most tests open the tab through MerchantFlow, set app->ticker or type
 * into the fields, then read the field texts, the recorded requests and the alerts. createMAmount
 * is the plain amount and createMDAmount the amount in the account's currency, so a conversion
 * multiplies or divides by ticker.last. An overlapping lookup and creation check that each answer
 * reaches its own handler.
 */
#include "tests/flow/merchant/merchant_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

// One conversion: the ticker value, the field typed into with its text, and the text the other
// field must show afterwards.
struct ConversionCase {
    // Held as JSON so that cases can give the price as a string, a number, 0 or an empty string,
    // the forms the record takes.
    json last;  // ticker.last as the record holds it
    const char* field;
    const char* typed;
    const char* other;     // the other field's name
    const char* expected;  // its text afterwards ("kept" when it must keep its text)
};
// Lets gtest name a failing case by field, typed text and price instead of dumping the raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.field << " '" << c.typed << "' at " << c.last.dump();
}

class Conversion : public MerchantFlow, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, EachEditRestartsTheTimerAndWritesTheOtherField) {
    openInvoiceTab();
    const auto& c = GetParam();
    app->ticker["last"] = c.last;
    // Puts a marker in the other field so that a case where the edit writes nothing still shows
    // "kept".
    view(c.other).setText("kept");
    // Lets idle time pass before the edit, so the timer restart checked at the end can only come
    // from the typing.
    idleFor();
    type(c.field, c.typed);
    EXPECT_EQ(text(c.other), c.expected);
    EXPECT_EQ(text(c.field), c.typed);  // nothing converts back
    expectTimerRestarted();
}

// Worked numbers: 0.5 × 100 gives 50.00 and 25 / 100 gives 0.25, so the currency side shows two
// places. 1 / 121.5 = 0.0082304526… shows as 0.00823045, eight places. An empty currency text
// counts as 0 and gives 0.00. A price of 0 or "" leaves the amount untouched when dividing, while
// multiplying gives 0.00.
INSTANTIATE_TEST_SUITE_P(
    Merchant, Conversion,
    ::testing::Values(ConversionCase{"100", "createMAmount", "0.5", "createMDAmount", "50.00"},
                      ConversionCase{"100", "createMDAmount", "25", "createMAmount", "0.25"},
                      ConversionCase{"100", "createMDAmount", "50.00", "createMAmount", "0.50"},
                      ConversionCase{"100", "createMDAmount", "", "createMAmount", "0.00"},
                      ConversionCase{"100", "createMAmount", ".5", "createMDAmount", "50.00"},
                      ConversionCase{121.5, "createMDAmount", "1", "createMAmount", "0.00823045"},
                      // A decimal comma is no number: the other field keeps its text.
                      ConversionCase{"100", "createMAmount", "0,5", "createMDAmount", "kept"},
                      ConversionCase{"100", "createMDAmount", "abc", "createMAmount", "kept"},
                      // Before the first ticker (0) and after a currency change (empty text).
                      ConversionCase{0, "createMDAmount", "25", "createMAmount", "kept"},
                      ConversionCase{"", "createMDAmount", "25", "createMAmount", "kept"},
                      ConversionCase{0, "createMAmount", "0.5", "createMDAmount", "0.00"},
                      ConversionCase{"", "createMAmount", "0.5", "createMDAmount", "0.00"},
                      ConversionCase{"100", "createMAmount", "1e19", "createMDAmount", "kept"}));

// A ticker that arrives later leaves the computed field alone: it stays at 2 × 100 = 200.00. Only
// the next edit uses the new price, giving 2 × 121 = 242.00.
TEST_F(MerchantFlow, ALaterTickerDoesNotRecomputeButTheNextEditUsesIt) {
    openInvoiceTab();
    app->ticker["last"] = "100";
    type("createMAmount", "2");
    EXPECT_EQ(text("createMDAmount"), "200.00");
    tap("merchantRefresh");
    respondJson(ticker());  // last 121
    EXPECT_EQ(text("createMDAmount"), "200.00");
    type("createMAmount", "2");
    EXPECT_EQ(text("createMDAmount"), "242.00");
}

// The amount goes out exactly as typed (".5"). The description is percent-encoded, with the space
// as %20 and "&" as %26. The request carries the key and a signature over the body as sent, and it
// does not restart the timer.
TEST_F(MerchantFlow, InvoiceGoesOutSignedWithTheAmountAsTyped) {
    openInvoiceTab();
    type("createMId", "Two coffees & cake");
    type("createMAmount", ".5");
    idleFor();
    tap("createMNow");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(request(0)), "/api/0/merchant/makeInvoice.php");
    EXPECT_EQ(body(0), nonce(1) + "&amount=.5&description=Two%20coffees%20%26%20cake");
    EXPECT_EQ(header(request(0), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(request(0), "Rest-Sign"), app->signData(body(0)));
    EXPECT_EQ(busyMessage(), "Creating Invoice");
    EXPECT_TRUE(indicatorShown());
    expectTimerNotRestarted();
}

// The amount sent is the text the conversion wrote: 10 / 121.5 = 0.08230452…, rounded to eight
// places as 0.08230453.
TEST_F(MerchantFlow, ComputedAmountIsSentAsRealNumberWroteIt) {
    openInvoiceTab();
    app->ticker["last"] = "121.5";
    type("createMId", "x");
    type("createMDAmount", "10");
    tap("createMNow");
    EXPECT_EQ(body(0), nonce(1) + "&amount=0.08230453&description=x");
}

// An amount and a description that together must keep the create button from sending anything.
struct NothingCase {
    const char* amount;
    const char* description;
};
void PrintTo(const NothingCase& c, std::ostream* os) {
    *os << '"' << c.amount << "\" / \"" << c.description << '"';
}

class NoInvoice : public MerchantFlow, public ::testing::WithParamInterface<NothingCase> {};

// The refusal happens before any nonce is drawn, since the stored counter is unchanged, and before
// the busy indicator is shown.
TEST_P(NoInvoice, ZeroAmountOrEmptyDescriptionSendsNothing) {
    openInvoiceTab();
    const std::string before = nonceProperty();
    type("createMId", GetParam().description);
    type("createMAmount", GetParam().amount);
    tap("createMNow");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(nonceProperty(), before);
    EXPECT_FALSE(indicatorShown());
}

// Empty, blank, "0" and "0.00" amounts each count as nothing to invoice, as does an empty
// description with a valid amount.
INSTANTIATE_TEST_SUITE_P(Merchant, NoInvoice,
                         ::testing::Values(NothingCase{"", "x"}, NothingCase{"  ", "x"},
                                           NothingCase{"0", "x"}, NothingCase{"0.00", "x"},
                                           NothingCase{"1", ""}));

// Clearing the currency field writes 0.00 into the amount field, and that zero then blocks the
// invoice.
TEST_F(MerchantFlow, ClearedCurrencyAmountLeavesNothingToInvoice) {
    openInvoiceTab();
    app->ticker["last"] = "100";
    type("createMId", "x");
    type("createMDAmount", "25");
    type("createMDAmount", "");
    EXPECT_EQ(text("createMAmount"), "0.00");
    tap("createMNow");
    EXPECT_EQ(requestCount(), 0u);
}

// Only an empty description and a zero or blank amount are refused. A single space as description
// and a non-numeric amount both go out, percent-encoded as typed.
TEST_F(MerchantFlow, BlankDescriptionAndNonNumericAmountAreSent) {
    openInvoiceTab();
    type("createMId", " ");
    type("createMAmount", "abc");
    tap("createMNow");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(body(0), nonce(1) + "&amount=abc&description=%20");
}

// The status is shown with its tags, unlike error texts, followed by the URL after a blank line.
// "Ok" is the cancel button at index 1. No reload follows the creation.
TEST_F(MerchantFlow, CreatedInvoiceAlertsAsReceivedAndOffersItsQrCode) {
    openInvoiceTab();
    type("createMId", "Cake");
    type("createMAmount", "0.1");  // 12.10 at the login's last price, 121
    tap("createMNow");
    // The quotes in the URL check that it reaches the alert and the QR window title unchanged.
    const std::string url = kInvoicePage + "new-id?a='b\"";
    respondJson({{"status", "<b>Created</b>"}, {"url", url}});
    EXPECT_FALSE(indicatorShown());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Invoice");
    EXPECT_EQ(alert()->message, "<b>Created</b>\n\n" + url);
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"View QR", "Ok"}));
    EXPECT_EQ(alert()->cancelIndex, 1);
    EXPECT_EQ(requestCount(), 1u);  // nothing refreshed
    // Every field keeps its text.
    EXPECT_EQ(text("createMId"), "Cake");
    EXPECT_EQ(text("createMAmount"), "0.1");
    // 0.1 × 121 = 12.10, from the ticker of the login.
    EXPECT_EQ(text("createMDAmount"), "12.10");

    // "View QR" opens exactly one new window titled with the invoice URL and sends no request.
    const std::size_t windows = ui.openWindows().size();
    choose("View QR");
    ASSERT_EQ(ui.openWindows().size(), windows + 1);
    EXPECT_EQ(ui.openWindows().back()->title(), url);
    EXPECT_EQ(requestCount(), 1u);
}

// "Ok" only closes the alert: no window is opened and no request is sent.
TEST_F(MerchantFlow, OkAfterAnInvoiceDoesNothing) {
    openInvoiceTab();
    type("createMId", "Cake");
    type("createMAmount", "1");
    tap("createMNow");
    respondJson({{"status", "ok"}, {"url", "u"}});
    const std::size_t windows = ui.openWindows().size();
    choose("Ok");
    EXPECT_EQ(ui.openWindows().size(), windows);
    EXPECT_EQ(requestCount(), 1u);
}

// A lookup and a creation are both in flight and answered in reverse order, yet each alert uses
// its own answer. The payment then draws nonce 2: the unsigned lookup drew none and the creation
// took 1.
TEST_F(MerchantFlow, OverlappingLookupAndCreationTakeTheirOwnAnswers) {
    openMerchant();
    type("payId", "id-1");
    tap("payNow");
    tap("createMerchantLink");
    type("createMId", "Cake");
    type("createMAmount", "1");
    tap("createMNow");
    respond(1, 200, json{{"status", "made"}, {"url", "U"}}.dump());
    respond(0, 200, invoice("Dave", "d", "2", "USD").dump());
    ASSERT_EQ(ui.alerts().size(), 2u);
    EXPECT_EQ(ui.alerts()[0].title, "Invoice");
    EXPECT_EQ(ui.alerts()[0].message, "made\n\nU");
    EXPECT_EQ(ui.alerts()[1].title, "Invoice from Dave");
    choose("Pay 2 USD");
    EXPECT_EQ(body(2), nonce(2) + "&amount=2&uuid=id-1");
}

}  // namespace
}  // namespace quenlio::testing
