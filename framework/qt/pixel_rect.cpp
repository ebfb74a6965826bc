#include "framework/qt/pixel_rect.h"

#include <algorithm>
#include <cmath>

#include "framework/qt/look.h"

namespace fw::qt {

namespace {

// Edges rounded apart, but never fewer than the whole pixels of `length`.
int span(double start, double length, double scale) {
    const int whole = static_cast<int>(std::floor(length * scale + 1e-6));
    return std::max(toPixels(start + length, scale) - toPixels(start, scale), whole);
}

}  // namespace

QRect pixelRect(const Rect& frame, double scale) {
    return {toPixels(frame.x, scale), toPixels(frame.y, scale), span(frame.x, frame.width, scale),
            span(frame.y, frame.height, scale)};
}

}  // namespace fw::qt
