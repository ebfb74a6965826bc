#pragma once

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace fw::qt {

// The lines a text takes at `width` pixels: broken at blanks and, where a word is longer than the
// line, inside the word, so that no character is ever cut off. Explicit line breaks are kept.
QStringList wrapText(const QString& text, const QFont& font, int width);

// A label whose every character is shown: its lines come from wrapText, centred.
class WrappingLabel final : public QLabel {
  public:
    explicit WrappingLabel(QWidget* parent);
    int heightForWidth(int width) const override;
    // The lines as drawn at the label's present width.
    QStringList lines() const { return wrapText(text(), font(), contentsRect().width()); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button of a sheet: a flat row, its title wrapped like WrappingLabel's, a hairline on top.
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
