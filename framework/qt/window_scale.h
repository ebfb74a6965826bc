#pragma once

#include <QSize>

#include "framework/ui/placement.h"

namespace fw::qt {

// Room the window manager's frame takes around a window, in desktop pixels: it is known only once
// the window is shown, so a common title bar and border are allowed for.
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 48;

// The largest scale (desktop pixels per unit) of at most `largest` at which a window of `display`
// units and its frame fit into `available` pixels. Only scales at which the artwork (three pixels
// per unit) shrinks by a simple ratio are taken, so pictures stay sharp: 2, 1.5, 1, 0.75, 0.5.
// The smallest is taken when none fits.
double fittingScale(Size display, QSize available, double largest = 2);

}  // namespace fw::qt
