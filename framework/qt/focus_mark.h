#pragma once

#include <QPointer>
#include <QWidget>

namespace fw::qt {

// The ring around the control that has the keyboard: blue, edged in white on both sides, so that
// it shows on every background. It lies beside the control in the control's parent, stacked just
// over it, and follows it as it moves, changes size, is restacked or hidden. A row or a table
// fills its width, so its ring is drawn inside it.
class FocusMark final : public QWidget {
  public:
    // `scale`: device pixels per unit.
    explicit FocusMark(double scale);

    // Rings `control`, whose corners are rounded by `radius` pixels; null takes the ring away.
    void follow(QWidget* control, double radius, bool inside);
    QWidget* control() const { return control_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();

    QPointer<QWidget> control_;
    double radius_ = 0;
    bool inside_ = false;
    const double scale_;
    const int width_;  // of the ring
    const int gap_;    // between the control and an outside ring
    const int edge_;   // of the white on each side of the ring
};

}  // namespace fw::qt
