/*
 * Tests for the voucher view's three tabs and for how login rights shape them. Each test logs in
 * through the VoucherFlow helpers and taps links. It then checks which page the voucher window
 * holds (shownPage), the bar images, alerts, requests and timer. The parameterised suites cover
 * the refusal for each tab, and the captions, start page and first view for each set of rights.
 */
#include "tests/flow/voucher/voucher_flow.h"

namespace quenlio::testing {
namespace {

// The selected tab's bar uses selectedBar.png and the others use menuBar.png. app->voucherCurrent
// and voucherLinkCurrent follow the shown page and its link.
TEST_F(VoucherFlow, StartsOnTheBtcPageAndTheTabsSwitchPagesAndBars) {
    openVoucher();
    EXPECT_TRUE(shown("voucherWindow"));
    EXPECT_TRUE(inMenu("voucherRefresh"));
    EXPECT_EQ(shownPage(), "voucherCreateBTC");
    EXPECT_EQ(background("createBTCVoucherLink"), "img/selectedBar.png");

    type("voucherAmountBTC", "1");
    tap("redeemVoucherLink");
    EXPECT_EQ(shownPage(), "voucherRedeem");
    EXPECT_EQ(app->voucherCurrent, ui.find("voucherRedeem"));
    EXPECT_EQ(app->voucherLinkCurrent, ui.find("redeemVoucherLink"));
    EXPECT_EQ(background("redeemVoucherLink"), "img/selectedBar.png");
    EXPECT_EQ(background("createBTCVoucherLink"), "img/menuBar.png");
    // The page lies over the tab labels.
    EXPECT_EQ(app->voucherWindow->voucherWindow->children().back(), ui.find("voucherRedeem"));

    tap("createOtherVoucherLink");
    EXPECT_EQ(shownPage(), "voucherCreateOther");
    EXPECT_EQ(background("redeemVoucherLink"), "img/menuBar.png");

    // The tab chosen and the fields survive a visit elsewhere; a tab switch sends nothing.
    tap("buyLink");
    // Leaving for the Buy view and coming back keeps the chosen tab and the typed amount.
    tap("voucherLink");
    EXPECT_EQ(shownPage(), "voucherCreateOther");
    EXPECT_EQ(text("voucherAmountBTC"), "1");
    EXPECT_EQ(requestCount(), 0u);
}

// Tapping the tab already shown raises no alert and keeps the page, but it still restarts the
// timer.
TEST_F(VoucherFlow, TappingTheShownTabOnlyRestartsTheTimer) {
    openVoucher();
    idleFor();
    tap("createBTCVoucherLink");
    EXPECT_EQ(shownPage(), "voucherCreateBTC");
    EXPECT_EQ(background("createBTCVoucherLink"), "img/selectedBar.png");
    EXPECT_EQ(alert(), nullptr);
    expectTimerRestarted();
}

// The rights to log in with, the tab to tap, and the refusal message expected.
struct RefusalCase {
    std::vector<std::string> rights;
    const char* tab;
    const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.tab;
}

class VoucherTabRefusal : public VoucherFlow, public ::testing::WithParamInterface<RefusalCase> {};

// idleFor() before the tap lets expectTimerRestarted show that even a refused tap restarts the
// timer.
TEST_P(VoucherTabRefusal, ShowsTheRightsAlertKeepsThePageAndRestartsTheTimer) {
    openVoucher(GetParam().rights);
    const std::string before = shownPage();
    idleFor();
    tap(GetParam().tab);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Rights");
    EXPECT_EQ(alert()->message, GetParam().message);
    EXPECT_EQ(shownPage(), before);
    expectTimerRestarted();
}

// Redeem needs the deposit right, and both create tabs need the withdraw right.
INSTANTIATE_TEST_SUITE_P(Voucher, VoucherTabRefusal,
                         ::testing::Values(RefusalCase{{"trade", "withdraw"},
                                                       "redeemVoucherLink",
                                                       "You do not have the right to deposit."},
                                           RefusalCase{{"trade", "deposit"},
                                                       "createBTCVoucherLink",
                                                       "You do not have the right to withdraw."},
                                           RefusalCase{{"trade", "deposit"},
                                                       "createOtherVoucherLink",
                                                       "You do not have the right to withdraw."}));

// The expected captions of the three tabs (empty when the right is missing), the page shown, and
// whether the voucher view is the first view after login.
struct LoginShapeCase {
    std::vector<std::string> rights;
    const char* btc;
    const char* other;
    const char* redeem;
    const char* page;
    bool voucherFirst;
};
void PrintTo(const LoginShapeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.rights);
}

class VoucherLogin : public VoucherFlow, public ::testing::WithParamInterface<LoginShapeCase> {};

TEST_P(VoucherLogin, CaptionsPageAndFirstViewFollowTheRights) {
    // The stored currency EUR sets the other-currency caption and flag.
    store.set("alice.currency", "EUR");
    logIn(GetParam().rights);
    EXPECT_EQ(text("createBTCVoucherLink"), GetParam().btc);
    EXPECT_EQ(text("createOtherVoucherLink"), GetParam().other);
    EXPECT_EQ(text("redeemVoucherLink"), GetParam().redeem);
    EXPECT_EQ(shownPage(), GetParam().page);
    // *other tests the caption's first character: an empty caption means the flag falls back to
    // USD.
    EXPECT_EQ(view("voucherAmountOther_").image(),
              *GetParam().other ? "img/Flags/EUR.gif" : "img/Flags/USD.gif");
    EXPECT_EQ(shown("voucherWindow"), GetParam().voucherFirst);
    if (GetParam().voucherFirst) {
        EXPECT_EQ(app->activeLink, ui.find("voucherLink"));
        EXPECT_TRUE(inMenu("voucherRefresh"));
        EXPECT_EQ(background("voucherLink"), "img/selectedBar.png");
    }
}

// In these cases the voucher view comes first exactly when get_info is absent. Withdraw gives the
// BTC and EUR captions, and deposit gives "Redeem".
INSTANTIATE_TEST_SUITE_P(
    Voucher, VoucherLogin,
    ::testing::Values(
        LoginShapeCase{{"get_info", "trade", "withdraw", "deposit"},
                       "BTC",
                       "EUR",
                       "Redeem",
                       "voucherCreateBTC",
                       false},
        LoginShapeCase{{"withdraw"}, "BTC", "EUR", "", "voucherCreateBTC", true},
        LoginShapeCase{{"withdraw", "deposit"}, "BTC", "EUR", "Redeem", "voucherCreateBTC", true},
        // Deposit without withdraw lands on the Redeem tab.
        LoginShapeCase{{"deposit"}, "", "", "Redeem", "voucherRedeem", true},
        LoginShapeCase{{"deposit", "get_info"}, "", "", "Redeem", "voucherRedeem", false},
        LoginShapeCase{{"get_info"}, "", "", "", "voucherCreateBTC", false}));

// With only deposit, the BTC tab's caption is blank, but a tap still raises the withdraw refusal
// and the Redeem page stays current.
TEST_F(VoucherFlow, BlankTabStillAnswersWithItsRefusal) {
    logIn({"deposit"});
    tap("createBTCVoucherLink");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "You do not have the right to withdraw.");
    EXPECT_EQ(app->voucherCurrent, ui.find("voucherRedeem"));
}

// With neither withdraw nor deposit, the menu entry is refused and the window stays hidden.
TEST_F(VoucherFlow, MenuEntryNeedsWithdrawOrDeposit) {
    logIn({"get_info", "trade"});
    tap("voucherLink");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "You do not have the right to withdraw or deposit.");
    EXPECT_FALSE(shown("voucherWindow"));
}

// The ticker request goes first, under "Reloading". Only after its reply does the info.php request
// follow.
TEST_F(VoucherFlow, RefreshControlRestartsTheTimerAndReloadsTickerThenBalances) {
    openVoucher();
    idleFor();
    tap("voucherRefresh");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(request(0)), "/api/1/BTCUSD/public/ticker");
    EXPECT_EQ(busyMessage(), "Reloading");
    respondJson(ticker());
    // paths() lists every request sent so far, in order.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"/api/1/BTCUSD/public/ticker", "/api/0/info.php"}));
    expectTimerRestarted();
}

// Each button shows buttons.png only between touchDown and touchUp. The scan control changes its
// image rather than its background.
TEST_F(VoucherFlow, ButtonsAndScanShowTheirPressedImagesOnlyWhileDown) {
    openVoucher();
    for (const char* button : {"voucherNowBTC", "voucherNowOther", "voucherRNow"}) {
        SCOPED_TRACE(button);
        EXPECT_EQ(background(button), "img/button.png");
        touchDown(button);
        EXPECT_EQ(background(button), "img/buttons.png");
        touchUp(button);
        EXPECT_EQ(background(button), "img/button.png");
    }
    EXPECT_EQ(view("voucherRScan").image(), "img/scanButton.png");
    touchDown("voucherRScan");
    EXPECT_EQ(view("voucherRScan").image(), "img/scanButtons.png");
    touchUp("voucherRScan");
    EXPECT_EQ(view("voucherRScan").image(), "img/scanButton.png");
}

}  // namespace
}  // namespace quenlio::testing
