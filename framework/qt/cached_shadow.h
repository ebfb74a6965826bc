#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>

namespace fw::qt {

// A view's drop shadow, blurred once and kept until the view's own picture changes. Qt's
// QGraphicsDropShadowEffect blurs again at every paint that touches the view, even when only a
// neighbour (the busy indicator's card, say) was repainted.
class CachedShadow final : public QGraphicsEffect {
  public:
    CachedShadow(QColor colour, QPointF offset, qreal blurRadius, QObject* parent);

    QRectF boundingRectFor(const QRectF& rect) const override;

  protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

  private:
    QColor colour_;
    QPointF offset_;
    qreal blur_;
    QImage shadow_;        // the blurred shadow of the source as last drawn
    qint64 shadowOf_ = 0;  // the cache key of that source picture
};

}  // namespace fw::qt
