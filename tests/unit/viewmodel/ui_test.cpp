/*
 * Checks the in-process UI model and its manual helpers. fw::Ui creates named views, delivers
 * taps, typing and key presses, decides which views are shown, and keeps a stack of alerts.
 * fw::ManualTimers and fw::ManualEventQueue let a test move time and run posted work by hand. Each
 * test builds its own objects, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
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
    // A tap raises TouchStart, TouchEnd and Click, in that order.
    ui.tap(*b);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
}

TEST(Ui, OnlyTheUsersEditsRaiseChange) {
    fw::Ui ui;
    auto field = ui.textField("amount");
    int changes = 0;
    field->on(fw::Event::Change, [&] { ++changes; });
    // Text set by the app raises no Change; only ui.type does.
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
    // The exception ends the first tap's handler early, yet the second tap still runs it, and
    // nothing escapes ui.tap.
    ui.tap(*b);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 0);
}

TEST(Ui, RegistryFindsTheLatestViewOfAName) {
    fw::Ui ui;
    auto first = ui.window("qrWindow");
    auto second = ui.window("qrWindow");
    EXPECT_EQ(ui.find("qrWindow"), second);
    // A label made with true as its second argument is not found by name.
    auto rowChild = ui.label("orderTotal", true);
    EXPECT_EQ(ui.find("orderTotal"), nullptr);
    // Dropping the last owner empties the registry entry, because the registry keeps no ownership
    // of its views.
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
    // A cell is shown only while its row belongs to the table, and every view up the chain belongs
    // to an open window.
    table->removeAllRows();
    EXPECT_FALSE(ui.isShown(*cell));
    w->remove(v);
    EXPECT_FALSE(ui.isShown(*table));
}

TEST(Ui, AlertsStackAndAnswerTheTopOne) {
    fw::Ui ui;
    int answered = -1;
    // An alert may have no handler and no cancel button (index -1).
    ui.showAlert({"First", "", {"Return"}, -1, nullptr});
    ui.showAlert({"Delete", "Sure?", {"Delete", "Cancel"}, 1, [&](int i) { answered = i; }});
    EXPECT_EQ(ui.topAlert()->title, "Delete");
    // Index 2 is out of range for two buttons, so nothing is answered and the alert stays open.
    EXPECT_FALSE(ui.choose(2));
    EXPECT_TRUE(ui.choose(1));
    EXPECT_EQ(answered, 1);
    // Answering closes the top alert, which reveals the one beneath it.
    EXPECT_EQ(ui.topAlert()->title, "First");
}

TEST(Ui, AnOpenAlertTakesTheKeysAndChoosesTheButtonEachNames) {
    struct Case {
        std::vector<std::string> buttons;
        int cancel, onReturn, onEscape;
    };
    // One button answers either key with index 0. A set cancel index answers either key with that
    // index. Two buttons without a cancel index leave both keys unhandled, so the alert stays
    // open.
    const Case cases[] = {
        {{"Return"}, -1, 0, 0},    // the only button, either key
        {{"Yes", "No"}, 1, 1, 1},  // no key confirms: both choose the cancel button
        {{"Delete", "Cancel"}, 1, 1, 1},
        {{"View QR", "Close"}, -1, -1, -1},  // two choices and no cancel: no key decides
        {{"Send", "Edit", "Cancel"}, 2, 2, 2},
        {{"Cancel"}, 0, 0, 0},  // a one-button alert answers either key
    };
    for (const Case& c : cases) {
        for (const auto& [key, want] :
             {std::pair{fw::Key::Return, c.onReturn}, std::pair{fw::Key::Escape, c.onEscape}}) {
            fw::Ui ui;
            auto window = ui.window("w");
            auto field = ui.textField("f");
            auto button = ui.button("b");
            int taps = 0, chosen = -1;
            button->on(fw::Event::Click, [&] { ++taps; });
            field->setKeyButton(key, button);
            window->add(field);
            window->add(button);
            ui.open(window);
            ui.showAlert({"t", "m", c.buttons, c.cancel, [&](int i) { chosen = i; }});
            // press reports whether the alert took the key. The field's own Return or Escape
            // button is never tapped while an alert is open.
            EXPECT_EQ(ui.press(key, field.get()), want >= 0) << c.buttons[0];
            EXPECT_EQ(chosen, want) << c.buttons[0];
            EXPECT_EQ(ui.alerts().empty(), want >= 0) << c.buttons[0];
            EXPECT_EQ(taps, 0) << "the field under the alert gets no key";
        }
    }
}

TEST(Ui, AKeyTapsTheButtonOfTheNearestViewThatNamesOne) {
    fw::Ui ui;
    auto window = ui.window("w");
    auto form = ui.view("form");
    auto pin = ui.textField("pin");
    auto note = ui.textField("note");
    auto save = ui.button("save");
    auto close = ui.button("close");
    std::vector<std::string> seen;
    save->on(fw::Event::TouchStart, [&] { seen.push_back("down"); });
    save->on(fw::Event::TouchEnd, [&] { seen.push_back("up"); });
    save->on(fw::Event::Click, [&] { seen.push_back("save"); });
    close->on(fw::Event::Click, [&] { seen.push_back("close"); });
    pin->setKeyButton(fw::Key::Return, save);
    window->setKeyButton(fw::Key::Escape, close);
    for (const auto& v : {pin, note, save}) form->add(v);
    window->add(form);
    window->add(close);
    ui.open(window);

    // Return on pin taps save with a full down, up, click sequence.
    EXPECT_TRUE(ui.press(fw::Key::Return, pin.get()));
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "save"})) << "a whole tap";
    seen.clear();
    // note names no Return button, and neither do form or the window, so nothing is tapped.
    EXPECT_FALSE(ui.press(fw::Key::Return, note.get()));
    EXPECT_FALSE(ui.press(fw::Key::Return));
    // pin names no Escape button, so the search climbs past form to the window, which names close.
    EXPECT_TRUE(ui.press(fw::Key::Escape, pin.get()));  // from the window around the field
    EXPECT_TRUE(ui.press(fw::Key::Escape));             // no focus: the top window
    EXPECT_EQ(seen, (std::vector<std::string>{"close", "close"}));

    // A button no longer shown is not tapped, nor one of a window below the top one.
    seen.clear();
    form->remove(save);
    // save was removed from form and is no longer shown, so pin's Return key taps nothing.
    EXPECT_FALSE(ui.press(fw::Key::Return, pin.get()));
    auto above = ui.window("above");
    ui.open(above);
    // The top window is now above, which names no Escape button; close belongs to the window below
    // it and is not reached.
    EXPECT_FALSE(ui.press(fw::Key::Escape));
    EXPECT_TRUE(seen.empty());
    // Held weakly: a button gone is no button.
    save.reset();
    // The key button is held weakly, so it reads null once its last owner lets go.
    EXPECT_EQ(pin->keyButton(fw::Key::Return), nullptr);
}

TEST(Timers, ManualClockFiresDueTimersInOrderAndCancels) {
    fw::ManualTimers timers;
    std::vector<int> fired;
    timers.startOneShot(300, [&] { fired.push_back(3); });
    auto cancelled = timers.startOneShot(100, [&] { fired.push_back(1); });
    timers.startOneShot(200, [&] { fired.push_back(2); });
    timers.cancel(cancelled);
    // Advances add up: 199 and then 1 reach 200, where only the uncancelled 200 ms timer is due.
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
    // The clock is already at its maximum, so a due time 300000 ms later cannot be represented.
    timers.startOneShot(300000, [&] { fired = true; });
    timers.advance(1);
    // The clock stays at its maximum after a further advance, and the timer counts as due at that
    // end.
    EXPECT_EQ(timers.now(), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(fired) << "due at the clock's end, which it has reached";
}

TEST(EventQueue, PostedWorkRunsLaterInOrder) {
    fw::ManualEventQueue q;
    std::vector<int> ran;
    q.post([&] {
        ran.push_back(1);
        // Work posted while runPending is running still runs in the same call, after the work
        // already queued, so the order is 1, 2, 3.
        q.post([&] { ran.push_back(3); });
    });
    q.post([&] { ran.push_back(2); });
    EXPECT_FALSE(q.idle());
    q.runPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(q.idle());
}

}  // namespace
