/*
 * Tests cover the login view of a seeded profile. A PIN under four characters is ignored, while a
 * valid one sends an info request signed over the next nonce. Refused answers leave the view ready
 * for another try. A successful answer sets rights, name, fee and currency, opens the main window,
 * and starts the refresh chain and the idle timer. The Login fixture seeds a profile, starts the
 * app and taps loginNow with a PIN, and logIn and infoAnswer supply the server's answer. Later
 * tests check how rights shape the tabs and the first selected link, and that an attempt ending
 * after another login has succeeded changes nothing.
 */
#include <optional>

#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/screens/order_form.h"
#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// Starts on the login view of a seeded profile and taps the login button with `pin`.
class Login : public StartTest {
  protected:
    void tapLogin(const std::string& pin = "1234") {
        type("loginPass", pin);
        tap("loginNow");
    }
    void startAndTapLogin(const std::string& pin = "1234") {
        seedProfile();
        start();
        tapLogin(pin);
    }
    // Logged in means the main window is open and the start window, topWindow, has closed.
    bool loggedIn() { return ui.isOpen(ui.find("mainWindow")) && !ui.isOpen(ui.find("topWindow")); }
};

TEST_F(Login, PinShorterThanFourDoesNothing) {
    seedProfile();
    start();
    tapLogin("123");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(ui.indicator().visible());
}

// The stored nonce "41" is incremented and saved before sending: the body carries nonce=42 and the
// store then holds "42". Rest-Sign is the signature of that exact body, and the shared client
// app->ost keeps the request.
TEST_F(Login, SendsTheSignedInfoRequestWithTheNextNonce) {
    store.set("nonce", "41");
    startAndTapLogin();

    ASSERT_EQ(requestCount(), 1u);
    const fw::HttpRequest& r = lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://exchange.test/api/0/info.php");
    EXPECT_EQ(r.body, "nonce=42");
    EXPECT_EQ(store.get("nonce"), "42");
    EXPECT_EQ(header(r, "Rest-Key"), kApiKey);
    EXPECT_EQ(header(r, "Rest-Sign"), signatureOf("nonce=42"));
    EXPECT_EQ(r.timeoutMs, 7500);
    EXPECT_EQ(ui.indicator().message(), "Logging in");
    EXPECT_TRUE(ui.indicator().visible());
    ASSERT_NE(app->ost, nullptr);
    EXPECT_EQ(app->ost->request().body, "nonce=42") << "kept in the shared client";
}

// With a wrong PIN the request is still sent, but its signature differs from the one the right key
// gives for the same body.
TEST_F(Login, WrongPinSignsWithAnotherKey) {
    startAndTapLogin("9999");
    EXPECT_NE(header(lastRequest(), "Rest-Sign"), signatureOf(*lastRequest().body));
}

struct RefusedLogin {
    const char* what;
    int status;  // 0: transport failure
    const char* body;
    std::optional<std::string> alertMessage;
    // An empty contentType sends the response without a declared charset.
    const char* contentType = "";  // declares the body's charset
};

class FailedLogin : public Login, public ::testing::WithParamInterface<RefusedLogin> {};

// After any failure the view, the typed PIN and the absent saved profile are unchanged. A second
// tap then sends request 2, which shows that the busy guard was released.
TEST_P(FailedLogin, StaysOnTheLoginViewAndLetsTheUserTryAgain) {
    const RefusedLogin& c = GetParam();
    startAndTapLogin("9999");
    if (c.status == 0)
        fail(c.body);
    else
        transport.respond(0, fw::HttpResponse{c.status, c.body, c.contentType});

    EXPECT_FALSE(ui.indicator().visible());
    if (c.alertMessage) {
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title, "Error");
        EXPECT_EQ(alert()->message, *c.alertMessage);
    } else {
        EXPECT_EQ(alert(), nullptr);
    }
    EXPECT_EQ(startView(), "loginView");
    EXPECT_EQ(text("loginPass"), "9999");
    EXPECT_FALSE(store.has("alice.api"));

    tap("loginNow");
    EXPECT_EQ(requestCount(), 2u) << "a finished attempt no longer blocks the button";
}

// Markup is stripped from error texts. The byte 0xE9 decodes to é when the body declares
// ISO-8859-1, and becomes U+FFFD without a charset. A 500, or a body that is not JSON, shows no
// alert, and a transport failure shows its text.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailedLogin,
    ::testing::Values(RefusedLogin{"ErrorAnswer", 200, R"({"error":"<i>Invalid</i> signature"})",
                                   "Invalid signature"},
                      // Error texts in another encoding, or with a stray byte, still show.
                      RefusedLogin{"Latin1ErrorAnswer", 200, "{\"error\":\"Cl\xe9 invalide\"}",
                                   "Cl\u00e9 invalide", "application/json; charset=ISO-8859-1"},
                      RefusedLogin{"StrayByteInErrorAnswer", 200, "{\"error\":\"Cl\xe9 invalide\"}",
                                   "Cl\ufffd invalide"},
                      RefusedLogin{"Status500", 500, R"({"Login":"alice"})", std::nullopt},
                      RefusedLogin{"NotJson", 200, "oops", std::nullopt},
                      RefusedLogin{"TimeOut", 0, "Request timed out", "Request timed out"}),
    [](const auto& info) { return std::string(info.param.what); });

// While the first request is pending, a further tap sends nothing.
TEST_F(Login, SecondTapWhileALoginIsUnderWayIsIgnored) {
    startAndTapLogin();
    tap("loginNow");
    EXPECT_EQ(requestCount(), 1u);
}

// Only listed rights become true, and an unknown name like "foo" is ignored. With no stored
// currency the ticker path uses BTCUSD. The idle timer closes the main window at 300000 ms: at
// 299999 it is still open, and one more millisecond closes it without reopening the start window.
TEST_F(Login, SuccessTakesTheAccountAndOpensTheLoggedInWindow) {
    logIn({{"Rights", {"trade", "foo", "merchant"}}, {"Login", "alice"}, {"Trade_Fee", "0.55"}});

    EXPECT_TRUE(loggedIn());
    EXPECT_TRUE(app->rights.trade);
    EXPECT_TRUE(app->rights.merchant);
    EXPECT_FALSE(app->rights.get_info || app->rights.withdraw || app->rights.deposit);
    EXPECT_EQ(app->params.name, "alice");
    EXPECT_EQ(app->percent, "0.55");
    EXPECT_EQ(app->ourCurrency, "USD");
    // The refresh chain runs in mode 3 and its busy message takes over.
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(path(lastRequest()), "/api/1/BTCUSD/public/ticker");
    EXPECT_EQ(ui.indicator().message(), "Reloading");
    EXPECT_TRUE(ui.indicator().visible());
    // The idle timer runs from here.
    advance(299999);
    EXPECT_TRUE(ui.isOpen(ui.find("mainWindow")));
    advance(1);
    EXPECT_FALSE(ui.isOpen(ui.find("mainWindow")));
    EXPECT_FALSE(ui.isOpen(ui.find("topWindow"))) << "the start window does not come back";
}

// Without Trade_Fee, percent stays a JSON null rather than an empty string.
TEST_F(Login, AnswerWithoutFeeLeavesThePercentAbsent) {
    logIn({{"Rights", nlohmann::json::array()}, {"Login", "alice"}});
    EXPECT_TRUE(app->percent.is_null());
}

// A first login copies the active API key and the sealed secret container into the store under
// "<login>.api" and "<login>.secret".
TEST_F(Login, FirstLoginOfAnAccountSavesItsProfile) {
    logIn(infoAnswer({"get_info"}, "alice"));
    EXPECT_EQ(store.get("alice.api"), kApiKey);
    EXPECT_EQ(store.get("alice.secret"), store.get("secret"));
}

// Existing profile entries are kept even though they differ from the active key and secret.
TEST_F(Login, SavedProfileOfAnAccountIsNeverReplaced) {
    store.set("alice.api", "older key");
    store.set("alice.secret", "older container");
    logIn(infoAnswer({"get_info"}, "alice"));
    EXPECT_EQ(store.get("alice.api"), "older key");
    EXPECT_EQ(store.get("alice.secret"), "older container");
}

// A stored "<login>.currency" picks the ticker pair and the flag images, including the order-form
// price flags when trade is granted.
TEST_F(Login, StoredCurrencyChoiceOfTheAccountIsTaken) {
    store.set("alice.currency", "EUR");
    logIn(infoAnswer({"trade"}, "alice"));
    EXPECT_EQ(app->ourCurrency, "EUR");
    EXPECT_EQ(path(lastRequest()), "/api/1/BTCEUR/public/ticker");
    EXPECT_EQ(view("flagUser").image(), "img/Flags/EUR.gif");
    EXPECT_EQ(view("buyPrice__").image(), "img/Flags/EUR.gif");
    EXPECT_EQ(view("sellPrice__").image(), "img/Flags/EUR.gif");
}

// An empty stored choice counts as no choice, so USD stays.
TEST_F(Login, EmptyCurrencyChoiceKeepsUsd) {
    store.set("alice.currency", "");
    logIn(infoAnswer({"trade"}, "alice"));
    EXPECT_EQ(app->ourCurrency, "USD");
    EXPECT_EQ(view("flagUser").image(), "img/Flags/USD.gif");
}

// The expected result for one rights list: which tab groups are enabled, and the name of the link
// selected first.
struct Shape {
    const char* what;
    std::vector<std::string> rights;
    bool orders, trade, transfer, history, merchant;
    const char* firstLink;
};

class ShapedByRights : public Login, public ::testing::WithParamInterface<Shape> {};

TEST_P(ShapedByRights, CaptionsIconsAndFirstLink) {
    const Shape& s = GetParam();
    logIn(infoAnswer(s.rights));
    ASSERT_TRUE(loggedIn());

    // An allowed tab shows its caption and the "Button.png" icon; a barred one shows no caption
    // and the "Buttons.png" icon. For example, buy without trade shows "" and img/buyButtons.png.
    auto expectTab = [&](const char* name, bool allowed, const char* caption, const char* image) {
        const std::string stem = std::string("img/") + image;
        EXPECT_EQ(text(std::string(name) + "Text"), allowed ? caption : "") << name;
        EXPECT_EQ(view(std::string(name) + "Icon").image(),
                  stem + (allowed ? "Button.png" : "Buttons.png"))
            << name;
    };
    expectTab("home", s.orders, "Orders", "home");
    expectTab("buy", s.trade, "Buy", "buy");
    expectTab("sell", s.trade, "Sell", "sell");
    expectTab("withdraw", s.transfer, "Transfer", "send");
    expectTab("voucher", s.transfer, "Voucher", "voucher");
    EXPECT_EQ(view("historyLink_").image(),
              s.history ? "img/historyButton.png" : "img/historyButtons.png");
    EXPECT_EQ(view("merchantLink_").image(),
              s.merchant ? "img/orderButton.png" : "img/orderButtons.png");

    ASSERT_NE(app->activeLink, nullptr);
    EXPECT_EQ(app->activeLink->name(), s.firstLink);
    EXPECT_EQ(app->activeLink->style().backgroundImage, "img/selectedBar.png");
    EXPECT_EQ(app->activeLink->style().borderRadius, 5);
}

// Orders follow trade or get_info, transfer follows withdraw or deposit, history follows get_info,
// and the merchant link follows merchant or withdraw. The first link is buyLink with trade,
// voucherLink with transfer alone, and liveLink otherwise.
INSTANTIATE_TEST_SUITE_P(
    Rights, ShapedByRights,
    ::testing::Values(
        Shape{"None", {}, false, false, false, false, false, "liveLink"},
        Shape{"All",
              {"deposit", "withdraw", "trade", "get_info", "merchant"},
              true,
              true,
              true,
              true,
              true,
              "buyLink"},
        Shape{"TradeOnly", {"trade"}, true, true, false, false, false, "buyLink"},
        Shape{"GetInfoOnly", {"get_info"}, true, false, false, true, false, "liveLink"},
        Shape{"WithdrawOnly", {"withdraw"}, false, false, true, false, true, "voucherLink"},
        Shape{"DepositOnly", {"deposit"}, false, false, true, false, false, "voucherLink"},
        Shape{"MerchantOnly", {"merchant"}, false, false, false, false, true, "liveLink"}),
    [](const auto& info) { return std::string(info.param.what); });

// With trade, the buy window and its refresh button are shown and made active, and the refresh
// button sits in the main menu.
TEST_F(Login, TradersStartOnTheBuyView) {
    logIn(infoAnswer({"trade", "get_info"}));
    EXPECT_TRUE(shown("buyWindow"));
    EXPECT_TRUE(shown("buyRefresh"));
    EXPECT_EQ(app->activeWindow, app->buyWindow->window);
    EXPECT_EQ(app->activeRefresh, app->buyWindow->refresh);
    EXPECT_EQ(app->buyWindow->refresh->parent(), app->mainMenu->mainMenu.get());
}

// Without trade, the order-form price flag keeps its image from start, while the user flag still
// follows the stored EUR.
TEST_F(Login, OrderFormFlagsStayWithoutTrade) {
    seedProfile();
    start();
    const std::string before = view("buyPrice__").image();
    store.set("alice.currency", "EUR");
    tapLogin();
    respondJson(infoAnswer({"get_info"}));
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(view("buyPrice__").image(), before);
    EXPECT_EQ(view("flagUser").image(), "img/Flags/EUR.gif");
}

// A login can still be under way when another succeeds: the user discards the profile during
// the first attempt and activates a new one, whose PIN setup logs in at once.
TEST_F(Login, CompletionAfterASuccessfulLoginDoesNothing) {
    // Request 0 is the first login, still pending; pairing answers request 1, and the PIN save
    // sends request 2. waiting() lists the pending indices, so {0, 2} shows both logins are open
    // before request 2 is answered.
    startAndTapLogin();
    tap("resetNow");
    choose("Yes");
    ASSERT_EQ(startView(), "scanAPIView");
    pairWith(activationAnswer());
    type("savePasswordPass", "1234");
    type("savePasswordPass_", "1234");
    tap("savePasswordNow");
    ASSERT_EQ(transport.waiting(), (std::vector<std::size_t>{0, 2}));
    respond(2, 200, infoAnswer({"trade"}).dump());
    ASSERT_TRUE(loggedIn());
    const std::size_t sent = requestCount();

    // The late refusal of request 0 shows no alert, keeps the Reloading indicator and sends
    // nothing.
    respond(0, 200, R"({"error":"late refusal"})");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(ui.indicator().visible()) << "the refresh chain's indicator stays";
    EXPECT_EQ(ui.indicator().message(), "Reloading");
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(requestCount(), sent);
}

TEST_F(Login, LateSuccessAfterASuccessfulLoginDoesNothing) {
    startAndTapLogin();
    tap("resetNow");
    choose("Yes");
    pairWith(activationAnswer());
    type("savePasswordPass", "1234");
    type("savePasswordPass_", "1234");
    tap("savePasswordNow");
    respond(2, 200, infoAnswer({"trade"}, "alice").dump());
    const std::size_t sent = requestCount();

    // A late success for another account starts no second refresh chain. It keeps the first
    // account's name and rights and saves no profile for the second.
    respond(0, 200, infoAnswer({"get_info"}, "bob").dump());
    EXPECT_EQ(requestCount(), sent) << "no second refresh chain";
    EXPECT_EQ(app->params.name, "alice");
    EXPECT_TRUE(app->rights.trade);
    EXPECT_FALSE(store.has("bob.api"));
}

}  // namespace
}  // namespace quenlio::testing
