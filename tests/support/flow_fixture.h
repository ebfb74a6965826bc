#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/app.h"
#include "framework/runtime/in_process_platform.h"

namespace quenlio::testing {

// The app in-process: scripted transport, manual clock and event queue, a store in memory and a
// scanner the test answers. Seed the store and settings, then start().
class FlowTest : public ::testing::Test {
protected:
    FlowTest();

    // Builds the app: the start-up unit runs and the start window opens.
    void start();

    // Views by name; fails the test when the name is unknown.
    fw::View& view(const std::string& name);
    std::string text(const std::string& name) { return view(name).text(); }
    bool shown(const std::string& name);
    // The user's own actions.
    void tap(const std::string& name);
    void tapRow(const std::string& table, std::size_t index);
    void type(const std::string& name, const std::string& text);
    void touchDown(const std::string& name) { ui.touchDown(view(name)); }
    void touchUp(const std::string& name) { ui.touchUp(view(name)); }

    // The top alert, or null; choose() answers it.
    const fw::Alert* alert() const { return ui.topAlert(); }
    void choose(int index);
    // Answers the top alert with the button of that caption.
    void choose(const std::string& button);

    // Requests.
    std::size_t requestCount() const { return transport.count(); }
    const fw::HttpRequest& request(std::size_t i) const { return transport.request(i); }
    const fw::HttpRequest& lastRequest() const { return transport.last(); }
    static std::string header(const fw::HttpRequest& r, const std::string& name);
    // The path of a request's URL (without scheme and host).
    static std::string path(const fw::HttpRequest& r);
    void respond(int status, const std::string& body) { transport.respond(status, body); }
    void respond(std::size_t i, int status, const std::string& body) { transport.respond(i, status, body); }
    void respondJson(const nlohmann::json& answer) { transport.respond(200, answer.dump()); }
    void fail(const std::string& description = "Connection refused") { transport.fail(description); }

    // Posted work (web view loads) runs; the clock moves.
    void runPending() { queue.runPending(); }
    void advance(std::int64_t ms) { timers.advance(ms); }

    // A stored secret container of `secret` under `pin`, as the PIN setup writes it.
    static std::string container(const std::string& secret, const std::string& pin);

private:
    fw::InProcessPlatform inProcess_;

protected:
    // The pieces of the in-process platform, by the names the tests use.
    fw::Settings& settings = inProcess_.settings;
    fw::Ui& ui = inProcess_.ui;
    fw::ManualEventQueue& queue = inProcess_.queue;
    fw::ManualTimers& timers = inProcess_.timers;
    fw::ScriptedTransport& transport = inProcess_.transport;
    fw::SqliteStore& store = inProcess_.store;
    fw::Scanner& scanner = inProcess_.scanner;
    std::unique_ptr<fw::Platform> platform;
    std::unique_ptr<App> app;
};

// A well-formed API secret (Base64 of the bytes 1..64) and the key that goes with it.
inline const std::string kSecret =
    "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/QA==";
inline const std::string kApiKey = "11111111-2222-3333-4444-555555555555";

}  // namespace quenlio::testing
