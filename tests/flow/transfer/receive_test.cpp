/*
 * Checks the Receive tab of the Transfer view. Choosing it sends a signed request for the BTC
 * address. When the address arrives, a bodiless GET looks up its short name, and the small QR page
 * draws a bitcoin: URI. Later tab choices load again until a short name arrives, which sets
 * gotAddressBTC to 1; a failed or 404 lookup leaves it at 0. Other tests cover an address error,
 * the large QR window opened from the small one, and which tab deposit-only and withdraw logins
 * land on.
 */
#include "tests/flow/transfer/transfer_flow.h"

#include <algorithm>

#include "app/screens/withdraw_window.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

class Receive : public TransferFlow {
  protected:
    // Opens the Transfer view on its Receive tab; the address request is request `index`.
    void chooseReceive(std::size_t index) {
        // Asserts that the tap sent exactly one request, so the caller passes the count of
        // requests made before it.
        tap("transferInLink");
        ASSERT_EQ(requestCount(), index + 1);
        ASSERT_EQ(path(request(index)), "/api/0/btcAddress.php");
    }
    void answerAddress(std::size_t index, const std::string& address = kAddress) {
        respond(index, 200, json{{"addr", address}}.dump());
    }
    std::string lookupUrl() const { return std::string("https://short.test/") + kAddress; }
};

TEST_F(Receive, LoadsTheAddressThenItsShortNameAndDrawsTheSmallQr) {
    logIn();
    openTransfer();
    chooseReceive(0);
    // The address request's body is the nonce text alone, and Rest-Sign is the signature of that
    // same text.
    EXPECT_EQ(body(0), nonce(1));
    EXPECT_EQ(header(request(0), "Rest-Sign"), app->signData(nonce(1)));
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Loading Address");
    EXPECT_FALSE(shown("withdrawMyAddressBox"));

    answerAddress(0);
    EXPECT_FALSE(indicatorShown()) << "hidden without waiting for the short name";
    EXPECT_EQ(text("withdrawMyAddressBTC"), kAddress);
    EXPECT_TRUE(shown("withdrawMyAddressBox"));
    EXPECT_EQ(view("withdrawMyAddressBox").url(), "qr.html");
    // The lookup is the second request: a GET with no body to the short-name service, with the
    // address appended to its URL.
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(request(1).method, "GET");
    EXPECT_EQ(request(1).url, lookupUrl());
    EXPECT_FALSE(request(1).body.has_value());
    EXPECT_EQ(header(request(1), "Content-Type"), "text/html");
    // The stored counter still matches the first nonce from its seventh character on, so the
    // lookup drew no nonce.
    EXPECT_EQ(storedNonce(), nonce(1).substr(6)) << "the lookup draws no nonce";

    runPending();  // the page reports its load
    EXPECT_EQ(
        scripts("withdrawMyAddressBox"),
        std::vector<std::string>{std::string("draw_qrcodenow(\"bitcoin:") + kAddress + "\", 5)"});

    respond(1, 200, "alice");
    // The short name appears under "or" on a new line after the host. For example, alice gives
    // "or\nshort.test/alice".
    EXPECT_EQ(text("withdrawMyAddressShortName"), "or\nshort.test/alice");
    EXPECT_EQ(app->gotAddressBTC, 1);

    // Received once: no later choice of the tab loads again.
    tap("transferOutLink");
    tap("transferInLink");
    EXPECT_EQ(requestCount(), 2u);
    EXPECT_TRUE(shown("withdrawMyAddress"));
}

TEST_F(Receive, LoadsAgainOnEachChoiceUntilTheShortNameHasArrived) {
    logIn();
    openTransfer();
    chooseReceive(0);
    answerAddress(0);
    // A failed lookup shows no alert and leaves gotAddressBTC at 0, so a later tab choice loads
    // again.
    fail(1);  // the lookup
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(text("withdrawMyAddressShortName"), "");
    EXPECT_EQ(app->gotAddressBTC, 0);

    tap("transferInLink");  // already shown: nothing
    EXPECT_EQ(requestCount(), 2u);
    tap("withdrawRefresh");  // the balances only
    answerRefreshChain();
    // Only another tab choice loads again. The refresh and leaving and re-entering the view send
    // nothing beyond the refresh chain.
    const std::size_t afterRefresh = requestCount();
    tap("liveLink");  // leaving and re-entering the view does not load either
    tap("withdrawLink");
    EXPECT_EQ(requestCount(), afterRefresh);

    // Coming from the Redeem tab reloads, and the new address replaces the old one in the label.
    tap("transferRedeemLink");
    chooseReceive(afterRefresh);
    answerAddress(afterRefresh, "1NewAddressNewAddressNewAddress111");
    EXPECT_EQ(text("withdrawMyAddressBTC"), "1NewAddressNewAddressNewAddress111");
    // A 404 lookup also leaves gotAddressBTC at 0.
    respond(afterRefresh + 1, 404, "");
    EXPECT_EQ(app->gotAddressBTC, 0);

    tap("transferOutLink");
    chooseReceive(afterRefresh + 2);
    answerAddress(afterRefresh + 2);
    // An empty short name still counts as received.
    respond(afterRefresh + 3, 200, "");
    EXPECT_EQ(text("withdrawMyAddressShortName"), "or\nshort.test/");
    EXPECT_EQ(app->gotAddressBTC, 1);
    tap("transferOutLink");
    tap("transferInLink");
    // afterRefresh + 4 counts two address requests and two lookups since the refresh. The last
    // choice added none.
    EXPECT_EQ(requestCount(), afterRefresh + 4);

    // Every load of the page drew the address shown at that moment.
    runPending();
    // The last draw uses the original address, because it was answered last.
    const auto drawn = scripts("withdrawMyAddressBox");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), std::string("draw_qrcodenow(\"bitcoin:") + kAddress + "\", 5)");
}

TEST_F(Receive, AnAddressErrorLeavesTheTabAsItWas) {
    logIn();
    openTransfer();
    chooseReceive(0);
    respond(0, 200, json{{"error", "<b>No</b> address yet"}}.dump());
    EXPECT_EQ(alertTitle(), "Error");
    EXPECT_EQ(alertMessage(), "No address yet");
    EXPECT_FALSE(indicatorShown());
    EXPECT_FALSE(shown("withdrawMyAddressBox"));
    EXPECT_EQ(requestCount(), 1u) << "no lookup without an address";
    EXPECT_EQ(app->gotAddressBTC, 0);
}

TEST_F(Receive, TappingTheQrOpensTheLargeWindowWithoutRestartingTheTimer) {
    logIn();
    openTransfer();
    chooseReceive(0);
    answerAddress(0);
    // The large window opens ten units before the idle timeout. The logged-in window still closes
    // ten units later, so opening it did not restart the timer.
    advance(App::USER_TIMEOUT - 10);
    tap("withdrawMyAddressBox");
    const std::string text = std::string("bitcoin:") + kAddress;
    EXPECT_EQ(view("qrWindow").title(), text);
    runPending();
    // The large window draws the same bitcoin: text with draw_qrcode at scale 8. The small box
    // uses draw_qrcodenow at scale 5.
    EXPECT_EQ(scripts("qrView"), std::vector<std::string>{"draw_qrcode(\"" + text + "\", 8)"});
    advance(10);
    EXPECT_FALSE(ui.isOpen(app->mainWindow->mainWindow));
    EXPECT_TRUE(ui.isOpen(ui.find("qrWindow"))) << "the QR window outlives the idle logout";
}

TEST_F(Receive, ADepositOnlyLoginTurnsToReceiveAndRequestsTheAddressAtOnce) {
    seedProfile();
    start();
    type("loginPass", "1234");
    tap("loginNow");
    // A login with only the deposit right selects the Receive tab. It sends the address request
    // while the login answer is being handled, without a tap.
    respond(200, infoAnswer({"deposit"}).dump());
    std::vector<std::string> paths;
    // transport.waiting lists the requests not yet answered, which here are those sent in response
    // to the login answer.
    for (const std::size_t i : transport.waiting()) paths.push_back(path(FlowTest::request(i)));
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/api/0/btcAddress.php"), paths.end());
    EXPECT_EQ(background("transferInLink"), "img/selectedBar.png");
    EXPECT_EQ(background("transferOutLink"), "img/menuBar.png");
    EXPECT_EQ(app->withdrawWindow->withdrawView, app->withdrawWindow->withdrawMyAddress);
}

TEST_F(Receive, WithWithdrawTheLoginLeavesTheSendTabAndLoadsNoAddress) {
    logIn({"withdraw", "deposit"});
    // With withdraw, the Send tab stays selected and no request goes to btcAddress.php.
    EXPECT_EQ(app->withdrawWindow->withdrawView, app->withdrawWindow->withdrawWindowSend);
    EXPECT_EQ(background("transferOutLink"), "img/selectedBar.png");
    for (std::size_t i = 0; i < FlowTest::requestCount(); ++i)
        EXPECT_NE(path(FlowTest::request(i)), "/api/0/btcAddress.php");
}

}  // namespace
}  // namespace quenlio::testing
