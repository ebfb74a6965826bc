// Frames in units to widget geometry in device pixels: a view sized to its text keeps every pixel
// the text was measured at, wherever the placement puts it.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/qt/pixel_rect.h"

namespace quenlio::testing {
namespace {

// A text measured at `pixels` device pixels, as the measure gives it back in units.
double measured(int pixels, double scale) {
    return pixels / scale;
}

TEST(PixelRect, AViewSizedToItsTextKeepsItsWholePixelsAtEveryPlace) {
    // Centred in the 320-unit display (a label with neither left nor right) and pinned to the
    // right: at 1.5 and 0.75 pixels per unit both edges can land on half pixels and round apart.
    for (const double scale : {0.5, 0.75, 1.0, 1.5, 2.0})
        for (int pixels = 1; pixels < 480; ++pixels) {
            const double width = measured(pixels, scale);
            for (const double left : {(320 - width) / 2, 320 - 4 - width, 320 - 40 - width}) {
                SCOPED_TRACE(::testing::Message()
                             << pixels << " px at scale " << scale << ", left " << left);
                const QRect r = fw::qt::pixelRect({left, (480 - width) / 2, width, width}, scale);
                ASSERT_GE(r.width(), pixels);
                ASSERT_GE(r.height(), pixels);
                ASSERT_LE(r.width(), pixels + 1);
            }
        }
}

TEST(PixelRect, NeighboursStillMeetEdgeToEdge) {
    // The bottom menu's tabs: 54 units wide from 2, 58, 114, ... at 1.5 pixels per unit.
    const double scale = 1.5;
    int right = -1;
    for (double left = 2; left < 280; left += 56) {
        const QRect tab = fw::qt::pixelRect({left, 2, 54, 46}, scale);
        EXPECT_EQ(tab.left(), std::lround(left * scale));
        EXPECT_EQ(tab.width(), 81);
        if (right >= 0) {
            EXPECT_EQ(tab.left(), right + 1 + std::lround(2 * scale)) << "the 2-unit gap";
        }
        right = tab.right();
    }
    const QRect a = fw::qt::pixelRect({0, 0, 13, 10}, scale);
    const QRect b = fw::qt::pixelRect({13, 0, 13, 10}, scale);
    EXPECT_EQ(a.right() + 1, b.left()) << "views that touch in units touch on the screen";
}

}  // namespace
}  // namespace quenlio::testing
