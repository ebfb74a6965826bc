// Alerts and the busy indicator, drawn over the windows without blocking the event loop.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

// Two alerts are queued; the sheet shows the later one first, and each answer removes it so the
// one beneath comes up. The callback receives the index of the button pressed.
TEST_F(RendererTest, AnAlertSheetShowsTheTopAlertAndItsButtonsAnswerIt) {
    openWindow("#fff");
    std::vector<int> first, second;
    ui.showAlert({"Error", "first", {"Return"}, -1, [&](int i) { first.push_back(i); }});
    ui.showAlert(
        {"Delete Profile", "Are you sure you want to delete bob?", {"Yes", "No"}, 1, [&](int i) {
             second.push_back(i);
         }});
    settle();
    QWidget* screen = renderer->window();
    auto* title = screen->findChild<QLabel*>("alertTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), "Delete Profile");
    EXPECT_EQ(screen->findChild<QLabel*>("alertMessage")->text(),
              "Are you sure you want to delete bob?");

    // alertButton1 is the second button, "No". Clicking at its centre through the window system
    // also shows nothing covers it, and the callback runs at once, before any settle.
    auto* no = screen->findChild<QPushButton*>("alertButton1");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->text(), "No");
    clickAt(no->mapTo(screen, no->rect().center()));
    EXPECT_EQ(second, std::vector<int>{1});
    settle();
    // The alert below comes up next.
    EXPECT_EQ(title->text(), "Error");
    auto* ret = screen->findChild<QPushButton*>("alertButton0");
    // A direct click on button 0 answers the remaining alert; with none left, the sheet is hidden
    // after the next settle.
    QTest::mouseClick(ret, Qt::LeftButton);
    EXPECT_EQ(first, std::vector<int>{0});
    settle();
    EXPECT_FALSE(screen->findChild<QWidget*>("alertSheet")->isVisible());
}

// The alert opened before "upper", yet its sheet is still the child at (5, 5), and that pixel is
// the blue upper window darkened by the sheet, not the red lower one.
TEST_F(RendererTest, TheTopWindowIsInFrontAndAnOpenAlertStaysAboveWindowsOpenedLater) {
    auto lower = ui.window("lower");
    lower->setBackgroundColor("#d00000");
    ui.open(lower);
    ui.showAlert({"Wait", "", {"Return"}, -1, {}});
    auto upper = ui.window("upper");
    upper->setBackgroundColor("#0000d0");
    ui.open(upper);

    QImage shot = grab();
    const QColor dimmed = shot.pixelColor(5, 5);
    EXPECT_GT(dimmed.blue(), 90) << "the upper window, dimmed";
    EXPECT_LT(dimmed.red(), 20);
    auto* sheet = renderer->window()->findChild<QWidget*>("alertSheet");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(renderer->window()->childAt(QPoint(5, 5)), sheet);

    // With the alert answered and upper closed, the lower window shows at (5, 5) undimmed.
    ui.choose(0);
    ui.close(upper);
    shot = grab();
    EXPECT_TRUE(near(shot.pixelColor(5, 5), QColor(0xd0, 0, 0)));
}

TEST_F(RendererTest, TheBusyIndicatorShowsItsMessageAndLetsTapsThrough) {
    auto window = openWindow("#fff");
    auto button = ui.button("under");
    button->setTitle("go");
    // At kScale 2 this covers pixels 120 to 520 across and 380 to 580 down, so (320, 480) is its
    // centre.
    button->place(
        {.left = 60, .top = 190, .width = 200, .height = 100});  // the middle of the screen
    int clicks = 0;
    button->on(fw::Event::Click, [&clicks] { ++clicks; });
    window->add(button);
    ui.indicator().setMessage("Logging in");
    ui.indicator().show();
    settle();

    QWidget* busy = renderer->window()->findChild<QWidget*>("busyIndicator");
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isVisible());
    // The indicator must not be the child at the centre, or the click below would land on it
    // instead of the button.
    EXPECT_EQ(renderer->window()->childAt(QPoint(320, 480)), widget(button));
    clickAt(QPoint(320, 480));
    EXPECT_EQ(clicks, 1);
    // The card is drawn in the middle, dark over the white window.
    const QImage shot = grab();
    // A 200-pixel square centred on (320, 480); over 1000 dark grey pixels there mark the card.
    EXPECT_GT(countNear(shot, QRect(220, 380, 200, 200), QColor(60, 60, 60), 60), 1000);

    ui.indicator().hide();
    settle();
    EXPECT_FALSE(busy->isVisible());
}

// The card hides what lies under it (no red shows through), and covers only its own part of the
// screen, so showing and hiding it repaints no more than that.
TEST_F(RendererTest, TheBusyIndicatorCardIsOpaqueAndCoversOnlyItself) {
    // A red window makes any show-through easy to count.
    openWindow("#d00000");
    ui.indicator().setMessage("Loading History (BTC)");
    ui.indicator().show();
    settle();
    QWidget* busy = renderer->window()->findChild<QWidget*>("busyIndicator");
    ASSERT_NE(busy, nullptr);
    const QRect card = busy->geometry();
    // Four times the card's area stays under the window's area, so the card covers less than a
    // quarter of the screen.
    EXPECT_LT(card.width() * card.height() * 4,
              renderer->window()->width() * renderer->window()->height());
    EXPECT_LE((card.center() - renderer->window()->rect().center()).manhattanLength(), 2);
    const QImage shot = grab();
    // Trimming an eighth off each side keeps the count away from the card's edges.
    const QRect inside =
        card.adjusted(card.width() / 8, card.height() / 8, -card.width() / 8, -card.height() / 8);
    EXPECT_EQ(countNear(shot, inside, QColor(0xd0, 0, 0), 60), 0);
    // Over half the inner area must be within 2 of 0x333333, a plain opaque fill.
    EXPECT_GT(countNear(shot, inside, QColor(0x33, 0x33, 0x33), 2),
              inside.width() * inside.height() / 2);
}

}  // namespace
}  // namespace quenlio::testing
