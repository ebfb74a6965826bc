/*
 * Tests CurlTransport against a local TLS server signed by a test CA, sending each request through
 * an HttpClient as the app does. fetch() starts one request, checks that it is counted in flight
 * at once and that its callbacks run only on the event loop, then spins the loop until a callback
 * has run. The server records raw requests and counts connections, so each test compares the
 * Outcome with what actually went out. The setup tests build their own transport to check how CA
 * files and system CAs are loaded.
 */
#include "framework/net/curl_transport.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

#include "tests/unit/framework/event_loop.h"
#include "tests/unit/framework/test_certificates.h"
#include "tests/unit/framework/tls_test_server.h"

namespace fw {
namespace {

using test::spinUntil;
using test::testCertificates;
using test::TlsTestServer;

// Filled by whichever callback runs; finished tells the spin loop to stop.
struct Outcome {
    bool finished = false;
    bool loaded = false;
    int status = 0;
    std::string text;  // the body, or the failure's description
};

struct Call {
    std::string method = "GET";
    std::string url;
    std::optional<std::string> body;
    Headers headers;
    int timeoutMs = 0;
    // When set, the answer is fed to this tail instead of being held whole.
    std::shared_ptr<AnswerTail> tail;
    // Run before the request is sent. A returned text refuses the request with that text.
    std::function<std::optional<std::string>()> beforeSending;
};

// Runs one request through an HttpClient, as the app does, and waits for its outcome.
Outcome fetch(CurlTransport& transport, const Call& call) {
    // Shared with the callbacks, which may outlive this frame if the spin gives up.
    auto out = std::make_shared<Outcome>();
    const int before = transport.inFlight();
    auto client = std::make_shared<HttpClient>(transport);
    client->onLoad([out](HttpClient& c) { *out = {true, true, c.status(), c.responseText()}; });
    client->onError([out](HttpClient&, const std::string& description) {
        *out = {true, false, 0, description};
    });
    client->setTimeout(call.timeoutMs);
    client->open(call.method, call.url);
    if (call.tail) client->keepTail(call.tail);
    if (call.beforeSending) client->holdUntil(call.beforeSending);
    for (const auto& [name, value] : call.headers) client->setRequestHeader(name, value);
    // A call without a body uses send() with no argument. A GET then goes with no body and a POST
    // with an empty one.
    if (call.body)
        client->send(*call.body);
    else
        client->send();
    // The request counts as in flight as soon as send returns, and the callbacks have not run yet.
    EXPECT_EQ(transport.inFlight(), before + 1);
    EXPECT_FALSE(out->finished) << "callbacks run later, on the event loop";
    EXPECT_TRUE(spinUntil([&] { return out->finished; }));
    EXPECT_EQ(transport.inFlight(), before);
    EXPECT_EQ(client->readyState(), HttpClient::Done);
    return *out;
}

// The head and the body of a raw request as the server received it.
std::pair<std::string, std::string> split(const std::string& raw) {
    // The head keeps the CRLF of its last header line, so a search for "\r\nName: value\r\n" also
    // matches the last field. The body starts after the blank line.
    const auto end = raw.find("\r\n\r\n");
    return {raw.substr(0, end + 2), raw.substr(end + 4)};
}

// Counts fields by name without regard to case. It looks for CRLF, the name and a colon, so the
// request line, with no CRLF in front, is never counted, and a name that is a prefix of another
// does not match it.
int countHeader(const std::string& head, std::string name) {
    std::string lower;
    for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int n = 0;
    for (auto at = lower.find("\r\n" + name + ":"); at != std::string::npos;
         at = lower.find("\r\n" + name + ":", at + 1))
        ++n;
    return n;
}

class CurlTransportTest : public ::testing::Test {
  protected:
    // A fresh server and transport per test, so request and connection counts start at zero.
    TlsTestServer server{testCertificates().serverCert, testCertificates().serverKey};
    // The transport trusts the test CA that signed the server's certificate.
    CurlTransport transport{testCertificates().caFile};
};

TEST_F(CurlTransportTest, AnyHttpStatusIsACompletionAndRedirectsAreNotFollowed) {
    // A 302 still ends in onLoad with its own body. Three requests on the server show the redirect
    // led to no extra request.
    const struct {
        std::string path;
        int status;
        std::string body;
    } cases[] = {{"/ok", 200, "hello"}, {"/error", 500, "broken"}, {"/redirect", 302, "moved"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome out = fetch(transport, {.url = server.url(c.path)});
        EXPECT_TRUE(out.loaded);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.text, c.body);
    }
    ASSERT_EQ(server.requests().size(), 3u) << "the 302 was followed";
}

TEST_F(CurlTransportTest, BodyAndHeadersArriveExactlyAsSet) {
    // The explicit length keeps the zero byte. The literal is 40 bytes (8 for "nonce=17", then 11,
    // 13 and 5, then three single bytes), which the Content-Length check below expects.
    const std::string body = std::string("nonce=17&amount=0.5&note=a+b%26c&raw=\xff\x00z", 40);
    const Outcome out =
        fetch(transport, {.method = "POST",
                          .url = server.url("/echo"),
                          .body = body,
                          .headers = {{"Rest-Key", "0f1e2d3c-key"},
                                      {"Rest-Sign", "c2lnbmF0dXJl+/=="},
                                      {"X-Empty", ""},
                                      {"Content-Type", "application/x-www-form-urlencoded"}}});
    ASSERT_TRUE(out.loaded);
    // The request as the server read it (the echo comes back decoded as UTF-8).
    const auto [head, sent] = split(server.requests().back().toStdString());
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /echo HTTP/1.1");
    EXPECT_EQ(sent, body);
    EXPECT_NE(head.find("\r\nRest-Key: 0f1e2d3c-key\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nRest-Sign: c2lnbmF0dXJl+/==\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos)
        << head;
    // Exactly one Content-Type: the one set is not joined by a default one.
    EXPECT_EQ(countHeader(head, "Content-Type"), 1) << head;
    EXPECT_EQ(countHeader(head, "X-Empty"), 1) << "a field with an empty value is still sent";
    EXPECT_NE(head.find("\r\nContent-Length: 40\r\n"), std::string::npos) << head;
    EXPECT_EQ(countHeader(head, "Cookie"), 0) << head;
}

TEST_F(CurlTransportTest, AGetGoesWithoutABodyAndAPostWithAnEmptyOne) {
    // A lookup sends a content type with its GET, and no body.
    const Outcome get =
        fetch(transport, {.url = server.url("/echo"), .headers = {{"Content-Type", "text/html"}}});
    ASSERT_TRUE(get.loaded);
    // The /echo answer is the raw request, so its text is split the same way as the server's
    // record.
    const auto [getHead, getBody] = split(get.text);
    EXPECT_EQ(getHead.substr(0, getHead.find("\r\n")), "GET /echo HTTP/1.1");
    EXPECT_EQ(getBody, "");
    // A GET carries no Content-Length even though a content type is set.
    EXPECT_EQ(countHeader(getHead, "Content-Length"), 0) << getHead;
    EXPECT_NE(getHead.find("\r\nContent-Type: text/html\r\n"), std::string::npos) << getHead;
    EXPECT_EQ(countHeader(getHead, "Content-Type"), 1) << getHead;

    const Outcome post = fetch(transport, {.method = "POST", .url = server.url("/echo")});
    ASSERT_TRUE(post.loaded);
    const auto [postHead, postBody] = split(post.text);
    EXPECT_EQ(postBody, "");
    EXPECT_NE(postHead.find("\r\nContent-Length: 0\r\n"), std::string::npos) << postHead;
    // An empty POST gets no default content type.
    EXPECT_EQ(countHeader(postHead, "Content-Type"), 0) << postHead;
}

TEST_F(CurlTransportTest, ThePathGoesOutAsWritten) {
    // A short name is escaped byte by byte by the app; nothing on the way may decode or
    // normalise it into a step up or a step in place.
    for (const std::string path : {"/%2E%2E", "/%2E", "/a/../b/./c", "/%7E%2D%5F"}) {
        SCOPED_TRACE(path);
        // The request line must show the path byte for byte, with %2E and the dot segments neither
        // decoded nor collapsed.
        ASSERT_TRUE(fetch(transport, {.url = server.url(path)}).loaded);
        EXPECT_TRUE(server.requests().back().startsWith(
            QByteArray::fromStdString("GET " + path + " HTTP/1.1\r\n")))
            << server.requests().back().toStdString();
    }
}

TEST_F(CurlTransportTest, ACompressedAnswerArrivesDecoded) {
    const Outcome out = fetch(transport, {.url = server.url("/gzip")});
    ASSERT_TRUE(out.loaded);
    EXPECT_EQ(out.text, "hello, compressed");
    // Accept-Encoding goes out exactly once, and the text the test gets is the decoded body.
    EXPECT_EQ(countHeader(server.requests().back().toStdString(), "Accept-Encoding"), 1);
}

TEST_F(CurlTransportTest, FailuresBelowHttpSayWhatFailed) {
    TlsTestServer wrongHost{testCertificates().wrongHostCert, testCertificates().wrongHostKey};
    CurlTransport distrusting{testCertificates().otherCaFile};
    // The port was listened on and then freed when probe went out of scope, so connecting to it is
    // expected to be refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const struct {
        const char* name;
        // A reference, so each case runs on the transport it names.
        CurlTransport& transport;
        std::string url;
        std::string description;
    } cases[] = {
        {"certificate from an untrusted CA", distrusting, server.url("/ok"),
         "The server's certificate is not trusted: unable to get local issuer certificate."},
        {"certificate for another host name", transport, wrongHost.url("/ok"),
         "The server's certificate is not trusted: IP address mismatch."},
        {"connection refused", transport, "https://127.0.0.1:" + std::to_string(closedPort) + "/ok",
         "The connection was refused."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = fetch(c.transport, {.url = c.url});
        EXPECT_FALSE(out.loaded);
        EXPECT_EQ(out.text, c.description);
    }
    // Neither TLS failure may let a request reach its server.
    EXPECT_TRUE(server.requests().empty()) << "a request went to an unverified server";
    EXPECT_TRUE(wrongHost.requests().empty()) << "a request went to an unverified server";
}

TEST_F(CurlTransportTest, TimeOutCountsFromTheStart) {
    // The first https request waits for the TLS set-up begun at the start (seconds under the
    // sanitizers); the time-out is the request's own.
    ASSERT_TRUE(fetch(transport, {.url = server.url("/ok")}).loaded);
    QElapsedTimer clock;
    clock.start();
    const Outcome out = fetch(transport, {.url = server.url("/hang"), .timeoutMs = 300});
    EXPECT_FALSE(out.loaded);
    EXPECT_EQ(out.text, "The request timed out.");
    // 290 rather than 300 leaves room for timer slack; 3000 bounds the time from above.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 3000);

    // Also while it waits for its turn behind a request whose answer has not begun.
    auto hanging = std::make_shared<HttpClient>(transport);
    hanging->setTimeout(10'000);
    hanging->open("GET", server.url("/hang"));
    hanging->send();
    clock.restart();
    EXPECT_EQ(fetch(transport, {.url = server.url("/ok"), .timeoutMs = 300}).text,
              "The request timed out.");
    // Under 900 ms means the 300 ms ran down while the request waited, since its turn would only
    // come after about a second (see the test on answers that do not come).
    EXPECT_LT(clock.elapsed(), 900) << "counted from its turn, not from its start";
}

TEST_F(CurlTransportTest, AnswerOverTheLimitIsAFailure) {
    // A limit of 4000 bytes on the answer.
    CurlTransport small{testCertificates().caFile, 4000};
    for (const char* path : {"/big", "/big-stream"}) {
        SCOPED_TRACE(path);
        const Outcome out = fetch(small, {.url = server.url(path)});
        EXPECT_FALSE(out.loaded);
        // Both paths end in the same failure text.
        EXPECT_EQ(out.text, "The answer is too large.");
    }
    CurlTransport exact{testCertificates().caFile, 4096};
    // A limit of 4096 lets /big-stream load where 4000 does not.
    EXPECT_TRUE(fetch(exact, {.url = server.url("/big-stream")}).loaded);
}

// Keeps the last `most` bytes of whatever arrives.
class LastBytes final : public AnswerTail {
  public:
    // most is the number of bytes kept; older bytes are dropped from the front.
    explicit LastBytes(std::size_t most) : most_(most) {}
    void append(std::string_view bytes) override {
        kept_ += bytes;
        // With most at 10 and 25 bytes held, the first 15 are erased.
        if (kept_.size() > most_) kept_.erase(0, kept_.size() - most_);
    }
    std::size_t kept() const override { return kept_.size(); }
    // Moves out what is kept.
    std::string take() override { return std::move(kept_); }

  private:
    std::size_t most_;
    std::string kept_;
};

TEST_F(CurlTransportTest, AnAnswerWithATailIsBoundedByWhatItKeeps) {
    CurlTransport small{testCertificates().caFile, 4000};
    for (const char* path : {"/big", "/big-stream"}) {
        SCOPED_TRACE(path);
        const Outcome kept =
            fetch(small, {.url = server.url(path), .tail = std::make_shared<LastBytes>(10)});
        EXPECT_TRUE(kept.loaded);
        EXPECT_EQ(kept.text, std::string(10, 'x'));
        const Outcome whole =
            fetch(small, {.url = server.url(path), .tail = std::make_shared<LastBytes>(4096)});
        // Keeping 4096 bytes is over 4000, so the same answer fails.
        EXPECT_EQ(whole.text, "The answer is too large.");
    }
}

TEST_F(CurlTransportTest, ARequestGoesOutAgainOnlyWhenItsKeptConnectionDiedBeforeAnyAnswer) {
    const char* const broke = "The connection broke before the answer arrived.";
    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        // On a new connection: sent once, and the failure said.
        std::size_t before = server.requests().size();
        Outcome out = fetch(transport, {.method = method, .url = server.url("/drop")});
        EXPECT_EQ(out.text, broke);
        // Any resend would have reached the server by the time the failure is reported.
        EXPECT_EQ(server.requests().size() - before, 1u);

        // On a kept connection, whose end may have crossed the request: once more, on a new one.
        ASSERT_TRUE(fetch(transport, {.url = server.url("/kept")}).loaded);
        // Connections and requests are counted from here, to see the resend on a fresh connection.
        const int connections = server.connections();
        before = server.requests().size();
        out = fetch(transport, {.method = method, .url = server.url("/drop")});
        EXPECT_EQ(out.text, broke);
        // Two requests reach the server, the one lost with the kept connection and the one sent
        // again, over one new connection.
        EXPECT_EQ(server.requests().size() - before, 2u);
        EXPECT_EQ(server.connections(), connections + 1);
    }
}

TEST_F(CurlTransportTest, HeaderOverTheLimitIsAFailure) {
    for (const char* path : {"/long-header", "/many-headers"}) {
        SCOPED_TRACE(path);
        const Outcome out = fetch(transport, {.url = server.url(path)});
        EXPECT_FALSE(out.loaded);
        EXPECT_EQ(out.text, "The answer is too large.");
    }
}

// The /typed path takes the content type and the body from its percent-escaped query. The expected
// text is the same body in UTF-8.
TEST_F(CurlTransportTest, AnswerTextIsDecodedByItsDeclaredCharset) {
    // {"error":"Clé"} in ISO-8859-1, declared so.
    const Outcome out =
        fetch(transport,
              {.url = server.url(
                   "/typed?application/json;%20charset=ISO-8859-1&%7B%22error%22:%22Cl%E9%22%7D")});
    ASSERT_TRUE(out.loaded);
    EXPECT_EQ(out.text, "{\"error\":\"Cl\xc3\xa9\"}");
}

TEST_F(CurlTransportTest, AnAddressThatIsNotHttpsFailsLater) {
    // fetch still sees the request in flight and gets its error only on the event loop, so even an
    // address that cannot be parsed fails through onError.
    const std::string bad = "The address is not a valid http or https address.";
    const struct {
        std::string url;
        std::string description;
    } cases[] = {{"", bad},
                 {"ftp://127.0.0.1/x", bad},
                 {"https://", bad},
                 {"not a url", bad},
                 {"127.0.0.1/ok", bad},
                 {"http://127.0.0.1:1/ok", "The address is not an https address."}};
    // Plain http gets its own text, apart from addresses that are not http or https at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(fetch(transport, {.url = c.url}).text, c.description);
    }
}

TEST_F(CurlTransportTest, PlainHttpOnlyWhereTheRequestAllowsIt) {
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    const std::string url = "http://127.0.0.1:" + std::to_string(plain.serverPort()) + "/";
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        std::optional<std::string> failure;
        // Sent on the transport directly, with plainHttpAllowed set on the request itself.
        transport.send(
            {.method = "GET", .url = url, .timeoutMs = 300, .plainHttpAllowed = allowed},
            [](HttpResponse) {}, [&](std::string text) { failure = text; });
        ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }));
        // The plain server accepts but never answers, so an allowed request runs into its 300 ms
        // time-out.
        EXPECT_EQ(*failure,
                  allowed ? "The request timed out." : "The address is not an https address.");
        // The connection stays pending on the listener, so a pending connection means the server
        // was reached.
        EXPECT_EQ(plain.hasPendingConnections(), allowed) << "the server was reached";
    }
}

TEST_F(CurlTransportTest, AnIdleConnectionCarriesTheNextRequestUnlessTheServerClosedIt) {
    ASSERT_TRUE(fetch(transport, {.url = server.url("/kept")}).loaded);
    ASSERT_TRUE(fetch(transport, {.url = server.url("/kept")}).loaded);
    // One connection for two requests: the idle one was kept.
    EXPECT_EQ(server.connections(), 1);
    // Closed by the server while idle: the next request goes on a new connection, and reaches it.
    server.closeConnections();
    const Outcome after = fetch(transport, {.url = server.url("/kept")});
    EXPECT_TRUE(after.loaded) << after.text;
    EXPECT_EQ(server.connections(), 2);
    // Three requests on the server: the one after the close was sent once, on the new connection.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(CurlTransportTest, RequestsSentAtOnceReachTheServerInTheirOrderOnOneConnection) {
    // Signed requests are refused when a later nonce arrives first: each request waits for the
    // answer to the one before it, and then takes its connection.
    int done = 0;
    for (int i = 1; i <= 4; ++i) {
        auto client = std::make_shared<HttpClient>(transport);
        // done adds 1 per 200 and 100 per failure, so it equals 4 only when all four loaded.
        client->onLoad([&done](HttpClient& c) { done += c.status() == 200; });
        client->onError([&done](HttpClient&, const std::string&) { done += 100; });
        client->open("POST", server.url("/kept?" + std::to_string(i)));
        client->send("nonce=" + std::to_string(i));
    }
    // Stops at 4, or as soon as a failure lifts done past it.
    ASSERT_TRUE(spinUntil([&] { return done >= 4; }));
    EXPECT_EQ(done, 4);
    ASSERT_EQ(server.requests().size(), 4u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(server.requests()[i - 1].startsWith("POST /kept?" + QByteArray::number(i)));
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(CurlTransportTest, AnAnswerThatDoesNotComeHoldsTheNextRequestForASecondAtMost) {
    auto hanging = std::make_shared<HttpClient>(transport);
    hanging->setTimeout(10'000);
    hanging->open("GET", server.url("/hang"));
    hanging->send();
    QElapsedTimer clock;
    clock.start();
    std::optional<int> status;
    auto next = std::make_shared<HttpClient>(transport);
    next->onLoad([&status](HttpClient& c) { status = c.status(); });
    next->open("GET", server.url("/ok"));
    next->send();
    ASSERT_TRUE(spinUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, 200);
    // The next request went out after about a second, while the hanging one still waits.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(transport.inFlight(), 1) << "the hanging request is still waiting";
}

// What a request is held back for (its nonce's sync) runs once its connection is up, new or kept,
// and before any of it is sent; a refusal ends it with the refusal's text, and the server never
// sees it.
TEST_F(CurlTransportTest, AHeldBackRequestWaitsForItsConnectionAndGoesOutOnlyWhenLetGo) {
    const std::string refusal = "The request counter could not be saved: the disk is full.";
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept connection" : "new connection");
        if (kept) {
            ASSERT_TRUE(fetch(transport, {.url = server.url("/kept")}).loaded);
        }
        for (const bool letGo : {false, true}) {
            const int connectionsBefore = server.connections();
            const std::size_t requestsBefore = server.requests().size();
            int checks = 0;
            std::size_t requestsAtCheck = 0;
            const auto check = [&]() -> std::optional<std::string> {
                ++checks;
                requestsAtCheck = server.requests().size();
                // A new connection is counted by the time the check runs; on a kept one none is
                // added.
                EXPECT_EQ(server.connections(), connectionsBefore + !kept)
                    << "the connection is up when the check runs";
                if (letGo) return std::nullopt;
                return refusal;
            };
            const Outcome out = fetch(transport, {.method = "POST",
                                                  .url = server.url("/kept"),
                                                  .body = "nonce=1",
                                                  .beforeSending = check});
            EXPECT_EQ(checks, 1);
            // Nothing of this request reached the server before its check.
            EXPECT_EQ(requestsAtCheck, requestsBefore);
            EXPECT_EQ(out.loaded, letGo) << out.text;
            // Only a request that is let go reaches the server.
            EXPECT_EQ(server.requests().size(), requestsBefore + letGo);
            if (!letGo) {
                EXPECT_EQ(out.text, refusal);
            }
            // A refused request takes its connection with it.
            if (kept && !letGo) {
                // The refused request took the kept connection with it, so this request opens a
                // new one and the next round again starts on a kept connection.
                ASSERT_TRUE(fetch(transport, {.url = server.url("/kept")}).loaded);
            }
        }
    }
}

TEST_F(CurlTransportTest, AHeaderThatWouldBreakTheRequestIsNotSent) {
    using namespace std::string_literals;
    // Each value carries a line break or a zero byte that would end the field early, and the last
    // name holds a space. The s suffix keeps the zero byte in the string.
    const Headers cases[] = {{{"Rest-Key", "key\r\nX-Injected: 1"}},
                             {{"Rest-Key", "key\nX-Injected: 1"}},
                             {{"Rest-Key", "key\0X-Injected: 1"s}},
                             {{"Rest Key", "key"}}};
    for (const Headers& headers : cases) {
        SCOPED_TRACE(headers.front().first + ": " + headers.front().second);
        const Outcome out = fetch(transport, {.url = server.url("/echo"), .headers = headers});
        EXPECT_FALSE(out.loaded);
        EXPECT_EQ(out.text, "The request has a header that cannot be sent.");
    }
    // No part of any of them was sent.
    EXPECT_TRUE(server.requests().empty());
}

// The name OpenSSL looks a CA up by in a folder of CAs: its subject's hash.
std::string subjectHashName(const std::string& caFile) {
    FILE* in = std::fopen(caFile.c_str(), "r");
    X509* ca = in ? PEM_read_X509(in, nullptr, nullptr, nullptr) : nullptr;
    if (in) std::fclose(in);
    // Eight hex digits of the hash plus ".0" fit in 16 bytes with the terminator. An unreadable
    // file leaves the name empty.
    char name[16] = {};
    if (ca) std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
    // X509_free accepts null, so a file that could not be read needs no branch here.
    X509_free(ca);
    return name;
}

TEST(CurlTransportSetup, TheSystemsCasAreTrustedBesideTheExtraFile) {
    // The system's CAs in a folder, or in a bundle file only (pointed to as OpenSSL allows),
    // holding the server's CA, while the extra CA file holds another one.
    QTemporaryDir systemCas;
    ASSERT_TRUE(systemCas.isValid());
    // The CA is copied under its hash name so a lookup in the folder finds it, and copied once
    // more as a bundle file.
    const std::string name = subjectHashName(testCertificates().caFile);
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testCertificates().caFile),
                            systemCas.filePath(QString::fromStdString(name))));
    const QString bundle = systemCas.filePath("bundle.pem");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testCertificates().caFile), bundle));
    // A path that does not exist, so each case gives the transport one source of system CAs.
    const QString empty = systemCas.filePath("none");
    const struct {
        const char* name;
        QString folder, file;
    } cases[] = {{"folder", systemCas.path(), empty}, {"bundle file", empty, bundle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old values are saved so the environment can be put back for later tests.
        const QByteArray beforeDir = qgetenv(X509_get_default_cert_dir_env());
        const QByteArray beforeFile = qgetenv(X509_get_default_cert_file_env());
        qputenv(X509_get_default_cert_dir_env(), c.folder.toLocal8Bit());
        qputenv(X509_get_default_cert_file_env(), c.file.toLocal8Bit());
        TlsTestServer server{testCertificates().serverCert, testCertificates().serverKey};
        // The extra CA file holds another CA, so the server's certificate can be trusted only
        // through the system CAs set above.
        CurlTransport transport(testCertificates().otherCaFile);
        const Outcome out = fetch(transport, {.url = server.url("/ok")});
        for (const auto& [env, before] :
             {std::pair{X509_get_default_cert_dir_env(), beforeDir},
              std::pair{X509_get_default_cert_file_env(), beforeFile}}) {
            // Restored before the check, so a failing case does not leave the variables changed.
            if (before.isNull())
                qunsetenv(env);
            else
                qputenv(env, before);
        }
        EXPECT_TRUE(out.loaded) << out.text;
    }
}

TEST(CurlTransportSetup, UnreadableCaFileIsRefusedAtOnceAndABrokenOneAtTheFirstRequest) {
    // A missing file fails at construction.
    EXPECT_THROW(CurlTransport("/nonexistent/ca.pem"), std::runtime_error);

    // It looks like a CA file, so only reading it finds it broken: every https request fails.
    QTemporaryFile broken;
    ASSERT_TRUE(broken.open());
    // PEM armour around content that does not read as a certificate.
    broken.write(
        "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
    broken.close();
    const std::string path = broken.fileName().toStdString();
    CurlTransport transport(path);
    TlsTestServer server{testCertificates().serverCert, testCertificates().serverKey};
    const Outcome out = fetch(transport, {.url = server.url("/ok")});
    EXPECT_FALSE(out.loaded);
    EXPECT_EQ(out.text, "The CA file \"" + path + "\" holds no readable certificate.");
    // The request fails before reaching the server.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace fw
