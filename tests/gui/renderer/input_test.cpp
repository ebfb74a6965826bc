// The mouse and the keyboard through real widgets reach the model as the user's own events.
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

struct Counts {
    int down = 0, up = 0, click = 0;
};

// A button whose picture swaps to its pressed twin while held, as the app's image buttons do.
fw::ViewPtr pressableButton(fw::Ui& ui, Counts& counts) {
    auto button = ui.button("pressable");
    button->setImage("img/red.png");
    button->place({.left = 100, .top = 100, .width = 60, .height = 40});
    fw::View* self = button.get();
    button->on(fw::Event::TouchStart, [self, &counts] {
        ++counts.down;
        self->setImage("img/reds.png");
    });
    button->on(fw::Event::TouchEnd, [self, &counts] {
        ++counts.up;
        self->setImage("img/red.png");
    });
    button->on(fw::Event::Click, [&counts] { ++counts.click; });
    return button;
}

TEST_F(RendererTest, APressShowsThePressedPictureAndAReleaseInsideClicks) {
    auto window = openWindow("#fff");
    Counts counts;
    auto button = pressableButton(ui, counts);
    window->add(button);
    settle();
    QWidget* w = widget(button);
    const QPoint inside = w->rect().center();

    QTest::mousePress(w, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(near(grab().pixelColor(pointIn(button)), kBlue));
    QTest::mouseRelease(w, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(near(grab().pixelColor(pointIn(button)), kRed));
    EXPECT_EQ(counts.down, 1);
    EXPECT_EQ(counts.up, 1);
    EXPECT_EQ(counts.click, 1);

    // Released outside: the touch ends without a click.
    QTest::mousePress(w, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(w, Qt::LeftButton, {}, inside + QPoint(500, 0));
    EXPECT_EQ(counts.up, 2);
    EXPECT_EQ(counts.click, 1);
}

TEST_F(RendererTest, ATapOnAViewWithoutHandlersReachesTheParentThatHasOne) {
    auto window = openWindow("#fff");
    auto tab = ui.view("tab");
    tab->place({.left = 0, .top = 0, .width = 100, .height = 100});
    int clicks = 0;
    tab->on(fw::Event::Click, [&clicks] { ++clicks; });
    auto caption = ui.label("caption");
    caption->setText("Orders");
    caption->place({.left = 0, .bottom = 0, .width = 100, .height = 30});
    tab->add(caption);
    window->add(tab);
    settle();

    clickAt(pointIn(caption));
    EXPECT_EQ(clicks, 1);
    // A tap beside the tab lands on the window, which has no handler.
    clickAt(QPoint(400, 400));
    EXPECT_EQ(clicks, 1);
}

TEST_F(RendererTest, TypedKeysRaiseChangeAndTextsTheAppWritesDoNot) {
    auto window = openWindow("#fff");
    auto field = ui.textField("pin");
    field->setHint("Enter your PIN");
    field->setMasked(true);
    field->setKeyboard(fw::Keyboard::PhonePad);
    field->place({.left = 10, .top = 60, .width = 300, .height = 50});
    std::vector<std::string> changes;
    field->on(fw::Event::Change, [&] { changes.push_back(field->text()); });
    window->add(field);
    settle();
    auto* edit = widget(field)->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(), "Enter your PIN");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhDialableCharactersOnly);

    edit->setFocus();
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(changes, (std::vector<std::string>{"1", "12"}));
    EXPECT_EQ(field->text(), "12");

    // The app's own text shows and raises nothing.
    field->setText("345");
    settle();
    EXPECT_EQ(edit->text(), "345");
    EXPECT_EQ(changes.size(), 2u);

    // An equal text leaves the cursor where the user put it.
    edit->setCursorPosition(1);
    field->setText("345");
    settle();
    EXPECT_EQ(edit->cursorPosition(), 1);
    field->setMasked(false);
    settle();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
}

}  // namespace
}  // namespace quenlio::testing
