#include "framework/qt/wrapped_text.h"

#include <QFontMetricsF>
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

QStringList wrapText(const QString& text, const QFont& font, int width) {
    QStringList out;
    if (text.isEmpty()) return out;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            // The blank a line was broken at is not drawn.
            out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            any = true;
        }
        layout.endLayout();
        if (!any) out << QString();
    }
    return out;
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    return static_cast<int>(wrapText(text(), font(), inner).size()) * lineHeight(font()) + m.top() +
           m.bottom();
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    drawLines(painter, lines(), font(), contentsRect());
}

SheetButton::SheetButton(const QString& title, const QFont& font, QColor colour, QWidget* parent)
    : QPushButton(title, parent), colour_(colour) {
    setFont(font);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the sheet takes the keys
}

int SheetButton::padding() const {
    return lineHeight(font()) / 3;
}

bool SheetButton::fitsOneLine(int width) const {
    return QFontMetricsF(font()).horizontalAdvance(text()) <= innerWidth(width);
}

int SheetButton::heightAt(int width, int minimum) const {
    const int lines = static_cast<int>(wrapText(text(), font(), innerWidth(width)).size());
    return std::max(minimum, lines * lineHeight(font()) + 2 * padding());
}

void SheetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown()) painter.fillRect(rect(), QColor(0, 0, 0, 22));
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 40));
    painter.setPen(colour_);
    const QStringList shown = lines();
    const int height = static_cast<int>(shown.size()) * lineHeight(font());
    const QRect box(padding(), (this->height() - height) / 2, innerWidth(width()), height);
    drawLines(painter, shown, font(), box);
}

}  // namespace fw::qt
