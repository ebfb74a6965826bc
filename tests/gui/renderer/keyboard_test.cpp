// The keyboard through real widgets: Tab and Shift+Tab through the controls of the top window in
// view order with a ring on the one reached, Space and Return tap it, Return in a field and
// Escape in a window tap the buttons the model names, the sheets take the keys while shown.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

class KeyboardTest : public RendererTest {
  protected:
    // A window of every kind of control, in this view order: field A, button B, a plain label, a
    // tappable label C, a view D with a caption, a table whose first row is tapped as a whole and
    // whose second holds button E, then field F.
    KeyboardTest() {
        window = openWindow("#fff");
        a = field("A", 10);
        b = control(ui.button("B"), "B", {.left = 10, .top = 70, .width = 80, .height = 40});
        b->setImage("img/red.png");
        auto plain = ui.label("plain");
        plain->setText("Nothing to tap");
        plain->place({.left = 100, .top = 70});
        window->add(plain);
        c = control(ui.label("C"), "C", {.left = 200, .top = 70, .width = 100, .height = 30});
        c->setText("Link");
        d = control(ui.view("D"), "D", {.left = 10, .top = 120, .width = 100, .height = 40});
        auto caption = ui.label("caption");
        caption->setText("Tab");
        d->add(caption);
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
        f = field("F", 290);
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
    // The widget that takes the keyboard for a view: a field's line edit, else the view's widget.
    QWidget* keyboardOf(const fw::ViewPtr& v) {
        QWidget* w = widget(v);
        if (auto* edit = w ? w->findChild<QLineEdit*>() : nullptr) return edit;
        return w;
    }
    QWidget* mark() { return renderer->window()->findChild<QWidget*>("focusMark"); }

    fw::ViewPtr window, a, b, c, d, table, e, f;
    std::vector<std::string> seen;
};

TEST_F(KeyboardTest, TabReachesEveryControlInViewOrderRoundTheEndAndShiftTabGoesBack) {
    EXPECT_EQ(renderer->keyboardFocus(), renderer->window()) << "no field has the keyboard";
    const std::vector<QWidget*> order{
        keyboardOf(a), keyboardOf(b), keyboardOf(c), keyboardOf(d), widget(table->rows()[0]),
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
}

TEST_F(KeyboardTest, TheControlReachedWearsARingThatFollowsIt) {
    press(Qt::Key_Tab);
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

    b->place({.left = 150, .top = 120, .width = 80, .height = 40});
    settle();
    EXPECT_EQ(mark()->geometry().center(), widget(b)->geometry().center());
    press(Qt::Key_Tab);  // C, a label
    EXPECT_EQ(mark()->geometry().center(), widget(c)->geometry().center());
    // A click elsewhere takes the keyboard and the ring away.
    clickAt(QPoint(600, 900));
    settle();
    EXPECT_FALSE(mark()->isVisible());
}

TEST_F(KeyboardTest, SpaceAndReturnTapTheControlReachedAndTheKeysTheModelNamesTapTheirButtons) {
    struct Case {
        int tabs;  // from no focus
        Qt::Key key;
        std::vector<std::string> taps;
    };
    const Case cases[] = {
        {2, Qt::Key_Space, {"B down", "B up", "B click"}},
        {3, Qt::Key_Return, {"C down", "C up", "C click"}},
        {4, Qt::Key_Enter, {"D down", "D up", "D click"}},
        {5, Qt::Key_Space, {"row0"}},
        {6, Qt::Key_Return, {"E down", "E up", "E click"}},
        {1, Qt::Key_Return, {"B down", "B up", "B click"}},  // field A names B for Return
        {7, Qt::Key_Return, {}},                             // field F names nothing
        {7, Qt::Key_Space, {}},                              // a field types a blank
        {3, Qt::Key_Escape, {"E down", "E up", "E click"}},  // the window names E for Escape
        {0, Qt::Key_Escape, {"E down", "E up", "E click"}},  // from no focus too
    };
    a->setKeyButton(fw::Key::Return, b);
    window->setKeyButton(fw::Key::Escape, e);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.tabs) + " tabs, key " + std::to_string(k.key));
        // A click on the empty window and the keyboard back on it: no control has the keyboard.
        clickAt(QPoint(600, 900));
        renderer->window()->setFocus();
        for (int i = 0; i < k.tabs; ++i) press(Qt::Key_Tab);
        seen.clear();
        press(k.key);
        EXPECT_EQ(seen, k.taps);
    }
    EXPECT_EQ(f->text(), " ");
}

TEST_F(KeyboardTest, AWindowOnTopHasTheKeyboardAndClosingItGivesItBack) {
    press(Qt::Key_Tab);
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
    EXPECT_EQ(renderer->keyboardFocus(), renderer->window()) << "nothing under the window keeps it";
    seen.clear();
    press(Qt::Key_Space);
    EXPECT_TRUE(seen.empty()) << "the covered button is not tapped";
    press(Qt::Key_Tab);
    EXPECT_EQ(renderer->keyboardFocus(), widget(close)) << "the only control of the top window";
    press(Qt::Key_Tab);
    EXPECT_EQ(renderer->keyboardFocus(), widget(close));
    press(Qt::Key_Escape);
    EXPECT_FALSE(ui.isOpen(top));
    EXPECT_EQ(renderer->keyboardFocus(), widget(b)) << "back where it was";
}

TEST_F(KeyboardTest, AnAlertTakesTheKeyboardTabReachesItsButtonsAndItGivesTheKeyboardBack) {
    press(Qt::Key_Tab);  // field A
    int chosen = -1;
    ui.showAlert({"Voucher", "CODE", {"View QR", "Close"}, -1, [&](int i) { chosen = i; }});
    settle();
    QWidget* sheet = renderer->window()->findChild<QWidget*>("alertSheet");
    EXPECT_EQ(renderer->keyboardFocus(), sheet);
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_EQ(chosen, -1) << "neither key decides between two buttons";
    press(Qt::Key_1);
    EXPECT_EQ(a->text(), "") << "keys never reach the field under the sheet";
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(renderer->keyboardFocus()->objectName(), "alertButton1");
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(renderer->keyboardFocus(), keyboardOf(a));

    ui.showAlert({"Error", "Bad", {"Return"}, -1, [&](int i) { chosen = 10 + i; }});
    settle();
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    EXPECT_EQ(chosen, 10) << "Space presses the button reached";
}

TEST_F(KeyboardTest, TheScannerSheetTakesTheKeyboardEscapeCancelsAndCtrlVPastes) {
    press(Qt::Key_Tab);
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
