#pragma once

#include <optional>

namespace fw {

// Placement in units of the 320-unit-wide design. Any edge may be left unset; unset values are
// resolved against the parent the way phone frameworks do.
struct Placement {
    std::optional<double> left, right, top, bottom, width, height;
};

struct Size {
    double width = 0, height = 0;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// How a view sizes itself along an axis that its placement leaves open.
enum class AutoSize { Fill, Content };

// Resolves a placement inside a parent of the given size. `content` is the view's own size (its
// text or image) used where the placement leaves a dimension open and the view sizes to content.
// A view with a negative top and no height or bottom reaches from there to the parent's bottom.
Rect resolvePlacement(const Placement& p, Size parent, Size content, AutoSize autoSize);

// The height rule for views that follow the display height: `designHeight` on a 320 x 480
// display becomes designHeight - (480 - displayHeight / displayWidth * 320) units.
double displayHeightRule(double designHeight, double displayWidth, double displayHeight);

}  // namespace fw
