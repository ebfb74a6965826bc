#include "framework/qt/focus_mark.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace fw::qt {

namespace {

// A clear blue that stands out on the app's light backgrounds and its darker buttons, edged in
// white on both sides so that it stands out on blue, red and dark backgrounds too.
const QColor kRing(0x1a, 0x73, 0xe8);
const QColor kEdge(Qt::white);
constexpr double kRingUnits = 1.5;
constexpr double kGapUnits = 0.5;
constexpr double kEdgeUnits = 0.5;
// Square controls get softly rounded rings all the same.
constexpr double kLeastRadiusUnits = 3;

}  // namespace

FocusMark::FocusMark(double scale)
    : scale_(scale),
      width_(std::max(2, static_cast<int>(std::lround(kRingUnits * scale)))),
      gap_(std::max(1, static_cast<int>(std::lround(kGapUnits * scale)))),
      edge_(std::max(1, static_cast<int>(std::lround(kEdgeUnits * scale)))) {
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusMark::follow(QWidget* control, double radius, bool inside) {
    if (control_ == control && inside_ == inside) return;
    if (control_) control_->removeEventFilter(this);
    control_ = control;
    inside_ = inside;
    if (!control) {
        hide();
        return;
    }
    radius_ = std::max(radius, kLeastRadiusUnits * scale_);
    if (parentWidget() != control->parentWidget()) setParent(control->parentWidget());
    control->installEventFilter(this);
    place();
    setVisible(control->isVisible());
    raise();
}

void FocusMark::place() {
    if (!control_) return;
    const int out = inside_ ? 0 : width_ + gap_ + edge_;
    setGeometry(control_->geometry().adjusted(-out, -out, out, out));
    update();
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Show:
            show();
            raise();
            break;
        case QEvent::Hide:
            hide();
            break;
        case QEvent::ZOrderChange:
            raise();
            break;
        case QEvent::ParentChange:
            setParent(control_->parentWidget());
            place();
            setVisible(control_->isVisible());
            raise();
            break;
        default:
            break;
    }
    return false;
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The ring's middle line, its white edges inside the mark on both sides.
    const double inset = edge_ + width_ / 2.0;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = inside_ ? radius_ : radius_ + gap_ + width_ / 2.0;
    painter.setPen(QPen(kEdge, width_ + 2 * edge_));
    painter.drawRoundedRect(ring, radius, radius);
    painter.setPen(QPen(kRing, width_));
    painter.drawRoundedRect(ring, radius, radius);
}

}  // namespace fw::qt
