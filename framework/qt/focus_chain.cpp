/*
 * Orders a window's keyboard stops by walking the view tree depth first from the window through a
 * `Reader` that holds the caller's two callbacks. Each view that is a stop is appended before its
 * contents. Rows follow in model order, then children that are shown and hold a stop, sorted into
 * reading order. `atOrAfter` compares a rect with a point in the same reading order.
 */
#include "framework/qt/focus_chain.h"

#include <algorithm>

namespace fw::qt {

namespace {

struct Placed {
    const View* view;
    QRect rect;
};

class Reader {
  public:
    Reader(const RectOf& rectOf, const IsStop& isStop) : rectOf_(rectOf), isStop_(isStop) {}

    void read(const View& v, std::vector<const View*>& out) const {
        if (isStop_(v)) out.push_back(&v);
        // Every shown row is walked, even one without a stop; `read` itself appends only stops.
        for (const ViewPtr& row : v.rows())
            if (rectOf_(*row)) read(*row, out);
        // Children without a stop are dropped before sorting, so they cannot widen or split a row.
        std::vector<Placed> inside;
        for (const ViewPtr& child : v.children())
            if (const auto rect = rectOf_(*child); rect && holdsStop(*child))
                inside.push_back({child.get(), *rect});
        for (const Placed& p : inReadingOrder(std::move(inside))) read(*p.view, out);
    }

  private:
    // Walks the whole shown subtree, so a tree is walked again at each level that asks.
    bool holdsStop(const View& v) const {
        if (isStop_(v)) return true;
        for (const ViewPtr& row : v.rows())
            if (rectOf_(*row) && holdsStop(*row)) return true;
        for (const ViewPtr& child : v.children())
            if (rectOf_(*child) && holdsStop(*child)) return true;
        return false;
    }

    static std::vector<Placed> inReadingOrder(std::vector<Placed> views) {
        // The stable sort keeps model order for views with equal tops.
        std::stable_sort(views.begin(), views.end(), [](const Placed& a, const Placed& b) {
            return a.rect.top() < b.rect.top();
        });
        for (auto rowStart = views.begin(); rowStart != views.end();) {
            // A rect at top 0 and height 40 has middle 19: a view with top 15 joins its row, one
            // with top 25 starts the next.
            const int middle = rowStart->rect.center().y();
            const auto rowEnd = std::find_if(
                rowStart + 1, views.end(), [&](const Placed& p) { return p.rect.top() > middle; });
            std::stable_sort(rowStart, rowEnd, [](const Placed& a, const Placed& b) {
                return a.rect.left() < b.rect.left();
            });
            rowStart = rowEnd;
        }
        return views;
    }

    // Held by reference: a `Reader` must not outlive the callbacks it was given.
    const RectOf& rectOf_;
    const IsStop& isStop_;
};

}  // namespace

std::vector<const View*> stopsInOrder(const View& window, const RectOf& rectOf,
                                      const IsStop& isStop) {
    std::vector<const View*> out;
    Reader(rectOf, isStop).read(window, out);
    return out;
}

bool atOrAfter(const QRect& rect, QPoint point) {
    if (rect.top() > point.y()) return true;
    // For the point (100, 50), a rect spanning 40 to 60 that ends at x 90 is before it, one ending
    // at x 120 is after.
    return rect.bottom() >= point.y() && rect.right() >= point.x();
}

}  // namespace fw::qt
