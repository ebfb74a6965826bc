#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "framework/qt/qt_renderer.h"
#include "framework/scan/scanner.h"
#include "framework/ui/ui.h"

namespace quenlio::testing {

// A small model drawn by the renderer at 2 pixels per unit on a 320 x 480 display, with pictures
// of plain colours in a resource folder of its own: img/red.png (pressed twin img/reds.png, blue)
// and img/green.png, all drawn at 3 pixels per unit.
class RendererTest : public ::testing::Test {
  protected:
    static constexpr double kScale = 2;
    static inline const QColor kRed{0xd0, 0, 0}, kBlue{0, 0, 0xd0}, kGreen{0, 0xa0, 0};

    RendererTest();
    ~RendererTest() override;

    // A window of the given background colour, opened.
    fw::ViewPtr openWindow(const std::string& colour);
    // Applies the model's changes and lets the widgets paint.
    void settle();
    // The phone window as drawn.
    QImage grab();
    QWidget* widget(const fw::ViewPtr& v) const;
    // A point of the view in the phone window's coordinates.
    QPoint pointIn(const fw::ViewPtr& v, QPoint offset = {-1, -1}) const;
    // A press and release through the window system, so that the widget under the point gets it.
    void clickAt(QPoint point);
    // Waits, running the event loop, until the condition holds; false on time-out.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

    QTemporaryDir resources;
    fw::Ui ui;
    fw::Scanner scanner;
    std::unique_ptr<fw::QtRenderer> renderer;
};

// Whether two colours are alike within a small tolerance per channel.
bool near(QColor a, QColor b, int tolerance = 6);
// How many pixels of the image inside the rectangle are near the colour.
int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance = 40);

}  // namespace quenlio::testing
