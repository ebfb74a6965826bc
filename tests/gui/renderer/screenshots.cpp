// Walks the real app through its first screens on the offscreen renderer, answering its requests
// with plausible exchange answers, and saves a picture of each step: scripts/screenshots DIR.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.h"
#include "framework/core/event_queue.h"
#include "framework/core/timers.h"
#include "framework/net/scripted_transport.h"
#include "framework/qt/qt_renderer.h"
#include "framework/store/sqlite_store.h"

namespace {

using nlohmann::json;

// Base64 of the bytes 1 to 64: a well-formed API secret.
const char* const kSecret =
    "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/QA==";

// The answer is chosen by a part of the URL, checked in this order, so the first match wins; any
// other request gets an empty JSON object.
json answerFor(const std::string& url) {
    auto has = [&](const char* part) { return url.find(part) != std::string::npos; };
    if (has("activate.php"))
        return {{"Rest-Key", "11111111-2222-3333-4444-555555555555"},
                {"Secret", kSecret},
                {"Rights",
                 {{"withdraw", true}, {"trade", true}, {"get_info", true}, {"deposit", true}}}};
    if (has("info.php"))
        return {{"Login", "alice"},
                {"Trade_Fee", "0.6"},
                {"Rights", {"deposit", "get_info", "trade", "withdraw", "merchant"}},
                {"Wallets",
                 {{"BTC", {{"Balance", {{"value", "1.25000000"}}}}},
                  {"USD", {{"Balance", {{"value", "1520.40"}}}}}}}};
    if (has("/ticker")) {
        json figures;
        const std::pair<const char*, const char*> values[] = {
            {"high", "101.50"}, {"low", "96.20"},  {"vol", "5234.1"}, {"buy", "99.10"},
            {"sell", "99.40"},  {"last", "99.25"}, {"vwap", "98.77"}};
        for (const auto& [name, value] : values) figures[name] = {{"value", value}};
        return {{"result", "success"}, {"return", figures}};
    }
    if (has("getOrders.php")) return {{"orders", json::array()}};
    if (has("getDepth.php")) {
        json bids = json::array(), asks = json::array();
        // Bids fall from 99.0 to 94.25 and asks rise from 99.5 to 104.25 in 0.25 steps, so the
        // book's spread is 99.0 to 99.5; amounts grow by 0.1 from 0.5 and 0.4.
        for (int i = 0; i < 20; ++i) {
            bids.push_back({99.0 - i * 0.25, 0.5 + i * 0.1});
            asks.push_back({99.5 + i * 0.25, 0.4 + i * 0.1});
        }
        return {{"bids", bids}, {"asks", asks}};
    }
    if (has("btcAddress.php")) return {{"addr", "1BoatSLRHtKNngkdXEeobR76b53LETtpyT"}};
    return json::object();
}

class Walk {
  public:
    explicit Walk(QString dir) : dir_(std::move(dir)) {
        settings_.exchange = "https://exchange.test";
        settings_.site = "http://site.test";
        settings_.shortAddressHost = "short.test";
        settings_.appId = "0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e94";
        settings_.device = {"linux", "desktop", "00:11:22:33:44:55", 320, 568};
        // Members that platform_ refers to are declared before it, so they are built first; the
        // app is created only after the renderer exists.
        renderer_ = std::make_unique<fw::QtRenderer>(
            ui_, fw::RendererOptions{.scale = 2, .display = {320, 568}, .scanner = &scanner_});
        app_ = std::make_unique<quenlio::App>(platform_);
        renderer_->show();
    }

    // Lets posted work run and the window follow, without answering anything.
    void settle() {
        // At most 50 passes, so work that keeps posting more cannot hang the walk.
        for (int i = 0; i < 50 && !queue_.idle(); ++i) queue_.runPending();
        renderer_->syncNow();
        QCoreApplication::processEvents();
    }

    // Answers every waiting request, and those they lead to, with the answers above.
    void answerAll() {
        // Each round settles first so requests caused by the previous answers show up as waiting;
        // after 50 rounds the walk goes on even if some are still waiting.
        for (int round = 0; round < 50; ++round) {
            settle();
            const auto waiting = transport_.waiting();
            if (waiting.empty()) return;
            for (std::size_t i : waiting) {
                const std::string& url = transport_.request(i).url;
                // Requests to the short-address host get a plain text body; all the others get the
                // JSON from answerFor.
                if (url.find("short.test") != std::string::npos)
                    transport_.respond(i, 200, "alice-wallet");
                else
                    transport_.respond(i, 200, answerFor(url).dump());
            }
        }
    }

    bool has(const std::string& name) const { return ui_.find(name) != nullptr; }
    void tap(const std::string& name) {
        if (auto v = ui_.find(name)) ui_.tap(*v);
        settle();
    }
    void type(const std::string& name, const std::string& text) {
        if (auto v = ui_.find(name)) ui_.type(*v, text);
        settle();
    }
    void choose(int index) {
        ui_.choose(index);
        settle();
    }
    // The picture is taken after settling, and its path is printed so the caller can list the
    // files.
    void shoot(const char* name) {
        settle();
        const QString path = QDir(dir_).filePath(QString::fromLatin1(name) + ".png");
        renderer_->window()->grab().save(path);
        std::printf("%s\n", path.toLocal8Bit().constData());
    }

  private:
    QString dir_;
    fw::Settings settings_;
    fw::Ui ui_;
    fw::ManualEventQueue queue_;
    fw::ManualTimers timers_;
    fw::ScriptedTransport transport_;
    // An in-memory database, so every run starts with nothing stored.
    fw::SqliteStore store_{":memory:"};
    fw::Scanner scanner_;
    fw::Platform platform_{ui_, queue_, timers_, transport_, store_, scanner_, settings_};
    std::unique_ptr<fw::QtRenderer> renderer_;
    std::unique_ptr<quenlio::App> app_;
};

// The walk follows the app's first run: pairing by a typed code, then a PIN too short for it,
// whose alert is dismissed by its first button, then a PIN of 1234 typed and confirmed.
void walk(Walk& w) {
    w.shoot("01-activation");
    w.type("scanAPIText", "A1B2-C3D4-E5F6");
    w.tap("scanAPIPair");
    w.shoot("02-activating");
    w.answerAll();
    w.shoot("03-pin-setup");
    w.type("savePasswordPass", "12");
    w.tap("savePasswordNow");
    w.shoot("04-pin-length-alert");
    w.choose(0);
    w.type("savePasswordPass", "1234");
    w.type("savePasswordPass_", "1234");
    w.tap("savePasswordNow");
    w.answerAll();
    w.shoot("05-logged-in");
    // The content views, where their units stand already.
    const std::pair<const char*, const char*> tabs[] = {
        {"homeLink", "06-orders"},       {"sellLink", "07-sell"},   {"withdrawLink", "08-transfer"},
        {"voucherLink", "09-voucher"},   {"depthLink", "10-depth"}, {"historyLink", "11-history"},
        {"merchantLink", "12-merchant"}, {"buyLink", "13-buy"}};
    // A link the logged-in screen lacks is skipped, so a missing tab costs only its picture.
    for (const auto& [link, picture] : tabs) {
        if (!w.has(link)) continue;
        w.tap(link);
        w.answerAll();
        w.shoot(picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output folder, is accepted; anything else prints the usage and
    // returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    // The offscreen platform is the default so the walk needs no display; a platform set by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);
    // The output folder is created with any missing parents before the first picture is saved into
    // it.
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    Walk w(QString::fromLocal8Bit(argv[1]));
    walk(w);
    return 0;
}
