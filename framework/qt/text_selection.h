#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;
class QWidget;

namespace fw::qt {

// One line of a text as a widget draws it: the characters it shows and the box they fill.
struct TextLine {
    int start = 0, length = 0;  // in the whole text
    QRectF box;                 // from the first character drawn to the last, the line's height
};

// The lines of a text as QPainter::drawText lays it out in `area` with these flags (word wrap,
// alignment): the labels of views draw their texts so.
std::vector<TextLine> drawnLines(const QString& text, const QFont& font, const QRectF& area,
                                 int flags);

// The text of one widget selected with the mouse, as on a web page: a press on the text and a
// drag select, a double click takes a word (without the punctuation around it), Ctrl+C and the
// context menu copy. The widget feeds it the mouse and its lines, and paints the highlight under
// its text. One selection at a time: a new one, or a left press anywhere else, clears the last; a
// right click keeps it for the menu. A finished selection is also offered to the
// window system's primary selection, where it has one.
class TextSelection final : public QObject {
  public:
    // `scale`: device pixels per unit, for the context menu.
    TextSelection(QWidget* owner, double scale);
    ~TextSelection() override;

    bool empty() const { return anchor_ == cursor_; }
    QString selectedText() const;

    // The character position nearest the point; -1 when there are no lines.
    static int indexAt(const QString& text, const QFont& font, const std::vector<TextLine>& lines,
                       QPointF point);
    // Whether the point is on drawn characters, where a drag selects rather than scrolls.
    static bool onText(const std::vector<TextLine>& lines, QPointF point);

    // A drag from `anchor` to `cursor`, both character positions of `text`.
    void select(const QString& text, int anchor, int cursor);
    void selectWord(const QString& text, int at);
    void selectAll(const QString& text) { select(text, 0, static_cast<int>(text.size())); }
    // The drag or the click that made the selection is over.
    void finish();
    void clear();

    // Paints the highlight behind the selected characters.
    void paint(QPainter& painter, const QFont& font, const std::vector<TextLine>& lines) const;
    // The context menu at a global point: Copy (while something is selected) and Select All.
    void showMenu(QPoint globalPos, const QString& text);
    void copy() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setActive(bool active);

    QWidget* owner_;
    double scale_;
    QString text_;
    int anchor_ = 0, cursor_ = 0;
    bool active_ = false;
};

}  // namespace fw::qt
