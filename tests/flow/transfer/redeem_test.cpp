/*
 * Exercises the Redeem tab of the Transfer view. Each test logs in, opens Transfer, switches to
 * Redeem, types into the fields, taps controls, and then answers the fake transport or scanner by
 * request index. It checks the request bodies, signatures, alerts and field texts. Because Redeem
 * derives from TransferFlow, request indexes and nonces count from zero after the login's refresh
 * chain, so index 0 is the first request a test causes. A test must tap before it can respond to
 * or fail the request that the tap produced.
 */
#include "tests/flow/transfer/transfer_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

class Redeem : public TransferFlow {
  protected:
    // Logs in first, so that the request and nonce bases are set before any Redeem request is
    // counted. The assertion confirms that the Redeem tab is showing before a test types into it.
    void openRedeem() {
        logIn();
        openTransfer();
        tap("transferRedeemLink");
        ASSERT_TRUE(shown("withdrawRedeemNow"));
    }
};

// The length counts characters, not bytes. Four é's are eight UTF-8 bytes and are still not sent;
// five are sent. "  ab " is sent because its three spaces count toward the five. A key that is too
// short produces neither a request nor an alert.
TEST_F(Redeem, KeysShorterThanFiveCharactersAreIgnoredSilently) {
    openRedeem();
    struct Key {
        const char* typed;
        bool sent;
    };
    const Key keys[] = {{"", false},     {"abcd", false}, {"\u00E9\u00E9\u00E9\u00E9", false},
                        {"abcde", true}, {"  ab ", true}, {"\u00E9\u00E9\u00E9\u00E9\u00E9", true}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.typed);
        // The count is taken afresh for each key because sent keys are never answered, so requests
        // pile up across iterations.
        const std::size_t before = requestCount();
        type("withdrawRedeemCode", k.typed);
        tap("withdrawRedeemNow");
        EXPECT_EQ(requestCount(), before + (k.sent ? 1 : 0));
        EXPECT_EQ(alert(), nullptr);
    }
}

// Both fields go out exactly as typed, spaces included. They are percent-encoded, so a leading or
// trailing space becomes %20 and "&" becomes %26. The signature covers that exact body.
TEST_F(Redeem, SendsTheKeyAndDescriptionAsTypedAndShowsTheResult) {
    openRedeem();
    type("withdrawRedeemCode", " 5KYZdUEo39z3FPrtuX2QbbwGnNP5zTd7yyr2SC1j299sBCnWjss ");
    type("withdrawRedeemDesc", "paper wallet & co!");
    tap("withdrawRedeemNow");
    ASSERT_EQ(requestCount(), 1u);
    const fw::HttpRequest& r = request(0);
    EXPECT_EQ(r.url, "https://exchange.test/api/0/redeemBtcPrivkey.php");
    // nonce(1) is the first nonce drawn since login, and keytype=auto is always appended after the
    // description.
    const std::string expected = nonce(1) +
                                 "&key=%205KYZdUEo39z3FPrtuX2QbbwGnNP5zTd7yyr2SC1j299sBCnWjss%20"
                                 "&description=paper%20wallet%20%26%20co!&keytype=auto";
    EXPECT_EQ(body(0), expected);
    EXPECT_EQ(header(r, "Rest-Key"), kApiKey);
    EXPECT_EQ(header(r, "Rest-Sign"), app->signData(expected));
    EXPECT_EQ(busyMessage(), "Redeeming Private Key");
    EXPECT_TRUE(indicatorShown());

    // The alert strips the <b> tags from status and then adds total.display and the address on
    // lines of their own. The btcs member does not trigger another request.
    respond(0, 200,
            json{{"status", "Coins <b>swept</b>"},
                 {"total", {{"value", "0.25"}, {"display", "0.25000000\u00A0BTC"}}},
                 {"address", "1SweptSweptSweptSweptSweptSwept11"},
                 {"btcs", "12.75"}}
                .dump());
    EXPECT_EQ(alertTitle(), "Redeem Success");
    EXPECT_EQ(
        alertMessage(),
        "Coins swept\n\nAmount: 0.25000000\u00A0BTC\nAddress: 1SweptSweptSweptSweptSweptSwept11");
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(text("withdrawRedeemCode"), "");
    EXPECT_EQ(text("withdrawRedeemDesc"), "");
    EXPECT_EQ(requestCount(), 1u) << "no balance refresh follows";
}

TEST_F(Redeem, AnEmptyDescriptionIsStillSent) {
    openRedeem();
    type("withdrawRedeemCode", "abcde");
    tap("withdrawRedeemNow");
    EXPECT_EQ(body(0), nonce(1) + "&key=abcde&description=&keytype=auto");
}

// There are three attempts on the same fields, at request indexes 0, 1 and 2. An error member
// alerts its text. A 502 with an empty body closes silently. A transport failure alerts the
// failure text. None of them clears the key or the description.
TEST_F(Redeem, AFailedRedeemKeepsBothFields) {
    openRedeem();
    type("withdrawRedeemCode", "abcdef");
    type("withdrawRedeemDesc", "mine");
    tap("withdrawRedeemNow");
    respond(0, 200, json{{"error", "Unknown key"}}.dump());
    EXPECT_EQ(alertMessage(), "Unknown key");
    // Dismisses the error alert so that the next tap acts on the Redeem view and not on the alert.
    choose("Return");
    tap("withdrawRedeemNow");
    respond(1, 502, "");
    EXPECT_EQ(alert(), nullptr);
    tap("withdrawRedeemNow");
    fail(2);
    EXPECT_EQ(alertMessage(), "The request timed out.");
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(text("withdrawRedeemCode"), "abcdef");
    EXPECT_EQ(text("withdrawRedeemDesc"), "mine");
}

// A scan is percent-decoded only, so "%20" turns into a trailing space. A "bitcoin:" prefix and
// its query stay in the key untouched. A scanner error alerts under the title "Error" and sends
// nothing.
TEST_F(Redeem, AScannedKeyIsPercentDecodedAndKeptWhole) {
    openRedeem();
    const std::pair<const char*, const char*> scans[] = {
        {"5KYZdUEo39z3FPrtuX2QbbwGnNP5zTd7yyr2SC1j299sBCnWjss%20",
         "5KYZdUEo39z3FPrtuX2QbbwGnNP5zTd7yyr2SC1j299sBCnWjss "},
        {"bitcoin:5KYZ?amount=1", "bitcoin:5KYZ?amount=1"},
    };
    for (const auto& [scanned, key] : scans) {
        tap("withdrawRedeemScan");
        scanner.answerText(scanned);
        EXPECT_EQ(text("withdrawRedeemCode"), key);
    }
    tap("withdrawRedeemScan");
    scanner.answerError("No code found");
    EXPECT_EQ(alertTitle(), "Error");
    EXPECT_EQ(alertMessage(), "No code found");
    EXPECT_EQ(requestCount(), 0u);
}

// Each button swaps to its pressed image on touch-down and returns to its normal image on
// touch-up.
TEST_F(Redeem, ButtonsShowTheirPressedImagesWhileTouched) {
    openRedeem();
    touchDown("withdrawRedeemNow");
    EXPECT_EQ(background("withdrawRedeemNow"), "img/buttons.png");
    touchUp("withdrawRedeemNow");
    EXPECT_EQ(background("withdrawRedeemNow"), "img/button.png");
    touchDown("withdrawRedeemScan");
    EXPECT_EQ(view("withdrawRedeemScan").image(), "img/scanButtons.png");
    touchUp("withdrawRedeemScan");
    EXPECT_EQ(view("withdrawRedeemScan").image(), "img/scanButton.png");
}

}  // namespace
}  // namespace quenlio::testing
