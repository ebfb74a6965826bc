/*
 * Checks the Transfer view against the rights granted at login. That covers the tab captions, the
 * "Rights" refusals for tabs and for the entry itself, tab highlighting, and whether the view
 * keeps its tab. It also checks that the configured short-address host appears in the labels and
 * the lookup URL, and how the dark look recolours the labels.
 */
#include "tests/flow/transfer/transfer_flow.h"

#include "app/main_menu.h"

namespace quenlio::testing {
namespace {

// Captions by the rights, and each tab's refusal without its right.
struct RightsCase {
    std::vector<std::string> rights;
    const char* send;
    const char* receive;
    const char* refusedTab;  // empty: every tab opens
    const char* refusal;
};

class TransferRights : public TransferFlow, public ::testing::WithParamInterface<RightsCase> {};

// When a tab is refused, the "Rights" alert appears and the shown view stays the same. The refused
// tap also restarts the idle timer. USER_TIMEOUT - 10 passes before the tap and 10 after it, a
// full USER_TIMEOUT since login, yet the main window stays open.
TEST_P(TransferRights, CaptionsFollowTheRightsAndTabsRefuseWithoutThem) {
    logIn(GetParam().rights);
    EXPECT_EQ(text("transferOutLink"), GetParam().send);
    EXPECT_EQ(text("transferInLink"), GetParam().receive);
    EXPECT_EQ(text("transferRedeemLink"), "Redeem");
    openTransfer();
    ASSERT_TRUE(shown("withdrawWindow"));
    EXPECT_TRUE(app->mainMenu->mainMenu->has(ui.find("withdrawRefresh")));

    const std::string refused = GetParam().refusedTab;
    if (refused.empty()) return;
    const fw::ViewPtr shownBefore = app->withdrawWindow->withdrawView;
    advance(App::USER_TIMEOUT - 10);
    tap(refused);
    EXPECT_EQ(alertTitle(), "Rights");
    EXPECT_EQ(alertMessage(), GetParam().refusal);
    EXPECT_EQ(app->withdrawWindow->withdrawView, shownBefore);
    advance(10);
    EXPECT_TRUE(ui.isOpen(app->mainWindow->mainWindow)) << "a refused tap restarts the timer too";
}

// The Redeem tab needs the deposit right, just as Receive does, and its caption shows whatever the
// rights are.
INSTANTIATE_TEST_SUITE_P(
    Transfer, TransferRights,
    ::testing::Values(
        RightsCase{{"withdraw", "deposit"}, "Send", "Receive", "", ""},
        RightsCase{
            {"withdraw"}, "Send", "", "transferInLink", "You do not have the right to deposit."},
        RightsCase{{"withdraw"},
                   "Send",
                   "",
                   "transferRedeemLink",
                   "You do not have the right to deposit."},
        RightsCase{{"deposit"},
                   "",
                   "Receive",
                   "transferOutLink",
                   "You do not have the right to withdraw."}));

// With neither withdraw nor deposit, both captions are empty and the Transfer entry itself is
// refused.
TEST_F(TransferFlow, TheTransferEntryNeedsWithdrawOrDeposit) {
    logIn({"get_info"});
    EXPECT_EQ(text("transferOutLink"), "");
    EXPECT_EQ(text("transferInLink"), "");
    openTransfer();
    EXPECT_EQ(alertTitle(), "Rights");
    EXPECT_EQ(alertMessage(), "You do not have the right to withdraw or deposit.");
    EXPECT_FALSE(shown("withdrawWindow"));
}

// Tapping the tab already shown changes nothing. Redeem is added as the last child of the window,
// so it sits above the tab bar. Leaving through liveLink and coming back keeps the Redeem tab and
// its typed key, and sends nothing.
TEST_F(TransferFlow, TabsSwitchTheirHighlightAndTheViewKeepsItsTabAcrossVisits) {
    logIn();
    openTransfer();
    EXPECT_TRUE(shown("withdrawWindowSend"));
    EXPECT_EQ(background("withdrawLink"), "img/selectedBar.png");

    tap("transferOutLink");  // already shown: nothing changes
    EXPECT_EQ(background("transferOutLink"), "img/selectedBar.png");

    tap("transferRedeemLink");
    EXPECT_EQ(background("transferRedeemLink"), "img/selectedBar.png");
    EXPECT_EQ(background("transferOutLink"), "img/menuBar.png");
    EXPECT_EQ(background("transferInLink"), "img/menuBar.png");
    EXPECT_TRUE(shown("withdrawRedeem"));
    EXPECT_FALSE(shown("withdrawWindowSend"));
    // Placed over the tab bar and the credit line.
    EXPECT_EQ(view("withdrawWindow").children().back(), ui.find("withdrawRedeem"));

    type("withdrawRedeemCode", "kept");
    tap("liveLink");
    EXPECT_FALSE(shown("withdrawWindow"));
    tap("withdrawLink");
    EXPECT_TRUE(shown("withdrawRedeem"));
    EXPECT_EQ(text("withdrawRedeemCode"), "kept");
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(TransferFlow, TheServiceHostNamesTheCreditLineAndTheAddressPrefix) {
    settings.shortAddressHost = "names.example:8444";
    logIn();
    EXPECT_EQ(text("withdrawPowered"), "Powered by names.example:8444");
    EXPECT_EQ(text("withdrawAddress_"), "names.example:8444/");
    openTransfer();
    type("withdrawAddress", "bob");
    tap("withdrawNow");
    EXPECT_EQ(request(0).url, "https://names.example:8444/bob");
}

// Each tap on the top logo toggles the dark look. The first tap turns four labels white and gives
// the QR box a white background; the second restores them.
TEST_F(TransferFlow, TheDarkLookRecoloursTheTransferLabelsAndTheQrBackground) {
    logIn();
    tap("mainTopLogo");
    for (const char* label : {"withdrawAddress_", "withdrawMyAddressTitle", "withdrawMyAddressBTC",
                              "withdrawMyAddressShortName"})
        EXPECT_EQ(view(label).style().color, "#fff") << label;
    EXPECT_EQ(view("withdrawMyAddressBox").style().backgroundColor, "#fff");
    tap("mainTopLogo");
    EXPECT_EQ(view("withdrawAddress_").style().color, "#555");
    EXPECT_EQ(view("withdrawMyAddressBox").style().backgroundColor, "transparent");
}

}  // namespace
}  // namespace quenlio::testing
