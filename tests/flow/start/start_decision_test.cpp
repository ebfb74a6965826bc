/*
 * Checks which view the start window opens on for a given store, and what its header and login
 * view show. A parameterized table maps store contents to the first view. In the table, an active
 * key and secret together lead to login, the counter with another key leads to the profile list,
 * and anything less leads to activation. The remaining tests check the login view's profile name,
 * labels, height and pressed-button images.
 */
#include <cctype>
#include <utility>
#include <vector>

#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// `properties` are written in order before start(), and `firstView` is the name startView() must
// return.
struct StoreState {
    const char* what;
    std::vector<std::pair<std::string, std::string>> properties;
    const char* firstView;
};

class StartDecision : public StartTest, public ::testing::WithParamInterface<StoreState> {};

TEST_P(StartDecision, OpensOnTheViewTheStoreCallsFor) {
    for (const auto& [key, value] : GetParam().properties) store.set(key, value);
    start();
    // The top window opens whatever the store holds; only the view under the header varies.
    EXPECT_TRUE(ui.isOpen(ui.find("topWindow")));
    EXPECT_EQ(startView(), GetParam().firstView);
}

INSTANTIATE_TEST_SUITE_P(
    StoreStates, StartDecision,
    ::testing::Values(StoreState{"empty", {}, "scanAPIView"},
                      StoreState{"only the counter", {{"nonce", "7"}}, "scanAPIView"},
                      StoreState{"key without secret", {{"api", "k"}}, "scanAPIView"},
                      StoreState{"secret without key", {{"secret", "s"}}, "scanAPIView"},
                      StoreState{"key without secret, with counter",
                                 {{"api", "k"}, {"nonce", "3"}},
                                 "profileWindow"},
                      StoreState{"counter and a currency choice",
                                 {{"nonce", "3"}, {"bob.currency", "EUR"}},
                                 "profileWindow"},
                      StoreState{"active profile", {{"api", "k"}, {"secret", "s"}}, "loginView"}),
    [](const auto& info) {
        // Descriptions contain spaces and commas, which test names may not. Each non-alphanumeric
        // character becomes '_', so "key without secret, with counter" becomes
        // "key_without_secret__with_counter".
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Three saved keys, two of them equal to the active key, so the choice between several matches is
// exercised.
TEST_F(StartTest, HeaderAndLoginViewShowTheActiveProfile) {
    store.set("carol.api", "another key");
    store.set("bob.api", kApiKey);
    store.set("dave.api", kApiKey);
    seedProfile();
    start();

    const fw::View& top = view("topWindow");
    EXPECT_EQ(top.title(), "Quenlio");
    EXPECT_EQ(top.style().backgroundImage, "img/backgroundImage.png");
    EXPECT_EQ(text("topSubtitle"), "MOBILE v3.14");
    EXPECT_EQ(view("topLogo").image(), "img/zolvex.png");
    // The first saved profile in the store's order whose key is the active one.
    EXPECT_EQ(text("loginProfile"), "bob");
    EXPECT_EQ(view("loginPass").hint(), "Enter your PIN");
    EXPECT_TRUE(view("loginPass").masked());
    EXPECT_EQ(view("loginPass").keyboard(), fw::Keyboard::NumbersAndPunctuation);
    EXPECT_EQ(text("resetNow"), "Discard");
    EXPECT_EQ(text("editNow"), "Edit");
    EXPECT_EQ(text("changeNow"), "Change Profile");
    // 380 on the 320 x 480 design, 88 more on this 320 x 568 display.
    EXPECT_EQ(view("loginView").placement().height, 468);
}

// No saved key matches the active one, so the name label is blank, though the login view still
// opens.
TEST_F(StartTest, LoginViewNamesNoProfileWhenNoneHoldsTheActiveKey) {
    store.set("bob.api", "another key");
    seedProfile();
    start();
    EXPECT_EQ(startView(), "loginView");
    EXPECT_EQ(text("loginProfile"), "");
}

// Each button shows a pressed image while held and its normal one after release. The login button
// swaps its image, while the discard button swaps its background.
TEST_F(StartTest, ButtonsSwapToTheirPressedImages) {
    seedProfile();
    start();
    touchDown("loginNow");
    EXPECT_EQ(view("loginNow").image(), "img/loginButtons.png");
    touchUp("loginNow");
    EXPECT_EQ(view("loginNow").image(), "img/loginButton.png");
    touchDown("resetNow");
    EXPECT_EQ(view("resetNow").style().backgroundImage, "img/buttons.png");
    touchUp("resetNow");
    EXPECT_EQ(view("resetNow").style().backgroundImage, "img/button.png");
}

}  // namespace
}  // namespace quenlio::testing
