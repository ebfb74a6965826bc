/*
 * Resolves a placement one axis at a time: the length comes from an explicit value, else from the
 * gap between both edges, else from filling the parent or the content size; the position comes
 * from the start edge, else the end edge, else centring.
 */
#include "framework/ui/placement.h"

namespace fw {
namespace {

struct Span {
    double start, length;
};

// One axis: start edge, end edge and length, any of them unset.
Span resolveAxis(std::optional<double> start, std::optional<double> end, std::optional<double> length,
                 double parent, double content, AutoSize autoSize) {
    double size;
    if (length) {
        size = *length;
    } else if (start && end) {
        // Parent 320 with start 10 and end 20 gives a length of 290.
        size = parent - *start - *end;
    } else if (autoSize == AutoSize::Fill) {
        size = parent - start.value_or(0) - end.value_or(0);
    } else {
        size = content;
    }
    double pos;
    if (start) {
        pos = *start;
    } else if (end) {
        pos = parent - *end - size;
    } else {
        // With neither edge set the view is centred: parent 480 and length 100 give 190.
        pos = (parent - size) / 2;
    }
    return {pos, size};
}

}  // namespace

Rect resolvePlacement(const Placement& p, Size parent, Size content, AutoSize autoSize) {
    const Span x = resolveAxis(p.left, p.right, p.width, parent.width, content.width, autoSize);
    Span y;
    // A top of -20 in a parent 480 high gives y -20 and height 500, reaching the parent's bottom.
    if (p.top && *p.top < 0 && !p.height && !p.bottom) {
        y = {*p.top, parent.height - *p.top};
    } else {
        y = resolveAxis(p.top, p.bottom, p.height, parent.height, content.height, autoSize);
    }
    return {x.start, y.start, x.length, y.length};
}

double displayHeightRule(double designHeight, double displayWidth, double displayHeight) {
    // On a 320 x 568 display, 568 / 320 * 320 is 568, so the rule adds 88 to designHeight.
    return designHeight - (480.0 - displayHeight / displayWidth * 320.0);
}

}  // namespace fw
