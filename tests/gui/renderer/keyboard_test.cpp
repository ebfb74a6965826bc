// The keyboard through real widgets: Tab and Shift+Tab through the stops of the top window in
// screen order with a ring on the one reached, Space and Return tap it, the arrows scroll a table,
// Return in a field and Escape in a window tap the buttons the model names, the sheets take the
// keys while shown, and the keyboard stays where the user types as views come and go.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include "framework/qt/alert_sheet.h"
#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

class KeyboardTest : public RendererTest {
  protected:
    // A window of every kind of stop, added in an order other than the screen's: on the screen
    // from the top, field A; button B and the tappable label C on one row with a plain label
    // between them; a view D with a caption; a table taller rows than it shows, whose first row
    // is tapped as a whole and whose second holds button E; field F. A plain view G, drawn and
    // never tapped, is no stop.
    KeyboardTest() {
        window = openWindow("#fff");
        f = field("F", 290);
        table = ui.tableView("table");
        table->place({.left = 0, .top = 170, .width = 320, .height = 100});
        auto row0 = ui.tableRow("r");
        row0->setRowHeight(60);
        row0->on(fw::Event::Click, [this] { seen.push_back("row0"); });
        auto row1 = ui.tableRow("r");
        row1->setRowHeight(60);
        e = ui.button("E", true);
        e->setTitle("E");
        e->place({.left = 10, .top = 10, .width = 60, .height = 40});
        for (auto event : {fw::Event::TouchStart, fw::Event::TouchEnd, fw::Event::Click})
            e->on(event, [this, event] { note("E", event); });
        row1->add(e);
        table->setRows({row0, row1});
        window->add(table);
        c = control(ui.label("C"), "C", {.left = 200, .top = 72, .width = 100, .height = 30});
        c->setText("Link");
        auto plain = ui.label("plain");
        plain->setText("Nothing to tap");
        plain->place({.left = 100, .top = 70});
        window->add(plain);
        d = control(ui.view("D"), "D", {.left = 10, .top = 120, .width = 100, .height = 40});
        auto caption = ui.label("caption");
        caption->setText("Tab");
        d->add(caption);
        b = control(ui.button("B"), "B", {.left = 10, .top = 70, .width = 80, .height = 40});
        b->setImage("img/red.png");
        auto g = ui.view("G");
        g->place({.left = 120, .top = 120, .width = 100, .height = 40});
        g->setBackgroundColor("#eee");
        window->add(g);
        a = field("A", 10);
        settle();
        renderer->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(renderer->window()));
    }

    fw::ViewPtr field(const std::string& name, double top) {
        auto v = ui.textField(name);
        v->place({.left = 10, .top = top, .width = 300, .height = 50});
        window->add(v);
        return v;
    }
    fw::ViewPtr control(fw::ViewPtr v, const std::string& name, const fw::Placement& at) {
        v->place(at);
        for (auto event : {fw::Event::TouchStart, fw::Event::TouchEnd, fw::Event::Click})
            v->on(event, [this, name, event] { note(name, event); });
        window->add(v);
        return v;
    }
    void note(const std::string& name, fw::Event event) {
        seen.push_back(name + (event == fw::Event::TouchStart ? " down"
                               : event == fw::Event::TouchEnd ? " up"
                                                              : " click"));
    }

    // A key pressed on the keyboard: it goes to the widget that has the keyboard.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(renderer->window()->windowHandle(), key, modifiers);
        settle();
    }
    // Waits out the time after an alert appears in which its keys answer nothing.
    void pastTheGuard() { QTest::qWait(fw::qt::AlertSheet::kKeyGuardMs + 60); }
    // The widget that takes the keyboard for a view: a field's line edit, else the view's widget.
    QWidget* keyboardOf(const fw::ViewPtr& v) {
        QWidget* w = widget(v);
        if (auto* edit = w ? w->findChild<QLineEdit*>() : nullptr) return edit;
        return w;
    }
    QWidget* mark() { return renderer->window()->findChild<QWidget*>("focusMark"); }
    QString focusName() {
        QWidget* w = renderer->keyboardFocus();
        return w ? w->objectName() : QString();
    }
    int tableScroll() {
        return widget(table)->findChild<QScrollArea*>()->verticalScrollBar()->value();
    }

    fw::ViewPtr window, a, b, c, d, table, e, f;
    std::vector<std::string> seen;
};

TEST_F(KeyboardTest, TabGoesThroughTheStopsInScreenOrderRoundTheEndAndShiftTabGoesBack) {
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(a)) << "the window opened on its first field";
    const std::vector<QWidget*> order{
        keyboardOf(b), keyboardOf(c), keyboardOf(d), widget(table), widget(table->rows()[0]),
        keyboardOf(e), keyboardOf(f), keyboardOf(a)};
    for (QWidget* want : order) {
        press(Qt::Key_Tab);
        EXPECT_EQ(renderer->keyboardFocus(), want) << want->objectName().toStdString();
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(f));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(e));
    EXPECT_TRUE(seen.empty()) << "moving the keyboard taps nothing";

    // A click on an empty spot takes the keyboard away; Tab goes on from there.
    const QPoint spot = pointIn(d, {0, 0}) + QPoint(220, 10);  // right of D, on G
    clickAt(spot);
    EXPECT_EQ(renderer->keyboardFocus(), renderer->window());
    press(Qt::Key_Tab);
    EXPECT_EQ(renderer->keyboardFocus(), widget(table)) << "the first stop after the spot";
    clickAt(spot);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(d)) << "the last stop before the spot";
}

TEST_F(KeyboardTest, TheStopReachedWearsARingEdgedInWhiteThatFollowsIt) {
    press(Qt::Key_Tab);  // B
    ASSERT_NE(mark(), nullptr);
    EXPECT_TRUE(mark()->isVisible());
    const QRect button(pointIn(b, {0, 0}), widget(b)->size());
    const QRect ring(mark()->mapTo(renderer->window(), QPoint(0, 0)), mark()->size());
    EXPECT_TRUE(ring.contains(button.adjusted(-2, -2, 2, 2))) << "drawn outside the button";
    // Blue on the white around the button, the button's own red untouched.
    const QImage shot = grab();
    const QRect above(button.left(), button.top() - 4, button.width(), 3);
    EXPECT_GT(countNear(shot, above, QColor(0x1a, 0x73, 0xe8), 60), button.width() / 2);
    EXPECT_TRUE(near(shot.pixelColor(button.center()), kRed));

    b->place({.left = 20, .top = 74, .width = 70, .height = 30});
    settle();
    EXPECT_EQ(mark()->geometry().center(), widget(b)->geometry().center());
    press(Qt::Key_Tab);  // C, a label
    EXPECT_EQ(mark()->geometry().center(), widget(c)->geometry().center());
    // A click elsewhere takes the keyboard and the ring away.
    clickAt(QPoint(600, 900));
    settle();
    EXPECT_FALSE(mark()->isVisible());

    // On a red row the ring is drawn inside it, blue and white, both plain to see.
    table->rows()[0]->setBackgroundColor("#d00000");
    for (int i = 0; i < 6; ++i) press(Qt::Key_Tab);  // A, B, C, D, the table, the first row
    ASSERT_EQ(renderer->keyboardFocus(), widget(table->rows()[0]));
    const QImage onRed = grab();
    const QRect row(pointIn(table->rows()[0], {0, 0}), widget(table->rows()[0])->size());
    const QRect edge(row.left() + 20, row.top(), row.width() - 40, 6);
    EXPECT_GT(countNear(onRed, edge, QColor(0x1a, 0x73, 0xe8), 40), edge.width());
    EXPECT_GT(countNear(onRed, edge, Qt::white, 20), edge.width() / 2);
    EXPECT_GT(countNear(onRed, row.adjusted(10, 10, -10, -10), kRed, 40), 0) << "the row stays red";
}

TEST_F(KeyboardTest, SpaceAndReturnTapTheStopReachedAndTheKeysTheModelNamesTapTheirButtons) {
    struct Case {
        int tabs;  // from field A
        Qt::Key key;
        std::vector<std::string> taps;
    };
    const Case cases[] = {
        {1, Qt::Key_Space, {"B down", "B up", "B click"}},
        {2, Qt::Key_Return, {"C down", "C up", "C click"}},
        {3, Qt::Key_Enter, {"D down", "D up", "D click"}},
        {4, Qt::Key_Return, {}},  // the table itself taps nothing
        {5, Qt::Key_Space, {"row0"}},
        {6, Qt::Key_Return, {"E down", "E up", "E click"}},
        {0, Qt::Key_Return, {"B down", "B up", "B click"}},  // field A names B for Return
        {7, Qt::Key_Return, {}},                             // field F names nothing
        {7, Qt::Key_Space, {}},                              // a field types a blank
        {3, Qt::Key_Escape, {"E down", "E up", "E click"}},  // the window names E for Escape
    };
    a->setKeyButton(fw::Key::Return, b);
    window->setKeyButton(fw::Key::Escape, e);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.tabs) + " tabs, key " + std::to_string(k.key));
        keyboardOf(a)->setFocus();
        for (int i = 0; i < k.tabs; ++i) press(Qt::Key_Tab);
        seen.clear();
        press(k.key);
        EXPECT_EQ(seen, k.taps);
    }
    EXPECT_EQ(f->text(), " ");
    // From no stop at all, Escape too.
    clickAt(QPoint(600, 900));
    seen.clear();
    press(Qt::Key_Escape);
    EXPECT_EQ(seen, (std::vector<std::string>{"E down", "E up", "E click"}));
}

TEST_F(KeyboardTest, TheArrowsPageKeysHomeAndEndScrollTheTableOfTheStopReached) {
    for (int i = 0; i < 4; ++i) press(Qt::Key_Tab);  // B, C, D, the table
    ASSERT_EQ(renderer->keyboardFocus(), widget(table));
    const int step = static_cast<int>(20 * kScale);  // a step of the arrows: 20 units
    const int most = step;                           // 120 units of rows in a table of 100
    struct Step {
        Qt::Key key;
        int scroll;
    };
    const Step steps[] = {{Qt::Key_Down, step}, {Qt::Key_Down, most}, {Qt::Key_Up, 0},
                          {Qt::Key_End, most},  {Qt::Key_Home, 0},    {Qt::Key_PageDown, most},
                          {Qt::Key_PageUp, 0}};
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(tableScroll(), step.scroll) << step.key;
    }
    press(Qt::Key_Tab);  // the first row: its table scrolls as well
    press(Qt::Key_End);
    EXPECT_EQ(tableScroll(), most);
    EXPECT_TRUE(seen.empty());
}

TEST_F(KeyboardTest, ANewViewGetsTheKeyboardOnItsFirstFieldOrStopButNeverFromTheFieldTypedIn) {
    const auto button = [this](const std::string& name, double top) {
        auto v = ui.button(name);
        v->setTitle(name);
        v->place({.left = 10, .top = top, .width = 100, .height = 40});
        v->on(fw::Event::Click, [] {});
        return v;
    };
    // A page of a form swapped in for D, as a tab does: its first field gets the keyboard.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Tab);  // D
    auto page = ui.view("page");
    page->place({.left = 0, .top = 360, .width = 320, .height = 100});
    auto send = button("send", 0);
    auto amount = ui.textField("amount");
    amount->place({.left = 10, .top = 50, .width = 300, .height = 40});
    page->add(send);
    page->add(amount);
    window->remove(d);
    window->add(page);
    settle();
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(amount)) << "a field before any other stop";

    // While the user types in a field that stays, a view shown anew takes nothing.
    auto other = ui.view("other");
    other->place({.left = 0, .top = 120, .width = 120, .height = 40});
    other->add(button("go", 0));
    window->add(other);
    settle();
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(amount));

    // A view without fields swapped in for the one whose stop had the keyboard: its first stop.
    press(Qt::Key_Backtab, Qt::ShiftModifier);  // send
    ASSERT_EQ(renderer->keyboardFocus(), widget(send));
    auto menu = ui.view("menu");
    menu->place({.left = 0, .top = 360, .width = 320, .height = 100});
    auto next = button("next", 0);
    menu->add(next);
    menu->add(button("last", 50));
    window->remove(page);
    window->add(menu);
    settle();
    EXPECT_EQ(renderer->keyboardFocus(), widget(next));

    // The stop that had the keyboard goes and nothing new comes: the nearest view still shown
    // gives its first stop, here the table's first row.
    clickAt(pointIn(a));
    for (int i = 0; i < 6; ++i) press(Qt::Key_Tab);  // B, C, go, the table, the first row, E
    ASSERT_EQ(renderer->keyboardFocus(), widget(e));
    table->setRows({table->rows()[0]});
    settle();
    EXPECT_EQ(renderer->keyboardFocus(), widget(table->rows()[0])) << focusName().toStdString();
}

TEST_F(KeyboardTest, FieldsTheAppEmptiesGiveTheKeyboardToTheFirstOfThem) {
    for (const auto& [v, text] : {std::pair{a, "1234"}, std::pair{f, "5678"}}) {
        keyboardOf(v)->setFocus();
        QTest::keyClicks(keyboardOf(v), text);
    }
    ASSERT_EQ(renderer->keyboardFocus(), keyboardOf(f));
    // An attempt that failed: both emptied, and an alert says why.
    a->setText("");
    f->setText("");
    ui.showAlert({"Error", "Entered PIN was invalid", {"Return"}, -1, nullptr});
    settle();
    pastTheGuard();
    press(Qt::Key_Return);
    EXPECT_EQ(ui.topAlert(), nullptr);
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(a)) << "the first field emptied, not the last";
    // A field the app empties while another has the keyboard takes nothing.
    QTest::keyClicks(keyboardOf(a), "12");
    f->setText("9");
    settle();
    f->setText("");
    settle();
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(a));
}

TEST_F(KeyboardTest, AWindowOnTopTakesTheKeyboardOnItsFirstStopAndClosingItGivesItBack) {
    press(Qt::Key_Tab);  // B
    auto top = ui.window("top");
    auto close = ui.button("close");
    close->setTitle("Close");
    close->place({.right = 5, .bottom = 5, .width = 144, .height = 39});
    close->on(fw::Event::Click, [&] { ui.close(top); });
    top->add(close);
    top->setKeyButton(fw::Key::Escape, close);
    ui.open(top);
    settle();
    EXPECT_EQ(renderer->keyboardFocus(), widget(close)) << "the only stop of the top window";
    press(Qt::Key_Tab);
    EXPECT_EQ(renderer->keyboardFocus(), widget(close));
    seen.clear();
    press(Qt::Key_Escape);
    EXPECT_FALSE(ui.isOpen(top));
    EXPECT_EQ(renderer->keyboardFocus(), widget(b)) << "back where it was";
    EXPECT_TRUE(seen.empty()) << "the covered button is not tapped";
}

TEST_F(KeyboardTest, AnAlertStartsOnItsCancelButtonAndReturnChoosesTheButtonThatHasTheKeyboard) {
    int chosen = -1;
    ui.showAlert(
        {"Send Bitcoins", "Send 0.001 BTC?", {"Yes", "No"}, 1, [&](int i) { chosen = i; }});
    settle();
    EXPECT_EQ(focusName(), "alertButton1") << "the bold cancel button";
    pastTheGuard();
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, 1) << "Return answers No until the user moves to Yes";
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(a)) << "the keyboard back where it was";

    ui.showAlert(
        {"Send Bitcoins", "Send 0.001 BTC?", {"Yes", "No"}, 1, [&](int i) { chosen = 10 + i; }});
    settle();
    pastTheGuard();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "alertButton0");
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, 10) << "Return chooses the button moved to";

    // No cancel button and two choices: no key decides until one is reached.
    ui.showAlert({"Voucher", "CODE", {"View QR", "Close"}, -1, [&](int i) { chosen = 20 + i; }});
    settle();
    pastTheGuard();
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_NE(chosen / 10, 2) << "neither key decides between two buttons";
    press(Qt::Key_1);
    EXPECT_EQ(a->text(), "") << "keys never reach the field under the sheet";
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "alertButton1");
    press(Qt::Key_Space);
    EXPECT_EQ(chosen, 21) << "Space presses the button reached";
}

TEST_F(KeyboardTest, KeysPressedBeforeAnAlertOrWithinItsGuardAnswerNothing) {
    struct Case {
        const char* what;
        Qt::Key key;
        bool autoRepeat;
        int waitMs;
        int chosen;  // -1: the alert stays open
    } cases[] = {
        {"Return at once", Qt::Key_Return, false, 0, -1},
        {"Escape at once", Qt::Key_Escape, false, 0, -1},
        {"Space on the cancel button at once", Qt::Key_Space, false, 0, -1},
        {"Return held down from before", Qt::Key_Return, true, fw::qt::AlertSheet::kKeyGuardMs + 60,
         -1},
        {"Return after the guard", Qt::Key_Return, false, fw::qt::AlertSheet::kKeyGuardMs + 60, 1},
        {"Escape after the guard", Qt::Key_Escape, false, fw::qt::AlertSheet::kKeyGuardMs + 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int chosen = -1;
        ui.showAlert(
            {"Delete order", "Delete it?", {"Delete", "Cancel"}, 1, [&](int i) { chosen = i; }});
        settle();
        if (c.waitMs) QTest::qWait(c.waitMs);
        QWidget* at = renderer->keyboardFocus();
        QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), c.autoRepeat);
        QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier, QString(), c.autoRepeat);
        QApplication::sendEvent(at, &down);
        QApplication::sendEvent(at, &up);
        settle();
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(ui.topAlert() != nullptr, c.chosen < 0);
        if (ui.topAlert()) ui.choose(1);
        settle();
    }
}

TEST_F(KeyboardTest, TheScannerSheetTakesTheKeyboardEscapeCancelsAndCtrlVPastes) {
    std::vector<std::string> errors;
    int answers = 0;
    const auto capture = [&] {
        scanner.capture([&](const std::string&) { ++answers; },
                        [&](const std::string& message) { errors.push_back(message); });
        settle();
    };
    capture();
    QWidget* sheet = renderer->window()->findChild<QWidget*>("scannerSheet");
    ASSERT_TRUE(sheet->isVisible());
    press(Qt::Key_1);
    EXPECT_EQ(a->text(), "");
    press(Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(scanner.pending());
    EXPECT_EQ(answers + errors.size(), 0u) << "cancelled: no answer";
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(a));

    capture();
    QImage blank(100, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QGuiApplication::clipboard()->setImage(blank);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(errors, std::vector<std::string>{"No barcode could be read from the image."});

    capture();
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(renderer->keyboardFocus()->objectName(), "scannerCancel");
    press(Qt::Key_Return);
    EXPECT_FALSE(scanner.pending());
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace quenlio::testing
