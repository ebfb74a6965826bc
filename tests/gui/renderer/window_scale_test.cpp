// The window's default scale: the largest sharp step up to 2 at which it fits the screen's free
// area.
#include <gtest/gtest.h>

#include "framework/qt/window_scale.h"

namespace quenlio::testing {
namespace {

TEST(WindowScale, TheLargestSharpStepAtWhichTheWindowAndItsFrameFit) {
    const struct {
        fw::Size display;
        QSize available;
        double largest, scale;
    } cases[] = {
        {{320, 480}, {1280, 1024}, 2, 2},      // 640 x 960 and a title bar
        {{320, 568}, {1280, 1024}, 2, 1.5},    // 1136 pixels would not
        {{320, 480}, {1280, 1000}, 2, 1.5},    // a panel takes the room of the title bar
        {{320, 480}, {656, 1008}, 2, 2},       // an exact fit, frame and title bar counted once
        {{320, 480}, {655, 1008}, 2, 1.5},     // one pixel short across
        {{320, 480}, {656, 1007}, 2, 1.5},     // one pixel short in height
        {{320, 480}, {1366, 741}, 2, 1},       // 720 + the title bar is too tall
        {{768, 1024}, {1280, 1024}, 2, 0.75},  // the wide display
        {{320, 480}, {100, 100}, 2, 0.5},      // nothing fits: the smallest
        {{320, 480}, {3840, 2160}, 1.5, 1.5},  // never above the largest asked for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.display.width << "x" << c.display.height << " in "
                                          << c.available.width() << "x" << c.available.height());
        EXPECT_EQ(fw::qt::fittingScale(c.display, c.available, c.largest), c.scale);
    }
}

}  // namespace
}  // namespace quenlio::testing
