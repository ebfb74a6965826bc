/*
 * Helpers shared by the fault tests. start sends one request through an HttpClient whose load and
 * error callbacks fill a shared Outcome on the event loop, and fetch spins the loop until that
 * Outcome is finished. expectFailure checks a failure's wording and that it is printable.
 * ScopedEnv and ProxyInEnvironment change environment variables for a scope and put them back
 * afterwards. runChild reruns this binary's tests in a child process, optionally in a private
 * mount namespace with its own /etc files.
 */
#include "tests/unit/framework/transport_faults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdlib>
#include <fstream>

#include "tests/unit/framework/event_loop.h"

namespace fw::test {

namespace {

// Shown to the user as it stands: whole UTF-8 words, no control bytes, nothing from elsewhere.
bool printable(const std::string& text) {
    // Tab and newline count as control bytes here too.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    // Decoding replaces invalid UTF-8 with U+FFFD, so the round trip changes such text. For
    // example, a lone 0xC3 byte comes back as three bytes and the comparison fails.
    return QString::fromUtf8(text).toUtf8().toStdString() == text;
}

}  // namespace

std::shared_ptr<Outcome> start(HttpTransport& transport, const Call& call) {
    // Shared with the callbacks so the result outlives this call; callers poll finished.
    auto out = std::make_shared<Outcome>();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto client = std::make_shared<HttpClient>(transport);
    // elapsedMs runs from before open, so it includes connecting and the handshake.
    client->onLoad([out, clock](HttpClient& c) {
        *out = {true, true, c.status(), c.responseText(), clock->elapsed()};
    });
    // status stays 0 and text holds the description, so a failure is told apart by loaded alone.
    client->onError([out, clock](HttpClient&, const std::string& description) {
        *out = {true, false, 0, description, clock->elapsed()};
    });
    client->setTimeout(call.timeoutMs);
    if (call.atMostOnce) client->sendAtMostOnce();
    client->open(call.method, call.url);
    if (call.body)
        client->send(*call.body);
    else
        client->send();
    return out;
}

Outcome fetch(HttpTransport& transport, const Call& call) {
    const auto out = start(transport, call);
    // The 5 s margin beyond the request's own time-out makes a missed time-out fail here instead
    // of hanging. An unfinished Outcome is still returned.
    EXPECT_TRUE(spinUntil([&] { return out->finished; }, call.timeoutMs + 5000)) << call.url;
    return *out;
}

std::string escaped(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding(" .,:'\"/…").toStdString();
}

void expectFailure(const Outcome& out, const std::string& expected) {
    EXPECT_FALSE(out.loaded) << "status " << out.status;
    EXPECT_TRUE(printable(out.text)) << escaped(out.text);
    const std::string ellipsis = "…";
    if (expected.ends_with(ellipsis)) {
        const std::string lead = expected.substr(0, expected.size() - ellipsis.size());
        // The lead must match and at least two bytes must follow it, so an empty reason fails. The
        // ellipsis is three bytes in UTF-8.
        EXPECT_TRUE(out.text.starts_with(lead) && out.text.size() > lead.size() + 1)
            << escaped(out.text);
    } else {
        EXPECT_EQ(out.text, expected);
    }
}

std::string answer(const std::string& body, const std::string& headers) {
    // For example, answer("hello") gives Content-Length: 5, a blank line, then the body. Each
    // header line passed in must end in \r\n.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "\r\n" + body;
}

void serveHello(ServerConnection& c) {
    if (!c.handshake()) return;
    // Stops at the first failed read or write, which is when the peer is gone.
    while (c.readRequest())
        if (!c.write(answer("hello"))) return;
}

FaultServer loopbackServer(FaultServer::Script script) {
    return FaultServer(testCertificates().serverCert, testCertificates().serverKey,
                       std::move(script));
}

void TransportFaults::SetUp() {
    FaultServer server = loopbackServer(serveHello);
    ASSERT_TRUE(fetch(transport, server.url("/warm-up"), 30'000).loaded);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // optional tells "was unset" apart from "was empty", so the destructor restores the exact
    // state.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_);
}

// url_ is declared before https_, so its c_str is valid when https_ is built.
ProxyInEnvironment::ProxyInEnvironment(const std::string& url, const char* except)
    : url_(url),
      https_("https_proxy", url_.c_str()),
      httpsUpper_("HTTPS_PROXY", nullptr),
      all_("ALL_PROXY", nullptr),
      allLower_("all_proxy", nullptr),
      except_("no_proxy", except),
      exceptUpper_("NO_PROXY", nullptr) {}

std::string named(const std::string& label) {
    return label + ".faults.test";
}

bool writeFile(const QString& path, const std::string& text) {
    std::ofstream out(path.toStdString());
    out << text;
    return out.good();
}

ChildRun runChild(const QString& filter, const QProcessEnvironment& environment,
                  const QString& etcFolder) {
    QProcess child;
    // Merged channels put gtest's stdout and stderr together in the output that is returned.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProcessEnvironment(environment);
    const QString binary = QCoreApplication::applicationFilePath();
    const QStringList testArgs = {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filter};
    if (etcFolder.isEmpty()) {
        child.start(binary, testArgs);
    } else {
        // The mounts live and die with the child's own mount namespace; a file /etc lacks
        // cannot be stood in for.
        const QString mounts =
            "for f in hosts nsswitch.conf resolv.conf; do"
            "  [ ! -e \"$1/$f\" ] || mount --bind \"$1/$f\" \"/etc/$f\" || exit 3; "
            "done; exec \"$2\" --gtest_also_run_disabled_tests \"--gtest_filter=$3\"";
        // Inside the script $0 is "sh", $1 the folder, $2 the binary and $3 the filter. A failed
        // bind mount exits with 3.
        child.start("unshare", {"--mount", "--propagation", "private", "sh", "-c", mounts, "sh",
                                etcFolder, binary, filter});
    }
    const bool ended = child.waitForFinished(120'000);
    // The second wait reaps a killed child. A time-out or crash gives code -1.
    if (!ended) child.kill();
    child.waitForFinished();
    return {ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            child.readAll().toStdString()};
}

void expectChildPasses(const QString& filter, const QProcessEnvironment& environment,
                       const QString& etcFolder) {
    // A filter that matches nothing: can such a child be made here at all?
    if (const ChildRun probe = runChild("None.None", environment, etcFolder); probe.code != 0)
        GTEST_SKIP() << "no such child process can be made here:\n" << probe.output;
    const ChildRun run = runChild(filter, environment, etcFolder);
    EXPECT_EQ(run.code, 0) << run.output;
    if (run.code == 0 && run.output.find("[  SKIPPED ]") != std::string::npos)
        GTEST_SKIP() << run.output;
    // A filter that matched nothing still exits 0, so this is caught here.
    if (run.output.find("[  PASSED  ] 0 tests") != std::string::npos)
        ADD_FAILURE() << "the child ran no test:\n" << run.output;
}

}  // namespace fw::test
