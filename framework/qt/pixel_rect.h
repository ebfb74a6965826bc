#pragma once

#include <QRect>

#include "framework/ui/placement.h"

namespace fw::qt {

// A frame in units as a widget's geometry in device pixels. Each edge rounds to the nearest pixel,
// so neighbouring views meet without gaps, but a size never comes out below its whole pixels:
// two edges that land on half pixels could otherwise round apart and take one pixel from a view
// sized to its text, which then wraps its last word out of sight.
QRect pixelRect(const Rect& frame, double scale);

}  // namespace fw::qt
