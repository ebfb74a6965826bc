/*
 * Tests the logged-in window's idle logout and its header controls. The idle timer closes the
 * window exactly USER_TIMEOUT after the last restart, and a parameterised pair of suites sorts
 * single actions into those that restart it and those that do not. The flag opens the wallet list
 * only with the get_info right. The logo toggles a dark look on the default device, but on Android
 * it is inert. Time moves only through MainFlow's fake clock, so each timing check is exact to the
 * millisecond.
 */
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {
namespace {

TEST_F(MainFlow, IdleLogoutClosesTheWindowAfterExactlyUserTimeout) {
    logIn();
    // The login started the timer; one millisecond short of USER_TIMEOUT the window is still open,
    // and at USER_TIMEOUT it closes.
    advance(kIdle - 1);
    EXPECT_TRUE(windowOpen());
    advance(1);
    EXPECT_FALSE(windowOpen());
    // Nothing else opens: the app is left on its root background.
    EXPECT_TRUE(ui.openWindows().empty());
    EXPECT_EQ(ui.rootBackground(), "#fff");
    // Closing the window leaves no timer scheduled.
    EXPECT_EQ(timers.pending(), 0u);
}

// The logout neither waits for nor stops the running request, so that request's failure still
// reaches an alert after the window has closed.
TEST_F(MainFlow, IdleLogoutHappensWhileARequestIsRunningAndItsAlertStillShows) {
    logIn();
    tap("buyRefresh");
    advance(kIdle);
    EXPECT_FALSE(windowOpen());
    fail("timed out");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "timed out");
}

// With no login yet, resetTimeout schedules nothing and leaves cTimeout empty.
TEST_F(MainFlow, ResetBeforeAnyLoginStartsNoTimer) {
    start();
    app->mainWindow->resetTimeout();
    EXPECT_FALSE(app->cTimeout.has_value());
    EXPECT_EQ(timers.pending(), 0u);
}

// Each restart replaces the pending timer, so three taps still leave exactly one.
TEST_F(MainFlow, RestartKeepsOnePendingTimer) {
    logIn();
    for (int i = 0; i < 3; ++i) tap("sellLink");
    EXPECT_EQ(timers.pending(), 1u);
}

// Single user actions and completions, for the idle-timer checks below.
enum class Action {
    Flag,
    Logo,
    OrderRow,
    TickerCompletion,
    TypeBuyAmount,
    TypeSellPrice,
    BuyNow,
    SellRefresh,
    HomeRefresh
};

class TimedActions : public MainFlow {
  protected:
    // Performs one user action or request completion. OrderRow first puts one order into
    // app->orders and reloads the order table, so row 0 exists to tap. TickerCompletion starts a
    // reload and answers it, so what is measured is the answer's arrival, not a tap.
    void perform(Action a) {
        switch (a) {
            case Action::Flag:
                return tap("flagUser");
            case Action::Logo:
                return tap("mainTopLogo");
            case Action::OrderRow:
                app->orders = nlohmann::json::array({order(7, 2, 0, "USD", 1, 95)});
                app->updates->reloadOrders();
                return tapRow("orderTable", 0);
            case Action::TickerCompletion:
                app->updates->reloadAll(3);
                return respondJson(ticker());
            case Action::TypeBuyAmount:
                return type("buyAmount", "1");
            case Action::TypeSellPrice:
                return type("sellPrice", "9");
            case Action::BuyNow:
                return tap("buyNow");
            case Action::SellRefresh:
                return tap("sellRefresh");
            case Action::HomeRefresh:
                return tap("homeRefresh");
        }
    }
};

// what names the generated test, rights are the rights granted at login, and action is the single
// step performed.
struct Timed {
    const char* what;
    std::vector<std::string> rights;
    Action action;
};

// Actions that must not keep the login alive.
class QuietActions : public TimedActions, public ::testing::WithParamInterface<Timed> {};

// idleFor has already spent kIdleBefore, so an action that does not restart the timer leaves the
// window closing kIdle - kIdleBefore later.
TEST_P(QuietActions, DoNotRestartTheTimer) {
    logIn(GetParam().rights);
    idleFor();
    perform(GetParam().action);
    expectTimerNotRestarted();
}

// The flag is quiet both when it opens the wallet list and when it is refused. An order-row tap is
// quiet only without the trade right, as its counterpart below restarts with it.
INSTANTIATE_TEST_SUITE_P(
    Main, QuietActions,
    ::testing::Values(Timed{"Flag", {"get_info"}, Action::Flag},
                      Timed{"RefusedFlag", {"trade"}, Action::Flag},
                      Timed{"Logo", {"trade"}, Action::Logo},
                      Timed{"OrderRowWithoutTrade", {"get_info"}, Action::OrderRow},
                      Timed{"RequestCompletion", {"trade"}, Action::TickerCompletion}),
    [](const auto& info) { return std::string(info.param.what); });

// Actions that keep the login alive (the menu's own entries are covered with the navigation).
class RestartingActions : public TimedActions, public ::testing::WithParamInterface<Timed> {};

// Typing into the buy and sell fields counts as activity, not only taps.
TEST_P(RestartingActions, RestartTheTimer) {
    logIn(GetParam().rights);
    idleFor();
    perform(GetParam().action);
    expectTimerRestarted();
}

INSTANTIATE_TEST_SUITE_P(Main, RestartingActions,
                         ::testing::Values(Timed{"BuyAmount", {"trade"}, Action::TypeBuyAmount},
                                           Timed{"SellPrice", {"trade"}, Action::TypeSellPrice},
                                           Timed{"BuyNow", {"trade"}, Action::BuyNow},
                                           Timed{"SellRefresh", {"trade"}, Action::SellRefresh},
                                           Timed{"HomeRefresh", {"trade"}, Action::HomeRefresh},
                                           Timed{"OrderRowWithTrade", {"trade"}, Action::OrderRow}),
                         [](const auto& info) { return std::string(info.param.what); });

// The flag opens the currency window and sends exactly one request, for the account info.
TEST_F(MainFlow, FlagOpensTheWalletListWithGetInfo) {
    logIn({"get_info"});
    tap("flagUser");
    EXPECT_TRUE(ui.isOpen(ui.find("currencyWindow")));
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(request(0)), "/api/0/info.php");
}

TEST_F(MainFlow, FlagWithoutGetInfoIsRefused) {
    logIn({"trade"});
    tap("flagUser");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Rights");
    EXPECT_EQ(alert()->message, "You do not have the right to get_info.");
}

// The first logo tap clears the background image, paints the window black and turns every listed
// label and the QR box white. The second tap brings back the image, the "#555" labels and the
// transparent box.
TEST_F(MainFlow, LogoTogglesTheDarkLookOnAnIphone) {
    logIn();
    // A reference is held across both taps, so the same view is checked each time.
    auto& qrBox = view("withdrawMyAddressBox");
    const char* labels[] = {"balanceUser",
                            "balanceInfoBTC",
                            "balanceInfoOther",
                            "tickerLast",
                            "tickerVol_",
                            "buyPrice_",
                            "buyTotal",
                            "buyTotal_",
                            "sellPrice_",
                            "sellTotal",
                            "sellTotal_",
                            "withdrawAddress_",
                            "withdrawMyAddressTitle",
                            "withdrawMyAddressBTC",
                            "withdrawMyAddressShortName"};
    tap("mainTopLogo");
    EXPECT_EQ(background("mainWindow"), "");
    EXPECT_EQ(view("mainWindow").style().backgroundColor, "#000000");
    for (const char* label : labels) EXPECT_EQ(colour(label), "#fff") << label;
    EXPECT_EQ(qrBox.style().backgroundColor, "#fff");

    tap("mainTopLogo");
    EXPECT_EQ(background("mainWindow"), "img/backgroundImage.png");
    EXPECT_EQ(view("mainWindow").style().backgroundColor.value_or(""), "");
    for (const char* label : labels) EXPECT_EQ(colour(label), "#555") << label;
    EXPECT_EQ(qrBox.style().backgroundColor, "transparent");
}

// On Android the logo cannot be tapped, so a tap leaves the image and the label colours as they
// were.
TEST_F(MainFlow, LogoDoesNothingElsewhere) {
    settings.device.osName = "android";
    logIn();
    EXPECT_FALSE(view("mainTopLogo").tappable()) << "a picture, not a control the keyboard stops on";
    tap("mainTopLogo");
    EXPECT_EQ(background("mainWindow"), "img/backgroundImage.png");
    EXPECT_EQ(colour("balanceUser"), "#555");
    // The flag sits lower where the header has no status bar over it.
    EXPECT_EQ(view("flagUser").placement().top, 61);
}

}  // namespace
}  // namespace quenlio::testing
