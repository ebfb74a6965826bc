// What the renderer draws where: colours, pictures, text, borders, corners, z-order, shadows.
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

// Device pixels of a rectangle in units at the fixture's scale.
QRect px(double left, double top, double width, double height) {
    return QRect(static_cast<int>(left * 2), static_cast<int>(top * 2), static_cast<int>(width * 2),
                 static_cast<int>(height * 2));
}

TEST_F(RendererTest, DrawsTheRootTheWindowAPictureAndALabelWhereTheyArePlaced) {
    ui.setRootBackground("#fa0");
    auto window = openWindow("#204080");
    auto label = ui.label("greeting");
    label->setText("Hello");
    label->apply({.color = "#e00000", .font = fw::Font{"Arial", 20, true}});
    label->place({.left = 10, .top = 10, .width = 200, .height = 60});
    auto picture = ui.imageView("picture");
    picture->setImage("img/green.png");  // 30 x 10 units of artwork
    picture->place({.left = 10, .top = 100});
    window->add(label);
    window->add(picture);

    QImage shot = grab();
    EXPECT_TRUE(near(shot.pixelColor(600, 900), QColor(0x20, 0x40, 0x80)));
    // The picture takes its artwork's size in units, drawn at 2 pixels per unit.
    EXPECT_EQ(widget(picture)->geometry(), px(10, 100, 30, 10));
    EXPECT_EQ(countNear(shot, px(10, 100, 30, 10), kGreen, 8), 60 * 20);

    // The label's text is red, inside its rectangle and centred on it vertically.
    const QRect area = px(10, 10, 200, 60);
    int top = shot.height(), bottom = -1, left = shot.width();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (near(shot.pixelColor(x, y), QColor(0xe0, 0, 0), 50)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    ASSERT_GE(bottom, 0) << "no text drawn";
    EXPECT_TRUE(area.contains(QPoint(left, top)) && area.contains(QPoint(left, bottom)));
    EXPECT_NEAR((top + bottom) / 2.0, area.center().y(), 6);
    EXPECT_LT(left - area.left(), 6) << "left-aligned text starts at the label's left edge";

    ui.close(window);
    shot = grab();
    EXPECT_TRUE(near(shot.pixelColor(10, 10), QColor(0xff, 0xaa, 0)));
    EXPECT_EQ(widget(label), nullptr);
}

TEST_F(RendererTest, LabelsSizedToTheirTextUseTheRealMetrics) {
    auto window = openWindow("#fff");
    auto label = ui.label("subtitle");
    label->setText("MOBILE v3.14");
    label->apply({.font = fw::Font{"Arial", 18, true}});
    label->place({.left = 160, .top = 72});
    auto wrapped = ui.label("wrapped");
    wrapped->setText("a text long enough to need three or four lines in this narrow label");
    wrapped->place({.left = 10, .top = 200, .width = 100});
    window->add(label);
    window->add(wrapped);
    settle();

    QFont font("Arial");
    font.setPixelSize(36);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QRect drawn = widget(label)->geometry();
    EXPECT_EQ(drawn.topLeft(), QPoint(320, 144));
    EXPECT_GE(drawn.width(), metrics.horizontalAdvance("MOBILE v3.14"));
    EXPECT_LE(drawn.width(), metrics.horizontalAdvance("MOBILE v3.14") + 4);
    EXPECT_GE(drawn.height(), metrics.height());
    // A fixed width wraps the text and the height follows it.
    EXPECT_EQ(widget(wrapped)->width(), 200);
    EXPECT_GE(widget(wrapped)->height(),
              3 * QFontMetrics(widget(wrapped)->font()).lineSpacing() - 4);
}

TEST_F(RendererTest, BackgroundsBordersCornersStackingAndShadows) {
    auto window = openWindow("#fff");
    auto boxed = ui.view("boxed");
    boxed->apply({.backgroundColor = "#00a000",
                  .borderColor = "#a00000",
                  .borderWidth = 2,
                  .borderRadius = 10});
    boxed->place({.left = 20, .top = 20, .width = 100, .height = 60});
    // Added first, yet drawn above the later view by its z-order.
    auto above = ui.view("above");
    above->apply({.backgroundImage = "img/red.png", .zIndex = 5});
    above->place({.left = 20, .top = 200, .width = 100, .height = 40});
    auto below = ui.view("below");
    below->setBackgroundColor("#0000d0");
    below->place({.left = 60, .top = 220, .width = 100, .height = 40});
    auto shadowed = ui.view("shadowed");
    shadowed->apply({.backgroundColor = "#fff", .shadow = fw::Shadow{"#009", 0, -2}});
    shadowed->place({.left = 0, .top = 400, .width = 320, .height = 50});
    for (const auto& v : {boxed, above, below, shadowed}) window->add(v);

    const QImage shot = grab();
    const QRect box = px(20, 20, 100, 60);
    EXPECT_TRUE(near(shot.pixelColor(box.topLeft()), Qt::white, 10)) << "rounded corner";
    EXPECT_TRUE(near(shot.pixelColor(box.left() + 1, box.center().y()), QColor(0xa0, 0, 0), 10));
    EXPECT_TRUE(near(shot.pixelColor(box.center()), QColor(0, 0xa0, 0)));
    // The stretched picture wins where the two overlap.
    EXPECT_TRUE(near(shot.pixelColor(px(80, 230, 1, 1).topLeft()), kRed));
    EXPECT_TRUE(near(shot.pixelColor(px(140, 250, 1, 1).topLeft()), kBlue));
    // The shadow falls two units above the view and is blue.
    const QColor shade = shot.pixelColor(320, 2 * 400 - 3);
    EXPECT_GT(shade.blue() - shade.red(), 20);
}

// Pictures are read ahead on worker threads as their views are made; what is drawn is still the
// picture the view names when it is painted, and a name that reads nothing draws nothing.
TEST_F(RendererTest, PicturesReadAheadAreTheOnesNamedAtPaintTime) {
    auto window = openWindow("#fff");
    auto swapped = ui.view("swapped");
    swapped->apply({.backgroundImage = "img/red.png"});
    swapped->place({.left = 0, .top = 0, .width = 100, .height = 40});
    auto missing = ui.view("missing");
    missing->apply({.backgroundImage = "img/none.png"});
    missing->place({.left = 0, .top = 100, .width = 100, .height = 40});
    auto unsized = ui.imageView("unsized");
    unsized->setImage("img/none.png");
    unsized->place({.left = 0, .top = 200});
    for (const auto& v : {swapped, missing, unsized}) window->add(v);
    renderer->syncNow();  // widgets made, pictures asked for, nothing painted yet
    swapped->apply({.backgroundImage = "img/green.png"});

    const QImage shot = grab();
    EXPECT_EQ(countNear(shot, px(0, 0, 100, 40), kGreen, 8), 200 * 80);
    EXPECT_EQ(countNear(shot, px(0, 100, 100, 40), Qt::white, 8), 200 * 80);
    EXPECT_TRUE(widget(unsized)->geometry().isEmpty());
}

}  // namespace
}  // namespace quenlio::testing
