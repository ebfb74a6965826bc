/*
 * Tests the PIN setup step that follows activation. A parameterized test types a PIN and its
 * confirmation, then taps save. It then expects one of two outcomes: a refusal alert that leaves
 * the view, the fields and the store untouched, or a stored key and PIN-sealed secret followed at
 * once by a signed login request. The other tests check the setup view's hints and masking, that a
 * refused first login keeps what setup stored, and that rights granted at activation survive a
 * login answer that carries none. Each test starts through reachPinSetup, or through start plus
 * pairWith, so activation has always been answered first.
 */
#include <optional>

#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// One row of the table: `what` becomes the generated test's name, and `refusal` decides which
// alert, if any, the save must raise.
struct PinChoice {
    const char* what;
    const char* pin;
    const char* confirmation;
    std::optional<std::string> refusal;  // alert title; none when the PIN is taken
};

class PinSetup : public StartTest, public ::testing::WithParamInterface<PinChoice> {};

// Length is checked before the match: "123" against "999" differs and is too short, yet it expects
// the length alert, not the mismatch one.
TEST_P(PinSetup, ChecksLengthBeforeMatch) {
    const PinChoice& c = GetParam();
    reachPinSetup();
    type("savePasswordPass", c.pin);
    type("savePasswordPass_", c.confirmation);
    tap("savePasswordNow");

    if (c.refusal) {
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title, *c.refusal);
        // Only two titles occur in the table, so any title other than "PIN Length" is taken to
        // expect the mismatch text.
        EXPECT_EQ(alert()->message, *c.refusal == "PIN Length"
                                        ? "PIN should be between 4-8 chars in length."
                                        : "Your PIN numbers did not match.");
        EXPECT_EQ(startView(), "savePasswordView");
        EXPECT_EQ(text("savePasswordPass"), c.pin);
        EXPECT_EQ(text("savePasswordPass_"), c.confirmation);
        // A refusal stores nothing and sends nothing, so the count stays at 1, the activation
        // request alone.
        EXPECT_TRUE(store.keys().empty());
        EXPECT_EQ(requestCount(), 1u);
        return;
    }
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(store.get("api"), kApiKey);
    // The stored secret is a container: opening it with the PIN just chosen must give back the
    // secret from the activation answer.
    EXPECT_EQ(opened(store.get("secret").value_or(""), c.pin), kSecret);
    EXPECT_EQ(startView(), "loginView");
    EXPECT_EQ(text("loginProfile"), "");
    // The login follows at once, signed with the secret the new PIN guards.
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(path(lastRequest()), "/api/0/info.php");
    EXPECT_EQ(header(lastRequest(), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(lastRequest(), "Rest-Sign"), signatureOf(*lastRequest().body));
    EXPECT_EQ(ui.indicator().message(), "Logging in");
    EXPECT_TRUE(ui.indicator().visible());
}

// Three and nine characters are refused, four and eight are taken, and signs are allowed. An empty
// confirmation under a valid 4-character PIN draws the mismatch alert rather than the length one.
INSTANTIATE_TEST_SUITE_P(
    Pins, PinSetup,
    ::testing::Values(PinChoice{"ShortAndDifferent", "123", "999", "PIN Length"},
                      PinChoice{"NineCharacters", "123456789", "123456789", "PIN Length"},
                      PinChoice{"Empty", "", "", "PIN Length"},
                      PinChoice{"EmptyConfirmation", "1234", "", "PIN Mismatch"},
                      PinChoice{"Different", "12345678", "12345679", "PIN Mismatch"},
                      PinChoice{"FourCharacters", "1234", "1234", std::nullopt},
                      PinChoice{"EightLettersAndSigns", "ab-d+f*h", "ab-d+f*h", std::nullopt},
                      PinChoice{"FourNonAscii", "\u00e9\u00e9\u00e9\u00e9",
                                "\u00e9\u00e9\u00e9\u00e9", std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(StartTest, PinSetupViewAsksForANewPinTwice) {
    reachPinSetup();
    EXPECT_EQ(view("savePasswordPass").hint(), "Enter a new PIN");
    EXPECT_EQ(view("savePasswordPass_").hint(), "Confirm your PIN");
    EXPECT_TRUE(view("savePasswordPass").masked());
    EXPECT_TRUE(view("savePasswordPass_").masked());
    EXPECT_EQ(view("savePasswordNow").image(), "img/saveButton.png");
}

// Setup succeeds, but the login that follows is refused. The window stays on the login view with
// the server's error as the alert, and the stored key and PIN-sealed secret remain.
TEST_F(StartTest, RefusedLoginAfterSetupKeepsWhatWasStored) {
    reachPinSetup();
    type("savePasswordPass", "2468");
    type("savePasswordPass_", "2468");
    tap("savePasswordNow");
    respondJson({{"error", "Invalid API key"}});

    EXPECT_EQ(startView(), "loginView");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "Invalid API key");
    EXPECT_EQ(store.get("api"), kApiKey);
    EXPECT_EQ(opened(store.get("secret").value_or(""), "2468"), kSecret);
}

TEST_F(StartTest, LoginWithoutRightsKeepsTheActivationRights) {
    start();
    pairWith(
        activationAnswer(/*withdraw=*/false, /*trade=*/true, /*get_info=*/false, /*deposit=*/true));
    type("savePasswordPass", "1234");
    type("savePasswordPass_", "1234");
    tap("savePasswordNow");
    // The activation answer grants only trade and deposit, and this login answer has no rights
    // field, so the activation rights must still stand once the top window has closed.
    respondJson({{"Login", "alice"}, {"Trade_Fee", "0.5"}});

    EXPECT_FALSE(ui.isOpen(ui.find("topWindow")));
    EXPECT_TRUE(app->rights.trade);
    EXPECT_TRUE(app->rights.deposit);
    EXPECT_FALSE(app->rights.withdraw);
    EXPECT_FALSE(app->rights.get_info);
}

}  // namespace
}  // namespace quenlio::testing
