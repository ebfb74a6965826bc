#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "framework/core/event_queue.h"
#include "framework/core/timers.h"
#include "framework/ui/ui.h"

namespace {

TEST(Ui, ATapIsTouchDownTouchUpClick) {
    fw::Ui ui;
    auto b = ui.button("go");
    std::vector<std::string> seen;
    b->on(fw::Event::TouchStart, [&] { seen.push_back("down"); });
    b->on(fw::Event::TouchEnd, [&] { seen.push_back("up"); });
    b->on(fw::Event::Click, [&] { seen.push_back("click"); });
    ui.tap(*b);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
}

TEST(Ui, OnlyTheUsersEditsRaiseChange) {
    fw::Ui ui;
    auto field = ui.textField("amount");
    int changes = 0;
    field->on(fw::Event::Change, [&] { ++changes; });
    field->setText("written by the app");
    EXPECT_EQ(changes, 0);
    ui.type(*field, "typed");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(field->text(), "typed");
}

TEST(Ui, AnEscapingExceptionEndsOnlyThatHandler) {
    fw::Ui ui;
    auto b = ui.button("go");
    int before = 0, after = 0;
    b->on(fw::Event::Click, [&] {
        ++before;
        throw std::domain_error("not a number");
        ++after;  // NOLINT: unreachable on purpose
    });
    ui.tap(*b);
    ui.tap(*b);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 0);
}

TEST(Ui, RegistryFindsTheLatestViewOfAName) {
    fw::Ui ui;
    auto first = ui.window("qrWindow");
    auto second = ui.window("qrWindow");
    EXPECT_EQ(ui.find("qrWindow"), second);
    auto rowChild = ui.label("orderTotal", true);
    EXPECT_EQ(ui.find("orderTotal"), nullptr);
    second.reset();
    EXPECT_EQ(ui.find("qrWindow"), nullptr) << "the registry does not keep views alive";
}

TEST(Ui, ShownMeansInTheTreeOfAnOpenWindow) {
    fw::Ui ui;
    auto w = ui.window("w");
    auto v = ui.view("v");
    auto table = ui.tableView("t");
    auto row = ui.tableRow("r");
    auto cell = ui.label("cell", true);
    row->add(cell);
    table->setRows({row});
    v->add(table);
    EXPECT_FALSE(ui.isShown(*cell));
    w->add(v);
    ui.open(w);
    EXPECT_TRUE(ui.isShown(*cell));
    table->removeAllRows();
    EXPECT_FALSE(ui.isShown(*cell));
    w->remove(v);
    EXPECT_FALSE(ui.isShown(*table));
}

TEST(Ui, AlertsStackAndAnswerTheTopOne) {
    fw::Ui ui;
    int answered = -1;
    ui.showAlert({"First", "", {"Return"}, -1, nullptr});
    ui.showAlert({"Delete", "Sure?", {"Delete", "Cancel"}, 1, [&](int i) { answered = i; }});
    EXPECT_EQ(ui.topAlert()->title, "Delete");
    EXPECT_FALSE(ui.choose(2));
    EXPECT_TRUE(ui.choose(1));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(ui.topAlert()->title, "First");
}

TEST(Timers, ManualClockFiresDueTimersInOrderAndCancels) {
    fw::ManualTimers timers;
    std::vector<int> fired;
    timers.startOneShot(300, [&] { fired.push_back(3); });
    auto cancelled = timers.startOneShot(100, [&] { fired.push_back(1); });
    timers.startOneShot(200, [&] { fired.push_back(2); });
    timers.cancel(cancelled);
    timers.advance(199);
    EXPECT_TRUE(fired.empty());
    timers.advance(1);
    EXPECT_EQ(fired, std::vector<int>{2});
    timers.advance(100);
    EXPECT_EQ(fired, (std::vector<int>{2, 3}));
}

TEST(Timers, ManualClockHoldsAtItsEnd) {
    fw::ManualTimers timers;
    bool fired = false;
    timers.advance(std::numeric_limits<std::int64_t>::max());
    timers.startOneShot(300000, [&] { fired = true; });
    timers.advance(1);
    EXPECT_EQ(timers.now(), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(fired) << "due at the clock's end, which it has reached";
}

TEST(EventQueue, PostedWorkRunsLaterInOrder) {
    fw::ManualEventQueue q;
    std::vector<int> ran;
    q.post([&] {
        ran.push_back(1);
        q.post([&] { ran.push_back(3); });
    });
    q.post([&] { ran.push_back(2); });
    EXPECT_FALSE(q.idle());
    q.runPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(q.idle());
}

}  // namespace
