#pragma once

// What the tables of network faults share: requests started as the app starts them, failures
// checked for their words, loopback servers, and a fixture whose transport has loaded libcurl.

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>

#include "framework/net/curl_transport.h"
#include "tests/unit/framework/fault_server.h"
#include "tests/unit/framework/test_certificates.h"

namespace fw::test {

// The transport under test.
using Transport = CurlTransport;

inline constexpr char kBroken[] = "The connection broke before the answer arrived.";
inline constexpr char kTimedOut[] = "The request timed out.";
inline constexpr char kTooLarge[] = "The answer is too large.";
inline constexpr char kRefused[] = "The connection was refused.";
inline constexpr char kUntrusted[] = "The server's certificate is not trusted: …";
inline constexpr char kNoTunnel[] = "The proxy did not open the connection.";
inline constexpr char kNoSecureConnection[] = "The secure connection failed.";
// The time-out the app gives every request.
inline constexpr int kAppTimeOutMs = 7500;

struct Outcome {
    bool finished = false;
    bool loaded = false;
    int status = 0;
    std::string text;  // the body, or the failure's description
    qint64 elapsedMs = 0;
};

struct Call {
    std::string url;
    int timeoutMs = 5000;
    std::string method = "GET";
    std::optional<std::string> body;
    bool atMostOnce = false;
};

// Starts one request through an HttpClient, as the app does; the outcome fills in on the loop.
std::shared_ptr<Outcome> start(HttpTransport& transport, const Call& call);
inline std::shared_ptr<Outcome> start(HttpTransport& transport, const std::string& url,
                                      int timeoutMs) {
    return start(transport, Call{.url = url, .timeoutMs = timeoutMs});
}
// The same, waiting for the outcome.
Outcome fetch(HttpTransport& transport, const Call& call);
inline Outcome fetch(HttpTransport& transport, const std::string& url, int timeoutMs = 5000) {
    return fetch(transport, Call{.url = url, .timeoutMs = timeoutMs});
}

// The text with everything but plain ASCII letters and punctuation escaped, for messages.
std::string escaped(const std::string& text);
// A failure worded as expected, printable; a trailing "…" stands for a reason, non-empty.
void expectFailure(const Outcome& out, const std::string& expected);

// An answer of status 200 with this body and a Content-Length, and these header lines.
std::string answer(const std::string& body, const std::string& headers = {});
// Answers every request on the connection with "hello", keeping it open.
void serveHello(ServerConnection& c);
// A server on 127.0.0.1 with a certificate for that address.
FaultServer loopbackServer(FaultServer::Script script);

class TransportFaults : public ::testing::Test {
  protected:
    // libcurl is loaded on a worker thread, and the first request waits for it (seconds under
    // the sanitizers): one request first, so that the times measured are the faults' own.
    void SetUp() override;

    Transport transport{testCertificates().caFile};
};

// Sets an environment variable (or unsets it, given nullptr) until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The proxy for https requests that libcurl takes from the environment, set for the scope, with
// every other proxy variable cleared.
class ProxyInEnvironment {
  public:
    explicit ProxyInEnvironment(const std::string& url, const char* except = nullptr);

  private:
    std::string url_;
    ScopedEnv https_, httpsUpper_, all_, allLower_, except_, exceptUpper_;
};

// Names in a domain that only the test's own hosts file knows.
std::string named(const std::string& label);

bool writeFile(const QString& path, const std::string& text);

// Runs the tests of this binary that `filter` names (their names begin with DISABLED_) in a child
// process with the given environment; given a folder, in a private mount namespace where its
// files hosts, nsswitch.conf and resolv.conf (those it has) stand for /etc's.
struct ChildRun {
    int code = -1;  // -1: it did not end of itself
    std::string output;
};
ChildRun runChild(const QString& filter, const QProcessEnvironment& environment,
                  const QString& etcFolder = {});
// Runs them and judges: skipped when the child cannot be made here or skipped them itself.
void expectChildPasses(const QString& filter, const QProcessEnvironment& environment,
                       const QString& etcFolder = {});

}  // namespace fw::test
