/*
 * Covers the Send tab's "send bitcoins" button: whether a tap looks up a short name or confirms at
 * once, how the short-address service's answer chooses the destination, and what a confirmed send
 * posts. It also covers how success or each kind of failure leaves the fields and balances. Two
 * parameterized suites drive the decision and the lookup answer. The TransferFlow tests cover
 * confirmation order, the idle timer, refresh and button images. Nonces are read from the store
 * before and after each step to show that one is drawn only when a send is confirmed.
 */
#include "tests/flow/transfer/transfer_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

constexpr const char* kShortHost = "https://short.test/";

// What one tap of "send bitcoins" does with the address field's text.
struct DecisionCase {
    const char* typed;
    const char* lookup;   // the short-address request's URL; empty: no lookup
    const char* confirm;  // the confirmation shown at once; empty: none
};

class SendDecision : public TransferFlow, public ::testing::WithParamInterface<DecisionCase> {};

// Characters are counted, not bytes, and white space counts too. Text of one to ten characters
// starts a bodiless GET to the short-address host, with no Rest-Key and no busy indicator. Longer
// text opens the confirmation immediately, using the text exactly as typed.
TEST_P(SendDecision, LooksUpNamesOfTenCharactersOrFewerAndConfirmsLongerTextsAsTyped) {
    logIn();
    openTransfer();
    // Read before the tap, so the final check proves that neither a lookup nor an open
    // confirmation draws a nonce.
    const std::string nonceBefore = storedNonce();
    type("withdrawAmount", "1");
    type("withdrawAddress", GetParam().typed);
    tap("withdrawNow");

    const std::string lookup = GetParam().lookup;
    if (lookup.empty()) {
        EXPECT_EQ(requestCount(), 0u);
    } else {
        ASSERT_EQ(requestCount(), 1u);
        EXPECT_EQ(request(0).method, "GET");
        EXPECT_EQ(request(0).url, lookup);
        EXPECT_FALSE(request(0).body.has_value());
        EXPECT_EQ(header(request(0), "Content-Type"), "text/html");
        EXPECT_EQ(header(request(0), "Rest-Key"), "");
        EXPECT_FALSE(indicatorShown());
    }
    EXPECT_EQ(alertMessage(), GetParam().confirm);
    EXPECT_EQ(storedNonce(), nonceBefore) << "nothing is drawn before a confirmed send";
}

// Empty text does nothing at all. " abcdefghij " is twelve characters, so it is confirmed with its
// spaces intact. Ten é's count as ten characters and are looked up, each é escaped as its two
// UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Transfer, SendDecision,
    ::testing::Values(
        DecisionCase{"", "", ""}, DecisionCase{"abcdefghij", "https://short.test/abcdefghij", ""},
        DecisionCase{"abcdefghijk", "", "Send 1\u0E3F to abcdefghijk?"},
        DecisionCase{" abcdefghij ", "", "Send 1\u0E3F to  abcdefghij ?"},
        // Every byte other than a letter or digit is escaped, so the name stays one segment.
        DecisionCase{"a b/c.\u00E9?", "https://short.test/a%20b%2Fc%2E%C3%A9%3F", ""},
        // Dots and the other unreserved marks too: a server would resolve "/.." to "/".
        DecisionCase{"..", "https://short.test/%2E%2E", ""},
        DecisionCase{"-._~", "https://short.test/%2D%2E%5F%7E", ""},
        DecisionCase{
            "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
            "https://short.test/%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9",
            ""}));

// What the short-address service's answer to "bob" leads to.
struct LookupCase {
    int status;
    const char* answer;
    const char* title;  // of the alert that follows; empty: none
    const char* message;
    const char* btca;  // sent on "Yes"; empty: no confirmation
};

class LookupAnswer : public TransferFlow, public ::testing::WithParamInterface<LookupCase> {};

// The lookup for "bob" is answered with each case's status and body, and the resulting alert is
// checked. A case with btca then chooses "Yes" and expects the send body in the order group1,
// nonce, btca, amount. Cases without btca must leave "bob" in the field and send nothing more.
TEST_P(LookupAnswer, DecidesTheDestination) {
    logIn();
    openTransfer();
    type("withdrawAmount", "0.5");
    type("withdrawAddress", "bob");
    tap("withdrawNow");
    ASSERT_EQ(requestCount(), 1u);
    respond(0, GetParam().status, GetParam().answer);

    EXPECT_EQ(alertTitle(), GetParam().title);
    EXPECT_EQ(alertMessage(), GetParam().message);
    EXPECT_FALSE(indicatorShown());
    const std::string btca = GetParam().btca;
    if (btca.empty()) {
        if (alert()) choose("Return");
        EXPECT_EQ(requestCount(), 1u);
        EXPECT_EQ(text("withdrawAddress"), "bob");
        return;
    }
    choose("Yes");
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(body(1), "group1=BTC&" + nonce(1) + "&btca=" + btca + "&amount=0.5");
}

// An empty 200 answer alerts "Invalid Address". "shortaddr" is nine characters, so "bob" itself is
// confirmed. "abcdefgh\n\n\n" is eleven characters before trimming, so it counts as an address,
// and its trimmed form is sent. Any answer with a non-200 status shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Transfer, LookupAnswer,
    ::testing::Values(
        LookupCase{200, "", "Error", "Invalid Address", ""},
        // Ten characters or fewer are no address: the typed name goes on, and the exchange decides.
        LookupCase{200, "shortaddr", "Send", "Send 0.5\u0E3F to bob?", "bob"},
        LookupCase{200, "1BoatSLRHtKNngkdXEeobR76b53LETtpyT\r\n", "Send",
                   "Send 0.5\u0E3F to 1BoatSLRHtKNngkdXEeobR76b53LETtpyT?",
                   "1BoatSLRHtKNngkdXEeobR76b53LETtpyT"},
        LookupCase{200, " \t1BoatSLRHtKNngkdXEeobR76b53LETtpyT \n", "Send",
                   "Send 0.5\u0E3F to 1BoatSLRHtKNngkdXEeobR76b53LETtpyT?",
                   "1BoatSLRHtKNngkdXEeobR76b53LETtpyT"},
        // Counted before trimming: eleven characters of which three are white space.
        LookupCase{200, "abcdefgh\n\n\n", "Send", "Send 0.5\u0E3F to abcdefgh?", "abcdefgh"},
        LookupCase{404, "1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "", "", ""},
        LookupCase{500, "", "", "", ""}));

// A transport failure on the lookup alerts nothing and triggers no retry or send. The typed name
// stays in the field.
TEST_F(TransferFlow, AFailedLookupDoesNothingAtAll) {
    logIn();
    openTransfer();
    type("withdrawAddress", "bob");
    tap("withdrawNow");
    fail(0);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(text("withdrawAddress"), "bob");
}

// A leading zero is written into the amount field at tap time, before the confirmation opens. "No"
// is the cancel button at index 1 and leaves both fields and the stored nonce unchanged.
TEST_F(TransferFlow, NoInTheConfirmationDrawsNoNonceAndSendsNothing) {
    logIn();
    openTransfer();
    const std::string nonceBefore = storedNonce();
    type("withdrawAmount", ".25");
    type("withdrawAddress", kAddress);
    tap("withdrawNow");
    EXPECT_EQ(text("withdrawAmount"), "0.25") << "the zero goes into the field itself";
    EXPECT_EQ(alertMessage(), std::string("Send 0.25\u0E3F to ") + kAddress + "?");
    EXPECT_EQ(alert()->cancelIndex, 1);
    choose("No");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(storedNonce(), nonceBefore);
    EXPECT_EQ(text("withdrawAmount"), "0.25");
    EXPECT_EQ(text("withdrawAddress"), kAddress);
}

// The address is trimmed (two spaces before it, one after) and ".5" goes out as 0.5. On success,
// the status loses its tags, both fields empty, and btcs and usds are stored. A ticker request
// then starts the balance refresh.
TEST_F(TransferFlow, AConfirmedSendIsSignedInFieldOrderAndASuccessEmptiesTheFields) {
    logIn();
    openTransfer();
    type("withdrawAmount", ".5");
    type("withdrawAddress", std::string("  ") + kAddress + " ");
    tap("withdrawNow");
    choose("Yes");

    ASSERT_EQ(requestCount(), 1u);
    const fw::HttpRequest& r = request(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://exchange.test/api/0/withdraw.php");
    const std::string expected = "group1=BTC&" + nonce(1) + "&btca=" + kAddress + "&amount=0.5";
    EXPECT_EQ(body(0), expected);
    EXPECT_EQ(header(r, "Rest-Key"), kApiKey);
    EXPECT_EQ(header(r, "Rest-Sign"), app->signData(expected));
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(busyMessage(), "Withdrawing Bitcoins");

    respond(0, 200,
            json{{"status", "Sent <b>0.5</b> BTC"},
                 {"trx", "ab12"},
                 {"btcs", "1.0"},
                 {"usds", "250.00000"}}
                .dump());
    EXPECT_EQ(alertTitle(), "Send Bitcoins");
    EXPECT_EQ(alertMessage(), "Sent 0.5 BTC");
    EXPECT_EQ(text("withdrawAmount"), "");
    EXPECT_EQ(text("withdrawAddress"), "");
    EXPECT_EQ(app->balance["btcs"], "1.0");
    EXPECT_EQ(app->balance["usds"], "250.00000");
    EXPECT_FALSE(indicatorShown());
    ASSERT_EQ(requestCount(), 2u) << "the balances are refreshed";
    EXPECT_EQ(path(request(1)), "/api/1/BTCUSD/public/ticker");
}

// Whatever goes wrong, the fields keep what the user typed and no refresh follows.
TEST_F(TransferFlow, AFailedSendKeepsTheFields) {
    // An entry with status 0 is failed through the transport; every other entry is answered with
    // its status and body.
    struct Outcome {
        const char* what;
        int status;  // 0: transport failure
        std::string answer;
        const char* title;
        const char* message;
    };
    // Only an error member or a transport failure raises an alert. Other statuses and JSON that is
    // not an object just hide the indicator.
    const Outcome outcomes[] = {
        {"error answer", 200, json{{"error", "Not <i>enough</i> funds"}}.dump(), "Error",
         "Not enough funds"},
        {"other status", 503, "", "", ""},
        {"not JSON", 200, "<html>", "", ""},
        {"JSON null", 200, "null", "", ""},
        {"JSON list", 200, "[]", "", ""},
        {"JSON text", 200, "\"ok\"", "", ""},
        {"JSON number", 200, "5", "", ""},
        {"failure", 0, "", "Error", "The request timed out."},
    };
    logIn();
    openTransfer();
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.what);
        const std::size_t before = requestCount();
        // Unlike ".25", the negative "-.5" gets no leading zero and goes out exactly as typed.
        type("withdrawAmount", "-.5");
        type("withdrawAddress", kAddress);
        tap("withdrawNow");
        choose("Yes");
        ASSERT_EQ(requestCount(), before + 1);
        EXPECT_NE(body(before).find("&amount=-.5"), std::string::npos) << "sent as typed";
        if (o.status == 0)
            fail(before);
        else
            respond(before, o.status, o.answer);
        EXPECT_FALSE(indicatorShown());
        EXPECT_EQ(alertTitle(), o.title);
        EXPECT_EQ(alertMessage(), o.message);
        if (alert()) choose("Return");
        EXPECT_EQ(text("withdrawAmount"), "-.5");
        EXPECT_EQ(text("withdrawAddress"), kAddress);
        EXPECT_EQ(requestCount(), before + 1);
    }
}

TEST_F(TransferFlow, AnEmptyAmountIsConfirmedAndSentEmpty) {
    logIn();
    openTransfer();
    type("withdrawAddress", kAddress);
    tap("withdrawNow");
    EXPECT_EQ(alertMessage(), std::string("Send \u0E3F to ") + kAddress + "?");
    choose("Yes");
    EXPECT_EQ(body(0), "group1=BTC&" + nonce(1) + "&btca=" + kAddress + "&amount=");
}

// Both confirmations are open before either is chosen. The later one is on top, so request 0
// carries the second address and nonce(1), and the earlier confirmation gets nonce(2). Each answer
// acts on its own send: the error keeps the fields, and the later success empties them.
TEST_F(TransferFlow, EachConfirmationSendsWhatItNamed) {
    logIn();
    openTransfer();
    const std::string first = std::string(kAddress);
    const std::string second = "1CounterpartyXXXXXXXXXXXXXXXUWLpVr";
    type("withdrawAmount", "1");
    type("withdrawAddress", first);
    tap("withdrawNow");
    type("withdrawAmount", "2");
    type("withdrawAddress", second);
    tap("withdrawNow");
    EXPECT_EQ(app->withdrawWindow->btcaddress, second);

    choose("Yes");  // the later one, on top
    choose("Yes");
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(body(0), "group1=BTC&" + nonce(1) + "&btca=" + second + "&amount=2");
    EXPECT_EQ(body(1), "group1=BTC&" + nonce(2) + "&btca=" + first + "&amount=1");
    // Each completion acts on its own answer.
    respond(1, 200, json{{"error", "Not enough funds"}}.dump());
    EXPECT_EQ(alertMessage(), "Not enough funds");
    choose("Return");
    EXPECT_EQ(text("withdrawAddress"), second);
    respond(0, 200, json{{"status", "Sent"}}.dump());
    EXPECT_EQ(alertTitle(), "Send Bitcoins");
    EXPECT_EQ(text("withdrawAddress"), "");
}

// The lookup's answer opens a confirmation on top of the one already open. Request 0 is the
// lookup; requests 1 and 2 carry the looked-up address and then the typed address.
TEST_F(TransferFlow, ALookupAnsweredWhileAnotherConfirmationIsOpenDoesNotChangeIt) {
    logIn();
    openTransfer();
    type("withdrawAmount", "1");
    type("withdrawAddress", "bob");
    tap("withdrawNow");  // lookup 0
    type("withdrawAddress", kAddress);
    tap("withdrawNow");  // confirmation of the typed address
    respond(0, 200, "1BobBobBobBobBobBobBobBobBobBobBob");
    choose("Yes");  // the lookup's confirmation, on top
    choose("Yes");
    ASSERT_EQ(requestCount(), 3u);
    EXPECT_NE(body(1).find("btca=1BobBobBobBobBobBobBobBobBobBobBob&"), std::string::npos);
    EXPECT_NE(body(2).find(std::string("btca=") + kAddress + "&"), std::string::npos);
}

// Each control is tapped after USER_TIMEOUT - 10 of idleness, and the window stays open after each
// tap. After the last tap, USER_TIMEOUT - 1 keeps the window open, and one more tick closes it.
// That shows the timer restarted at the tap.
TEST_F(TransferFlow, TheSendButtonTheScanAndTheRefreshRestartTheIdleTimer) {
    logIn();
    openTransfer();
    for (const char* control : {"withdrawNow", "withdrawRScan", "withdrawRefresh"}) {
        SCOPED_TRACE(control);
        advance(App::USER_TIMEOUT - 10);
        ASSERT_TRUE(ui.isOpen(app->mainWindow->mainWindow));
        tap(control);
        // Cancels the capture that the scan tap opened, so it is not still pending when the next
        // control is tapped.
        if (scanner.pending()) scanner.cancel();
    }
    advance(App::USER_TIMEOUT - 1);
    EXPECT_TRUE(ui.isOpen(app->mainWindow->mainWindow));
    advance(1);
    EXPECT_FALSE(ui.isOpen(app->mainWindow->mainWindow));
}

// The refresh starts with the ticker under "Reloading". The whole chain is then answered, and none
// of its requests asks for the deposit address.
TEST_F(TransferFlow, TheRefreshControlReloadsTheBalancesButNotTheAddress) {
    logIn();
    openTransfer();
    tap("withdrawRefresh");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(request(0)), "/api/1/BTCUSD/public/ticker");
    EXPECT_EQ(busyMessage(), "Reloading");
    answerRefreshChain();
    for (std::size_t i = 0; i < requestCount(); ++i)
        EXPECT_NE(path(request(i)), "/api/0/btcAddress.php");
}

TEST_F(TransferFlow, ButtonsShowTheirPressedImagesWhileTouched) {
    logIn();
    touchDown("withdrawNow");
    EXPECT_EQ(background("withdrawNow"), "img/buttons.png");
    touchUp("withdrawNow");
    EXPECT_EQ(background("withdrawNow"), "img/button.png");
    touchDown("withdrawRScan");
    EXPECT_EQ(view("withdrawRScan").image(), "img/scanButtons.png");
    touchUp("withdrawRScan");
    EXPECT_EQ(view("withdrawRScan").image(), "img/scanButton.png");
}

}  // namespace
}  // namespace quenlio::testing
