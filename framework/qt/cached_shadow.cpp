/*
 * A drop shadow that tints a copy of the view's picture with one colour, blurs it with repeated
 * box passes, and keeps the result. `draw` makes the shadow again only when the source pixmap's
 * cache key differs from the one it was made from, and `sourceChanged` throws the cached image
 * away. The shadow is drawn at the offset, under the unchanged source.
 */
#include "framework/qt/cached_shadow.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace fw::qt {

namespace {

// One pass of a box blur along rows (or columns) of a premultiplied image, every channel alike.
void boxPass(QImage& image, int radius, bool alongRows) {
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        // `at` maps a position along the current line to its pixel, whether that line is a row or
        // a column.
        auto at = [&](int i) -> QRgb& {
            const int x = alongRows ? i : l, y = alongRows ? l : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        // The line is copied first because the results are written back into the same image while
        // the old values are still read.
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length) return;
            const QRgb p = line[static_cast<std::size_t>(i)];
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        // This primes a running sum with positions -radius to radius-1. Each step adds the pixel
        // entering the window, writes the average, then drops the one leaving it. Positions
        // outside the image add nothing while the divisor stays `window`, so the edges fade toward
        // transparent.
        for (int i = -radius; i < radius; ++i) add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(i - radius, -1);
        }
    }
}

}  // namespace

CachedShadow::CachedShadow(QColor colour, QPointF offset, qreal blurRadius, QObject* parent)
    : QGraphicsEffect(parent), colour_(colour), offset_(offset), blur_(blurRadius) {}

QRectF CachedShadow::boundingRectFor(const QRectF& rect) const {
    // The effect's area also covers the offset copy, widened by the blur radius on every side.
    return rect.united(rect.translated(offset_).adjusted(-blur_, -blur_, blur_, blur_));
}

void CachedShadow::sourceChanged(ChangeFlags) {
    shadow_ = QImage();
}

void CachedShadow::draw(QPainter* painter) {
    QPoint at;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
    if (source.isNull()) return;
    if (shadow_.isNull() || shadowOf_ != source.cacheKey()) {
        shadow_ = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
        shadow_.fill(Qt::transparent);
        QPainter tint(&shadow_);
        tint.drawPixmap(0, 0, source);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shadow_.rect(), colour_);
        tint.end();
        // Three box passes each way come close to the Gaussian Qt's own shadow blurs with.
        const int radius = std::max(1, static_cast<int>(std::lround(blur_ / 5)));
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(shadow_, radius, true);
            boxPass(shadow_, radius, false);
        }
        shadowOf_ = source.cacheKey();
    }
    const QTransform restore = painter->worldTransform();
    // The source was fetched in device coordinates, so `at` is a device position and must be drawn
    // without the painter's transform.
    painter->setWorldTransform(QTransform());
    painter->drawImage(at + offset_.toPoint(), shadow_);
    painter->drawPixmap(at, source);
    painter->setWorldTransform(restore);
}

}  // namespace fw::qt
