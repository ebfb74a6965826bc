/*
 * Tests the start window's profile list and its discard flow. Saved profiles live in the store as
 * name.api, name.secret and name.currency keys, beside the active "api"/"secret" pair and the
 * "nonce" counter. The tests seed these keys and drive the UI, then compare the store's keys in
 * order, the view shown under the header and the rows of the profile table. Discard first asks for
 * confirmation; on yes it removes the active pair and the saved api/secret matching it, then picks
 * the next view from what is left.
 */
#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// Two saved profiles, alice active, with the counter and alice's currency choice.
class Profiles : public StartTest {
  protected:
    // The first saved profile mirrors the active pair, so it is the one the login view names; the
    // second differs in both key and container.
    void SetUp() override {
        store.set("nonce", "5");
        store.set("alice.api", kApiKey);
        store.set("alice.secret", "alice container");
        store.set("alice.currency", "EUR");
        store.set("bob.api", "bob key");
        store.set("bob.secret", "bob container");
        store.set("api", kApiKey);
        store.set("secret", "alice container");
    }
    // Reads each row's profileName label, so the result keeps the table's row order.
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (const auto& row : view("profileTable").rows())
            names.push_back(row->find("profileName")->text());
        return names;
    }
};

// The snapshot is taken after start(), so writes made at start are not compared; declining must
// then leave every key as it was.
TEST_F(Profiles, DiscardAsksFirstAndNoChangesNothing) {
    start();
    const auto keys = store.keys();
    tap("resetNow");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Delete Profile");
    EXPECT_EQ(alert()->message, "Are you sure you want to delete alice?");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(alert()->cancelIndex, 1);
    choose("No");
    EXPECT_EQ(store.keys(), keys);
    EXPECT_EQ(startView(), "loginView");
}

TEST_F(Profiles, DiscardYesRemovesTheProfileAndListsTheRest) {
    start();
    tap("resetNow");
    choose("Yes");
    // Yes removes the active pair and the matching saved api and secret, but keeps that profile's
    // currency choice and the counter; the one remaining saved profile is then listed.
    EXPECT_EQ(store.keys(),
              (std::vector<std::string>{"nonce", "alice.currency", "bob.api", "bob.secret"}));
    EXPECT_EQ(startView(), "profileWindow");
    EXPECT_EQ(rowNames(), std::vector<std::string>{"bob"});
    EXPECT_EQ(app->profiles, std::vector<std::string>{"bob"});
}

// Only "nonce" is left afterwards, which opens activation, as a lone counter does in the
// store-state table.
TEST_F(StartTest, DiscardingTheLastProfileLeadsToActivationWhenOnlyTheCounterIsLeft) {
    store.set("nonce", "5");
    store.set("alice.api", kApiKey);
    store.set("alice.secret", "c");
    seedProfile();
    start();
    tap("resetNow");
    choose("Yes");
    EXPECT_EQ(store.keys(), std::vector<std::string>{"nonce"});
    EXPECT_EQ(startView(), "scanAPIView");
}

// A leftover currency key is enough to open the profile window, although no profile can be listed.
// Create must then clear the key field typed before the discard.
TEST_F(StartTest, DiscardingTheLastProfileWithACurrencyLeftListsNoRowsThenCreates) {
    store.set("nonce", "5");
    store.set("alice.api", kApiKey);
    store.set("alice.secret", "c");
    store.set("alice.currency", "EUR");
    seedProfile();
    start();
    type("scanAPIText", "old key");
    tap("resetNow");
    choose("Yes");
    EXPECT_EQ(startView(), "profileWindow");
    EXPECT_TRUE(view("profileTable").rows().empty());

    tap("createNew");
    EXPECT_EQ(startView(), "scanAPIView");
    EXPECT_EQ(text("scanAPIText"), "");
}

// seedProfile sets only the active pair, and no saved profile shares its key, so the prompt names
// an empty profile and only that pair is removed.
TEST_F(StartTest, DiscardWithoutASavedProfileRemovesOnlyTheActivePair) {
    store.set("bob.api", "bob key");
    store.set("bob.secret", "bob container");
    seedProfile();
    start();
    tap("resetNow");
    EXPECT_EQ(alert()->message, "Are you sure you want to delete ?");
    choose("Yes");
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"bob.api", "bob.secret"}));
    EXPECT_EQ(startView(), "profileWindow");
}

// Rows follow the store's key order. Tapping row 1 copies that profile's pair into the active keys
// and returns to login, keeping the PIN already typed.
TEST_F(Profiles, ChangeProfileListsSavedProfilesInStoreOrderAndARowTapActivatesOne) {
    start();
    type("loginPass", "4321");
    tap("changeNow");
    EXPECT_EQ(startView(), "profileWindow");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"alice", "bob"}));
    const auto& row = view("profileTable").rows()[1];
    EXPECT_EQ(row->rowHeight(), 50);
    EXPECT_EQ(row->find("profileLogo")->image(), "img/sendButton.png");

    tapRow("profileTable", 1);
    EXPECT_EQ(store.get("api"), "bob key");
    EXPECT_EQ(store.get("secret"), "bob container");
    EXPECT_EQ(startView(), "loginView");
    EXPECT_EQ(text("loginProfile"), "bob");
    EXPECT_EQ(text("loginPass"), "4321");
}

// The third profile is added after the first visit, with only an api key. It shows up on the
// second visit, so the table is rebuilt from the store each time and an api key alone is enough to
// be listed.
TEST_F(Profiles, ListIsRebuiltOnEveryVisit) {
    start();
    tap("changeNow");
    tapRow("profileTable", 0);
    store.set("carol.api", "carol key");
    tap("changeNow");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"alice", "bob", "carol"}));
}

// A saved key plus the counter, with no active pair, opens the profile window; Create then clears
// the key field before activation.
TEST_F(StartTest, CreateProfileEmptiesTheKeyAndOpensActivation) {
    store.set("bob.api", "bob key");
    store.set("nonce", "1");
    start();
    ASSERT_EQ(startView(), "profileWindow");
    type("scanAPIText", "left over");
    tap("createNew");
    EXPECT_EQ(startView(), "scanAPIView");
    EXPECT_EQ(text("scanAPIText"), "");
}

}  // namespace
}  // namespace quenlio::testing
