#include "framework/qt/look.h"

#include <cmath>

namespace fw::qt {

namespace {

// Artwork pixels per unit.
constexpr double kArtworkScale = 3;
// The family of texts whose view names none.
constexpr const char* kPlatformFamily = "Helvetica";
// Scaled pictures kept for repainting, in KiB.
constexpr int kScaledCacheKiB = 96 * 1024;

}  // namespace

std::optional<QColor> parseColour(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text == "transparent") return QColor(Qt::transparent);
    QColor c = QColor::fromString(QString::fromStdString(text));
    if (!c.isValid()) return std::nullopt;
    return c;
}

QFont fontFor(const std::optional<Font>& font, double scale, double defaultSize) {
    // The phone's own family; fontconfig draws it with its metric twin (Liberation Sans).
    QFont f(QString::fromStdString(font && !font->family.empty() ? font->family : kPlatformFamily));
    const double size = font && font->size > 0 ? font->size : defaultSize;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale))));
    f.setBold(font && font->bold);
    return f;
}

int toPixels(double units, double scale) {
    return static_cast<int>(std::lround(units * scale));
}

ImageStore::ImageStore(QString resourceRoot) : root_(std::move(resourceRoot)) {
    scaled_.setMaxCost(kScaledCacheKiB);
}

const QImage* ImageStore::original(const std::string& name) {
    const QString key = QString::fromStdString(name);
    auto it = originals_.find(key);
    if (it == originals_.end()) {
        QImage image(root_ + '/' + key);
        if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        it = originals_.insert(key, image);
    }
    return it->isNull() ? nullptr : &*it;
}

std::optional<QSizeF> ImageStore::unitSize(const std::string& name) {
    if (name.empty()) return std::nullopt;
    const QImage* image = original(name);
    if (!image) return std::nullopt;
    return QSizeF(image->width() / kArtworkScale, image->height() / kArtworkScale);
}

QPixmap ImageStore::scaled(const std::string& name, QSize size, qreal devicePixelRatio) {
    if (name.empty() || size.isEmpty()) return {};
    const QImage* image = original(name);
    if (!image) return {};
    const QSize target = (QSizeF(size) * devicePixelRatio).toSize();
    const QString key = QStringLiteral("%1@%2x%3")
                            .arg(QString::fromStdString(name))
                            .arg(target.width())
                            .arg(target.height());
    if (QPixmap* hit = scaled_.object(key)) return *hit;

    // Bilinear filtering blurs when it shrinks by more than half at once; halve first.
    QImage step = *image;
    while (step.width() > 2 * target.width() && step.height() > 2 * target.height())
        step = step.scaled(step.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap =
        QPixmap::fromImage(step.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    const int cost = std::max(1, target.width() * target.height() * 4 / 1024);
    scaled_.insert(key, new QPixmap(pixmap), cost);
    return pixmap;
}

}  // namespace fw::qt
