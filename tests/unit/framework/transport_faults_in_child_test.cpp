// Network faults that need a process of their own: host names from a hosts file of the test's own
// and a resolver that never answers (in a private mount namespace), a TLS key log asked for by
// the environment, and an OpenSSL policy that allows old TLS versions. Each parent test runs the
// DISABLED_ tests of one fixture in a child of this binary set up so.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "tests/unit/framework/event_loop.h"
#include "tests/unit/framework/transport_faults.h"

namespace fw::test {
namespace {

// ---- Host names, resolved from a hosts file of the test's own.

// Run in a child whose /etc/hosts says: dual resolves to ::1 and then 127.0.0.1, foo to 127.0.0.1,
// nothing else is known (and no DNS is asked).
class TransportFaultsByName : public TransportFaults {};

TEST_F(TransportFaultsByName, DISABLED_AnAddressThatDoesNotAnswerGivesWayToTheNext) {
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

const char* const kHosts = "127.0.0.1 localhost\n::1 localhost\n";

std::string hostsFile() {
    return kHosts + ("::1 " + named("dual") + "\n127.0.0.1 " + named("dual") + "\n127.0.0.1 " +
                     named("foo") + "\n");
}

TEST(TransportFaultsInAChild, HostNamesAsAPrivateHostsFileResolvesThem) {
    QTemporaryDir etc;
    ASSERT_TRUE(etc.isValid());
    ASSERT_TRUE(writeFile(etc.filePath("hosts"), hostsFile()));
    ASSERT_TRUE(writeFile(etc.filePath("nsswitch.conf"), "hosts: files\n"));
    expectChildPasses("TransportFaultsByName.DISABLED_*", QProcessEnvironment::systemEnvironment(),
                      etc.path());
}

// ---- A resolver that never answers.

// Where the child's resolv.conf sends every DNS query: a loopback UDP port that reads nothing.
constexpr char kDeafResolver[] = "127.0.29.53";

// Run in a child whose hosts file knows foo, and whose resolver is asked for every other name and
// waits 30 s for an answer that never comes.
class TransportFaultsByADeafResolver : public TransportFaults {};

TEST_F(TransportFaultsByADeafResolver, DISABLED_AHangingLookupCostsOnlyItsOwnRequest) {
    const int deaf = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    inet_pton(AF_INET, kDeafResolver, &address.sin_addr);
    if (bind(deaf, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(deaf);
        GTEST_SKIP() << "no UDP port 53 on " << kDeafResolver;
    }
    const CertificateAndKey& cert = serverCertificateFor("DNS:" + named("foo"));
    FaultServer other(cert.cert, cert.key, serveHello);

    // The event loop's pulse: the longest time between two ticks of a 5 ms timer.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pulse, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    sinceTick.start();
    pulse.start(5);

    const auto hanging = start(transport, "https://" + named("deaf") + "/x", kAppTimeOutMs);
    int served = 0, asked = 0;
    while (!hanging->finished && asked < 100) {
        ++asked;
        const Outcome out = fetch(transport, other.url("/x", named("foo")), 2000);
        served += out.loaded && out.text == "hello";
        spinUntil([] { return false; }, 150);
    }
    // A moment after its end too: ending it waited for nothing.
    spinUntil([] { return false; }, 300);
    pulse.stop();
    close(deaf);

    expectFailure(*hanging, kTimedOut);
    EXPECT_GE(hanging->elapsedMs, kAppTimeOutMs - 50);
    EXPECT_LT(hanging->elapsedMs, kAppTimeOutMs + 500);
    EXPECT_EQ(served, asked) << "another host was not served meanwhile";
    EXPECT_GE(served, 10);
    EXPECT_LT(longestGapMs, 100) << "the event loop waited for the resolver";
}

TEST(TransportFaultsInAChild, AResolverThatNeverAnswersHoldsUpNothingElse) {
    QTemporaryDir etc;
    ASSERT_TRUE(etc.isValid());
    ASSERT_TRUE(writeFile(etc.filePath("hosts"), kHosts + ("127.0.0.1 " + named("foo") + "\n")));
    ASSERT_TRUE(writeFile(etc.filePath("nsswitch.conf"), "hosts: files dns\n"));
    ASSERT_TRUE(writeFile(etc.filePath("resolv.conf"), std::string("nameserver ") + kDeafResolver +
                                                           "\noptions timeout:30 attempts:1\n"));
    expectChildPasses("TransportFaultsByADeafResolver.DISABLED_*",
                      QProcessEnvironment::systemEnvironment(), etc.path());
}

// ---- A TLS key log asked for.

// Run in a child started with SSLKEYLOGFILE set.
class TransportFaultsWithAKeyLogAsked : public TransportFaults {};

TEST_F(TransportFaultsWithAKeyLogAsked, DISABLED_RequestsOverNewConnections) {
    for (int i = 0; i < 2; ++i) {
        FaultServer server = loopbackServer(serveHello);
        EXPECT_TRUE(fetch(transport, server.url("/x")).loaded);
    }
}

TEST(TransportFaultsInAChild, NoTlsKeyLogIsWrittenWhateverTheEnvironmentSays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keyLog = dir.filePath("keys.log");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SSLKEYLOGFILE", keyLog);
    expectChildPasses("TransportFaultsWithAKeyLogAsked.DISABLED_*", environment);
    EXPECT_FALSE(QFile::exists(keyLog));
}

// ---- An OpenSSL policy that allows TLS 1.0 and 1.1.

// Whether an OpenSSL client that sets no minimum version of its own completes a handshake in
// `version` with the server at the port.
bool plainClientSpeaks(std::uint16_t port, int version) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = context ? SSL_new(context) : nullptr;
    bool spoke = false;
    if (ssl && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        SSL_set_fd(ssl, fd);
        spoke = SSL_connect(ssl) == 1 && SSL_version(ssl) == version;
        if (spoke) SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
    close(fd);
    return spoke;
}

// Run in a child whose OpenSSL configuration (OPENSSL_CONF) lets any context speak TLS 1.0 and
// 1.1, as a system's own policy may.
class TransportFaultsUnderALaxTlsPolicy : public TransportFaults {};

TEST_F(TransportFaultsUnderALaxTlsPolicy, DISABLED_OurOwnMinimumRefusesTlsBelow12) {
    const struct {
        const char* name;
        int version;
    } cases[] = {{"TLS 1.0", TLS1_VERSION}, {"TLS 1.1", TLS1_1_VERSION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server = loopbackServer(serveHello);
        server.onlyTlsVersion(c.version);
        ASSERT_TRUE(plainClientSpeaks(server.port(), c.version))
            << "the lax policy is not in force";
        expectFailure(fetch(transport, server.url("/x")), kNoSecureConnection);
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST(TransportFaultsInAChild, TlsBelow12IsRefusedEvenWhereOpenSslsPolicyAllowsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("openssl.cnf");
    ASSERT_TRUE(writeFile(config,
                          "openssl_conf = openssl_init\n"
                          "[openssl_init]\n"
                          "ssl_conf = ssl_section\n"
                          "[ssl_section]\n"
                          "system_default = system_default_section\n"
                          "[system_default_section]\n"
                          "MinProtocol = TLSv1\n"
                          "CipherString = DEFAULT@SECLEVEL=0\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OPENSSL_CONF", config);
    expectChildPasses("TransportFaultsUnderALaxTlsPolicy.DISABLED_*", environment);
}

}  // namespace
}  // namespace fw::test
