#include "tests/flow/stored_state/stored_state_flow.h"

namespace quenlio::testing {
namespace {

// alice's key is active, under "1234", and has no saved profile yet; bob has one.
class ProfileCopies : public StoredStateFlow {
  protected:
    void SetUp() override {
        seedProfile("1234");
        store.set("bob.api", "bob key");
        store.set("bob.secret", "bob container");
    }
    void tapLogin() {
        type("loginPass", "1234");
        tap("loginNow");
    }
    bool loggedIn() { return ui.isOpen(ui.find("mainWindow")); }
    // The name part of every saved profile key.
    std::vector<std::string> profileKeys() {
        std::vector<std::string> found;
        for (const auto& key : store.keys())
            if (key.ends_with(".api") || key.ends_with(".secret")) found.push_back(key);
        return found;
    }
};

TEST_F(ProfileCopies, FirstLoginSavesTheKeyAndContainerItSent) {
    const std::string container = *store.get("secret");
    startOnDisk();
    tapLogin();
    answerAll();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(store.get("alice.api"), kApiKey);
    EXPECT_EQ(store.get("alice.secret"), container);
}

// While alice's login is under way the user makes bob's profile active, or discards alice's:
// her late answer neither saves a copy nor opens the logged-in window.
class LateLoginAnswer : public ProfileCopies, public ::testing::WithParamInterface<bool> {};

TEST_P(LateLoginAnswer, ForAKeyNoLongerActiveSavesNothingAndOpensNothing) {
    const bool discard = GetParam();
    startOnDisk();
    tapLogin();
    if (discard) {
        tap("resetNow");
        choose("Yes");
    } else {
        tap("changeNow");
        tapRow("profileTable", 0);
        ASSERT_EQ(store.get("api"), "bob key");
    }
    answerAll();
    EXPECT_FALSE(loggedIn());
    EXPECT_FALSE(ui.indicator().visible());
    EXPECT_EQ(profileKeys(), (std::vector<std::string>{"bob.api", "bob.secret"}));
    EXPECT_EQ(startView(), discard ? "profileWindow" : "loginView");
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, LateLoginAnswer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Discarded" : "OtherChosen"; });

// "Edit" still works while the first login is under way: a PIN change accepted first leaves
// "secret" under the new PIN, and the login's late answer, signed under the old container, logs
// in but does not save that container as the profile's copy.
TEST_F(ProfileCopies, PinChangedDuringTheFirstLoginIsNotUndoneByItsCopy) {
    startOnDisk();
    tapLogin();
    const std::size_t login = requestCount() - 1;
    tap("editNow");
    type("editPasswordPass", "1234");
    type("editPasswordPass_", "5678");
    type("editPasswordPass__", "5678");
    tap("editPasswordNow");
    respond(requestCount() - 1, 200, aliceInfo().dump());
    ASSERT_EQ(opened(*store.get("secret"), "5678"), kSecret);
    respond(login, 200, aliceInfo().dump());
    answerAll();
    EXPECT_TRUE(loggedIn());
    EXPECT_FALSE(store.has("alice.api") || store.has("alice.secret"));
    EXPECT_EQ(opened(*store.get("secret"), "5678"), kSecret);
}

class NamelessLogin : public ProfileCopies, public ::testing::WithParamInterface<bool> {};

TEST_P(NamelessLogin, LogsInButSavesNoNamelessProfile) {
    startOnDisk();
    tapLogin();
    nlohmann::json answer = aliceInfo();
    if (GetParam())
        answer["Login"] = "";
    else
        answer.erase("Login");
    respond(requestCount() - 1, 200, answer.dump());
    answerAll();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(profileKeys(), (std::vector<std::string>{"bob.api", "bob.secret"}));
}

INSTANTIATE_TEST_SUITE_P(Login, NamelessLogin, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Empty" : "Absent"; });

TEST_F(ProfileCopies, ProfileThatLostItsSecretIsRefused) {
    store.set("alice.api", kApiKey);  // a crash once left the key without its container
    startOnDisk();
    tap("changeNow");
    tapRow("profileTable", 0);  // bob
    tap("changeNow");
    tapRow("profileTable", 1);  // alice
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message,
              "The profile alice has no stored secret, so no PIN can open it. Activate its key "
              "again with Create Profile.");
    EXPECT_EQ(store.get("api"), "bob key") << "the active pair stays as it was";
    EXPECT_EQ(store.get("secret"), "bob container");
    EXPECT_EQ(startView(), "profileWindow");
}

TEST_F(ProfileCopies, LoginMendsAProfileThatLostItsSecret) {
    store.set("alice.api", "an older key of alice");
    const std::string active = *store.get("secret");
    startOnDisk();
    tapLogin();
    answerAll();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(store.get("alice.api"), kApiKey);
    EXPECT_EQ(store.get("alice.secret"), active);
}

TEST_F(ProfileCopies, PairingThatCannotBeSavedStoresNothingAndCanBeSavedLater) {
    store.remove("api");
    store.remove("secret");
    startOnDisk();
    tap("createNew");
    pairWith(activationAnswer());
    type("savePasswordPass", "2468");
    type("savePasswordPass_", "2468");
    disk.failWrites();
    tap("savePasswordNow");
    expectNotSaved(1, "The PIN");
    EXPECT_FALSE(store.has("api") || store.has("secret"));
    EXPECT_EQ(startView(), "savePasswordView");

    disk.allowWrites();
    choose(0);
    tap("savePasswordNow");
    EXPECT_EQ(store.get("api"), kApiKey);
    EXPECT_EQ(opened(*store.get("secret"), "2468"), kSecret);
    EXPECT_EQ(startView(), "loginView");
}

}  // namespace
}  // namespace quenlio::testing
