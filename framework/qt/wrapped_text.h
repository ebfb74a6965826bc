#pragma once

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <utility>
#include <vector>

#include "framework/qt/text_selection.h"

namespace fw::qt {

// The lines a text takes at `width` pixels: broken at blanks and, where a word is longer than the
// line, inside the word, so that no character is ever cut off. Explicit line breaks are kept.
QStringList wrapText(const QString& text, const QFont& font, int width);
// The same lines as the start and the length of each in the text.
std::vector<std::pair<int, int>> wrapRanges(const QString& text, const QFont& font, int width);

// A label whose every character is shown: its lines come from wrapText, centred. Its text can be
// selected with the mouse and copied.
class WrappingLabel final : public QLabel {
  public:
    // `scale`: device pixels per unit, for the context menu.
    WrappingLabel(QWidget* parent, double scale);
    int heightForWidth(int width) const override;
    // The lines as drawn at the label's present width.
    QStringList lines() const { return wrapText(text(), font(), contentsRect().width()); }
    // The lines with the boxes they are drawn in.
    std::vector<TextLine> textLines() const;
    const TextSelection& selection() const { return *selection_; }
    void clearSelection() { selection_->clear(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    int indexAt(QPointF point) const;

    TextSelection* selection_;
    bool selecting_ = false;
    int selectFrom_ = 0;
};

// A button of a sheet: a flat row, its title wrapped like WrappingLabel's, a hairline on top,
// tinted while it has the keyboard.
class SheetButton final : public QPushButton {
  public:
    SheetButton(const QString& title, const QFont& font, QColor colour, QWidget* parent);
    // Whether the title fits on one line within `width` pixels.
    bool fitsOneLine(int width) const;
    // The height the button needs at `width`: at least `minimum`.
    int heightAt(int width, int minimum) const;
    QStringList lines() const { return wrapText(text(), font(), innerWidth(width())); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int padding() const;
    int innerWidth(int width) const { return std::max(1, width - 2 * padding()); }
    QColor colour_;
};

}  // namespace fw::qt
