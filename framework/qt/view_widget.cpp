#include "framework/qt/view_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "framework/qt/cached_shadow.h"
#include "framework/qt/table_widget.h"

namespace fw::qt {

namespace {

// How far, in device pixels, a pressed row moves before the press becomes a scroll.
constexpr int kDragThreshold = 8;
// Blur of a view's shadow, in units.
constexpr double kShadowBlur = 3;

Qt::Alignment horizontal(TextAlign a) {
    switch (a) {
        case TextAlign::Center:
            return Qt::AlignHCenter;
        case TextAlign::Right:
            return Qt::AlignRight;
        case TextAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

bool sameShadow(const std::optional<Shadow>& a, const std::optional<Shadow>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->color == b->color && a->offsetX == b->offsetX && a->offsetY == b->offsetY);
}

}  // namespace

Look Look::of(const View& v) {
    const Style& s = v.style();
    Look l;
    l.kind = v.kind();
    l.color = s.color.value_or("");
    l.backgroundColor = s.backgroundColor.value_or("");
    l.backgroundImage = s.backgroundImage.value_or("");
    l.borderColor = s.borderColor.value_or("");
    l.borderWidth = s.borderWidth.value_or(0);
    l.borderRadius = s.borderRadius.value_or(0);
    if (s.font) {
        l.hasFont = true;
        l.fontFamily = s.font->family;
        l.fontSize = s.font->size;
        l.fontBold = s.font->bold;
    }
    l.textAlign =
        s.textAlign.value_or(v.kind() == ViewKind::Button ? TextAlign::Center : TextAlign::Left);
    l.text = v.kind() == ViewKind::Button || v.kind() == ViewKind::Window ? v.title() : v.text();
    l.image = v.image();
    return l;
}

ViewWidget::ViewWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent)
    : QWidget(parent), ctx_(ctx), view_(view) {
    setObjectName(QString::fromStdString(view->name()));
    look_.kind = view->kind();
}

void ViewWidget::sync(const View& v) {
    Look look = Look::of(v);
    if (look != look_) {
        look_ = std::move(look);
        ctx_.images.prefetch(look_.backgroundImage);
        ctx_.images.prefetch(look_.image);
        update();
    }
    syncShadow(v);
}

void ViewWidget::syncShadow(const View& v) {
    const std::optional<Shadow>& shadow = v.style().shadow;
    if (sameShadow(shadow, shadow_)) return;
    shadow_ = shadow;
    const auto colour = shadow ? parseColour(shadow->color) : std::nullopt;
    if (!colour) {
        setGraphicsEffect(nullptr);
        return;
    }
    setGraphicsEffect(new CachedShadow(  // takes ownership, drops the previous one
        *colour, QPointF(shadow->offsetX * ctx_.scale, shadow->offsetY * ctx_.scale),
        kShadowBlur * ctx_.scale, this));
}

void ViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Plain tables are white unless the app says otherwise, as on the phone.
    paintBackground(
        painter, look_.kind == ViewKind::TableView ? QColor(Qt::white) : QColor(Qt::transparent));
    paintContent(painter);
}

void ViewWidget::paintBackground(QPainter& painter, const QColor& fallback) {
    const QRectF area = rect();
    const double radius = look_.borderRadius * ctx_.scale;
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);

    const QColor background = parseColour(look_.backgroundColor).value_or(fallback);
    if (background.alpha() > 0) painter.fillPath(shape, background);
    if (!look_.backgroundImage.empty()) {
        const QPixmap art = ctx_.images.scaled(look_.backgroundImage, size(), devicePixelRatioF());
        if (!art.isNull()) {
            painter.save();
            if (radius > 0) painter.setClipPath(shape);
            painter.drawPixmap(0, 0, art);
            painter.restore();
        }
    }
    const double border = look_.borderWidth * ctx_.scale;
    if (border > 0) {
        QPen pen(parseColour(look_.borderColor).value_or(QColor(Qt::black)), border);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double half = border / 2;
        painter.drawRoundedRect(area.adjusted(half, half, -half, -half),
                                std::max(0.0, radius - half), std::max(0.0, radius - half));
    }
    if (look_.kind == ViewKind::TableRow) {
        // The phone's separator line under each row, and the grey of a row held down.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor(0, 0, 0, 28));
        if (pressed_ && !dragging_) painter.fillRect(area, QColor(0, 0, 0, 24));
    }
}

void ViewWidget::paintContent(QPainter& painter) {
    const QRect area = rect();
    switch (look_.kind) {
        case ViewKind::ImageView: {
            const auto art = ctx_.images.unitSize(look_.image);
            if (!art || art->isEmpty()) return;
            // The whole picture, as large as fits, centred.
            const QSize fitted = art->scaled(QSizeF(area.size()), Qt::KeepAspectRatio).toSize();
            const QPixmap pixmap = ctx_.images.scaled(look_.image, fitted, devicePixelRatioF());
            painter.drawPixmap((area.width() - fitted.width()) / 2,
                               (area.height() - fitted.height()) / 2, pixmap);
            return;
        }
        case ViewKind::Button: {
            const QPixmap face = ctx_.images.scaled(look_.image, area.size(), devicePixelRatioF());
            if (!face.isNull()) painter.drawPixmap(0, 0, face);
            break;
        }
        case ViewKind::Label:
            break;
        default:
            return;
    }
    if (look_.text.empty()) return;
    const std::optional<Font> font =
        look_.hasFont ? std::optional<Font>(Font{look_.fontFamily, look_.fontSize, look_.fontBold})
                      : std::nullopt;
    painter.setFont(fontFor(font, ctx_.scale));
    painter.setPen(parseColour(look_.color).value_or(QColor(Qt::black)));
    painter.drawText(
        area, static_cast<int>(horizontal(look_.textAlign) | Qt::AlignVCenter) | Qt::TextWordWrap,
        QString::fromStdString(look_.text));
}

bool ViewWidget::takesTouches(const View& v) const {
    // Windows keep touches from the windows below them.
    return v.kind() == ViewKind::Window || v.handles(Event::TouchStart) ||
           v.handles(Event::TouchEnd) || v.handles(Event::Click);
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    const ViewPtr v = view();
    const bool touchable = v && (takesTouches(*v) || v->kind() == ViewKind::TableRow);
    if (!touchable || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->globalPosition().toPoint();
    if (v->kind() == ViewKind::TableRow) {
        scrollAtPress_ = table ? table->scrollValue() : 0;
        update();
        return;
    }
    ctx_.ui.touchDown(*v);
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !table || look_.kind != ViewKind::TableRow) {
        event->ignore();
        return;
    }
    const int dy = event->globalPosition().toPoint().y() - pressAt_.y();
    if (!dragging_ && std::abs(dy) > kDragThreshold) {
        dragging_ = true;
        update();
    }
    if (dragging_) table->scrollTo(scrollAtPress_ - dy);
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    const ViewPtr v = view();
    if (!v) return;
    if (v->kind() == ViewKind::TableRow) {
        const bool tapped = inside && !dragging_;
        dragging_ = false;
        update();
        View* tableView = v->parent();
        if (!tapped || !tableView) return;
        const auto& rows = tableView->rows();
        const auto it = std::find(rows.begin(), rows.end(), v);
        if (it != rows.end())
            ctx_.ui.tapRow(*tableView, static_cast<std::size_t>(it - rows.begin()));
        return;
    }
    ctx_.ui.touchUp(*v);
    if (inside) v->fire(Event::Click);
}

}  // namespace fw::qt
