#pragma once

#include <vector>

#include "framework/ui/view.h"

namespace fw::qt {

// The controls of a window (isControl) in the order Tab reaches them: the order of the view tree,
// each view before the views inside it, children in the order they were added and a table's rows
// from the top.
std::vector<const View*> controlsInOrder(const View& window);

}  // namespace fw::qt
