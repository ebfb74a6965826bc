// The window setting that ends the app when its window closes: the event loop ends only once
// nothing is left for the user, each thing that is left holding it until it goes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <string>

#include "framework/runtime/exit_when_done.h"
#include "framework/runtime/in_process_platform.h"

namespace quenlio::testing {
namespace {

// Runs the event loop until it ends or `ms` pass; whether it ended by itself (status 0).
bool loopEndsWithin(int ms) {
    bool timedOut = false;
    QTimer::singleShot(ms, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int code = QCoreApplication::exec();
    return !timedOut && code == 0;
}

class ExitWhenDoneTest : public ::testing::Test, protected fw::InProcessPlatform {
  protected:
    // The window that ends the app, opened and closed: the exit is asked for.
    void closeTheExitingWindow() {
        const fw::ViewPtr window = ui.window("main");
        window->setExitOnClose(true);
        ui.open(window);
        ui.close(window);
        ASSERT_TRUE(ui.exitAsked());
    }
};

TEST_F(ExitWhenDoneTest, TheLoopEndsOnlyOnceEachThingLeftForTheUserHasGone) {
    struct Case {
        std::string left;
        std::function<void()> leave;  // leaves the thing for the user
        std::function<void()> end;    // the user (or the answer) ends it
    };
    fw::ViewPtr qr;
    fw::HttpClientPtr client;
    const Case cases[] = {
        {"an alert",
         [&] {
             ui.showAlert({"Error", "Something went wrong", {"Return"}, -1, nullptr});
         },
         [&] { ui.choose(0); }},
        {"another window",
         [&] {
             qr = ui.window("qrWindow");
             ui.open(qr);
         },
         [&] { ui.close(qr); }},
        {"a request under way",
         [&] {
             client = platform.createHttpClient();
             client->open("POST", "https://x.test/a");
             client->send("a=1");
         },
         [&] { transport.respond(200, "{}"); }},
        {"an event waiting", [&] { queue.post([] {}); }, [&] { queue.runPending(); }},
        {"a capture",
         [&] { scanner.capture([](const std::string&) {}, [](const std::string&) {}); },
         [&] { scanner.cancel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        c.leave();
        fw::ExitWhenDone exitWhenDone(platform);
        closeTheExitingWindow();
        EXPECT_FALSE(loopEndsWithin(150)) << "the app ended with " << c.left << " left";
        c.end();
        queue.runPending();  // an answer's handler runs on the queue
        EXPECT_TRUE(loopEndsWithin(2000)) << "the app outlived " << c.left;
    }
}

}  // namespace
}  // namespace quenlio::testing
