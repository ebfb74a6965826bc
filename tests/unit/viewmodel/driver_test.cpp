/*
 * Checks fw::Driver, which reads one JSON command per line, acts on the in-process UI as a user
 * would, and answers through a callback with a JSON line holding ok, plus an error text on
 * failure. The fixture also inherits InProcessPlatform, which supplies ui, timers, scanner,
 * transport, store and settings. It builds a start window with a pin field and a go button. It
 * hands the driver a deferral hook that only queues work in later, a clock that reads now, and a
 * quit hook that sets quit.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/automation/driver.h"
#include "framework/runtime/in_process_platform.h"

namespace {

using nlohmann::json;

// A small screen and the driver in front of it; "later" work runs when the test says so.
class DriverTest : public ::testing::Test, protected fw::InProcessPlatform {
protected:
    // The deferral hook ignores its integer argument, and queued work runs only when a test calls
    // it.
    DriverTest()
        : driver(platform, timers, [this](int, std::function<void()> f) { later.push_back(std::move(f)); },
                 [this] { return now; }, [this] { quit = true; }) {
        settings.device = {"iphone", "model", "mac", 320, 568};
        auto window = ui.window("start");
        auto field = ui.textField("pin");
        auto button = ui.button("go");
        button->setTitle("Go");
        field->on(fw::Event::Change, [this] { ++changes; });
        button->on(fw::Event::Click, [this] {
            // The alert's cancel index is 1, the No button; the key test relies on this when
            // Escape picks the cancel button.
            ui.showAlert({"Sure?", "Really", {"Yes", "No"}, 1, [this](int i) { chosen = i; }});
        });
        // A raw pointer: a handler holding its own view would keep the view alive for ever.
        button->on(fw::Event::TouchStart, [b = button.get()] { b->setImage("img/buttons.png"); });
        window->add(field);
        window->add(button);
        ui.open(window);
        // Registered by name but never added to an open window, so commands aimed at it fail as
        // not shown.
        hidden = ui.button("hidden");
    }

    // A command that does not answer inside handle leaves the answer empty, which send turns into
    // a null json instead of a parse failure.
    json send(const json& cmd) {
        std::string answer;
        driver.handle(cmd.dump(), [&](const std::string& line) { answer = line; });
        return answer.empty() ? json() : json::parse(answer);
    }

    fw::ViewPtr hidden;
    std::vector<std::function<void()>> later;
    std::int64_t now = 0;
    bool quit = false;
    int changes = 0;
    int chosen = -1;
    // Declared last, so the fields its callbacks reach exist before it is built.
    fw::Driver driver;
};

TEST_F(DriverTest, TapsTypesAndAnswersAlerts) {
    // Typing replaces the text and raises Change once, as a user's edit does.
    EXPECT_EQ(send({{"cmd", "type"}, {"name", "pin"}, {"text", "1234"}}), json({{"ok", true}}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(send({{"cmd", "view"}, {"name", "pin"}})["view"]["text"], "1234");

    send({{"cmd", "tap"}, {"name", "go"}});
    const json alert = send({{"cmd", "alert"}})["alert"];
    EXPECT_EQ(alert, json({{"title", "Sure?"}, {"message", "Really"}, {"buttons", {"Yes", "No"}}, {"cancel", 1}}));
    // Choosing index 1 calls the alert's handler with 1 and closes the alert, so the next alert
    // query reads null.
    send({{"cmd", "choose"}, {"index", 1}});
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(send({{"cmd", "alert"}})["alert"].is_null());

    // touchstart runs only the TouchStart handler, which sets the button image that view then
    // reports.
    send({{"cmd", "touchstart"}, {"name", "go"}});
    EXPECT_EQ(send({{"cmd", "view"}, {"name", "go"}})["view"]["image"], "img/buttons.png");
}

TEST_F(DriverTest, KeysGoToTheNamedViewOrToTheOpenAlert) {
    const fw::ViewPtr close = ui.button("close");
    int closed = 0;
    close->on(fw::Event::Click, [&] { ++closed; });
    ui.find("start")->add(close);
    ui.find("start")->setKeyButton(fw::Key::Escape, close);
    ui.find("pin")->setKeyButton(fw::Key::Return, ui.find("go"));

    // Return on pin taps go, the pin's Return button, and go's click handler opens an alert.
    EXPECT_EQ(send({{"cmd", "key"}, {"name", "pin"}, {"key", "Return"}}),
              json({{"ok", true}, {"handled", true}}));
    ASSERT_NE(ui.topAlert(), nullptr) << "the pin's button was tapped";
    // With no name given, the key goes to the open alert, and Escape picks its cancel button.
    EXPECT_EQ(send({{"cmd", "key"}, {"key", "Escape"}})["handled"], true);
    EXPECT_EQ(chosen, 1) << "the alert took Escape: its cancel button";
    EXPECT_EQ(closed, 0);
    // go names no Escape button of its own, so the key climbs to the start window and taps close.
    EXPECT_EQ(send({{"cmd", "key"}, {"name", "go"}, {"key", "Escape"}})["handled"], true);
    EXPECT_EQ(closed, 1);
    // No view from go upward names a Return button, so handled is false.
    EXPECT_EQ(send({{"cmd", "key"}, {"name", "go"}, {"key", "Return"}})["handled"], false);

    // Only Return and Escape are keys, and a key sent to a view that is not shown is refused.
    EXPECT_EQ(send({{"cmd", "key"}, {"key", "Tab"}})["error"], "key must be Return or Escape");
    EXPECT_EQ(send({{"cmd", "key"}, {"name", "hidden"}, {"key", "Return"}})["error"],
              "view \"hidden\" is not shown");
}

TEST_F(DriverTest, TreeListsOpenWindowsWithTheirViews) {
    const json tree = send({{"cmd", "tree"}});
    ASSERT_EQ(tree["windows"].size(), 1u);
    EXPECT_EQ(tree["windows"][0]["name"], "start");
    // Children keep the order in which they were added, so index 1 is the go button, with its
    // title.
    EXPECT_EQ(tree["windows"][0]["children"][1]["title"], "Go");
}

TEST_F(DriverTest, RefusesWhatAUserCouldNotDo) {
    const std::pair<json, std::string> cases[] = {
        {{{"cmd", "tap"}, {"name", "nothing"}}, "no view named \"nothing\""},
        {{{"cmd", "tap"}, {"name", "hidden"}}, "view \"hidden\" is not shown"},
        {{{"cmd", "type"}, {"name", "go"}, {"text", "x"}}, "view is not a text field"},
        {{{"cmd", "choose"}, {"index", 0}}, "no alert is open"},
        {{{"cmd", "scan"}, {"text", "x"}}, "no capture is pending"},
        {{{"cmd", "fly"}}, "unknown command \"fly\""},
        {{{"cmd", "advance"}}, "missing field \"ms\""},
    };
    // Each refusal answers with ok false and the error text, and does nothing to the UI.
    for (const auto& [cmd, why] : cases) {
        const json answer = send(cmd);
        EXPECT_EQ(answer["ok"], false) << cmd;
        EXPECT_EQ(answer["error"], why) << cmd;
    }
    std::string line;
    // Text that is not JSON still gets a one-line JSON answer with ok false.
    driver.handle("{not json", [&](const std::string& l) { line = l; });
    EXPECT_EQ(json::parse(line)["ok"], false);
}

TEST_F(DriverTest, AnswersAPendingScan) {
    std::string got;
    // The capture takes one handler for scanned text and one for failure; the scan command feeds
    // the first.
    scanner.capture([&](const std::string& t) { got = t; }, [](const std::string&) {});
    EXPECT_EQ(send({{"cmd", "scan"}, {"text", "zolvex.code://ABC"}})["ok"], true);
    EXPECT_EQ(got, "zolvex.code://ABC");
}

TEST_F(DriverTest, SettleWaitsForRequestsInFlight) {
    auto client = platform.createHttpClient();
    client->open("POST", "https://x.test/a");
    client->send("a=1");
    std::string answer;
    driver.handle(R"({"cmd":"settle","timeoutMs":1000})", [&](const std::string& l) { answer = l; });
    // A request is still in flight, so settle does not answer yet.
    EXPECT_TRUE(answer.empty());
    transport.respond(200, "{}");
    // The response queues exactly one deferred check. Running it finds nothing in flight and
    // answers ok.
    ASSERT_EQ(later.size(), 1u);
    later.front()();
    EXPECT_EQ(json::parse(answer), json({{"ok", true}}));
}

TEST_F(DriverTest, SettleGivesUpAfterItsTimeout) {
    auto client = platform.createHttpClient();
    client->open("POST", "https://x.test/a");
    client->send();
    std::string answer;
    driver.handle(R"({"cmd":"settle","timeoutMs":50})", [&](const std::string& l) { answer = l; });
    // now moves past the 50 ms limit with the request still open, so the deferred check answers
    // with ok false.
    now = 60;
    later.front()();
    EXPECT_EQ(json::parse(answer)["ok"], false);
}

TEST_F(DriverTest, AdvancesTheClockListsPropertiesAndQuits) {
    bool fired = false;
    timers.startOneShot(300000, [&] { fired = true; });
    // advance moves the fixture's timers, firing the one-shot due at exactly 300000 ms.
    send({{"cmd", "advance"}, {"ms", 300000}});
    EXPECT_TRUE(fired);
    store.set("nonce", "7");
    store.set("api", "key");
    // Properties come back as name and value pairs, in the order the test set them.
    EXPECT_EQ(send({{"cmd", "properties"}})["properties"], json::array({json::array({"nonce", "7"}), json::array({"api", "key"})}));
    send({{"cmd", "indicator"}});
    send({{"cmd", "quit"}});
    // quit runs the quit hook given to the driver.
    EXPECT_TRUE(quit);
}

}  // namespace
