/*
 * Covers creating a voucher from the BTC tab and the currency tab. A nonzero amount posts a signed
 * withdraw with the nonce, the amount as typed (or with a leading zero added), and group1 set to
 * the currency code plus "2CODE". A zero or blank amount is dropped before any nonce is drawn. The
 * field empties at the tap in both cases. Answers are then checked for stored balances, alerts and
 * their buttons, and the order in which quick successive creations alert and open their codes.
 */
#include "tests/flow/voucher/voucher_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

const std::string kTicker = "/api/1/BTCUSD/public/ticker";

// ".5" goes out as 0.5, and the field empties at the tap rather than on the answer. voucherX holds
// the last request sent.
TEST_F(VoucherFlow, BtcVoucherIsSignedWithTheLeadingZeroAndEmptiesTheFieldAtOnce) {
    openVoucher();
    type("voucherAmountBTC", ".5");
    idleFor();
    tap("voucherNowBTC");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(request(0)), "/api/0/withdraw.php");
    EXPECT_EQ(body(0), nonce(1) + "&amount=0.5&group1=BTC2CODE");
    EXPECT_EQ(header(request(0), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(request(0), "Rest-Sign"), app->signData(body(0)));
    EXPECT_EQ(text("voucherAmountBTC"), "");
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Creating Voucher");
    EXPECT_EQ(app->voucherWindow->voucherX->request().body, request(0).body);
    expectTimerRestarted();
}

class ZeroAmount : public VoucherFlow, public ::testing::WithParamInterface<const char*> {};

// On each tab, every zero or blank text clears the field without a request, a nonce or the
// indicator. The cases include exponent forms such as "0e7" and "00.00E-3", signed zeros, and "
// \t".
TEST_P(ZeroAmount, SendsNothingDrawsNoNonceAndEndsEmpty) {
    openVoucher();
    for (const char* tab : {"BTC", "Other"}) {
        SCOPED_TRACE(tab);
        const std::string field = std::string("voucherAmount") + tab;
        const std::string before = nonceProperty();
        type(field, GetParam());
        tap(std::string("voucherNow") + tab);
        EXPECT_EQ(requestCount(), 0u);
        EXPECT_EQ(nonceProperty(), before);
        EXPECT_FALSE(indicatorShown());
        EXPECT_EQ(text(field), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Voucher, ZeroAmount,
                         ::testing::Values("", "0", "0.000", ".", " 0 ", "-0", "+.0", "0e7",
                                           "00.00E-3", " \t"));

struct TypedCase {
    const char* typed;
    const char* sent;  // as on the wire
};
// gtest prints a failing parameter through this function as its typed text in quotes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class SentAsTyped : public VoucherFlow, public ::testing::WithParamInterface<TypedCase> {};

// Any text other than zero is sent unchecked and percent-encoded: a space becomes %20 and a comma
// %2C. The error answer's tags are stripped, the alert offers only "Return", and the btcs member
// of the error answer is not stored.
TEST_P(SentAsTyped, GoesOutUncheckedAndTheExchangeErrorShowsStripped) {
    openVoucher();
    const json balances = app->balance;
    type("voucherAmountBTC", GetParam().typed);
    tap("voucherNowBTC");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(body(0), nonce(1) + "&amount=" + GetParam().sent + "&group1=BTC2CODE");
    respondJson({{"error", "<b>Invalid</b> amount"}, {"btcs", "1"}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "Invalid amount");
    EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Return"});
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(text("voucherAmountBTC"), "");
    EXPECT_EQ(app->balance, balances);  // an error answer stores nothing
    EXPECT_EQ(requestCount(), 1u);      // and refreshes nothing
}

INSTANTIATE_TEST_SUITE_P(Voucher, SentAsTyped,
                         ::testing::Values(TypedCase{"-1", "-1"}, TypedCase{"abc", "abc"},
                                           TypedCase{"1e-400", "1e-400"}, TypedCase{" .5", "%20.5"},
                                           TypedCase{"0,0", "0%2C0"}));

// group1 is read from app->ourCurrency at the moment of each tap, so a change between taps takes
// effect at once. The BTC tab always sends BTC2CODE. Each tap draws the next nonce.
TEST_F(VoucherFlow, CurrencyTabSendsTheActiveCodeAtTheMomentOfTheTap) {
    store.set("alice.currency", "EUR");
    openVoucher();
    tap("createOtherVoucherLink");
    type("voucherAmountOther", "20");
    tap("voucherNowOther");
    EXPECT_EQ(body(0), nonce(1) + "&amount=20&group1=EUR2CODE");
    EXPECT_EQ(text("voucherAmountOther"), "");

    // The wallet list's currency change is simulated by setting the record it sets.
    app->ourCurrency = "JPY";
    type("voucherAmountOther", "1500");
    tap("voucherNowOther");
    EXPECT_EQ(body(1), nonce(2) + "&amount=1500&group1=JPY2CODE");
    type("voucherAmountBTC", "1");
    tap("voucherNowBTC");
    EXPECT_EQ(body(2), nonce(3) + "&amount=1&group1=BTC2CODE");
}

// Only btcs and the active currency's member (usds under the default USD) are stored; eurs is
// ignored. The balance header text does not change. The status appears in the alert with its tags
// kept, and "Ok" at index 1 is the cancel button.
TEST_F(VoucherFlow, SuccessStoresBalancesAndAlertsTheStatusAsReceived) {
    openVoucher();
    const std::string header = text("balanceInfoBTC");
    type("voucherAmountBTC", "0.25");
    tap("voucherNowBTC");
    respondJson({{"status", "Your <b>voucher</b> is ready"},
                 {"code", "ZVX-1"},
                 {"btcs", "1.25"},
                 {"usds", "99"},
                 {"eurs", "5"}});
    EXPECT_EQ(app->balance["btcs"], "1.25");
    EXPECT_EQ(app->balance["usds"], "99");
    EXPECT_EQ(app->balance["eurs"], "");  // only the active currency's member
    EXPECT_EQ(text("balanceInfoBTC"), header);
    EXPECT_FALSE(indicatorShown());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Voucher");
    EXPECT_EQ(alert()->message, "Your <b>voucher</b> is ready");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"View QR", "Ok"}));
    EXPECT_EQ(alert()->cancelIndex, 1);
}

// Both vouchers succeed, so two alerts stack. "View QR" on the top alert opens a window titled
// with the second code and sends one ticker request. "Ok" on the first alert opens nothing, sends
// nothing, and does not restart the timer.
TEST_F(VoucherFlow, OkEndsThereWhileViewQrOpensTheCodeThenReloads) {
    openVoucher();
    for (const char* code : {"ZVX-OK", "ZVX-QR"}) {
        type("voucherAmountBTC", "1");
        tap("voucherNowBTC");
        // Answers the request just sent, because each loop pass adds exactly one request.
        respond(requestCount() - 1, 200, json{{"status", "ok"}, {"code", code}}.dump());
    }
    const std::size_t windows = ui.openWindows().size();
    idleFor();
    choose("View QR");  // the top alert: the second voucher
    ASSERT_EQ(ui.openWindows().size(), windows + 1);
    EXPECT_EQ(ui.openWindows().back()->title(), "ZVX-QR");
    ASSERT_EQ(requestCount(), 3u);
    EXPECT_EQ(path(request(2)), kTicker);

    choose("Ok");
    EXPECT_EQ(requestCount(), 3u);
    EXPECT_EQ(ui.openWindows().size(), windows + 1);
    expectTimerNotRestarted();
}

// Answering request 1 before request 0 puts "first" on top, since alertTexts lists the earlier
// alert first. Each "View QR" opens the code from its own answer: C1 first, then C2.
TEST_F(VoucherFlow, QuickCreationsEachAlertTheirOwnCodeInTheOrderAnswered) {
    openVoucher();
    type("voucherAmountBTC", "1");
    tap("voucherNowBTC");
    tap("createOtherVoucherLink");
    type("voucherAmountOther", "5");
    tap("voucherNowOther");
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(body(0), nonce(1) + "&amount=1&group1=BTC2CODE");
    EXPECT_EQ(body(1), nonce(2) + "&amount=5&group1=USD2CODE");
    EXPECT_EQ(app->voucherWindow->voucherX->request().body, request(1).body);

    respond(1, 200, json{{"status", "second"}, {"code", "C2"}}.dump());
    respond(0, 200, json{{"status", "first"}, {"code", "C1"}}.dump());
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"Voucher: second", "Voucher: first"}));
    choose("View QR");
    EXPECT_EQ(ui.openWindows().back()->title(), "C1");
    choose("View QR");
    EXPECT_EQ(ui.openWindows().back()->title(), "C2");
}

// Three creations are in flight. A 500 status and a body that is not JSON each hide the indicator
// without an alert. Failing the third request, which is the last raw index, alerts the failure
// text alone.
TEST_F(VoucherFlow, OtherStatusAndTransportFailureHideTheIndicator) {
    openVoucher();
    for (int i = 0; i < 3; ++i) {
        type("voucherAmountBTC", "1");
        tap("voucherNowBTC");
    }
    respond(0, 500, json{{"status", "x"}, {"code", "C"}}.dump());
    respond(1, 200, "not json");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(indicatorShown());
    transport.fail(FlowTest::requestCount() - 1, "The request timed out.");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Error: The request timed out."});
    EXPECT_EQ(text("voucherAmountBTC"), "");
}

}  // namespace
}  // namespace quenlio::testing
