#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

#include "framework/ui/view.h"

namespace fw::qt {

// Where a view is drawn, in the window's pixels; nothing when it is not shown.
using RectOf = std::function<std::optional<QRect>(const View&)>;
// Whether the keyboard stops at a view.
using IsStop = std::function<bool(const View&)>;

// The stops of a window in the order Tab reaches them: screen order. The views inside one view
// are read as a page is, in rows from the top and from the left within a row (a view lies in the
// row of the first one when it begins above that one's middle), each view before the views inside
// it, and everything inside one view before its next neighbour; a table's rows follow the table
// from the top. Only views shown count, and only those that hold a stop take part in the reading.
std::vector<const View*> stopsInOrder(const View& window, const RectOf& rectOf,
                                      const IsStop& isStop);

// Whether `rect` comes at or after `point` in reading order: below it, or on its line and not
// wholly to the left of it. Tab goes from such a point to the first stop after it.
bool atOrAfter(const QRect& rect, QPoint point);

}  // namespace fw::qt
