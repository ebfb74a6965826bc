/*
 * Puts a table's row widgets inside a scroll area whose content widget is their parent, and
 * scrolls it on request. layoutRows sizes the content to the full height of the rows and, each
 * time the view asks for a different row, scrolls by the least amount that shows that row.
 * scrollByKey maps the arrow, page, Home and End keys onto the vertical bar. The bars are never
 * shown; scrolling goes through their values alone.
 */
#include "framework/qt/table_widget.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace fw::qt {

TableWidget::TableWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent)
    : ViewWidget(ctx, view, parent), area_(new QScrollArea(this)), content_(new QWidget) {
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the height that layoutRows gives it, so it can be taller than the viewport
    // and scroll.
    area_->setWidgetResizable(false);
    // The table's own background shows through.
    area_->setAutoFillBackground(false);
    area_->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    area_->setWidget(content_);
    area_->verticalScrollBar()->setSingleStep(ctx.px(20));
}

QWidget* TableWidget::childContainer() {
    return content_;
}

void TableWidget::resizeEvent(QResizeEvent* event) {
    area_->setGeometry(rect());
    ViewWidget::resizeEvent(event);
}

void TableWidget::layoutRows(int contentHeight, const View& v, const std::vector<int>& rowTops) {
    area_->setGeometry(rect());
    const QSize size(width(), contentHeight);
    if (content_->size() != size) content_->resize(size);

    const std::optional<std::size_t> asked = v.scrolledToRow();
    // Acting only when the asked row changes keeps every sync from undoing the user's own
    // scrolling.
    if (asked == scrolledTo_) return;
    scrolledTo_ = asked;
    // rowTops carries one more entry than there are rows, so row i spans rowTops[i] to
    // rowTops[i+1]. With tops 0, 50, 100, 150, a viewport 80 high, the view scrolled to 0 and row
    // 2 asked for, the row spans 100–150 and the value becomes 150−80 = 70.
    if (!asked || *asked + 1 >= rowTops.size()) return;
    // The least scroll that shows the whole row.
    const int top = rowTops[*asked], bottom = rowTops[*asked + 1];
    const int visible = area_->viewport()->height();
    int value = scrollValue();
    if (top < value)
        value = top;
    else if (bottom > value + visible)
        value = bottom - visible;
    scrollTo(value);
}

int TableWidget::scrollValue() const {
    return area_->verticalScrollBar()->value();
}

void TableWidget::showChild(QWidget* child) {
    area_->ensureWidgetVisible(child, 0, 0);
}

void TableWidget::scrollTo(int value) {
    area_->verticalScrollBar()->setValue(value);
}

bool TableWidget::scrolls() const {
    // True only when the content is taller than the viewport.
    return area_->verticalScrollBar()->maximum() > 0;
}

bool TableWidget::scrollByKey(int key) {
    QScrollBar* bar = area_->verticalScrollBar();
    const int step = bar->singleStep();
    // A page keeps one step of what was shown, so the reader keeps their place.
    const int page = std::max(step, area_->viewport()->height() - step);
    switch (key) {
        case Qt::Key_Up:
            bar->setValue(bar->value() - step);
            return true;
        case Qt::Key_Down:
            bar->setValue(bar->value() + step);
            return true;
        case Qt::Key_PageUp:
            bar->setValue(bar->value() - page);
            return true;
        case Qt::Key_PageDown:
            bar->setValue(bar->value() + page);
            return true;
        case Qt::Key_Home:
            bar->setValue(bar->minimum());
            return true;
        case Qt::Key_End:
            bar->setValue(bar->maximum());
            return true;
        default:
            return false;
    }
}

}  // namespace fw::qt
