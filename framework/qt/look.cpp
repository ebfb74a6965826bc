#include "framework/qt/look.h"

#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>
#include <cmath>
#include <memory>

namespace fw::qt {

namespace {

// Pixels per unit of the smaller artwork set, and where it lies beside the larger one.
constexpr double kSmallArtworkScale = 2;
const QString kArtFolder = QStringLiteral("img/");
const QString kSmallArtFolder = QStringLiteral("img/2x/");
// The family of texts whose view names none.
constexpr const char* kPlatformFamily = "Helvetica";
// Scaled pictures kept for repainting, in KiB.
constexpr int kScaledCacheKiB = 96 * 1024;

// A picture read as the type its name gives: left to guess, Qt loads every image plugin it has
// (and their libraries) at the first picture to ask each of them.
QImage readArt(const QString& path) {
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The format a picture is kept in: premultiplied when any pixel lets light through, else opaque
// RGB32, which a pixmap takes as it stands. (Given an opaque picture with an alpha channel, the
// pixmap would switch it to RGB32 and with that copy it, as the store shares its pixels.)
QImage inKeptFormat(QImage image) {
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return image;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// The picture `key` names, from the smaller set when the window is drawn small enough for it.
ImageStore::Art readArtwork(const QString& root, const QString& key, bool smallSet) {
    ImageStore::Art art;
    if (smallSet && key.startsWith(kArtFolder)) {
        art.image = readArt(root + '/' + kSmallArtFolder + key.mid(kArtFolder.size()));
        art.pixelsPerUnit = kSmallArtworkScale;
    }
    if (art.image.isNull()) art = {readArt(root + '/' + key), ImageStore::kLargeArtworkScale};
    if (!art.image.isNull()) art.image = inKeptFormat(std::move(art.image));
    return art;
}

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

QFont menuFont(double scale) {
    return fontFor(Font{"", 14, false}, scale);
}

int toPixels(double units, double scale) {
    return static_cast<int>(std::lround(units * scale));
}

ImageStore::ImageStore(QString resourceRoot, double scale)
    : root_(std::move(resourceRoot)), smallSet_(scale <= kSmallArtworkScale) {
    scaled_.setMaxCost(kScaledCacheKiB);
}

void ImageStore::prefetch(const std::string& name) {
    if (name.empty()) return;
    const QString key = QString::fromStdString(name);
    if (originals_.contains(key) || reading_.contains(key)) return;
    auto done = std::make_shared<std::promise<Art>>();
    reading_.insert(key, done->get_future().share());
    QThreadPool::globalInstance()->start([done, root = root_, key, smallSet = smallSet_] {
        done->set_value(readArtwork(root, key, smallSet));
    });
}

const ImageStore::Art* ImageStore::original(const std::string& name) {
    const QString key = QString::fromStdString(name);
    auto it = originals_.find(key);
    if (it == originals_.end()) {
        const auto read = reading_.find(key);
        if (read != reading_.end()) {
            it = originals_.insert(key, read->get());
            reading_.erase(read);
        } else {
            it = originals_.insert(key, readArtwork(root_, key, smallSet_));
        }
    }
    return it->image.isNull() ? nullptr : &*it;
}

std::optional<QSizeF> ImageStore::unitSize(const std::string& name) {
    if (name.empty()) return std::nullopt;
    const Art* art = original(name);
    if (!art) return std::nullopt;
    return QSizeF(art->image.width() / art->pixelsPerUnit,
                  art->image.height() / art->pixelsPerUnit);
}

QPixmap ImageStore::scaled(const std::string& name, QSize size, qreal devicePixelRatio) {
    if (name.empty() || size.isEmpty()) return {};
    const Art* art = original(name);
    if (!art) return {};
    const QImage* image = &art->image;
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
