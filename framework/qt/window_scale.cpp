/*
 * Walks the scale steps from largest to smallest and returns the first, no larger than `largest`,
 * at which the window plus its frame fits.
 */
#include "framework/qt/window_scale.h"

#include "framework/qt/look.h"

namespace fw::qt {

namespace {

constexpr double kSteps[] = {2, 1.5, 1, 0.75, 0.5};

}  // namespace

double fittingScale(Size display, QSize available, double largest) {
    for (const double scale : kSteps) {
        if (scale > largest) continue;
        if (toPixels(display.width, scale) + kFrameWidth <= available.width() &&
            toPixels(display.height, scale) + kFrameHeight <= available.height())
            return scale;
    }
    // Also reached when `largest` is below 0.5.
    return kSteps[std::size(kSteps) - 1];
}

}  // namespace fw::qt
