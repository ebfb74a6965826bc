#include <map>

#include "app/app.h"
#include "app/nonce_counter.h"
#include "tests/flow/stored_state/stored_state_flow.h"

namespace quenlio::testing {
namespace {

// Each operation that writes, with one of its writes failing: the alert names what could not be
// saved, and nothing of the operation's writes is left in the store (the write that fails is the
// last of a group that belongs together, so half of the group would show).
class SaveFailures : public StoredStateFlow {
  public:
    void loggedIn() { logInOnDisk(); }
    void answer() { answerAll(); }
    void refresh() {
        tap("buyRefresh");
        answerAll();
    }
    void onPinSetup() {
        startOnDisk();
        pairWith(activationAnswer());
        type("savePasswordPass", "2468");
        type("savePasswordPass_", "2468");
    }
    void savePin() { tap("savePasswordNow"); }
    void pinChangeSent() {
        fillPinChange();
        tap("editPasswordNow");
    }
    void onProfileList() {
        seedSavedProfile("1234");
        store.set("bob.api", "bob key");
        store.set("bob.secret", "bob container");
        startOnDisk();
        tap("changeNow");
    }
    void chooseBob() { tapRow("profileTable", 1); }
    void onDiscardQuestion() {
        seedSavedProfile("1234");
        startOnDisk();
        tap("resetNow");
    }
    void sayYes() { choose("Yes"); }
    void onWalletList() {
        logInOnDisk();
        tap("flagUser");
        answerAll();
    }
    void chooseEuro() { tapRow("currencyTable", 2); }
    void firstLoginSent() {
        seedProfile("1234");
        startOnDisk();
        type("loginPass", "1234");
        tap("loginNow");
    }

    // The nonce of the first signed request from the `from`-th on; 0 when none was sent.
    std::uint64_t firstNonceSince(std::size_t from) const {
        for (std::size_t i = from; i < requestCount(); ++i) {
            const std::string body = request(i).body.value_or("");
            if (const auto at = body.find("nonce="); at != std::string::npos)
                return std::stoull(body.substr(at + 6, body.find('&', at) - at - 6));
        }
        return 0;
    }

    // Every stored value but the counter, which the flows that go on draw from.
    std::map<std::string, std::string> storedValues() {
        std::map<std::string, std::string> values;
        for (const auto& key : store.keys())
            if (key != "nonce") values[key] = *store.get(key);
        return values;
    }
};

struct Case {
    const char* name;
    void (SaveFailures::*reach)();
    void (SaveFailures::*act)();
    int failingWrite;  // of the act's writes, 1 for the first
    const char* message;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class SaveFailure : public SaveFailures, public ::testing::WithParamInterface<Case> {};

TEST_P(SaveFailure, NamesWhatWasNotSavedAndLeavesNothingHalfDone) {
    const Case& c = GetParam();
    (this->*c.reach)();
    const auto before = storedValues();
    disk.failWrite(c.failingWrite);
    (this->*c.act)();
    ASSERT_NE(alert(), nullptr) << "the failed write was not reported";
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, c.message);
    EXPECT_FALSE(ui.indicator().visible()) << ui.indicator().message();
    EXPECT_EQ(storedValues(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SaveFailure,
    ::testing::Values(Case{"Refresh", &SaveFailures::loggedIn, &SaveFailures::refresh, 1,
                           "The request counter could not be saved: the disk is full."},
                      Case{"PinSetup", &SaveFailures::onPinSetup, &SaveFailures::savePin, 2,
                           "The PIN could not be saved: the disk is full."},
                      Case{"PinChange", &SaveFailures::pinChangeSent, &SaveFailures::answer, 2,
                           "The PIN could not be saved: the disk is full."},
                      Case{"ProfileChoice", &SaveFailures::onProfileList, &SaveFailures::chooseBob,
                           2, "The profile choice could not be saved: the disk is full."},
                      Case{"Discard", &SaveFailures::onDiscardQuestion, &SaveFailures::sayYes, 2,
                           "The profile could not be deleted: the disk is full."},
                      Case{"CurrencyChoice", &SaveFailures::onWalletList, &SaveFailures::chooseEuro,
                           1, "The currency choice could not be saved: the disk is full."},
                      Case{"ProfileCopy", &SaveFailures::firstLoginSent, &SaveFailures::answer, 2,
                           "The profile could not be saved: the disk is full."}),
    [](const auto& info) { return std::string(info.param.name); });

// The choice is stored; the next signed request cannot store its counter. The alert says so,
// and the choice stands.
TEST_F(SaveFailures, CounterFailingAfterACurrencyChoiceIsNotTakenForTheChoice) {
    onWalletList();
    disk.failWrite(2);
    chooseEuro();
    refresh();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "The request counter could not be saved: the disk is full.");
    EXPECT_EQ(store.get("alice.currency"), "EUR");
    EXPECT_EQ(app->ourCurrency, "EUR");
    EXPECT_EQ(view("flagUser").image(), "img/Flags/EUR.gif");
}

// A signed request's counter is synced while its connection opens. When the sync fails, the
// request never goes out, and the alert is the one a failed write shows.
TEST_F(SaveFailures, CounterWhoseSyncFailsHoldsItsRequestBack) {
    const auto signedSince = [this](std::size_t from) {
        std::size_t count = 0;
        for (std::size_t i = from; i < requestCount(); ++i)
            for (const auto& [name, value] : request(i).headers) count += name == "Rest-Key";
        return count;
    };
    logInOnDisk();
    std::size_t sent = requestCount();
    disk.failNextSync();
    refresh();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "The request counter could not be saved: the disk is full.");
    EXPECT_FALSE(ui.indicator().visible()) << ui.indicator().message();
    EXPECT_EQ(signedSince(sent), 0u);

    choose(0);
    sent = requestCount();
    refresh();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(signedSince(sent), 1u);
}

// A store that lost writes to a damaged log may have lost the counter's latest values: the next
// draw goes on from the current time. A draw that fails after finding the loss stores nothing, so
// the draw after it must still step ahead.
TEST_F(SaveFailures, ADrawThatFailsAfterALostLogLeavesTheStepToTheNextDraw) {
    logInOnDisk();
    const std::uint64_t now = unixMilliseconds();
    disk.loseLog();
    disk.failWrite(1);
    refresh();
    ASSERT_NE(alert(), nullptr);
    std::vector<std::string> told;
    while (alert()) {
        told.push_back(alert()->message);
        choose(0);
    }
    EXPECT_EQ(told, (std::vector<std::string>{
                        "The store's log was damaged from outside: the latest changes to the "
                        "stored data are lost.",
                        "The request counter could not be saved: the disk is full."}));

    const std::size_t before = requestCount();
    refresh();
    EXPECT_EQ(alert(), nullptr) << "the loss is told once";
    EXPECT_GE(firstNonceSince(before), now);
}

// Damage that only a fresh reading of the files finds (a flipped byte in the middle of the log)
// is looked for when the app quits, before its last write: the stored counter steps ahead then.
TEST_F(SaveFailures, ALossFoundAtQuitStepsTheCounterBeforeTheStoreCloses) {
    logInOnDisk();
    const std::uint64_t now = unixMilliseconds();
    disk.loseLogWhenReadAfresh();
    app->quitting();
    EXPECT_GE(std::stoull(*store.get("nonce")), now);
}

// A login whose counter could not be stored sent nothing, so it leaves the button as it was.
TEST_F(SaveFailures, LoginWorksAgainOnceItsCounterCanBeSaved) {
    seedSavedProfile("1234");
    startOnDisk();
    type("loginPass", "1234");
    disk.failWrites();
    tap("loginNow");
    expectNotSaved(0);

    disk.allowWrites();
    choose(0);
    tap("loginNow");
    answerAll();
    EXPECT_TRUE(ui.isOpen(ui.find("mainWindow")));
    EXPECT_EQ(alert(), nullptr);
}

}  // namespace
}  // namespace quenlio::testing
