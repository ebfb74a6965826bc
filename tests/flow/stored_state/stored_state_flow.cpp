/*
 * Sets up the stored-state flows: it builds the App over the fault-switchable `disk` store, logs
 * alice in, fills the PIN change view, answers waiting requests as the exchange would for alice,
 * and checks the alert a failed write leaves. logInOnDisk and fillPinChange seed the store before
 * startOnDisk, so the App is built over the seeded data.
 */
#include "tests/flow/stored_state/stored_state_flow.h"

namespace quenlio::testing {

// Builds the platform from the fixture's fakes with `disk` in the store slot. An App from an
// earlier call is replaced by the new one.
void StoredStateFlow::startOnDisk() {
    platform = std::make_unique<fw::Platform>(
        fw::Platform{ui, queue, timers, transport, disk, scanner, settings});
    app = std::make_unique<App>(*platform);
}

void StoredStateFlow::logInOnDisk(bool saved, const std::string& pin) {
    if (saved)
        seedSavedProfile(pin);
    else
        seedProfile(pin);
    startOnDisk();
    type("loginPass", pin);
    tap("loginNow");
    answerAll();
    // An ASSERT here returns only from this helper, so the calling test goes on after a failed
    // login with the failure recorded.
    ASSERT_TRUE(ui.isOpen(ui.find("mainWindow"))) << "the login did not open the window";
    ASSERT_EQ(alert(), nullptr);
}

void StoredStateFlow::fillPinChange() {
    seedSavedProfile("1234");
    startOnDisk();
    tap("editNow");
    type("editPasswordPass", "1234");
    type("editPasswordPass_", "5678");
    type("editPasswordPass__", "5678");
}

nlohmann::json StoredStateFlow::aliceInfo() {
    return {{"Login", "alice"},
            {"Rights", {"get_info", "trade"}},
            {"Wallets",
             {{"BTC", {{"Balance", {{"value", "1.5"}}}}},
              {"USD", {{"Balance", {{"value", "250"}}}}},
              {"EUR", {{"Balance", {{"value", "20"}}}}}}}};
}

void StoredStateFlow::answerAll() {
    // Re-reads the waiting list after each answer, because an answer can send further requests. It
    // answers the front request each time. info.php gets alice's info, a path ending in /ticker
    // gets a success with an empty return, and anything else gets a done status with no orders.
    for (auto waiting = transport.waiting(); !waiting.empty(); waiting = transport.waiting()) {
        const std::string p = path(request(waiting.front()));
        const nlohmann::json answer =
            p == "/api/0/info.php" ? aliceInfo()
            : p.ends_with("/ticker")
                ? nlohmann::json{{"result", "success"}, {"return", {}}}
                : nlohmann::json{{"status", "done"}, {"orders", nlohmann::json::array()}};
        respond(waiting.front(), 200, answer.dump());
    }
}

void StoredStateFlow::expectNotSaved(std::size_t sent, const std::string& what) {
    ASSERT_NE(alert(), nullptr) << "the failed write was not reported";
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, what + " could not be saved: the disk is full.");
    EXPECT_FALSE(ui.indicator().visible()) << ui.indicator().message();
    // `sent` is the total count expected, not a difference, so passing 0 asserts that no request
    // has been made at all.
    EXPECT_EQ(requestCount(), sent) << "a request went out after the failed write";
}

}  // namespace quenlio::testing
