/*
 * Tests drive the activation screen of the start window: typing a key, tapping pair or scan, then
 * answering the one request or the scanner. They check the request that pairing builds, which is
 * an unsigned POST form with a fixed timeout and no nonce. An accepted answer fills app->api,
 * app->secret and four rights, then moves to the PIN setup view, while refused answers leave the
 * view, the typed key and the credentials as they were. Parameterised suites cover refused
 * outcomes and scanned texts, and the last tests check scanner errors and the view's fixed
 * contents.
 */
#include <optional>

#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// The key is percent-encoded in the body: the space becomes %20, '+' %2B, '/' %2F and '&' %26, so
// the '&' cannot open a new field. Unlike the login's info request, no Rest-Key or Rest-Sign
// header is sent and the stored nonce is not touched.
TEST_F(StartTest, PairingSendsTheKeyUnsignedWithTheDeviceIdentity) {
    start();
    type("scanAPIText", "AB cd+/=&x");
    tap("scanAPIPair");

    ASSERT_EQ(requestCount(), 1u);
    const fw::HttpRequest& r = lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://exchange.test/api/0/activate.php");
    EXPECT_EQ(r.body,
              "name=iPhone5%2C2.00%3A11%3A22%3A33%3A44%3A55"
              "&app=0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e94"
              "&key=AB%20cd%2B%2F%3D%26x");
    EXPECT_EQ(r.timeoutMs, 7500);
    EXPECT_TRUE(r.atMostOnce) << "each copy that arrives issues a key of its own";
    EXPECT_EQ(header(r, "Rest-Key"), "");
    EXPECT_EQ(header(r, "Rest-Sign"), "");
    EXPECT_FALSE(store.has("nonce")) << "an unsigned request draws no nonce";
    EXPECT_TRUE(ui.indicator().visible());
    EXPECT_EQ(ui.indicator().message(), "Activating Device");
}

// An empty field sends nothing and shows no alert. A key of only blanks is not trimmed: three
// spaces go out as %20%20%20.
TEST_F(StartTest, PairingNeedsAKeyButBlanksAreOne) {
    start();
    tap("scanAPIPair");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(alert(), nullptr);

    type("scanAPIText", "   ");
    tap("scanAPIPair");
    ASSERT_EQ(requestCount(), 1u);
    // rfind('&') takes the last field of the body, so the check does not depend on the name and
    // app fields before it.
    EXPECT_EQ(lastRequest().body->substr(lastRequest().body->rfind('&')), "&key=%20%20%20");
}

TEST_F(StartTest, AcceptedPairingTakesCredentialsAndFourRightsThenAsksForAPin) {
    start();
    // Merchant is set before the answer arrives, so the test can see that activation leaves it
    // alone even though the answer says false. Deposit is absent from the answer, so it must come
    // out false.
    app->rights.merchant = true;
    pairWith({{"Rest-Key", "KEY-1"},
              {"Secret", kSecret},
              {"Rights",
               {{"withdraw", true}, {"trade", false}, {"get_info", true}, {"merchant", false}}}});

    EXPECT_EQ(app->api, "KEY-1");
    EXPECT_EQ(app->secret, kSecret);
    EXPECT_TRUE(app->rights.withdraw);
    EXPECT_FALSE(app->rights.trade);
    EXPECT_TRUE(app->rights.get_info);
    EXPECT_FALSE(app->rights.deposit) << "a right the answer leaves out is not granted";
    EXPECT_TRUE(app->rights.merchant) << "activation never touches merchant";
    EXPECT_EQ(startView(), "savePasswordView");
    EXPECT_FALSE(ui.indicator().visible());
    // Until the PIN is saved, the credentials live only in app and the store holds no keys at all.
    EXPECT_TRUE(store.keys().empty()) << "nothing is stored before the PIN is saved";
}

// From a fresh start, a merchant right of true in the answer still leaves merchant false, while
// trade is taken.
TEST_F(StartTest, ActivationNeverGrantsMerchant) {
    start();
    pairWith({{"Rest-Key", "K"},
              {"Secret", kSecret},
              {"Rights", {{"merchant", true}, {"trade", true}}}});
    EXPECT_TRUE(app->rights.trade);
    EXPECT_FALSE(app->rights.merchant);
}

// Reaches activation again with stale PIN text: save 1234, refuse the login that follows, reset
// and confirm. The PIN fields then still hold 1234, and a new successful pairing must clear both
// of them.
TEST_F(StartTest, EverySuccessfulPairingOpensThePinSetupEmpty) {
    reachPinSetup();
    type("savePasswordPass", "1234");
    type("savePasswordPass_", "1234");
    tap("savePasswordNow");
    respondJson({{"error", "Invalid signature"}});  // the login after the save is refused
    choose("Return");
    tap("resetNow");
    choose("Yes");  // only the counter is left: back to activation
    ASSERT_EQ(startView(), "scanAPIView");
    EXPECT_EQ(text("savePasswordPass"), "1234") << "the PIN fields keep their text after a save";

    pairWith(activationAnswer());
    EXPECT_EQ(startView(), "savePasswordView");
    EXPECT_EQ(text("savePasswordPass"), "");
    EXPECT_EQ(text("savePasswordPass_"), "");
}

// One refused pairing. A status of 0 passes the body text to fail() as a transport error; any
// other status goes to respond(). No alertMessage means no alert is expected.
struct PairingFailure {
    const char* what;
    int status;  // 0: transport failure
    const char* body;
    std::optional<std::string> alertMessage;
};

class RefusedPairing : public StartTest, public ::testing::WithParamInterface<PairingFailure> {};

// Whatever the outcome, the indicator goes away, scanAPIView stays with the typed key, and api,
// secret and trade stay empty or false.
TEST_P(RefusedPairing, KeepsTheActivationViewAndItsKey) {
    const PairingFailure& c = GetParam();
    start();
    type("scanAPIText", "MY-KEY");
    tap("scanAPIPair");
    if (c.status == 0)
        fail(c.body);
    else
        respond(c.status, c.body);

    EXPECT_FALSE(ui.indicator().visible());
    if (c.alertMessage) {
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title, "Error");
        EXPECT_EQ(alert()->message, *c.alertMessage);
        // A pairing error alert offers a single Return button.
        EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Return"});
    } else {
        EXPECT_EQ(alert(), nullptr);
    }
    EXPECT_EQ(startView(), "scanAPIView");
    EXPECT_EQ(text("scanAPIText"), "MY-KEY");
    EXPECT_EQ(app->api, "");
    EXPECT_EQ(app->secret, "");
    EXPECT_FALSE(app->rights.trade);
}

// An error field wins even when credentials come with it, and its markup is stripped from the
// message. An empty error still alerts, with an empty message. A 500, or a body that is not JSON,
// ends with no alert even when it carries credentials. A transport failure shows its own text.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RefusedPairing,
    ::testing::Values(
        PairingFailure{
            "ErrorAnswer", 200,
            R"({"error":"<b>Invalid</b> key","Rest-Key":"K","Secret":"S","Rights":{"trade":true}})",
            "Invalid key"},
        PairingFailure{"EmptyError", 200, R"({"error":""})", ""},
        PairingFailure{"Status500", 500, R"({"Rest-Key":"K","Secret":"S"})", std::nullopt},
        PairingFailure{"NotJson", 200, "<html>busy</html>", std::nullopt},
        PairingFailure{"TimeOut", 0, "Request timed out", "Request timed out"}),
    [](const auto& info) { return std::string(info.param.what); });

// scanned is the text the scanner returns, and field is what scanAPIText must hold afterwards.
struct ScannedKey {
    const char* scanned;
    const char* field;
};

class ActivationScan : public StartTest, public ::testing::WithParamInterface<ScannedKey> {};

// Only the first occurrence of the activation prefix is removed, wherever it stands. %XX and
// %uXXXX escapes are decoded and '+' is kept. %C3%A9 yields the two characters U+00C3 and U+00A9,
// one per escape. Malformed escapes such as %zz and a trailing %4 stay as they are.
TEST_P(ActivationScan, RemovesTheFirstPrefixAndPercentDecodes) {
    start();
    type("scanAPIText", "typed");
    tap("scanAPINow");
    ASSERT_TRUE(scanner.answerText(GetParam().scanned));
    EXPECT_EQ(text("scanAPIText"), GetParam().field);
    EXPECT_EQ(requestCount(), 0u) << "a scan does not start the pairing";
}

INSTANTIATE_TEST_SUITE_P(Texts, ActivationScan,
                         ::testing::Values(ScannedKey{"zolvex.activate://KEY%41", "KEYA"},
                                           ScannedKey{"plain%u0041+", "plainA+"},
                                           ScannedKey{"before zolvex.activate://K", "before K"},
                                           ScannedKey{"zolvex.activate://a zolvex.activate://b",
                                                      "a zolvex.activate://b"},
                                           ScannedKey{"zolvex.activate://%C3%A9", "\u00C3\u00A9"},
                                           ScannedKey{"%zz%4", "%zz%4"}));

// Each scanner call is asserted to succeed, so each tap on scanAPINow must have opened the
// scanner. A cancel shows nothing, and an error shows its text in an Error alert; in both cases
// the typed text stays.
TEST_F(StartTest, ScannerErrorAlertsAndCancelChangesNothing) {
    start();
    type("scanAPIText", "typed");
    tap("scanAPINow");
    ASSERT_TRUE(scanner.cancel());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(text("scanAPIText"), "typed");

    tap("scanAPINow");
    ASSERT_TRUE(scanner.answerError("No camera"));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "No camera");
    EXPECT_EQ(text("scanAPIText"), "typed");
}

TEST_F(StartTest, ActivationViewShowsItsControlsAndSetupText) {
    start();
    EXPECT_EQ(view("scanAPIText").hint(), "Activation Key");
    EXPECT_EQ(view("scanAPINow").image(), "img/scanButton.png");
    EXPECT_EQ(view("scanAPIPair").image(), "img/pairButton.png");
    EXPECT_EQ(
        text("scanAPIInstructions"),
        "Initial Setup\n\nTo use Quenlio, you will need to pair the application with your "
        "account.  Login to Zolvex and visit your settings page in your browser.  Then, "
        "grant access to a new application and scan the QR Code or copy and paste the "
        "Activation Key.\n\nFor more information, please visit us at http://site.test/mobile");
    // Pressing the pair button swaps in the pressed image, whose name ends in "Buttons.png"
    // instead of "Button.png".
    touchDown("scanAPIPair");
    EXPECT_EQ(view("scanAPIPair").image(), "img/pairButtons.png");
}

}  // namespace
}  // namespace quenlio::testing
