/*
 * Checks how the main menu moves between content views. A permitted tap shows the link's window
 * and puts its refresh control in the menu. It moves the selected bar image from the old link to
 * the tapped one, updates the app's active window, link and refresh pointers, and restarts the
 * timer. A refused tap raises a "Rights" alert, sends nothing and changes nothing but the timer.
 * Other cases check which views request data on a tap and when they stop, that typed text survives
 * a round trip, and what the menu and header start with.
 */
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

using Rights = std::vector<std::string>;

// One permitted switch: the link tapped, the rights the login grants, and the names of the window
// and refresh control that must become active.
struct SwitchingEntry {
    const char* link;
    Rights rights;
    const char* view;
    const char* refresh;
};

class SwitchingEntries : public MainFlow, public ::testing::WithParamInterface<SwitchingEntry> {};

// The active link's name is read before the tap, because afterwards activeLink is the tapped link
// and the old one could no longer be checked for its plain bar image.
TEST_P(SwitchingEntries, SwitchWithTheirRightAndRestartTheTimer) {
    const auto& e = GetParam();
    logIn(e.rights);
    const std::string before = app->activeLink->name();
    idleFor();
    tap(e.link);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(shown(e.view));
    EXPECT_TRUE(inMenu(e.refresh));
    EXPECT_EQ(background(e.link), "img/selectedBar.png");
    EXPECT_EQ(view(e.link).style().borderRadius, 5);
    EXPECT_EQ(background(before), "img/menuBar.png");
    // The three active pointers must be the very views the UI finds by name.
    EXPECT_EQ(app->activeWindow, ui.find(e.view));
    EXPECT_EQ(app->activeLink, ui.find(e.link));
    EXPECT_EQ(app->activeRefresh, ui.find(e.refresh));
    expectTimerRestarted();
}

// The rows show that one link can open under different rights: home under get_info or trade,
// withdraw under withdraw or deposit, merchant under merchant or withdraw, and depth with no
// rights at all. Several rows share a link, so each name joins the row index to the link to stay
// unique.
INSTANTIATE_TEST_SUITE_P(
    Main, SwitchingEntries,
    ::testing::Values(
        SwitchingEntry{"homeLink", {"get_info"}, "homeWindow", "homeRefresh"},
        SwitchingEntry{"homeLink", {"trade"}, "homeWindow", "homeRefresh"},
        SwitchingEntry{"sellLink", {"trade"}, "sellWindow", "sellRefresh"},
        SwitchingEntry{"withdrawLink", {"withdraw"}, "withdrawWindow", "withdrawRefresh"},
        SwitchingEntry{"withdrawLink", {"deposit"}, "withdrawWindow", "withdrawRefresh"},
        SwitchingEntry{"voucherLink", {"trade", "withdraw"}, "voucherWindow", "voucherRefresh"},
        SwitchingEntry{"voucherLink", {"trade", "deposit"}, "voucherWindow", "voucherRefresh"},
        SwitchingEntry{"liveLink", {"trade"}, "liveWindow", "liveRefresh"},
        SwitchingEntry{"depthLink", {"trade"}, "depthWindow", "depthRefresh"},
        SwitchingEntry{"depthLink", {}, "depthWindow", "depthRefresh"},
        SwitchingEntry{"historyLink", {"get_info"}, "historyWindow", "historyRefresh"},
        SwitchingEntry{"merchantLink", {"merchant"}, "merchantWindow", "merchantRefresh"},
        SwitchingEntry{"merchantLink", {"withdraw"}, "merchantWindow", "merchantRefresh"}),
    [](const auto& info) { return std::to_string(info.index) + "_" + info.param.link; });

// One refused switch, with the exact alert text, which names the rights the link would accept.
struct RefusedEntry {
    const char* link;
    Rights rights;  // every right but the ones the entry accepts
    const char* message;
};

class RefusedEntries : public MainFlow, public ::testing::WithParamInterface<RefusedEntry> {};

// The shown window and link are taken before the tap so the refusal can be shown to leave both in
// place. The tapped link's background stays the empty string, as it never got the selected image.
TEST_P(RefusedEntries, AlertChangeNothingAndStillRestartTheTimer) {
    const auto& e = GetParam();
    logIn(e.rights);
    const auto shownView = app->activeWindow;
    const auto shownLink = app->activeLink;
    idleFor();
    tap(e.link);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Rights");
    EXPECT_EQ(alert()->message, e.message);
    EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Return"});
    EXPECT_EQ(app->activeWindow, shownView);
    EXPECT_EQ(app->activeLink, shownLink);
    EXPECT_EQ(background(e.link), "");
    EXPECT_EQ(requestCount(), 0u);
    expectTimerRestarted();
}

INSTANTIATE_TEST_SUITE_P(
    Main, RefusedEntries,
    ::testing::Values(RefusedEntry{"homeLink",
                                   {"deposit", "withdraw", "merchant"},
                                   "You do not have the right to get_info or trade."},
                      RefusedEntry{"buyLink",
                                   {"get_info", "deposit", "withdraw", "merchant"},
                                   "You do not have the right to trade."},
                      RefusedEntry{"sellLink",
                                   {"get_info", "deposit", "withdraw", "merchant"},
                                   "You do not have the right to trade."},
                      RefusedEntry{"withdrawLink",
                                   {"get_info", "trade", "merchant"},
                                   "You do not have the right to withdraw or deposit."},
                      RefusedEntry{"voucherLink",
                                   {"get_info", "trade", "merchant"},
                                   "You do not have the right to withdraw or deposit."},
                      RefusedEntry{"historyLink",
                                   {"trade", "deposit", "withdraw", "merchant"},
                                   "You do not have the right to get_info."},
                      RefusedEntry{"merchantLink",
                                   {"get_info", "trade", "deposit"},
                                   "You do not have the right to merchant or withdraw."}),
    [](const auto& info) { return std::string(info.param.link); });

// After logIn() with its default rights the buy view is already shown, so tapping its link again
// sends no request and leaves the link's style as it was.
TEST_F(MainFlow, TappingTheShownLinkChangesAndLoadsNothingButRestartsTheTimer) {
    logIn();
    const auto style = view("buyLink").style();
    idleFor();
    tap("buyLink");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(background("buyLink"), style.backgroundImage);
    EXPECT_TRUE(shown("buyWindow"));
    expectTimerRestarted();
}

// With trade alone, the first visit to Orders starts a reload whose first request is the ticker,
// and gotOrders becomes 1. The 503 answer does not clear that flag, so the tap on the shown view
// and the later revisit both leave the count at 1.
TEST_F(MainFlow, OrdersLoadOnTheFirstVisitOnlyEvenWhenThatLoadFails) {
    logIn({"trade"});
    EXPECT_EQ(app->gotOrders, 0);
    tap("homeLink");
    EXPECT_EQ(app->gotOrders, 1);
    EXPECT_EQ(paths(), std::vector<std::string>{"/api/1/BTCUSD/public/ticker"});
    respond(503, "");
    tap("homeLink");  // shown already
    tap("buyLink");
    tap("homeLink");  // a second visit
    EXPECT_EQ(requestCount(), 1u);
}

// Unlike Orders, depth is requested again even on its shown view for as long as gotDepth stays 0,
// so the second tap makes the count 2. Once gotDepth is 1, a revisit sends nothing.
TEST_F(MainFlow, DepthLoadsOnEveryVisitUntilABookHasArrived) {
    logIn();
    tap("depthLink");
    ASSERT_EQ(paths(), std::vector<std::string>{"/api/0/data/getDepth.php"});
    respond(500, "");
    tap("depthLink");  // shown already, yet no book so far
    EXPECT_EQ(requestCount(), 2u);
    app->gotDepth = 1;  // as a shown book leaves it
    tap("buyLink");
    tap("depthLink");
    EXPECT_EQ(requestCount(), 2u);
}

// The first visit sets gotHistoryBTC and a 500 answer does not clear it, so the revisit adds no
// request.
TEST_F(MainFlow, BtcHistoryLoadsOnTheFirstVisitOnly) {
    logIn();
    tap("historyLink");
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(app->gotHistoryBTC, 1);
    respond(500, "");
    tap("buyLink");
    tap("historyLink");
    EXPECT_EQ(requestCount(), 1u);
}

TEST_F(MainFlow, ContentViewsKeepTheirStateAcrossSwitches) {
    logIn();
    type("buyAmount", "0.25");
    tap("sellLink");
    EXPECT_FALSE(shown("buyWindow"));
    EXPECT_FALSE(inMenu("buyRefresh"));
    tap("buyLink");
    EXPECT_EQ(text("buyAmount"), "0.25");
    EXPECT_TRUE(shown("buyWindow"));
    EXPECT_TRUE(inMenu("buyRefresh"));
    // One content view and one refresh control at a time.
    EXPECT_FALSE(inMenu("sellRefresh"));
    EXPECT_FALSE(shown("sellWindow"));
}

// A login with get_info alone opens on the live view with its link selected; the first switch away
// must set that link back to the plain bar.
TEST_F(MainFlow, FirstSwitchResetsTheLinkTheLoginHighlighted) {
    logIn({"get_info"});  // the login highlights the live link
    ASSERT_EQ(background("liveLink"), "img/selectedBar.png");
    tap("homeLink");
    EXPECT_EQ(background("liveLink"), "img/menuBar.png");
    EXPECT_TRUE(shown("homeWindow"));
    EXPECT_TRUE(inMenu("homeRefresh"));
}

// Calls start() without a login: money figures begin as "$0", the volume as a bare "0", and no
// window is open.
TEST_F(MainFlow, MenuAndHeaderStartWithTheirCaptionsAndFirstTexts) {
    start();
    EXPECT_EQ(text("homeText"), "Orders");
    EXPECT_EQ(text("withdrawText"), "Transfer");
    EXPECT_EQ(view("voucherIcon").image(), "img/voucherButton.png");
    EXPECT_EQ(view("mainMenu").style().zIndex, 100);
    for (const char* value : {"tickerLast_", "tickerHigh_", "tickerLow_", "tickerVwap_"})
        EXPECT_EQ(text(value), "$0");
    EXPECT_EQ(text("tickerVol_"), "0");
    EXPECT_EQ(text("tickerVwap"), "VWAP");
    // The menu is part of the window; the bar of the header is drawn over its labels.
    EXPECT_TRUE(view("mainWindow").has(ui.find("mainMenu")));
    EXPECT_EQ(view("mainHeader").children().back(), ui.find("mainTop"));
    EXPECT_FALSE(windowOpen());
}

}  // namespace
}  // namespace quenlio::testing
