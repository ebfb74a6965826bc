/*
 * Checks the merchant view's tabs and controls. These are the starting tab and the selected-bar
 * images, switching tabs without losing field texts, and how the login's rights blank a caption,
 * choose the tab and refuse a label. They also cover the currency flag and hints, the refresh
 * control and pressed images. Tab state is read through MerchantFlow::shownTab, which looks at
 * which page is inside merchantWindow.
 */
#include "tests/flow/merchant/merchant_flow.h"

namespace quenlio::testing {
namespace {

// Pay opens first. Switching tabs swaps the two bar images, records the current link, restarts the
// timer and keeps the typed id, without any request.
TEST_F(MerchantFlow, PayTabFirstAndTheLabelsSwitchTabsWithoutLosingTexts) {
    openMerchant();
    EXPECT_TRUE(shown("merchantWindow"));
    EXPECT_TRUE(inMenu("merchantRefresh"));
    EXPECT_EQ(shownTab(), "Pay");
    EXPECT_EQ(background("payMerchantLink"), "img/selectedBar.png");
    EXPECT_EQ(background("createMerchantLink"), "img/menuBar.png");

    type("payId", "abc");
    idleFor();
    tap("createMerchantLink");
    EXPECT_EQ(shownTab(), "Invoice");
    EXPECT_EQ(app->merchantWindow->merchantLinkCurrent, ui.find("createMerchantLink"));
    EXPECT_EQ(background("createMerchantLink"), "img/selectedBar.png");
    EXPECT_EQ(background("payMerchantLink"), "img/menuBar.png");
    expectTimerRestarted();

    tap("payMerchantLink");
    EXPECT_EQ(shownTab(), "Pay");
    EXPECT_EQ(text("payId"), "abc");
    EXPECT_EQ(requestCount(), 0u);
}

// Rights given at login, the captions and current tab they must produce, and the label that must
// still refuse, with its message.
struct RightsCase {
    std::vector<std::string> rights;
    const char* pay;      // caption
    const char* invoice;  // caption
    const char* tab;      // current after the login
    const char* refusedLabel;
    const char* refusal;
};
void PrintTo(const RightsCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.rights);
}

class MerchantRights : public MerchantFlow, public ::testing::WithParamInterface<RightsCase> {};

// A label whose caption is blank still reacts to a tap, but only with a "Rights" alert that leaves
// the tab as it was.
TEST_P(MerchantRights, LoginShapesTheTabsAndTheBlankLabelStillRefuses) {
    logIn(GetParam().rights);
    EXPECT_EQ(text("payMerchantLink"), GetParam().pay);
    EXPECT_EQ(text("createMerchantLink"), GetParam().invoice);
    EXPECT_EQ(shownTab(), GetParam().tab);
    tap("merchantLink");
    const std::string tab = shownTab();
    idleFor();
    tap(GetParam().refusedLabel);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Rights");
    EXPECT_EQ(alert()->message, GetParam().refusal);
    EXPECT_EQ(shownTab(), tab);
    expectTimerRestarted();
}

// Without withdraw the Pay caption is blank and Invoice is current. Without merchant the Invoice
// caption is blank and Pay stays current.
INSTANTIATE_TEST_SUITE_P(Merchant, MerchantRights,
                         ::testing::Values(RightsCase{{"merchant", "get_info", "deposit"},
                                                      "",
                                                      "Invoice",
                                                      "Invoice",
                                                      "payMerchantLink",
                                                      "You do not have the right to withdraw."},
                                           RightsCase{{"withdraw", "trade"},
                                                      "Pay",
                                                      "",
                                                      "Pay",
                                                      "createMerchantLink",
                                                      "You do not have the right to merchant."}));

// The merchant link needs at least one of merchant or withdraw. Without both it alerts and the
// view does not open.
TEST_F(MerchantFlow, LinkNeedsMerchantOrWithdraw) {
    logIn({"get_info", "trade", "deposit"});
    tap("merchantLink");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "You do not have the right to merchant or withdraw.");
    EXPECT_FALSE(shown("merchantWindow"));
}

// Before any login the currency side shows the USD flag and hint, and the amount field asks for a
// keyboard with punctuation so a decimal point can be typed.
TEST_F(MerchantFlow, InvoiceAmountFollowsTheAccountsCurrency) {
    start();
    EXPECT_EQ(view("createMDAmount_").image(), "img/Flags/USD.gif");
    EXPECT_EQ(view("createMDAmount").hint(), "Amount (USD)");
    EXPECT_EQ(view("createMAmount").hint(), "Amount");
    EXPECT_EQ(view("createMId").hint(), "Description");
    EXPECT_EQ(view("payId").hint(), "UUID or URL");
    EXPECT_EQ(view("createMAmount").keyboard(), fw::Keyboard::NumbersAndPunctuation);
}

// A currency stored under the user's key before the login replaces USD in the flag and in the
// hint.
TEST_F(MerchantFlow, LoginWithAStoredCurrencyShowsItsFlagAndHint) {
    store.set("alice.currency", "EUR");
    logIn({"merchant"});
    EXPECT_EQ(view("createMDAmount_").image(), "img/Flags/EUR.gif");
    EXPECT_EQ(view("createMDAmount").hint(), "Amount (EUR)");
}

// Refresh restarts the timer and loads the ticker, then info.php once the ticker has answered.
TEST_F(MerchantFlow, RefreshControlRestartsTheTimerAndReloads) {
    openMerchant();
    idleFor();
    tap("merchantRefresh");
    respondJson(ticker());
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"/api/1/BTCUSD/public/ticker", "/api/0/info.php"}));
    expectTimerRestarted();
}

// Each button shows its pressed image only between touch down and touch up.
TEST_F(MerchantFlow, ButtonsAndScanShowTheirPressedImagesOnlyWhileDown) {
    openMerchant();
    for (const char* button : {"payNow", "createMNow"}) {
        SCOPED_TRACE(button);
        touchDown(button);
        EXPECT_EQ(background(button), "img/buttons.png");
        touchUp(button);
        EXPECT_EQ(background(button), "img/button.png");
    }
    touchDown("payScan");
    EXPECT_EQ(view("payScan").image(), "img/scanButtons.png");
    touchUp("payScan");
    EXPECT_EQ(view("payScan").image(), "img/scanButton.png");
}

}  // namespace
}  // namespace quenlio::testing
