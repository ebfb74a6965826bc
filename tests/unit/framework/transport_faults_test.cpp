// What real networks and servers do to a request, against loopback servers that do it on purpose:
// resets, TLS alerts, stalled handshakes, idle connections closed under a request, names that
// resolve to an address that does not answer, a proxy, certificates, size bounds and slow drips.
#include "framework/net/curl_transport.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <type_traits>

#include "tests/unit/framework/event_loop.h"
#include "tests/unit/framework/fault_server.h"
#include "tests/unit/framework/test_certificates.h"

namespace fw {
namespace {

// The transport under test.
using Transport = CurlTransport;

using test::CertificateAndKey;
using test::ConnectProxy;
using test::FaultServer;
using test::serverCertificateFor;
using test::ServerConnection;
using test::SilentListener;
using test::spinUntil;
using test::testCertificates;

constexpr char kBroken[] = "The connection broke before the answer arrived.";
constexpr char kTimedOut[] = "The request timed out.";
constexpr char kTooLarge[] = "The answer is too large.";
constexpr char kRefused[] = "The connection was refused.";
constexpr char kUntrusted[] = "The server's certificate is not trusted: …";

// Our own client, before the move to libcurl, fails some of these; those cases run once the
// transport under test is the new one.
constexpr bool kOwnClient = false;

struct Outcome {
    bool finished = false;
    bool loaded = false;
    int status = 0;
    std::string text;  // the body, or the failure's description
    qint64 elapsedMs = 0;
};

// Starts one request through an HttpClient, as the app does; the outcome fills in on the loop.
std::shared_ptr<Outcome> start(HttpTransport& transport, const std::string& url, int timeoutMs) {
    auto out = std::make_shared<Outcome>();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto client = std::make_shared<HttpClient>(transport);
    client->onLoad([out, clock](HttpClient& c) {
        *out = {true, true, c.status(), c.responseText(), clock->elapsed()};
    });
    client->onError([out, clock](HttpClient&, const std::string& description) {
        *out = {true, false, 0, description, clock->elapsed()};
    });
    client->setTimeout(timeoutMs);
    client->open("GET", url);
    client->send();
    return out;
}

Outcome fetch(HttpTransport& transport, const std::string& url, int timeoutMs = 5000) {
    const auto out = start(transport, url, timeoutMs);
    EXPECT_TRUE(spinUntil([&] { return out->finished; }, timeoutMs + 5000)) << url;
    return *out;
}

// Shown to the user as it stands: whole UTF-8 words, no control bytes, nothing from elsewhere.
bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return QString::fromUtf8(text).toUtf8().toStdString() == text;
}

std::string escaped(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding(" .,:'\"/…").toStdString();
}

// A failure worded as expected; a trailing "…" stands for a reason, printable and non-empty.
void expectFailure(const Outcome& out, const std::string& expected) {
    EXPECT_FALSE(out.loaded) << "status " << out.status;
    EXPECT_TRUE(printable(out.text)) << escaped(out.text);
    const std::string ellipsis = "…";
    if (expected.ends_with(ellipsis)) {
        const std::string lead = expected.substr(0, expected.size() - ellipsis.size());
        EXPECT_TRUE(out.text.starts_with(lead) && out.text.size() > lead.size() + 1)
            << escaped(out.text);
    } else {
        EXPECT_EQ(out.text, expected);
    }
}

std::string answer(const std::string& body, const std::string& headers = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "\r\n" + body;
}

// Answers every request on the connection with "hello", keeping it open.
void serveHello(ServerConnection& c) {
    if (!c.handshake()) return;
    while (c.readRequest())
        if (!c.write(answer("hello"))) return;
}

// A head and the first bytes of a body that is never finished.
const std::string kPartialAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789";

FaultServer loopbackServer(FaultServer::Script script) {
    return FaultServer(testCertificates().serverCert, testCertificates().serverKey,
                       std::move(script));
}

class TransportFaults : public ::testing::Test {
  protected:
    Transport transport{testCertificates().caFile};
};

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
    if (kOwnClient) GTEST_SKIP() << "a read failure shows the text of a connection already freed";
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
    if (kOwnClient)
        GTEST_SKIP() << "the stalled connection holds back every later request to the host";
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
    if (kOwnClient) GTEST_SKIP() << "a request sent as the server closes its idle connection fails";
    // The server ends a connection that stays idle for kIdleMs. Like a busy server, it takes a
    // few milliseconds from that decision to the close, and a request arriving meanwhile is
    // dropped with the connection (a reset, as the request is left unread). Each try is sent a
    // few milliseconds before or after the limit, timed from the server's last answer.
    constexpr int kIdleMs = 40;
    constexpr int kClosingMs = 5;
    constexpr int kTries = 100;
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> answeredAt{0};
    std::atomic<int> dropped{0};
    FaultServer server = loopbackServer([&](ServerConnection& c) {
        if (!c.handshake()) return;
        while (c.readRequest(kIdleMs)) {
            if (!c.write(answer("hello"))) return;
            answeredAt = Clock::now().time_since_epoch().count();
        }
        c.pause(kClosingMs);
        if (c.hasUnreadInput()) ++dropped;
    });
    std::vector<std::string> failures;
    int loaded = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kTries; ++i) {
        if (i > 0) {
            const auto due = Clock::time_point(Clock::duration(answeredAt.load())) +
                             std::chrono::milliseconds(kIdleMs - 3 + i % 11);
            spinUntil([&] { return Clock::now() + std::chrono::milliseconds(2) >= due; });
            while (Clock::now() < due) QCoreApplication::processEvents();
        }
        const Outcome out = fetch(transport, server.url("/" + std::to_string(i)), 3000);
        if (out.loaded && out.text == "hello")
            ++loaded;
        else
            failures.push_back(std::to_string(i) + ": " + escaped(out.text));
    }
    EXPECT_EQ(loaded, kTries);
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_LT(clock.elapsed(), kTries * (kIdleMs + 150));
    // The tries met the limit: requests came while connections were being closed.
    EXPECT_GE(dropped, kTries / 20);
}

// Sets an environment variable (or unsets it, given nullptr) until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(TransportFaults, HttpsGoesThroughTheProxyOfTheEnvironmentUnlessExcepted) {
    if (kOwnClient) GTEST_SKIP() << "the proxy environment is ignored";
    FaultServer server = loopbackServer(serveHello);
    const std::string target = "127.0.0.1:" + std::to_string(server.port());
    const struct {
        const char* noProxy;
        bool proxied;
    } cases[] = {{nullptr, true}, {"127.0.0.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noProxy ? c.noProxy : "no exception");
        ConnectProxy proxy;
        ScopedEnv https("https_proxy", proxy.url().c_str());
        ScopedEnv httpsUpper("HTTPS_PROXY", nullptr);
        ScopedEnv all("ALL_PROXY", nullptr);
        ScopedEnv allLower("all_proxy", nullptr);
        ScopedEnv except("no_proxy", c.noProxy);
        ScopedEnv exceptUpper("NO_PROXY", nullptr);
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
// no length, ended by closing; /head/N, a head of about N bytes; /bomb, 256 MiB of zeros gzipped
// into 256 KiB.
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
            static const std::string bomb = gzipped(std::size_t{256} << 20, '\0');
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
        if (c.compressed && kOwnClient) continue;  // never asks for compressed answers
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
    if (kOwnClient) GTEST_SKIP() << "answers are never asked for compressed";
    FaultServer server = loopbackServer(serveSizes);
    // The bomb is made before the measure starts.
    fetch(transport, server.url("/bomb"));
    Outcome out;
    const long growth = peakGrowthMiB([&] { out = fetch(transport, server.url("/bomb")); });
    expectFailure(out, kTooLarge);
    EXPECT_TRUE(asksForGzip(server.requests().back()));
    EXPECT_LT(growth, 64) << "MiB held while 256 MiB were inflated";
}

// ---- Host names, resolved from a hosts file of the test's own in a private mount namespace.

constexpr char kDomain[] = "faults.test";

std::string named(const std::string& label) {
    return label + "." + kDomain;
}

// The test binary runs these tests in a child process whose /etc/hosts says: dual resolves to
// ::1 and then 127.0.0.1, foo to 127.0.0.1, nothing else is known (and no DNS is asked).
class TransportFaultsByName : public TransportFaults {};

TEST_F(TransportFaultsByName, DISABLED_AnAddressThatDoesNotAnswerGivesWayToTheNext) {
    if (kOwnClient) GTEST_SKIP() << "the addresses after the first are tried only when it refuses";
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    ASSERT_EQ(getaddrinfo(named("dual").c_str(), nullptr, &hints, &found), 0);
    const int firstFamily = found->ai_family;
    freeaddrinfo(found);
    ASSERT_EQ(firstFamily, AF_INET6) << "the resolver does not give ::1 first";

    const CertificateAndKey& cert = serverCertificateFor("DNS:" + named("dual"));
    std::unique_ptr<FaultServer> server;
    std::unique_ptr<SilentListener> silent;
    for (int i = 0; i < 5 && !silent; ++i) {
        server = std::make_unique<FaultServer>(cert.cert, cert.key, serveHello);
        try {
            silent = std::make_unique<SilentListener>("::1", server->port());
        } catch (const std::exception&) {  // the port is taken on ::1: another one
        }
    }
    ASSERT_TRUE(silent);
    const Outcome out = fetch(transport, server->url("/x", named("dual")), 5000);
    EXPECT_TRUE(out.loaded) << escaped(out.text);
    EXPECT_EQ(out.text, "hello");
    EXPECT_LT(out.elapsedMs, 2000);
}

TEST_F(TransportFaultsByName, DISABLED_AnUnknownHostIsNamed) {
    const std::string host = named("nowhere");
    expectFailure(fetch(transport, "https://" + host + "/x"),
                  "The host " + host + " was not found.");
}

TEST_F(TransportFaultsByName, DISABLED_OnlyAWholeLabelWildcardMatches) {
    const struct {
        const char* name;
        const char* pattern;
        bool trusted;
    } cases[] = {
        {"whole-label wildcard", "*.faults.test", true},
        {"partial wildcard", "f*.faults.test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.trusted && kOwnClient) continue;  // takes partial wildcards
        const CertificateAndKey& cert = serverCertificateFor(std::string("DNS:") + c.pattern);
        FaultServer server(cert.cert, cert.key, serveHello);
        const Outcome out = fetch(transport, server.url("/x", named("foo")));
        if (c.trusted) {
            EXPECT_TRUE(out.loaded) << escaped(out.text);
        } else {
            expectFailure(out, kUntrusted);
            EXPECT_TRUE(server.requests().empty()) << "a request went to an unverified server";
        }
    }
}

bool writeFile(const QString& path, const std::string& text) {
    std::ofstream out(path.toStdString());
    out << text;
    return out.good();
}

TEST_F(TransportFaults, HostNamesAsAPrivateHostsFileResolvesThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeFile(dir.filePath("hosts"), "127.0.0.1 localhost\n::1 localhost\n::1 " +
                                                     named("dual") + "\n127.0.0.1 " +
                                                     named("dual") + "\n127.0.0.1 " + named("foo") +
                                                     "\n"));
    ASSERT_TRUE(writeFile(dir.filePath("nsswitch.conf"), "hosts: files\n"));
    ASSERT_TRUE(
        writeFile(dir.filePath("resolv.conf"), "nameserver 127.0.0.1\noptions attempts:1\n"));
    // The mounts live and die with the child's own mount namespace.
    const QString mounts =
        "mount --bind \"$1/hosts\" /etc/hosts && "
        "mount --bind \"$1/nsswitch.conf\" /etc/nsswitch.conf && "
        "{ [ ! -e /etc/resolv.conf ] || mount --bind \"$1/resolv.conf\" /etc/resolv.conf; } && "
        "exec \"$2\" --gtest_also_run_disabled_tests \"--gtest_filter=$3\"";
    const auto run = [&](const QString& filter) {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("unshare", {"--mount", "--propagation", "private", "sh", "-c", mounts, "sh",
                                dir.path(), QCoreApplication::applicationFilePath(), filter});
        const bool ended = child.waitForFinished(60'000);
        const std::string output = child.readAll().toStdString();
        return std::pair{
            ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, output};
    };
    // A filter that matches nothing: does the namespace come up at all here?
    if (const auto [code, output] = run("None.None"); code != 0)
        GTEST_SKIP() << "no private mount namespace with its own /etc/hosts can be made here:\n"
                     << output;
    const auto [code, output] = run("TransportFaultsByName.DISABLED_*");
    EXPECT_EQ(code, 0) << output;
    if (code == 0 && output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << output;
}

}  // namespace
}  // namespace fw
