#include "framework/qt/measure.h"

#include <QFontMetricsF>
#include <cmath>
#include <limits>

namespace fw::qt {

namespace {

// Inner margins, in units, of buttons and text fields around their text.
constexpr double kButtonPadding = 8;
constexpr double kFieldPadding = 6;
constexpr double kFieldFontSize = 17;

bool widthOpen(const Placement& p) {
    return !p.width && !(p.left && p.right);
}

bool heightOpen(const Placement& p) {
    const bool reachesBottom = p.top && *p.top < 0 && !p.bottom;
    return !p.height && !(p.top && p.bottom) && !reachesBottom;
}

// The width the placement gives, when it gives one.
double fixedWidth(const View& v, RenderContext& ctx) {
    const Placement& p = v.placement();
    if (p.width) return *p.width;
    const double parent =
        v.parent() ? ctx.ui.frame(*v.parent(), ctx.display).width : ctx.display.width;
    return parent - p.left.value_or(0) - p.right.value_or(0);
}

// Whole device pixels back to units, so rounding never cuts the last pixel of a text.
double units(double pixels, double scale) {
    return std::ceil(pixels - 0.01) / scale;
}

// The text's size in its font; wrapped at `wrapUnits` when that is not negative.
Size textSize(RenderContext& ctx, const QString& text, const QFont& font, double wrapUnits) {
    if (text.isEmpty()) return {};
    // A fixed width wraps at its whole pixels: the widget may get no more (see pixelRect).
    const double wrap = wrapUnits >= 0 ? std::floor(wrapUnits * ctx.scale + 1e-6) : 1e6;
    const QString key = font.key() + QChar(0) + QString::number(wrap) + QChar(0) + text;
    if (const Size* known = ctx.textSizes.object(key)) return *known;
    const QRectF box = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, wrap, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    const Size size{units(box.width(), ctx.scale), units(box.height(), ctx.scale)};
    ctx.textSizes.insert(key, new Size(size));
    return size;
}

Size imageSize(const View& v, RenderContext& ctx, const std::string& image) {
    const auto art = ctx.images.unitSize(image);
    if (!art || art->isEmpty()) return {};
    const Placement& p = v.placement();
    // One side fixed: the other keeps the picture's proportions.
    if (!widthOpen(p) && heightOpen(p)) {
        const double w = fixedWidth(v, ctx);
        return {w, w * art->height() / art->width()};
    }
    if (widthOpen(p) && p.height) return {*p.height * art->width() / art->height(), *p.height};
    return {art->width(), art->height()};
}

}  // namespace

Size measureView(const View& v, RenderContext& ctx) {
    const Placement& p = v.placement();
    if (!widthOpen(p) && !heightOpen(p)) return {};
    const double scale = ctx.scale;
    // Open widths take the text's natural width; fixed ones wrap it.
    const double wrap = widthOpen(p) ? -1 : std::max(0.0, fixedWidth(v, ctx));
    switch (v.kind()) {
        case ViewKind::Label:
            return textSize(ctx, QString::fromStdString(v.text()), fontFor(v.style().font, scale),
                            wrap);
        case ViewKind::Button: {
            if (v.title().empty()) return imageSize(v, ctx, v.image());
            const double inner = wrap < 0 ? -1 : std::max(0.0, wrap - 2 * kButtonPadding);
            Size s = textSize(ctx, QString::fromStdString(v.title()),
                              fontFor(v.style().font, scale), inner);
            return {s.width + 2 * kButtonPadding, s.height + kButtonPadding};
        }
        case ViewKind::ImageView:
            return imageSize(v, ctx, v.image());
        case ViewKind::TextField: {
            const QFontMetricsF metrics(fontFor(v.style().font, scale, kFieldFontSize));
            return {160, units(metrics.height(), scale) + 2 * kFieldPadding};
        }
        default:
            return {};
    }
}

}  // namespace fw::qt
