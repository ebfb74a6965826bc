/*
 * Tests the Qt-backed QtEventQueue and QtTimers, with spinUntil waiting until a condition holds.
 * Work and timers must not run at the moment they are set up, keep their order, and not stop
 * because one handler throws.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <stdexcept>
#include <vector>

#include "framework/core/qt_event_queue.h"
#include "framework/core/qt_timers.h"
#include "tests/unit/framework/event_loop.h"

namespace fw {
namespace {

using test::spinUntil;

// Work runs only once the loop turns and in order of posting; the throwing handler does not stop
// the third, and work posted from a handler runs after it.
TEST(QtEventQueue, RunsWorkLaterInOrderAndSurvivesAThrowingOne) {
    QtEventQueue queue;
    std::vector<int> ran;
    queue.post([&] { ran.push_back(1); });
    queue.post([] { throw std::runtime_error("handler failed"); });
    queue.post([&] {
        ran.push_back(2);
        queue.post([&] { ran.push_back(3); });
    });
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(queue.idle());
    ASSERT_TRUE(spinUntil([&] { return queue.idle(); }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// Work still queued when the queue is destroyed is dropped, even though the event loop runs after
// that.
TEST(QtEventQueue, WorkLeftWhenTheQueueGoesNeverRuns) {
    bool ran = false;
    {
        QtEventQueue queue;
        queue.post([&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// The 10 ms timer fires before the 60 ms one, and a cancelled timer never fires. The extra 50 ms
// spin gives a wrongly kept timer time to show up, and 55 allows a little timer slack below 60.
TEST(QtTimers, FiresOnceAfterItsTimeUnlessCancelled) {
    QtTimers timers;
    std::vector<std::string> fired;
    QElapsedTimer clock;
    clock.start();
    qint64 firedAt = -1;
    timers.startOneShot(60, [&] {
        fired.push_back("late");
        firedAt = clock.elapsed();
    });
    timers.startOneShot(10, [&] { fired.push_back("early"); });
    const TimerId cancelled = timers.startOneShot(30, [&] { fired.push_back("cancelled"); });
    timers.cancel(cancelled);
    timers.cancel(cancelled);  // twice is harmless
    EXPECT_EQ(timers.running(), 2u);
    ASSERT_TRUE(spinUntil([&] { return timers.running() == 0; }));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
    EXPECT_GE(firedAt, 55);
}

// A handler may start a new timer and then throw; the new timer still fires, and none is left
// running afterwards.
TEST(QtTimers, HandlerMayStartAnotherTimer) {
    QtTimers timers;
    int fired = 0;
    timers.startOneShot(0, [&] {
        ++fired;
        timers.startOneShot(0, [&] { ++fired; });
        throw std::runtime_error("handler failed");
    });
    ASSERT_TRUE(spinUntil([&] { return fired == 2; }));
    EXPECT_EQ(timers.running(), 0u);
}

}  // namespace
}  // namespace fw
