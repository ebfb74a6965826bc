/*
 * Checks the live orders page. Its URL follows the currency known when the login is answered and
 * any later showCurrency call. Some account rights make it the first view after login. Its refresh
 * place is an empty control that sends nothing and does not restart the idle timer.
 */
#include "tests/flow/transfer/transfer_flow.h"

#include "app/main_menu.h"
#include "app/screens/live_window.h"

namespace quenlio::testing {
namespace {

TEST_F(TransferFlow, TheLivePageFollowsTheCurrencyOfTheLogin) {
    seedProfile();
    start();
    EXPECT_EQ(view("liveWindow").url(), "http://site.test/orders");
    EXPECT_FALSE(view("liveWindow").scalesPageToFit());
    type("loginPass", "1234");
    tap("loginNow");
    // The currency is stored while the login is still pending. The URL gains ?currency=EUR only
    // after the info answer, so the currency is read at that point.
    store.set("alice.currency", "EUR");
    respond(200, infoAnswer({"trade"}).dump());
    EXPECT_EQ(view("liveWindow").url(), "http://site.test/orders?currency=EUR");
    app->liveWindow->showCurrency("JPY");
    EXPECT_EQ(view("liveWindow").url(), "http://site.test/orders?currency=JPY");
}

// Which accounts see the live page first.
struct FirstViewCase {
    std::vector<std::string> rights;
    bool live;
};

class LiveFirst : public TransferFlow, public ::testing::WithParamInterface<FirstViewCase> {};

TEST_P(LiveFirst, IsTheFirstViewForReadersAndForAccountsWithoutRights) {
    logIn(GetParam().rights);
    EXPECT_EQ(shown("liveWindow"), GetParam().live);
    EXPECT_EQ(app->mainMenu->mainMenu->has(ui.find("liveRefresh")), GetParam().live);
    EXPECT_EQ(app->activeLink == app->mainWindow->liveLink, GetParam().live);
    if (GetParam().live) {
        EXPECT_EQ(background("liveLink"), "img/selectedBar.png");
    }
}

// The live page comes first for get_info alone, get_info with withdraw, no rights and merchant. It
// does not come first when trade is present or for withdraw alone.
INSTANTIATE_TEST_SUITE_P(Transfer, LiveFirst,
                         ::testing::Values(FirstViewCase{{"get_info"}, true},
                                           FirstViewCase{{"get_info", "withdraw"}, true},
                                           FirstViewCase{{}, true},
                                           FirstViewCase{{"merchant"}, true},
                                           FirstViewCase{{"trade", "get_info"}, false},
                                           FirstViewCase{{"withdraw"}, false}));

TEST_F(TransferFlow, TheLiveLinkShowsThePageWhoseRefreshPlaceDoesNothing) {
    logIn({"withdraw"});
    tap("liveLink");
    EXPECT_TRUE(shown("liveWindow"));
    ASSERT_TRUE(shown("liveRefresh"));
    EXPECT_EQ(view("liveRefresh").image(), "");
    EXPECT_EQ(view("liveWindow").url(), "http://site.test/orders?currency=USD");

    // The empty control is tapped ten units before the idle timeout. The logged-in window still
    // closes ten units later, so the tap did not restart the timer.
    advance(App::USER_TIMEOUT - 10);
    tap("liveRefresh");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(alert(), nullptr);
    advance(10);
    EXPECT_FALSE(ui.isOpen(app->mainWindow->mainWindow)) << "the empty control restarts nothing";
}

}  // namespace
}  // namespace quenlio::testing
