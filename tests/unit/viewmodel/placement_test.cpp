/*
 * Checks fw::resolvePlacement, which turns a view's edge offsets and optional size into a
 * rectangle inside a parent of a given size. When no size is set, it uses the content size or the
 * space the edges leave, as the AutoSize argument chooses. Also checks fw::displayHeightRule,
 * which adjusts a height to a screen's size.
 */
#include <gtest/gtest.h>

#include "framework/ui/placement.h"

namespace {

using fw::AutoSize;
using fw::Placement;
using fw::Rect;

struct Case {
    const char* what;
    Placement p;
    AutoSize autoSize;
    Rect expected;
};

TEST(Placement, ResolvesAgainstTheParent) {
    // Worked against this 320 by 380 parent. Right 12 with width 51 gives x = 320 - 12 - 51 = 257.
    // Bottom 6 with height 25 gives y = 380 - 6 - 25 = 349. Both edges give a width of 320 - 10 -
    // 30 = 280. Without edges the view is centred: (320 - 100) / 2 = 110 and (380 - 20) / 2 = 180.
    const fw::Size parent{320, 380};
    const fw::Size content{40, 17};
    // A negative top with no height stretches to the parent's bottom, 380 - (-250) = 630, whatever
    // the content height. A given height is kept as it stands.
    const Case cases[] = {
        {"left, top and size", {.left = 12, .top = 60, .width = 245, .height = 50}, AutoSize::Content, {12, 60, 245, 50}},
        {"right edge", {.right = 12, .top = 60, .width = 51, .height = 51}, AutoSize::Content, {257, 60, 51, 51}},
        {"bottom edge", {.left = 12, .bottom = 6, .width = 50, .height = 25}, AutoSize::Content, {12, 349, 50, 25}},
        {"size to text", {.left = 160, .top = 72}, AutoSize::Content, {160, 72, 40, 17}},
        {"right, sized to text", {.right = 4, .top = 74}, AutoSize::Content, {276, 74, 40, 17}},
        {"fills what the edges leave", {.top = 22}, AutoSize::Fill, {0, 22, 320, 358}},
        {"both edges give the width", {.left = 10, .right = 30, .top = 0, .height = 5}, AutoSize::Content, {10, 0, 280, 5}},
        {"centred without edges", {.width = 100, .height = 20}, AutoSize::Content, {110, 180, 100, 20}},
        {"negative top reaches the bottom", {.left = 10, .top = -250}, AutoSize::Content, {10, -250, 40, 630}},
        {"negative top with a height keeps it", {.top = -10, .height = 30}, AutoSize::Fill, {0, -10, 320, 30}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::resolvePlacement(c.p, parent, content, c.autoSize), c.expected) << c.what;
    }
}

TEST(Placement, CentreOfANegativeTopLabelSitsAboveThePinField) {
    // The login view's profile label: top -250, no height, in a 380-unit view.
    const Rect r = fw::resolvePlacement({.left = 10, .top = -250}, {320, 380}, {50, 20}, AutoSize::Content);
    // Height 380 + 250 = 630, so the centre is -250 + 315 = 65.
    EXPECT_DOUBLE_EQ(r.y + r.height / 2, 65);
}

// The expected values fit adding to the height the amount by which the screen, scaled to 320 wide,
// is taller than 480. A 568 screen adds 88 (310 to 398). A 768 by 1024 screen scales to about
// 426.67 tall and takes off 53.33.
TEST(Placement, DisplayHeightRule) {
    EXPECT_DOUBLE_EQ(fw::displayHeightRule(310, 320, 480), 310);
    EXPECT_DOUBLE_EQ(fw::displayHeightRule(310, 320, 568), 398);
    EXPECT_DOUBLE_EQ(fw::displayHeightRule(380, 320, 568), 468);
    EXPECT_NEAR(fw::displayHeightRule(310, 768, 1024), 256.67, 0.005);
}

}  // namespace
