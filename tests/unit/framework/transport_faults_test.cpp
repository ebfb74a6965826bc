// What real networks and servers do to a request, against loopback servers that do it on purpose:
// resets, TLS alerts, stalled handshakes, idle connections closed under a request, requests that
// are carried out and then dropped, proxies that tunnel or refuse, certificates, answers libcurl
// cannot take, size bounds and slow drips. Faults that need a process of their own (names from a
// hosts file, a resolver that never answers, the environment, OpenSSL's policy) are in
// transport_faults_in_child_test.cpp.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/unit/framework/event_loop.h"
#include "tests/unit/framework/transport_faults.h"

namespace fw::test {
namespace {

// A head and the first bytes of a body that is never finished.
const std::string kPartialAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789";

TEST_F(TransportFaults, ABrokenConnectionSaysSoInWholeWordsEveryTime) {
    const struct {
        const char* name;
        void (*fault)(ServerConnection&);
    } cases[] = {
        {"TCP reset before the answer", [](ServerConnection& c) { c.reset(); }},
        {"TCP reset mid-answer",
         [](ServerConnection& c) {
             c.write(kPartialAnswer);
             c.pause(50);
             c.reset();
         }},
        {"fatal TLS alert before the answer", [](ServerConnection& c) { c.fatalAlert(); }},
        {"fatal TLS alert mid-answer",
         [](ServerConnection& c) {
             c.write(kPartialAnswer);
             c.pause(50);
             c.fatalAlert();
         }},
        {"clean TLS close mid-answer",
         [](ServerConnection& c) {
             c.write(kPartialAnswer);
             c.pause(50);
             c.closeNotify();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server = loopbackServer([&c](ServerConnection& connection) {
            if (connection.handshake() && connection.readRequest()) c.fault(connection);
        });
        // Freed or foreign bytes in the text differ from one try to the next.
        for (int i = 0; i < 5; ++i) expectFailure(fetch(transport, server.url("/x")), kBroken);
        EXPECT_GE(server.requests().size(), 5u) << "the fault struck before the request";
    }
}

TEST_F(TransportFaults, NothingListeningIsARefusal) {
    std::uint16_t closedPort = 0;
    {
        FaultServer gone = loopbackServer(serveHello);
        closedPort = gone.port();
    }
    expectFailure(fetch(transport, "https://127.0.0.1:" + std::to_string(closedPort) + "/x"),
                  kRefused);
}

TEST_F(TransportFaults, AHandshakeThatHangsCostsOnlyItsOwnRequest) {
    // The first connection is accepted and never spoken to, as by a peer that vanished.
    FaultServer server = loopbackServer([](ServerConnection& c) {
        if (c.index() == 0)
            while (c.pause(1000)) {
            }
        else
            serveHello(c);
    });
    const Outcome stalled = fetch(transport, server.url("/first"), 400);
    expectFailure(stalled, kTimedOut);
    EXPECT_LT(stalled.elapsedMs, 1500);
    const Outcome next = fetch(transport, server.url("/next"), 3000);
    EXPECT_TRUE(next.loaded) << escaped(next.text);
    EXPECT_EQ(next.text, "hello");
    EXPECT_LT(next.elapsedMs, 1500);
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(TransportFaults, RequestsArrivingAsTheServerClosesIdleConnectionsGoThrough) {
    // The server ends a connection that stays idle for kIdleMs after an answer (a new one waits
    // for its first request). Like a busy server, it takes a few milliseconds from that decision
    // to the close, and a request arriving meanwhile is dropped with the connection (a reset, as
    // the request is left unread). Each try is sent a few milliseconds before or after the
    // limit, timed from the server's last answer.
    constexpr int kIdleMs = 40;
    constexpr int kClosingMs = 5;
    constexpr int kTries = 100;
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> answeredAt{0};
    std::atomic<int> dropped{0};
    FaultServer server = loopbackServer([&](ServerConnection& c) {
        if (!c.handshake()) return;
        for (int idleMs = -1; c.readRequest(idleMs); idleMs = kIdleMs) {
            if (!c.write(answer("hello"))) return;
            answeredAt = Clock::now().time_since_epoch().count();
        }
        c.pause(kClosingMs);
        if (c.hasUnreadInput()) ++dropped;
    });
    std::vector<std::string> failures;
    int loaded = 0;
    for (int i = 0; i < kTries; ++i) {
        if (i > 0) {
            const auto due = Clock::time_point(Clock::duration(answeredAt.load())) +
                             std::chrono::milliseconds(kIdleMs - 3 + i % 11);
            spinUntil([&] { return Clock::now() + std::chrono::milliseconds(2) >= due; });
            while (Clock::now() < due) QCoreApplication::processEvents();
        }
        // A request resent after a dead connection goes out at once; one left to its time-out
        // is a failure too.
        const Outcome out = fetch(transport, server.url("/" + std::to_string(i)), 1000);
        if (out.loaded && out.text == "hello")
            ++loaded;
        else
            failures.push_back(std::to_string(i) + ": " + escaped(out.text));
    }
    EXPECT_EQ(loaded, kTries);
    for (const std::string& f : failures) ADD_FAILURE() << f;
    // The tries met the limit: requests came while connections were being closed.
    EXPECT_GE(dropped, kTries / 20);
}

TEST_F(TransportFaults, HttpsGoesThroughTheProxyOfTheEnvironmentUnlessExcepted) {
    FaultServer server = loopbackServer(serveHello);
    const std::string target = "127.0.0.1:" + std::to_string(server.port());
    const struct {
        const char* noProxy;
        bool proxied;
    } cases[] = {{nullptr, true}, {"127.0.0.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noProxy ? c.noProxy : "no exception");
        ConnectProxy proxy;
        const ProxyInEnvironment environment(proxy.url(), c.noProxy);
        Transport proxied{testCertificates().caFile};
        const Outcome out = fetch(proxied, server.url("/x"));
        EXPECT_TRUE(out.loaded) << escaped(out.text);
        EXPECT_EQ(out.text, "hello");
        EXPECT_EQ(proxy.tunnels(), c.proxied
                                       ? std::vector<std::string>{"CONNECT " + target + " HTTP/1.1"}
                                       : std::vector<std::string>{});
    }
}

TEST_F(TransportFaults, ADripOfBytesDoesNotStretchTheTimeOut) {
    // One byte a second of an answer that would take minutes.
    FaultServer server = loopbackServer([](ServerConnection& c) {
        if (!c.handshake() || !c.readRequest()) return;
        const std::string whole = answer(std::string(200, 'x'));
        for (char byte : whole)
            if (!c.write(std::string(1, byte)) || !c.pause(1000)) return;
    });
    const Outcome out = fetch(transport, server.url("/drip"), 2000);
    expectFailure(out, kTimedOut);
    EXPECT_GE(out.elapsedMs, 1950);
    EXPECT_LT(out.elapsedMs, 3000);
}

// ---- Size bounds, as sent and as decoded.

bool asksForGzip(const std::string& request) {
    const QByteArray head = QByteArray::fromStdString(request.substr(0, request.find("\r\n\r\n")));
    for (const QByteArray& line : head.toLower().split('\n'))
        if (line.startsWith("accept-encoding:") && line.contains("gzip")) return true;
    return false;
}

// `size` copies of `byte`, gzip-compressed.
std::string gzipped(std::size_t size, char byte) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    const std::string piece(1 << 20, byte);
    std::string out;
    char buffer[1 << 16];
    for (std::size_t left = size; left > 0 || z.avail_in > 0;) {
        if (z.avail_in == 0) {
            const std::size_t n = std::min(left, piece.size());
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
            z.avail_in = static_cast<uInt>(n);
            left -= n;
        }
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    int r;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        r = deflate(&z, Z_FINISH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (r == Z_OK);
    deflateEnd(&z);
    return out;
}

// Paths: /plain/N and /gzip/N, N bytes of 'x' (gzipped when asked for); /stream/N, the same with
// no length, ended by closing; /head/N, a head of about N bytes; /bomb, 128 MiB of zeros gzipped
// into 128 KiB.
void serveSizes(ServerConnection& c) {
    if (!c.handshake()) return;
    while (const auto request = c.readRequest()) {
        const std::string path = request->substr(4, request->find(' ', 4) - 4);
        const std::size_t slash = path.rfind('/');
        const std::size_t n = slash > 0 ? std::stoul(path.substr(slash + 1)) : 0;
        std::string reply;
        if (path.starts_with("/head/")) {
            std::string lines;
            for (int i = 0; lines.size() + 100 < n; ++i)
                lines +=
                    "X-Fill-" + std::to_string(100000 + i) + ": " + std::string(82, 'y') + "\r\n";
            reply = answer("hello", lines);
        } else if (path == "/bomb" && asksForGzip(*request)) {
            static const std::string bomb = gzipped(std::size_t{128} << 20, '\0');
            reply = answer(bomb, "Content-Encoding: gzip\r\n");
        } else if (path.starts_with("/stream/")) {
            c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(n, 'x'));
            c.closeNotify();
            return;
        } else if (path.starts_with("/gzip/") && asksForGzip(*request)) {
            reply = answer(gzipped(n, 'x'), "Content-Encoding: gzip\r\n");
        } else {
            reply = answer(std::string(n, 'x'));
        }
        if (!c.write(reply)) return;
    }
}

TEST_F(TransportFaults, AnswersAndHeadsAreBoundedAsSentAndAsDecoded) {
    constexpr std::size_t kMost = Transport::kDefaultMaxAnswerBytes;
    constexpr std::size_t kMostHead = Transport::kMaxHeaderBytes;
    const struct {
        std::string path;
        bool loads;
        bool compressed;
        std::size_t length;
    } cases[] = {
        {"/plain/" + std::to_string(kMost), true, false, kMost},
        {"/plain/" + std::to_string(kMost + 1), false, false, 0},
        {"/stream/" + std::to_string(kMost), true, false, kMost},
        {"/stream/" + std::to_string(kMost + 1), false, false, 0},
        {"/gzip/" + std::to_string(kMost), true, true, kMost},
        {"/gzip/" + std::to_string(kMost + 1), false, true, 0},
        {"/head/" + std::to_string(kMostHead - 1024), true, false, 5},
        {"/head/" + std::to_string(kMostHead + 1024), false, false, 0},
    };
    FaultServer server = loopbackServer(serveSizes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome out = fetch(transport, server.url(c.path));
        if (c.loads) {
            EXPECT_TRUE(out.loaded) << escaped(out.text.substr(0, 200));
            EXPECT_EQ(out.text.size(), c.length);
        } else {
            expectFailure(out, kTooLarge);
        }
        if (c.compressed) {
            EXPECT_TRUE(asksForGzip(server.requests().back()));
        }
    }
}

// The most memory the process held while `work` ran, beyond what it held before, in MiB.
long peakGrowthMiB(const std::function<void()>& work) {
    const auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        long size = 0, pages = 0;
        statm >> size >> pages;
        return pages * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
    };
    const long before = resident();
    std::atomic<long> peak = before;
    std::atomic<bool> done = false;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), resident());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    work();
    done = true;
    sampler.join();
    return peak - before;
}

TEST_F(TransportFaults, AGzipBombIsTooLargeWithMemoryBounded) {
    FaultServer server = loopbackServer(serveSizes);
    // The bomb is made before the measure starts.
    fetch(transport, server.url("/bomb"));
    Outcome out;
    const long growth = peakGrowthMiB([&] { out = fetch(transport, server.url("/bomb")); });
    expectFailure(out, kTooLarge);
    EXPECT_TRUE(asksForGzip(server.requests().back()));
    EXPECT_LT(growth, 64) << "MiB held while 128 MiB were inflated";
}

// ---- Requests sent again by libcurl.

// A server that carries a request out and then drops its connection without a word, with 1 or 3
// kept connections open to it (left by slow answers the user waited for: the order grace opens one
// for each). libcurl sends a request again when the kept connection it went out on dies before
// any answer, on the next connection it finds.
TEST_F(TransportFaults, ACarriedOutRequestArrivesOnceWithoutANonceAndTwiceAtMostWithOne) {
    struct Arrival {
        int connection;
        std::string body;
    };
    const struct {
        const char* name;
        int kept;
        bool atMostOnce;
    } cases[] = {{"activation, 1 kept connection", 1, true},
                 {"activation, 3 kept connections", 3, true},
                 {"signed request, 1 kept connection", 1, false},
                 {"signed request, 3 kept connections", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex guard;
        std::vector<Arrival> arrivals;
        std::atomic<int> slowHeld{0};
        FaultServer server = loopbackServer([&](ServerConnection& connection) {
            if (!connection.handshake()) return;
            while (const auto request = connection.readRequest()) {
                if (!request->starts_with("POST /effect")) {
                    // Answered once every slow request has a connection of its own.
                    ++slowHeld;
                    for (int i = 0; i < 100 && slowHeld < c.kept; ++i) connection.pause(50);
                    if (!connection.write(answer("hello"))) return;
                    continue;
                }
                const std::lock_guard lock(guard);
                arrivals.push_back(
                    {connection.index(), request->substr(request->find("\r\n\r\n"))});
                return;  // carried out, then dropped
            }
        });
        Transport fresh{testCertificates().caFile};
        std::vector<std::shared_ptr<Outcome>> slow;
        for (int i = 0; i < c.kept; ++i) slow.push_back(start(fresh, server.url("/slow"), 10'000));
        ASSERT_TRUE(spinUntil(
            [&] {
                return std::all_of(slow.begin(), slow.end(), [](auto& s) { return s->finished; });
            },
            10'000));
        for (const auto& s : slow) ASSERT_TRUE(s->loaded) << escaped(s->text);
        ASSERT_EQ(server.connections(), c.kept);

        const Outcome out = fetch(fresh, {.url = server.url("/effect"),
                                          .method = "POST",
                                          .body = "nonce=7&key=abc",
                                          .atMostOnce = c.atMostOnce});
        expectFailure(out, kBroken);
        const std::lock_guard lock(guard);
        ASSERT_EQ(arrivals.size(), c.atMostOnce ? 1u : 2u);
        if (c.atMostOnce) {
            EXPECT_GE(arrivals[0].connection, c.kept) << "it rode a kept connection";
        } else {
            EXPECT_LT(arrivals[0].connection, c.kept) << "first on a kept connection";
            EXPECT_GE(arrivals[1].connection, c.kept) << "then on a new one";
            EXPECT_EQ(arrivals[1].body, arrivals[0].body) << "the same nonce both times";
        }
    }
}

// ---- Proxies.

TEST_F(TransportFaults, AnHttpsProxyIsCheckedAgainstItsOwnHostAndTheServerAgainstItsOwn) {
    const CertificateAndKey& forLocalhost = serverCertificateFor("DNS:localhost");
    const std::string proxyUntrusted =
        "The proxy's certificate is not trusted: it was not issued for this host.";
    const struct {
        const char* name;
        std::string proxyCert, proxyKey;    // the proxy is at 127.0.0.1
        std::string serverCert, serverKey;  // the server is reached as localhost
        std::string failure;                // none: loaded
    } cases[] = {
        {"each certified for its own host", testCertificates().serverCert,
         testCertificates().serverKey, forLocalhost.cert, forLocalhost.key, ""},
        {"the proxy certified for another host", testCertificates().wrongHostCert,
         testCertificates().wrongHostKey, forLocalhost.cert, forLocalhost.key, proxyUntrusted},
        {"the server certified for another host", testCertificates().serverCert,
         testCertificates().serverKey, testCertificates().wrongHostCert,
         testCertificates().wrongHostKey, kUntrusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server(c.serverCert, c.serverKey, serveHello);
        ConnectProxy proxy({.certFile = c.proxyCert, .keyFile = c.proxyKey});
        ASSERT_TRUE(proxy.url().starts_with("https://"));
        const ProxyInEnvironment environment(proxy.url());
        const Outcome out = fetch(transport, server.url("/x", "localhost"));
        if (c.failure.empty()) {
            EXPECT_TRUE(out.loaded) << escaped(out.text);
            EXPECT_EQ(out.text, "hello");
            EXPECT_EQ(proxy.tunnels(),
                      std::vector<std::string>{
                          "CONNECT localhost:" + std::to_string(server.port()) + " HTTP/1.1"});
        } else {
            expectFailure(out, c.failure);
            EXPECT_TRUE(server.requests().empty()) << "a request went to an unverified server";
        }
    }
}

TEST_F(TransportFaults, AProxyThatOpensNoTunnelSaysSoAndNothingReachesTheServer) {
    const struct {
        const char* name;
        std::string refusal;
    } cases[] = {
        {"403", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"},
        {"407",
         "HTTP/1.1 407 Proxy Authentication Required\r\n"
         "Proxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Length: 0\r\n\r\n"},
        {"garbage, then closed", "SSH-2.0-OpenSSH_9.2\r\n"},
    };
    FaultServer server = loopbackServer(serveHello);
    for (const auto& c : cases) {
        for (const bool tls : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tls ? " from an HTTPS proxy" : ""));
            ConnectProxy proxy({.certFile = tls ? testCertificates().serverCert : "",
                                .keyFile = tls ? testCertificates().serverKey : "",
                                .refusal = c.refusal});
            const ProxyInEnvironment environment(proxy.url());
            expectFailure(fetch(transport, server.url("/x")), kNoTunnel);
            EXPECT_EQ(proxy.requests(), 1);
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

// ---- Answers libcurl would take or would word in its own way.

TEST_F(TransportFaults, AnAnswerThatCannotBeReadIsToldInOurOwnWords) {
    const std::string hello5 = gzipped(5, 'x');
    const struct {
        const char* name;
        std::string reply;
        std::string failure;  // none: loads "hello"
    } cases[] = {
        {"gzip and one stray byte", answer(hello5 + "!", "Content-Encoding: gzip\r\n"),
         "The answer's compression is broken."},
        {"a chunk size that is not a number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         "The answer is not valid HTTP."},
        {"two different lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
         "The answer is not valid HTTP: it gives two different lengths."},
        {"a list of two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n\r\nhello!",
         "The answer is not valid HTTP: it gives two different lengths."},
        {"the same length twice",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\nhello", ""},
        {"zstd, not asked for", answer("(zstd)", "Content-Encoding: zstd\r\n"),
         "The answer is compressed in a way the app did not ask for."},
        {"brotli, not asked for", answer("(br)", "Content-Encoding: br\r\n"),
         "The answer is compressed in a way the app did not ask for."},
        {"zstd as a transfer coding",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: zstd, chunked\r\n\r\n4\r\nzstd\r\n0\r\n\r\n",
         "The answer is compressed in a way the app did not ask for."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection stays open after the answer: whatever fails is the answer's doing.
        FaultServer server = loopbackServer([&c](ServerConnection& connection) {
            if (!connection.handshake() || !connection.readRequest() || !connection.write(c.reply))
                return;
            while (connection.readRequest()) {
            }
        });
        const Outcome out = fetch(transport, server.url("/x"));
        if (c.failure.empty()) {
            EXPECT_TRUE(out.loaded) << escaped(out.text);
            EXPECT_EQ(out.text, "hello");
        } else {
            expectFailure(out, c.failure);
        }
        ASSERT_EQ(server.requests().size(), 1u);
        // Only what the wiping allocator decodes is asked for.
        const std::string request = server.requests().front();
        EXPECT_NE(request.find("\r\nAccept-Encoding: gzip, deflate\r\n"), std::string::npos)
            << request;
    }
}

}  // namespace
}  // namespace fw::test
