#include "app/app.h"
#include "tests/flow/stored_state/stored_state_flow.h"

namespace quenlio::testing {
namespace {

// Each operation that writes meets a full disk: its busy indicator goes, an alert says what
// could not be saved and why, no signed request leaves, and nothing changes. Once there is
// space again the same operation goes through with the data as it was.
class DiskFull : public StoredStateFlow {
  protected:
    std::string storedNonce() { return store.get("nonce").value_or("absent"); }
    std::string nextNonce() { return "nonce=" + std::to_string(std::stoull(storedNonce()) + 1); }
    void spaceAgain() {
        disk.allowWrites();
        choose(0);
    }
};

TEST_F(DiskFull, Refresh) {
    logInOnDisk();
    const auto keys = store.keys();
    const std::string nonce = storedNonce();
    disk.failWrites();
    tap("buyRefresh");
    answerAll();  // the public ticker goes out; the balances request needs a nonce
    expectNotSaved(requestCount());
    EXPECT_EQ(storedNonce(), nonce);
    EXPECT_EQ(store.keys(), keys);

    spaceAgain();
    const std::string expected = nextNonce();
    tap("buyRefresh");
    answerAll();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(lastRequest().body, expected);
}

TEST_F(DiskFull, Buy) {
    logInOnDisk();
    type("buyAmount", "0.5");
    type("buyPrice", "120");
    const std::size_t sent = requestCount();
    disk.failWrites();
    tap("buyNow");
    expectNotSaved(sent);
    EXPECT_EQ(text("buyAmount"), "0.5");
    EXPECT_TRUE(ui.isShown(*ui.find("buyWindow")));

    spaceAgain();
    const std::string expected = nextNonce();
    tap("buyNow");
    EXPECT_EQ(lastRequest().body, expected + "&price=120&Currency=USD&amount=0.5");
}

TEST_F(DiskFull, CurrencyChange) {
    logInOnDisk();
    tap("flagUser");
    answerAll();
    const std::size_t sent = requestCount();
    disk.failWrites();
    tapRow("currencyTable", 2);  // EUR
    expectNotSaved(sent, "The currency choice");
    EXPECT_EQ(app->ourCurrency, "USD");
    EXPECT_FALSE(store.has("alice.currency"));
    EXPECT_EQ(view("flagUser").image(), "img/Flags/USD.gif");
    EXPECT_EQ(view("buyPrice__").image(), "img/Flags/USD.gif");
    EXPECT_TRUE(ui.isOpen(ui.find("currencyWindow")));

    spaceAgain();
    tapRow("currencyTable", 2);
    EXPECT_EQ(app->ourCurrency, "EUR");
    EXPECT_EQ(store.get("alice.currency"), "EUR");
    EXPECT_EQ(view("flagUser").image(), "img/Flags/EUR.gif");
    EXPECT_EQ(path(lastRequest()), "/api/1/BTCEUR/public/ticker");
}

// The PIN change view of alice's saved profile under "1234".
class DiskFullPinChange : public DiskFull {
  protected:
    void SetUp() override { fillPinChange(); }
    void expectUnderOldPin() {
        EXPECT_EQ(opened(*store.get("secret"), "1234"), kSecret);
        EXPECT_EQ(store.get("alice.secret"), store.get("secret"));
        EXPECT_EQ(startView(), "passwordWindow");
        EXPECT_EQ(text("editPasswordPass_"), "5678") << "the fields keep their text";
    }
};

TEST_F(DiskFullPinChange, BeforeTheRequest) {
    disk.failWrites();
    tap("editPasswordNow");
    expectNotSaved(0);
    expectUnderOldPin();
}

TEST_F(DiskFullPinChange, WhenTheNewContainerIsSaved) {
    tap("editPasswordNow");
    disk.failWrites();
    answerAll();
    expectNotSaved(1, "The PIN");
    expectUnderOldPin();

    spaceAgain();
    tap("editPasswordNow");
    answerAll();
    EXPECT_EQ(alert()->title, "Success");
    EXPECT_EQ(opened(*store.get("secret"), "5678"), kSecret);
    EXPECT_EQ(store.get("alice.secret"), store.get("secret"));
}

}  // namespace
}  // namespace quenlio::testing
