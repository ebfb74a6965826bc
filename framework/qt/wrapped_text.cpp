/*
 * Breaks plain text into lines that never cut a character off and draws them centred, for a
 * selectable label and a sheet button. wrapRanges lays out each paragraph with QTextLayout and
 * yields offsets into the whole text. wrapText turns those offsets into strings for sizing and
 * painting, and the label's textLines turns them into boxes that its selection uses to paint
 * highlights and map the mouse to characters. Sizing, painting and hit-testing call the same
 * wrapping with the same font, so at one width they agree.
 */
#include "framework/qt/wrapped_text.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <cmath>

namespace fw::qt {

namespace {

int lineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing()));
}

// Draws the lines centred in `box`, from its top.
void drawLines(QPainter& painter, const QStringList& lines, const QFont& font, const QRect& box) {
    painter.setFont(font);
    const int step = lineHeight(font);
    int y = box.top();
    for (const QString& line : lines) {
        painter.drawText(QRect(box.left(), y, box.width(), step), Qt::AlignHCenter | Qt::AlignTop,
                         line);
        y += step;
    }
}

}  // namespace

std::vector<std::pair<int, int>> wrapRanges(const QString& text, const QFont& font, int width) {
    std::vector<std::pair<int, int>> out;
    // Empty text gives no lines at all, while an empty paragraph inside the text gives one empty
    // range.
    if (text.isEmpty()) return out;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int paragraphStart = 0;
    // Splitting at line feeds makes every explicit break start a new line; paragraphStart holds
    // each paragraph's offset in the whole text.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Clamped to one pixel so a zero or negative width still yields lines.
            line.setLineWidth(std::max(1, width));
            // The blank a line was broken at is not drawn.
            int start = line.textStart(), end = start + line.textLength();
            while (start < end && paragraph.at(start).isSpace()) ++start;
            while (end > start && paragraph.at(end - 1).isSpace()) --end;
            // Offsets are shifted back into the whole text: in "ab\ncd" the second paragraph
            // starts at 3.
            out.emplace_back(paragraphStart + start, end - start);
            any = true;
        }
        layout.endLayout();
        // A paragraph that yields no line still counts as one, so blank lines between breaks are
        // kept.
        if (!any) out.emplace_back(paragraphStart, 0);
        paragraphStart += static_cast<int>(paragraph.size()) + 1;
    }
    return out;
}

QStringList wrapText(const QString& text, const QFont& font, int width) {
    QStringList out;
    for (const auto& [start, length] : wrapRanges(text, font, width))
        out << text.mid(start, length);
    return out;
}

WrappingLabel::WrappingLabel(QWidget* parent, double scale)
    : QLabel(parent), selection_(new TextSelection(this, scale)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setCursor(Qt::IBeamCursor);
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    // Uses the same wrapping as painting, so the layout reserves exactly the lines drawn: three
    // lines of 16 pixels with margins of 2 give 52.
    return static_cast<int>(wrapText(text(), font(), inner).size()) * lineHeight(font()) + m.top() +
           m.bottom();
}

std::vector<TextLine> WrappingLabel::textLines() const {
    const QRect box = contentsRect();
    const int step = lineHeight(font());
    const QFontMetricsF metrics(font());
    std::vector<TextLine> out;
    int y = box.top();
    for (const auto& [start, length] : wrapRanges(text(), font(), box.width())) {
        // Each box is as wide as its line's text and centred the way drawLines centres it, so
        // highlights and hit-testing fall on the drawn glyphs.
        const qreal advance = metrics.horizontalAdvance(text().mid(start, length));
        out.push_back(
            {start, length, QRectF(box.left() + (box.width() - advance) / 2, y, advance, step)});
        y += step;
    }
    return out;
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The selection is painted first so the text is drawn over its highlight.
    selection_->paint(painter, font(), textLines());
    painter.setPen(palette().color(QPalette::WindowText));
    drawLines(painter, lines(), font(), contentsRect());
}

int WrappingLabel::indexAt(QPointF point) const {
    return TextSelection::indexAt(text(), font(), textLines(), point);
}

void WrappingLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    selection_->clear();
    selecting_ = true;
    // The anchor: each later move selects from here to the pointer.
    selectFrom_ = indexAt(event->position());
}

void WrappingLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_) return QLabel::mouseMoveEvent(event);
    selection_->select(text(), selectFrom_, indexAt(event->position()));
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!selecting_ || event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    selecting_ = false;
    selection_->finish();
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mouseDoubleClickEvent(event);
    // Ends any drag, then selects the word under the pointer.
    selecting_ = false;
    selection_->selectWord(text(), indexAt(event->position()));
    selection_->finish();
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent* event) {
    selection_->showMenu(event->globalPos(), text());
}

SheetButton::SheetButton(const QString& title, const QFont& font, QColor colour, QWidget* parent)
    : QPushButton(title, parent), colour_(colour) {
    setFont(font);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);  // the sheet's Tab reaches it; a click leaves the keys there
}

int SheetButton::padding() const {
    // A third of a line: at a line height of 16 the padding is 5 pixels.
    return lineHeight(font()) / 3;
}

bool SheetButton::fitsOneLine(int width) const {
    return QFontMetricsF(font()).horizontalAdvance(text()) <= innerWidth(width);
}

int SheetButton::heightAt(int width, int minimum) const {
    const int lines = static_cast<int>(wrapText(text(), font(), innerWidth(width)).size());
    // Padding goes above and below the text: two lines of 16 with padding 5 need 42, unless
    // `minimum` is larger.
    return std::max(minimum, lines * lineHeight(font()) + 2 * padding());
}

void SheetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown()) painter.fillRect(rect(), QColor(0, 0, 0, 22));
    // The button the keyboard is on: a tint of its own colour.
    if (hasFocus())
        painter.fillRect(rect(), QColor(colour_.red(), colour_.green(), colour_.blue(), 36));
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 40));
    painter.setPen(colour_);
    const QStringList shown = lines();
    const int height = static_cast<int>(shown.size()) * lineHeight(font());
    const QRect box(padding(), (this->height() - height) / 2, innerWidth(width()), height);
    drawLines(painter, shown, font(), box);
}

}  // namespace fw::qt
