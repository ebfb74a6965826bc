#pragma once

#include <optional>

#include "framework/qt/view_widget.h"

class QScrollArea;

namespace fw::qt {

// A table view: its rows stacked in a scrolling area without scroll bars (the wheel scrolls, and
// so does dragging a row, as a finger would; so do the arrow keys, Page Up and Down, Home and End
// while the keyboard is on the table or one of its rows).
class TableWidget final : public ViewWidget {
  public:
    TableWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent);

    QWidget* childContainer() override;
    // Sets the height of all rows together, then scrolls a newly asked-for row into view.
    void layoutRows(int contentHeight, const View& v, const std::vector<int>& rowTops);

    int scrollValue() const;
    void scrollTo(int value);
    // Whether its rows reach past what it shows, so that it has something to scroll.
    bool scrolls() const;
    // Scrolls as the key asks; false for a key that does not scroll.
    bool scrollByKey(int key);
    // Scrolls by the least distance that shows the whole widget, a row or a view in one.
    void showChild(QWidget* child);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QScrollArea* area_;
    QWidget* content_;
    std::optional<std::size_t> scrolledTo_;
};

}  // namespace fw::qt
