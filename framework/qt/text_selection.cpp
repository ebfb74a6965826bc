#include "framework/qt/text_selection.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "framework/qt/look.h"

namespace fw::qt {

namespace {

// The web's selection blue, light enough that the text drawn over it stays as it was.
const QColor kHighlight(0x33, 0x90, 0xff, 90);

// The characters of one drawn line laid out alone, as the x positions of a line are measured.
QTextLine shaped(QTextLayout& layout) {
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

}  // namespace

// Follows the layout QPainter::drawText makes: one QTextLayout with the line breaks as line
// separators, lines wrapped at the area's width and set on whole pixels with the font's leading
// between them, no line laid out past the one that reaches the bottom (it clips), the block
// aligned in the area and each line aligned within it.
std::vector<TextLine> drawnLines(const QString& text, const QFont& font, const QRectF& area,
                                 int flags) {
    std::vector<TextLine> out;
    if (text.isEmpty()) return out;
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WordWrap
                                                  : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    const qreal lineWidth = (flags & Qt::TextWordWrap) ? std::max<qreal>(0, area.width()) : 1e7;
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (height >= area.height()) break;
    }
    layout.endLayout();

    qreal top = area.top();
    if (flags & Qt::AlignBottom)
        top += area.height() - height;
    else if (flags & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal advance = line.horizontalAdvance();
        qreal left = area.left();
        if (flags & Qt::AlignRight)
            left += area.width() - advance;
        else if (flags & Qt::AlignHCenter)
            left += (area.width() - advance) / 2;
        out.push_back({line.textStart(), line.textLength(),
                       QRectF(left, top + line.y(), line.naturalTextWidth(), line.height())});
    }
    // Each box reaches down to the next line, so a selection shows no seams between lines.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) out[i].box.setBottom(out[i + 1].box.top());
    return out;
}

TextSelection::TextSelection(QWidget* owner, double scale)
    : QObject(owner), owner_(owner), scale_(scale) {}

TextSelection::~TextSelection() {
    setActive(false);
}

QString TextSelection::selectedText() const {
    const int from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    return text_.mid(from, to - from);
}

int TextSelection::indexAt(const QString& text, const QFont& font,
                           const std::vector<TextLine>& lines, QPointF point) {
    if (lines.empty()) return -1;
    if (point.y() < lines.front().box.top()) return lines.front().start;
    if (point.y() >= lines.back().box.bottom()) return lines.back().start + lines.back().length;
    // The line whose band holds the point, or the nearest one in the gap between two.
    const TextLine* at = &lines.front();
    for (const TextLine& line : lines) {
        if (line.box.top() > point.y()) break;
        at = &line;
    }
    QTextLayout layout(text.mid(at->start, at->length), font);
    const int offset = shaped(layout).xToCursor(point.x() - at->box.left());
    return at->start + std::clamp(offset, 0, at->length);
}

bool TextSelection::onText(const std::vector<TextLine>& lines, QPointF point) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const TextLine& line) { return line.box.contains(point); });
}

void TextSelection::select(const QString& text, int anchor, int cursor) {
    const int size = static_cast<int>(text.size());
    text_ = text;
    anchor_ = std::clamp(anchor, 0, size);
    cursor_ = std::clamp(cursor, 0, size);
    setActive(!empty());
    owner_->update();
}

// The characters between blanks around the point, less the punctuation before and after them: an
// address followed by "?", a sum in brackets or a word that ends a sentence comes alone. Marks
// inside stay (the dots of a figure, the dashes of a code).
void TextSelection::selectWord(const QString& text, int at) {
    const int size = static_cast<int>(text.size());
    int from = std::clamp(at, 0, size), to = from;
    while (from > 0 && !text.at(from - 1).isSpace()) --from;
    while (to < size && !text.at(to).isSpace()) ++to;
    int first = from, last = to;
    while (first < last && text.at(first).isPunct()) ++first;
    while (last > first && text.at(last - 1).isPunct()) --last;
    if (first < last) {
        from = first;
        to = last;
    }
    select(text, from, to);
}

void TextSelection::finish() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!empty() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TextSelection::clear() {
    if (empty() && !active_) return;
    anchor_ = cursor_ = 0;
    text_.clear();
    setActive(false);
    owner_->update();
}

void TextSelection::copy() const {
    if (!empty()) QGuiApplication::clipboard()->setText(selectedText());
}

void TextSelection::paint(QPainter& painter, const QFont& font,
                          const std::vector<TextLine>& lines) const {
    if (empty()) return;
    const int from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    for (const TextLine& line : lines) {
        const int first = std::max(from - line.start, 0);
        const int last = std::min(to - line.start, line.length);
        if (first >= last) continue;
        QTextLayout layout(text_.mid(line.start, line.length), font);
        const QTextLine shape = shaped(layout);
        const qreal left = line.box.left() + shape.cursorToX(first);
        const qreal right = line.box.left() + shape.cursorToX(last);
        painter.fillRect(QRectF(left, line.box.top(), right - left, line.box.height()), kHighlight);
    }
}

void TextSelection::showMenu(QPoint globalPos, const QString& text) {
    auto* menu = new QMenu(owner_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(menuFont(scale_));
    QAction* copyAction = menu->addAction(QStringLiteral("Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(!empty());
    const QString selected = selectedText();
    QObject::connect(copyAction, &QAction::triggered, menu,
                     [selected] { QGuiApplication::clipboard()->setText(selected); });
    QAction* all = menu->addAction(QStringLiteral("Select All"));
    QPointer<TextSelection> self(this);
    QObject::connect(all, &QAction::triggered, menu, [self, text] {
        if (!self) return;
        self->selectAll(text);
        self->finish();
    });
    menu->popup(globalPos);
}

void TextSelection::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// While something is selected: Ctrl+C copies it wherever the keyboard is (a field copies its own
// selection), and a left press anywhere but on the owner or in a menu clears it. A right click
// keeps it, wherever it lands: on the owner it opens the menu that copies it.
bool TextSelection::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        const auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (field && field->hasSelectedText()) return false;
        copy();
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        // A press the owner ignored goes on to the widgets around it: where it landed counts.
        const bool onOwner =
            owner_->rect().contains(owner_->mapFromGlobal(mouse->globalPosition().toPoint()));
        if (mouse->button() == Qt::LeftButton && widget && !onOwner &&
            widget->window()->windowType() != Qt::Popup)
            clear();
    }
    return false;
}

}  // namespace fw::qt
