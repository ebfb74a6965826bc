// A label's measured height holds its text as its widget draws it, at the widget's real width.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>
#include <optional>

#include "framework/qt/measure.h"
#include "framework/qt/pixel_rect.h"

namespace quenlio::testing {
namespace {

TEST(Measure, AFixedWidthLabelIsAsTallAsItsTextWrappedAtItsWidgetsWidth) {
    const double scale = 1.5;  // the default on a 1280 x 1024 screen for a 320 x 568 display
    fw::Ui ui;
    fw::qt::RenderContext ctx(ui, scale, {320, 568}, QString());
    const fw::Font font{"", 14, false};
    const QString text = QStringLiteral("Placed 12/14/26 20:51");
    const QFontMetricsF metrics(fw::qt::fontFor(font, scale));
    const double natural = metrics.horizontalAdvance(text);
    // Widths a little either side of the text's own, at places whose edges round apart.
    for (double extra = -1; extra <= 1.5; extra += 0.25)
        for (double left = 0; left <= 3; left += 0.5) {
            const double width = (natural + extra) / scale;
            SCOPED_TRACE(::testing::Message() << "width " << width << ", left " << left);
            const fw::ViewPtr label = ui.label("placed", true);
            label->setText(text.toStdString());
            label->place({.left = left, .top = 0, .width = width});
            label->apply({.font = font});
            const fw::Size measured = fw::qt::measureView(*label, ctx);
            const QRect widget = fw::qt::pixelRect({left, 0, width, measured.height}, scale);
            const QRectF drawn = metrics.boundingRect(QRectF(0, 0, widget.width(), 1e6),
                                                      Qt::TextWordWrap | Qt::AlignLeft, text);
            EXPECT_GE(widget.height() + 0.01, drawn.height()) << "lines cut at the bottom";
        }
}

// Measured sizes are kept by text, font and wrap width: each change of any of them is measured
// anew, exactly as a context that has measured nothing before would measure it.
TEST(Measure, AKeptSizeIsReusedOnlyForTheSameTextFontAndWidth) {
    const double scale = 2;
    fw::Ui ui;
    fw::qt::RenderContext kept(ui, scale, {320, 480}, QString());
    const struct {
        const char* text;
        fw::Font font;
        std::optional<double> width;  // none: the text's natural width
    } steps[] = {
        {"0.50000000 BTC", {"", 14, false}, std::nullopt},
        {"0.50000000 BTC", {"", 14, true}, std::nullopt},
        {"0.50000000 BTC", {"", 18, true}, std::nullopt},
        {"12.25000000 BTC", {"", 18, true}, std::nullopt},
        {"a longer text that has to wrap in a narrow label", {"", 14, false}, 80.0},
        {"a longer text that has to wrap in a narrow label", {"", 14, false}, 40.0},
        {"0.50000000 BTC", {"", 14, false}, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        const fw::ViewPtr label = ui.label("amount", true);
        label->setText(step.text);
        label->apply({.font = step.font});
        label->place({.left = 0, .top = 0, .width = step.width});
        fw::qt::RenderContext fresh(ui, scale, {320, 480}, QString());
        const fw::Size expected = fw::qt::measureView(*label, fresh);
        const fw::Size measured = fw::qt::measureView(*label, kept);
        EXPECT_EQ(measured.width, expected.width);
        EXPECT_EQ(measured.height, expected.height);
    }
}

}  // namespace
}  // namespace quenlio::testing
