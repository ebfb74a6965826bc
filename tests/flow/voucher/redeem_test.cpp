/*
 * Tests for the Redeem tab of the voucher view. Each test starts from a fixture that logs in with
 * the default rights, opens the voucher view and switches to the redeem page. The tests drive the
 * screen with tap and type, then check the queued requests, alerts, field text, busy indicator and
 * timer through the VoucherFlow and MainFlow helpers. A parameterised suite checks how scanned
 * text becomes the code field.
 */
#include "tests/flow/voucher/voucher_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

class Redeem : public VoucherFlow {
  protected:
    // The order matters: openVoucher must log in and open the view before the redeem tab can be
    // tapped, so every test begins on the redeem page.
    void SetUp() override {
        openVoucher();
        tap("redeemVoucherLink");
    }
};

// An empty field sends nothing and leaves the stored nonce as it was. A code of two blanks is not
// trimmed, though: it is sent with each blank encoded as %20.
TEST_F(Redeem, EmptyCodeDoesNothingAndBlanksAreSent) {
    const std::string before = nonceProperty();
    tap("voucherRNow");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(nonceProperty(), before);
    EXPECT_FALSE(indicatorShown());

    type("voucherCode", "  ");
    tap("voucherRNow");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(body(0), nonce(1) + "&code=%20%20");
}

// idleFor() comes before the tap, so expectTimerNotRestarted at the end can tell that sending left
// the timer alone.
TEST_F(Redeem, SignedRequestEmptiesTheFieldAtOnceWithoutRestartingTheTimer) {
    type("voucherCode", "ZVX-USD-3JX9 &x=1");
    idleFor();
    tap("voucherRNow");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(request(0)), "/api/0/redeemCode.php");
    // The code is percent-encoded: the blank becomes %20, & becomes %26 and = becomes %3D. So
    // "ZVX-USD-3JX9 &x=1" stays one code field and cannot add an x field.
    EXPECT_EQ(body(0), nonce(1) + "&code=ZVX-USD-3JX9%20%26x%3D1");
    EXPECT_EQ(header(request(0), "Rest-Key"), kApiKey);
    // The signature must match app->signData applied to the exact body that was sent.
    EXPECT_EQ(header(request(0), "Rest-Sign"), app->signData(body(0)));
    EXPECT_EQ(busyMessage(), "Attempting to Redeem Voucher");
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(text("voucherCode"), "");
    expectTimerNotRestarted();
}

// Text typed while the request is in flight is also cleared when the reply lands. The currency
// "<i>BTC</i>" loses its tags, the amount 0.25 prints as "0.25", and a ticker reload becomes the
// second request.
TEST_F(Redeem, SuccessAlertsStrippedClearsALaterCodeAndReloads) {
    type("voucherCode", "C1");
    tap("voucherRNow");
    type("voucherCode", "typed meanwhile");
    respondJson({{"status", "done"}, {"amount", 0.25}, {"currency", "<i>BTC</i>"}, {"btcs", "9"}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Redeem Successful");
    EXPECT_EQ(alert()->message, "You have redeemed 0.25 BTC");
    EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Return"});
    EXPECT_EQ(text("voucherCode"), "");
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(path(request(1)), "/api/1/BTCUSD/public/ticker");
    // The completion ends hidden, the refresh's "Reloading" included.
    EXPECT_FALSE(indicatorShown());
}

// The error text loses its tags and shows as the title "Error" with the message "Code already
// redeemed". No reload request follows a refusal.
TEST_F(Redeem, RefusalShowsTheStrippedErrorAndTheCodeStaysGone) {
    type("voucherCode", "ZVX-USED");
    tap("voucherRNow");
    respondJson({{"error", "Code <b>already</b> redeemed"}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Error: Code already redeemed"});
    EXPECT_EQ(text("voucherCode"), "");
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_FALSE(indicatorShown());
}

// Creation is request 0 and redemption is request 1. The replies arrive in reverse order, yet each
// alert matches its own request. The alerts are listed bottom to top, and "View QR" on the
// creation alert opens a window titled with the new code.
TEST_F(Redeem, CreationAndRedemptionInFlightTogetherKeepTheirOwnAnswers) {
    tap("createBTCVoucherLink");
    type("voucherAmountBTC", "1");
    tap("voucherNowBTC");
    tap("redeemVoucherLink");
    type("voucherCode", "C9");
    tap("voucherRNow");
    // voucherX holds the redemption's request, the later of the two.
    EXPECT_EQ(app->voucherWindow->voucherX->request().body, request(1).body);
    respond(1, 200, json{{"amount", "3"}, {"currency", "EUR"}}.dump());
    respond(0, 200, json{{"status", "made"}, {"code", "NEW"}}.dump());
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"Redeem Successful: You have redeemed 3 EUR",
                                                      "Voucher: made"}));
    choose("View QR");
    EXPECT_EQ(ui.openWindows().back()->title(), "NEW");
}

// The text the scanner returns, and what the code field must then hold.
struct ScanCase {
    const char* scanned;
    const char* code;
};
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << '"' << c.scanned << '"';
}

class VoucherScan : public Redeem, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(VoucherScan, TakesOffTheFirstSchemeOnlyAndSendsNothing) {
    type("voucherCode", "old");
    idleFor();
    tap("voucherRScan");
    ASSERT_TRUE(scanner.pending());
    scanner.answerText(GetParam().scanned);
    EXPECT_EQ(text("voucherCode"), GetParam().code);
    EXPECT_EQ(requestCount(), 0u);
    expectTimerRestarted();
}

INSTANTIATE_TEST_SUITE_P(Voucher, VoucherScan,
                         ::testing::Values(ScanCase{"zolvex.code://ZVX-BTC-8KQ2", "ZVX-BTC-8KQ2"},
                                           ScanCase{"ZVX-BARE", "ZVX-BARE"},
                                           ScanCase{" A%20B zolvex.code://", " A%20B "},
                                           ScanCase{"xzolvex.code://zolvex.code://C",
                                                    "xzolvex.code://C"}));

// ui.choose(0) dismisses the error alert before the second scan. Cancelling that scan shows no
// alert and keeps "kept".
TEST_F(Redeem, ScannerErrorAlertsAndCancelChangesNothing) {
    type("voucherCode", "kept");
    tap("voucherRScan");
    scanner.answerError("No camera available");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Error: No camera available"});
    EXPECT_EQ(text("voucherCode"), "kept");
    ui.choose(0);
    tap("voucherRScan");
    scanner.cancel();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(text("voucherCode"), "kept");
}

}  // namespace
}  // namespace quenlio::testing
