#include "framework/qt/focus_chain.h"

#include "framework/qt/view_widget.h"

namespace fw::qt {

namespace {

void collect(const View& v, std::vector<const View*>& out) {
    if (isControl(v)) out.push_back(&v);
    for (const ViewPtr& row : v.rows()) collect(*row, out);
    for (const ViewPtr& child : v.children()) collect(*child, out);
}

}  // namespace

std::vector<const View*> controlsInOrder(const View& window) {
    std::vector<const View*> out;
    collect(window, out);
    return out;
}

}  // namespace fw::qt
