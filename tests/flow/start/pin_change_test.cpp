/*
 * Tests cover the PIN change view, reached by Edit from the login view of a profile sealed under
 * 1234. Entries are checked locally in a fixed order, with the new PIN's length first, then empty
 * fields, then a mismatch, before any request is sent. An entry that passes proves the old PIN
 * with a signed info request, and the answer decides what happens. An error answer means an
 * invalid old PIN and clears the fields, while a 500 or a transport failure keeps them. Success
 * reseals the secret under the new PIN and returns to the login view. opened() and signatureOf()
 * show which PIN the stored secret answers to.
 */
#include <optional>

#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// The PIN change view, reached by "Edit" from the login view of alice's profile under "1234".
class PinChange : public StartTest {
  protected:
    void SetUp() override {
        seedSavedProfile("1234");
        start();
        // "55" is typed so that a later test can see the login view come back with the text it was
        // left with.
        type("loginPass", "55");
        tap("editNow");
    }
    // Every call types all three fields, overwriting what they held, and then taps save.
    void enter(const std::string& oldPin, const std::string& newPin,
               const std::string& confirmation) {
        type("editPasswordPass", oldPin);
        type("editPasswordPass_", newPin);
        type("editPasswordPass__", confirmation);
        tap("editPasswordNow");
    }
    bool fieldsEmpty() {
        return text("editPasswordPass").empty() && text("editPasswordPass_").empty() &&
               text("editPasswordPass__").empty();
    }
};

TEST_F(PinChange, EditShowsThePinChangeView) {
    EXPECT_EQ(startView(), "passwordWindow");
    EXPECT_EQ(view("editPasswordPass").hint(), "Enter old PIN");
    EXPECT_EQ(view("editPasswordPass_").hint(), "Enter new PIN");
    EXPECT_EQ(view("editPasswordPass__").hint(), "Confirm new PIN");
    EXPECT_TRUE(view("editPasswordPass__").masked());
    EXPECT_EQ(view("editPasswordNow").image(), "img/saveButton.png");
}

struct Entry {
    const char* what;
    const char *oldPin, *newPin, *confirmation;
    const char *title, *message;
};

class PinChangeChecks : public PinChange, public ::testing::WithParamInterface<Entry> {};

// A refused entry keeps all three fields as typed, sends nothing and leaves the stored secret
// unchanged.
TEST_P(PinChangeChecks, RefuseInOrderWithoutARequest) {
    const Entry& e = GetParam();
    const std::string stored = *store.get("secret");
    enter(e.oldPin, e.newPin, e.confirmation);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, e.title);
    EXPECT_EQ(alert()->message, e.message);
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(text("editPasswordPass"), e.oldPin);
    EXPECT_EQ(text("editPasswordPass_"), e.newPin);
    EXPECT_EQ(text("editPasswordPass__"), e.confirmation);
    EXPECT_EQ(store.get("secret"), stored);
}

constexpr const char* kLength = "PIN should be between 4-8 chars in length.";
// A short new PIN is reported even while the other fields are empty, and an empty field is
// reported before a mismatch. The 4-8 limit counts UTF-16 units: nine euro signs are 9 units, and
// four U+1F600 are 8 units, so a digit makes 9.
INSTANTIATE_TEST_SUITE_P(
    Entries, PinChangeChecks,
    ::testing::Values(
        Entry{"ShortNewPinBeforeEmptyFields", "", "123", "", "PIN Length", kLength},
        Entry{"NineCharacterNewPin", "1234", "123456789", "123456789", "PIN Length", kLength},
        // Lengths count UTF-16 units: nine euro signs, and four emoji (two units each) and a digit.
        Entry{"NineEuroSigns", "1234", "\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC",
              "\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC", "PIN Length", kLength},
        Entry{"FourEmojiAndADigit", "1234", "\U0001F600\U0001F600\U0001F600\U0001F6001",
              "\U0001F600\U0001F600\U0001F600\U0001F6001", "PIN Length", kLength},
        Entry{"EmptyOldPin", "", "5678", "5678", "Error", "Incomplete fields."},
        Entry{"EmptyConfirmationBeforeMismatch", "1234", "5678", "", "Error", "Incomplete fields."},
        Entry{"Mismatch", "1234", "5678", "5679", "PIN Mismatch",
              "Your PIN numbers did not match."}),
    [](const auto& info) { return std::string(info.param.what); });

// The upper bound from the accepting side: up to 8 UTF-16 units is a PIN, whatever its characters
// weigh in UTF-8, and the secret is sealed under exactly that text.
TEST_F(PinChange, NewPinsUpToEightUtf16UnitsAreAccepted) {
    // Each pass uses the previous pass's PIN as the old PIN. After the Success alert, Edit is
    // tapped again to return to the view.
    const std::string pins[] = {
        "12345678",                                          // 8 ASCII
        "\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC",  // 8 units, 24 bytes
        "\U0001F600\U0001F600\U0001F600\U0001F600",          // 8 units, 4 characters
        "\U0001F600\U0001F600",                              // 4 units, 2 characters
        "\u00E9t\u00E9s",                                    // 4 units, 6 bytes
    };
    std::string current = "1234";
    for (const std::string& pin : pins) {
        SCOPED_TRACE(pin);
        const std::size_t before = requestCount();
        enter(current, pin, pin);
        // The message, which reads alert()->message, is evaluated only when the check fails, which
        // is when an alert exists.
        EXPECT_EQ(alert(), nullptr) << alert()->message;
        ASSERT_EQ(requestCount(), before + 1);
        respondJson(infoAnswer({"trade"}));
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title, "Success");
        choose("Return");
        // The stored secret must open under exactly the new PIN text, whatever its UTF-8 length.
        EXPECT_EQ(opened(*store.get("secret"), pin), kSecret);
        current = pin;
        tap("editNow");
    }
}

// The stored nonce 9 becomes nonce=10 in the body, signed with the key that the correct old PIN
// opens. The indicator reads "Changing PIN".
TEST_F(PinChange, ProvesTheOldPinWithASignedInfoRequest) {
    store.set("nonce", "9");
    enter("1234", "5678", "5678");
    ASSERT_EQ(requestCount(), 1u);
    const fw::HttpRequest& r = lastRequest();
    EXPECT_EQ(path(r), "/api/0/info.php");
    EXPECT_EQ(r.body, "nonce=10");
    EXPECT_EQ(header(r, "Rest-Key"), kApiKey);
    EXPECT_EQ(header(r, "Rest-Sign"), signatureOf("nonce=10"));
    EXPECT_EQ(r.timeoutMs, 7500);
    EXPECT_EQ(ui.indicator().message(), "Changing PIN");
    EXPECT_TRUE(ui.indicator().visible());
    EXPECT_EQ(app->ost->request().body, "nonce=10");
}

// The old PIN has no length check: twelve characters are still sent for the exchange to judge.
TEST_F(PinChange, OldPinOfAnyLengthIsPutToTheExchange) {
    enter("123456789012", "5678", "5678");
    EXPECT_EQ(requestCount(), 1u);
}

// Any error text is replaced by "Entered PIN was invalid", and all three fields are cleared, while
// the view and the stored secret stay.
TEST_F(PinChange, AnyErrorAnswerMeansAnInvalidPin) {
    const std::string stored = *store.get("secret");
    enter("9999", "5678", "5678");
    respondJson({{"error", "Invalid signature"}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "Entered PIN was invalid");
    EXPECT_TRUE(fieldsEmpty());
    EXPECT_EQ(startView(), "passwordWindow");
    EXPECT_EQ(store.get("secret"), stored);
    EXPECT_FALSE(ui.indicator().visible());
}

// A 500 ends silently with the fields kept. A transport failure shows its text and also keeps the
// fields and the secret.
TEST_F(PinChange, OtherStatusAndTransportFailureKeepTheFields) {
    const std::string stored = *store.get("secret");
    enter("1234", "5678", "5678");
    respond(500, "{}");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(ui.indicator().visible());
    EXPECT_EQ(text("editPasswordPass_"), "5678");

    tap("editPasswordNow");
    fail("Connection refused");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "Connection refused");
    EXPECT_EQ(text("editPasswordPass"), "1234");
    EXPECT_EQ(store.get("secret"), stored);
    EXPECT_EQ(startView(), "passwordWindow");
}

// The new container opens under 5678 and not under 1234. The login view returns with "55" and the
// profile name shown.
TEST_F(PinChange, SuccessSealsTheSecretUnderTheNewPinOnly) {
    enter("1234", "5678", "5678");
    respondJson(infoAnswer({"trade"}));

    const std::string stored = *store.get("secret");
    EXPECT_EQ(opened(stored, "5678"), kSecret);
    EXPECT_NE(opened(stored, "1234"), kSecret);
    // The saved profile holding the active key follows, so choosing it later needs the new PIN.
    EXPECT_EQ(store.get("alice.secret"), stored);
    EXPECT_TRUE(fieldsEmpty());
    EXPECT_FALSE(ui.indicator().visible());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Success");
    EXPECT_EQ(alert()->message, "PIN changed successfully.");
    EXPECT_EQ(startView(), "loginView");
    EXPECT_EQ(text("loginPass"), "55") << "the login view comes back as it was left";
    EXPECT_EQ(text("loginProfile"), "alice");
}

// After the change, a login with 1234 signs with the wrong key, while 5678 signs correctly.
TEST_F(PinChange, LoginAfterwardsNeedsTheNewPin) {
    enter("1234", "5678", "5678");
    respondJson(infoAnswer({"trade"}));
    choose("Return");

    type("loginPass", "1234");
    tap("loginNow");
    EXPECT_NE(header(lastRequest(), "Rest-Sign"), signatureOf(*lastRequest().body));
    respondJson({{"error", "Invalid signature"}});
    choose("Return");

    type("loginPass", "5678");
    tap("loginNow");
    EXPECT_EQ(header(lastRequest(), "Rest-Sign"), signatureOf(*lastRequest().body));
}

// The saved profile's key differs from the active one, so its secret stays sealed under 1234 while
// the active secret moves to 5678.
TEST_F(PinChange, SavedProfileOfAnotherKeyIsLeftAlone) {
    store.set("alice.api", "older key");
    enter("1234", "5678", "5678");
    respondJson(infoAnswer({"trade"}));
    EXPECT_EQ(opened(*store.get("secret"), "5678"), kSecret);
    EXPECT_EQ(opened(*store.get("alice.secret"), "1234"), kSecret);
}

// A second attempt with a wrong old PIN while the first is still under way must not change
// what the accepted first attempt stores.
TEST_F(PinChange, AcceptedAttemptStoresItsOwnSecret) {
    enter("1234", "5678", "5678");
    enter("0000", "5678", "5678");
    ASSERT_EQ(requestCount(), 2u);
    // Request 0 belongs to the attempt with the correct old PIN 1234, and its success must store a
    // secret that opens under 5678.
    respond(0, 200, infoAnswer({"trade"}).dump());
    EXPECT_EQ(opened(*store.get("secret"), "5678"), kSecret);
}

}  // namespace
}  // namespace quenlio::testing
