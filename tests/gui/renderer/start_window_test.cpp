// The real app on the renderer: with an empty store it starts on the activation view.
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "app/app.h"
#include "framework/qt/qt_renderer.h"
#include "framework/runtime/in_process_platform.h"
#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

// Device pixels per unit of the 320-unit design.
constexpr double kScale = 2;

// A rectangle in units of the 320-unit design, in device pixels.
QRect units(double left, double top, double width, double height) {
    // For example, units(12, 128, 0, 0) has its top left at (24, 256) pixels.
    return QRect(static_cast<int>(left * kScale), static_cast<int>(top * kScale),
                 static_cast<int>(width * kScale), static_cast<int>(height * kScale));
}

// Fixture that builds the real App on a Qt renderer at scale 2 over a 320 x 568 display; the
// platform it runs on is the inherited InProcessPlatform.
class StartWindowTest : public ::testing::Test, protected fw::InProcessPlatform {
  protected:
    StartWindowTest() {
        settings.device = {"linux", "desktop", "00:11:22:33:44:55", 320, 568};
        renderer = std::make_unique<fw::QtRenderer>(
            ui, fw::RendererOptions{.scale = kScale,
                                    .display = {320, 568},
                                    .resourceRoot = QUENLIO_TEST_SOURCE_ROOT,
                                    .scanner = &scanner});
        app = std::make_unique<App>(platform);
        renderer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(renderer->window()));
        // After the window is exposed, a sync and an event pass let the app's first views get
        // their widgets and geometry before any lookup.
        renderer->syncNow();
        QCoreApplication::processEvents();
    }

    QWidget* widget(const std::string& name) {
        auto v = ui.find(name);
        // An unknown name gives nullptr, and every test asserts on that before using the widget.
        return v ? renderer->widgetFor(*v) : nullptr;
    }

    std::unique_ptr<fw::QtRenderer> renderer;
    std::unique_ptr<App> app;
};

TEST_F(StartWindowTest, AnEmptyStoreShowsTheActivationViewWithItsKeyFieldAndPairButton) {
    // The activation view lies 68 units down the start window.
    QWidget* field = widget("scanAPIText");
    ASSERT_NE(field, nullptr);
    // 12 units in, and 68 + 60 = 128 units down, comes to (24, 256) pixels in the window.
    EXPECT_EQ(field->mapTo(renderer->window(), QPoint(0, 0)), units(12, 68 + 60, 0, 0).topLeft());
    EXPECT_EQ(field->size(), units(0, 0, 245, 50).size());
    auto* edit = field->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(), "Activation Key");

    QWidget* pair = widget("scanAPIPair");
    ASSERT_NE(pair, nullptr);
    // The button ends 12 units short of the right edge. Its left edge is 320 - 12 - 140 = 168
    // units, so the box is (336, 366) at 280 x 102 pixels.
    const QRect pairRect = units(320 - 12 - 140, 68 + 115, 140, 51);
    EXPECT_EQ(QRect(pair->mapTo(renderer->window(), QPoint(0, 0)), pair->size()), pairRect);

    // The grab is converted to an opaque 32-bit format, so pixel colours compare directly with the
    // scaled artwork.
    const QImage shot = renderer->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // When QUENLIO_SCREENSHOTS names a directory, the capture is saved there to be looked at.
    if (const QString dir = qEnvironmentVariable("QUENLIO_SCREENSHOTS"); !dir.isEmpty())
        shot.save(QDir(dir).filePath("start-activation.png"));

    // The pair button shows its picture, smoothly scaled from the artwork.
    const QImage art =
        QImage(QString(QUENLIO_TEST_SOURCE_ROOT) + "/img/pairButton.png")
            .scaled(pairRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int alike = 0, opaque = 0;
    // Every third pixel in each direction is sampled. Artwork pixels that are not fully opaque are
    // skipped, because what shows through them depends on the background.
    for (int y = 0; y < art.height(); y += 3)
        for (int x = 0; x < art.width(); x += 3) {
            const QColor want = art.pixelColor(x, y);
            if (want.alpha() < 255) continue;
            ++opaque;
            if (near(shot.pixelColor(pairRect.topLeft() + QPoint(x, y)), want, 24)) ++alike;
        }
    // More than 100 opaque samples keeps the 90 % likeness share from resting on a handful of
    // pixels.
    ASSERT_GT(opaque, 100);
    EXPECT_GT(alike, opaque * 9 / 10);

    // The setup text fits its label: nothing is cut off at the bottom.
    QWidget* setup = widget("scanAPIInstructions");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->size(), units(0, 0, 289, 168).size());
    QFont font("Arial");
    font.setPixelSize(24);
    // The text is wrapped at the label's width inside a 10000-pixel-tall box, so the height it
    // needs is its full height. That height must fit within the label's 168 units, which is 336
    // pixels.
    const QRect needed = QFontMetrics(font).boundingRect(
        QRect(0, 0, setup->width(), 10000), Qt::TextWordWrap,
        QString::fromStdString(ui.find("scanAPIInstructions")->text()));
    EXPECT_LE(needed.height(), setup->height());
}

}  // namespace
}  // namespace quenlio::testing
