/*
 * Drives the request procedure that every screen uses through app->request, with no screen in
 * between. It checks how a signed request draws and stores its nonce before leaving, and how
 * fields are encoded and signed. It also checks how answers are sorted: non-object or non-200
 * answers are dropped silently, while error members and transport failures raise an Error alert.
 * Throwing handlers must still remove their own busy message, and overlapping requests must each
 * get their own answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "tests/support/flow_fixture.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

// The request procedure every screen uses, driven directly.
class RequestTest : public FlowTest {
  protected:
    // The signing key is made from the test secret in SetUp, so every signed request in these
    // tests can be verified.
    void SetUp() override {
        start();
        app->api = kApiKey;
        app->secret = kSecret;
        app->makeSigningKey();
    }

    // A signed request in the shape of a buy order; answers are collected.
    fw::HttpClientPtr signedOrder(const std::string& amount = "0.5") {
        // The empty nonce field is filled with the drawn value. Fields keep their given order in
        // the body, as the expected bodies below show.
        return app->request({.busy = "Buying Bitcoins",
                             .url = app->sites.buyBTC,
                             .fields = {{"nonce", ""},
                                        {"price", "120.50001"},
                                        {"Currency", "USD"},
                                        {"amount", amount}},
                             .sign = true,
                             .onAnswer = [this](const json& a) { answers.push_back(a); }});
    }

    // "absent" tells a missing counter apart from any stored value.
    std::string storedNonce() { return store.get("nonce").value_or("absent"); }

    // Bodies passed to onAnswer by signedOrder. They stay empty when an answer is dropped or
    // alerted.
    std::vector<json> answers;
};

// With no counter stored, the first nonce is 1. From 41 the next is 42, stored before any answer
// arrives and kept after a transport failure, so the following request uses 43.
TEST_F(RequestTest, NonceIsDrawnAndStoredBeforeTheRequestLeaves) {
    signedOrder();
    EXPECT_EQ(storedNonce(), "1");
    EXPECT_EQ(*lastRequest().body, "nonce=1&price=120.50001&Currency=USD&amount=0.5");

    store.set("nonce", "41");
    signedOrder();
    EXPECT_EQ(storedNonce(), "42") << "stored before any answer";
    fail("Connection refused");
    EXPECT_EQ(storedNonce(), "42") << "a failed request keeps its nonce used up";
    signedOrder();
    EXPECT_EQ(*lastRequest().body, "nonce=43&price=120.50001&Currency=USD&amount=0.5");
}

// A counter that cannot be read goes on from the Unix time in milliseconds: above any count the
// app reached one request at a time, so the exchange never sees a value it has seen before.
TEST_F(RequestTest, ADamagedCounterNeverGoesBackOrWraps) {
    using std::chrono::duration_cast, std::chrono::milliseconds, std::chrono::system_clock;
    // Unix time in milliseconds, read just before and after a draw to bound the value it falls
    // back to.
    auto nowMs = [] {
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    };
    store.set("nonce", "1734000000");  // a count reached by a long-lived installation
    // The last good value, which any later draw must exceed.
    const std::uint64_t reached = std::stoull(app->nonce());
    // Each text is unreadable as a count: negative, trailing letters, empty, a leading space,
    // exponent form, or a non-UTF-8 byte.
    for (const std::string damaged : {"-1", "12abc", "", " 7", "1e9", "\xff"}) {
        store.set("nonce", damaged);
        const std::uint64_t before = nowMs();
        const std::uint64_t next = std::stoull(app->nonce());
        EXPECT_GT(next, reached) << damaged;
        // The fallback lies between before + 1 and now + 1, and the draw after it counts on by
        // one.
        EXPECT_GE(next, before + 1) << damaged;
        EXPECT_LE(next, nowMs() + 1) << damaged;
        EXPECT_EQ(app->nonce(), std::to_string(next + 1)) << "and counts on from there";
    }
    // At the largest unsigned 64-bit value the counter stays put instead of wrapping to 0.
    store.set("nonce", "18446744073709551615");
    EXPECT_EQ(app->nonce(), "18446744073709551615") << "the largest count is never passed";
}

// Changing the API key does not start a new count: the two requests take 1 and 2.
TEST_F(RequestTest, OneCounterForEveryProfile) {
    signedOrder();
    app->api = "another-profile-key";
    signedOrder();
    EXPECT_EQ(*request(0).body, "nonce=1&price=120.50001&Currency=USD&amount=0.5");
    EXPECT_EQ(*request(1).body, "nonce=2&price=120.50001&Currency=USD&amount=0.5");
}

// The signed request is a POST with form encoding in UTF-8 and the app's timeout. It is not marked
// at-most-once, because a repeated copy with a used nonce does no harm.
TEST_F(RequestTest, ExactBodyAndHeaders) {
    store.set("nonce", "41");
    signedOrder();
    const auto& r = lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://exchange.test/api/0/buyBTC.php");
    EXPECT_EQ(header(r, "Rest-Key"), kApiKey);
    // HMAC-SHA-512 of the body keyed with the decoded secret, computed independently.
    EXPECT_EQ(
        header(r, "Rest-Sign"),
        "kHqj9StP1ZDm+zw54W/DPT3UUEMk3WWCJuf8imM7FNNMnpCqV9gyq94VK7/1bQ5aeZk/fasb4V/KZ77J0IEBSw==");
    EXPECT_EQ(header(r, "Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(r.timeoutMs, App::HTTP_TIMEOUT);
    EXPECT_FALSE(r.atMostOnce) << "its nonce makes a second copy harmless";
}

// Spaces become %20, "&" and "=" are encoded, "!*'()~" stay literal, and é goes as its UTF-8
// bytes. The signature covers the encoded body. 88 characters is the Base64 of a 64-byte
// HMAC-SHA-512: 22 groups of 4.
TEST_F(RequestTest, ValuesArePercentEncodedAndSignedAsSent) {
    signedOrder("a b&c=d!*'()~\xC3\xA9");
    const auto& r = lastRequest();
    EXPECT_EQ(*r.body, "nonce=1&price=120.50001&Currency=USD&amount=a%20b%26c%3Dd!*'()~%C3%A9");
    EXPECT_EQ(header(r, "Rest-Sign"), app->signData(*r.body));
    EXPECT_EQ(header(r, "Rest-Sign").size(), 88u);
}

// With body false, no body is sent and there is no Content-Type. An unsigned request has no key
// and leaves the nonce counter unstored.
TEST_F(RequestTest, UnsignedRequestsCarryNoKeyAndARequestWithoutFieldsNoBody) {
    app->request({.busy = "Reloading", .url = app->sites.ticker("USD"), .body = false});
    EXPECT_EQ(lastRequest().url, "https://exchange.test/api/1/BTCUSD/public/ticker");
    EXPECT_FALSE(lastRequest().body.has_value());
    EXPECT_TRUE(header(lastRequest(), "Rest-Key").empty());
    EXPECT_TRUE(header(lastRequest(), "Content-Type").empty());
    EXPECT_FALSE(store.has("nonce")) << "unsigned requests draw no nonce";
}

// No exchange answer is anything but an object: other JSON is read as an answer that is not JSON.
TEST_F(RequestTest, OtherStatusesNonJsonAndNonObjectsAreHiddenSilently) {
    // A 500 is dropped even when its body is valid JSON. Markup, an empty body, nesting 300 levels
    // deep, null, arrays, strings, numbers and booleans are all treated as non-JSON.
    for (auto [status, body] : {std::pair{500, std::string(R"({"status":"ok"})")},
                                {200, "<html>oops"},
                                {302, ""},
                                {200, std::string(300, '[')},
                                {200, "null"},
                                {200, "[]"},
                                {200, R"("ok")"},
                                {200, "5"},
                                {200, "true"},
                                {200, R"([{"error":"x"}])"}}) {
        signedOrder();
        // The indicator is checked before and after the answer, so each case shows that it is
        // hidden without any alert.
        EXPECT_TRUE(ui.indicator().visible());
        respond(status, body);
        EXPECT_FALSE(ui.indicator().visible()) << status << body;
        EXPECT_EQ(alert(), nullptr) << status << body;
    }
    EXPECT_TRUE(answers.empty());
}

// A non-string error is shown as its JSON text, so false and 42 alert as "false" and "42", and an
// empty string still alerts. Choosing the single "Return" button clears each alert before the next
// case.
TEST_F(RequestTest, ErrorAnswersAreAlertedWithTagsStripped) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"error":"<b>Invalid</b> nonce"})", "Invalid nonce"},
        {R"({"error":""})", ""},
        {R"({"error":false})", "false"},
        {R"({"error":42})", "42"},
    };
    for (const auto& [body, shown] : cases) {
        signedOrder();
        respond(200, body);
        ASSERT_NE(alert(), nullptr) << body;
        EXPECT_EQ(alert()->title, "Error");
        EXPECT_EQ(alert()->message, shown);
        EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Return"});
        EXPECT_FALSE(ui.indicator().visible());
        choose(0);
    }
    EXPECT_TRUE(answers.empty());

    // A null error counts as absent, and the answer reaches onAnswer.
    signedOrder();
    respond(200, R"({"error":null,"status":"placed"})");
    ASSERT_EQ(answers.size(), 1u) << "a null error is a good answer";
    EXPECT_EQ(alert(), nullptr);
}

// A timeout raises an Error alert with the transport's message and hides the busy indicator.
TEST_F(RequestTest, TransportFailuresAndTimeOutsAreAlerted) {
    signedOrder();
    fail("The request timed out.");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Error");
    EXPECT_EQ(alert()->message, "The request timed out.");
    EXPECT_FALSE(ui.indicator().visible());
}

// Whatever stops a completion or failure handler, the busy message its request put up goes; a
// message that a newer request put up meanwhile stays until that request's own completion.
TEST_F(RequestTest, AHandlerThatStopsPartWayHidesItsOwnBusyMessage) {
    // Builds a request whose answer, error and failure handlers all run the given step and then
    // throw.
    auto stopping = [this](const std::string& busy, std::function<void()> before) {
        auto stop = [before](auto&&...) {
            before();
            throw std::invalid_argument("not a number");
        };
        return app->request({.busy = busy,
                             .url = app->sites.buyBTC,
                             .fields = {{"nonce", ""}},
                             .sign = true,
                             .onAnswer = stop,
                             .onError = stop,
                             .onFailure = stop});
    };
    // One case for each path: a good answer, an error answer, and a transport failure.
    for (const std::string body : {R"({"status":"ok"})", R"({"error":"no"})", ""}) {
        SCOPED_TRACE(body);
        stopping("Buying Bitcoins", [] {});
        if (body.empty())
            fail("Connection refused");
        else
            respond(200, body);
        EXPECT_FALSE(ui.indicator().visible());
        EXPECT_EQ(alert(), nullptr);
    }

    // The thrown handler started a newer "Reloading" request. Its message stays after the older
    // one ends and is removed only by its own answer, here a silent 500.
    stopping("Buying Bitcoins",
             [this] { app->request({.busy = "Reloading", .url = app->sites.info}); });
    respond(200, "{}");
    EXPECT_TRUE(ui.indicator().visible()) << "the newer request's message goes with its answer";
    EXPECT_EQ(ui.indicator().message(), "Reloading");
    respond(500, "");
    EXPECT_FALSE(ui.indicator().visible());

    // A request that put up no message leaves what another one shows.
    app->request(
        {.url = app->sites.info, .onAnswer = [](const json&) { throw std::runtime_error("x"); }});
    // The earlier request put up no message, so when its handler throws, the "Loading Depth"
    // message of the later request stays.
    stopping("Loading Depth", [] {});
    // Answers the earlier, messageless request, which is second from last.
    respond(requestCount() - 2, 200, "{}");
    EXPECT_TRUE(ui.indicator().visible());
    EXPECT_EQ(ui.indicator().message(), "Loading Depth");
}

// Two signed requests answered in reverse order each reach their own onAnswer, and each client
// keeps its own response text.
TEST_F(RequestTest, OverlappingRequestsEachGetTheirOwnAnswer) {
    std::vector<std::string> seen;
    auto ask = [&](const std::string& tag) {
        return app->request({.url = app->sites.info,
                             .fields = {{"nonce", ""}},
                             .sign = true,
                             .onAnswer = [&seen, tag](const json& a) {
                                 seen.push_back(tag + ":" + textOf(member(a, "n")));
                             }});
    };
    auto first = ask("first");
    auto second = ask("second");
    respond(1, 200, R"({"n":2})");
    respond(0, 200, R"({"n":1})");
    EXPECT_EQ(seen, (std::vector<std::string>{"second:2", "first:1"}));
    EXPECT_EQ(first->responseText(), R"({"n":1})");
}

}  // namespace
}  // namespace quenlio::testing
