/*
 * Turns each view of the model into a Qt widget that paints it and feeds the mouse back as
 * touches, taps and, on labels, text selections. `sync` rebuilds a `Look` from the view and
 * repaints only when it differs from the last one, while the shadow is compared and set apart as a
 * graphics effect. A left press on a label's drawn text starts a possible selection and also a
 * touch on the nearest widget that takes one. Moving past the drag distance turns it into a
 * selection and cancels that touch; releasing without moving ends the touch, which can tap. Table
 * rows skip `touchDown`/`touchUp`: a press greys them, a vertical drag scrolls their table, and a
 * release inside without a drag taps the row through its table.
 */
#include "framework/qt/view_widget.h"

#include <QApplication>
#include <QLineEdit>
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

// `Left`, and any value the switch does not list, fall through to `AlignLeft`.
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

// A tap on a row goes through its table, which knows the row's index.
void tapRow(Ui& ui, const ViewPtr& row) {
    // A row with no parent, or one no longer among its table's rows, is not tapped.
    View* table = row->parent();
    if (!table) return;
    const auto& rows = table->rows();
    const auto it = std::find(rows.begin(), rows.end(), row);
    if (it != rows.end()) ui.tapRow(*table, static_cast<std::size_t>(it - rows.begin()));
}

// Two absent shadows match; two present ones are compared only on colour and offsets.
bool sameShadow(const std::optional<Shadow>& a, const std::optional<Shadow>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->color == b->color && a->offsetX == b->offsetX && a->offsetY == b->offsetY);
}

}  // namespace

// A text field always counts; a tappable window never does.
bool isControl(const View& v) {
    return v.kind() == ViewKind::TextField || (v.kind() != ViewKind::Window && v.tappable());
}

// Unset style values become empty strings or zero, so unset and empty compare equal in `Look`.
// Buttons and windows show their title, every other kind its text, and only buttons default to
// centred text.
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

// Only the kind is known before the first `sync`; the rest of the look keeps its defaults until
// then.
ViewWidget::ViewWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent)
    : QWidget(parent), ctx_(ctx), view_(view) {
    setObjectName(QString::fromStdString(view->name()));
    look_.kind = view->kind();
}

void ViewWidget::sync(const View& v) {
    Look look = Look::of(v);
    if (look != look_) {
        // A selection holds positions in the text it was made in.
        if (selection_ && look.text != look_.text) selection_->clear();
        look_ = std::move(look);
        // Both images are prefetched whenever any part of the look changes, not only the image
        // names.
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
    // A colour that does not parse removes the effect, as if there were no shadow. Offsets and
    // blur are scaled: offset 2 at scale 2 gives 4 px and a 6 px blur.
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
    // The highlight is painted after the background and before the text, so it lies under the
    // characters.
    if (selection_ && !selection_->empty()) selection_->paint(painter, textFont(), textLines());
    paintContent(painter);
}

void ViewWidget::paintBackground(QPainter& painter, const QColor& fallback) {
    const QRectF area = rect();
    const double radius = look_.borderRadius * ctx_.scale;
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);

    const QColor background = parseColour(look_.backgroundColor).value_or(fallback);
    // With the transparent fallback and no background colour, nothing is filled.
    if (background.alpha() > 0) painter.fillPath(shape, background);
    if (!look_.backgroundImage.empty()) {
        const QPixmap art = ctx_.images.scaled(look_.backgroundImage, size(), devicePixelRatioF());
        if (!art.isNull()) {
            painter.save();
            // The picture is clipped only when corners are rounded; otherwise it fills the plain
            // rectangle.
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
        // A pen is centred on its path, so the rectangle is inset by half the border to keep the
        // stroke inside. Border 2 at scale 1.5 gives 3 px, inset 1.5, and radius 10 becomes 8.5.
        const double half = border / 2;
        painter.drawRoundedRect(area.adjusted(half, half, -half, -half),
                                std::max(0.0, radius - half), std::max(0.0, radius - half));
    }
    if (look_.kind == ViewKind::TableRow) {
        // The phone's separator line under each row, and the grey of a row held down.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor(0, 0, 0, 28));
        // The grey goes away once the press becomes a drag, so a scrolling row does not look held
        // down.
        if (pressed_ && !dragging_) painter.fillRect(area, QColor(0, 0, 0, 24));
    }
}

void ViewWidget::paintContent(QPainter& painter) {
    const QRect area = rect();
    switch (look_.kind) {
        case ViewKind::ImageView: {
            const auto art = ctx_.images.unitSize(look_.image);
            // An unknown or empty picture draws nothing, and its text is skipped too.
            if (!art || art->isEmpty()) return;
            // The whole picture, as large as fits, centred.
            const QSize fitted = art->scaled(QSizeF(area.size()), Qt::KeepAspectRatio).toSize();
            const QPixmap pixmap = ctx_.images.scaled(look_.image, fitted, devicePixelRatioF());
            painter.drawPixmap((area.width() - fitted.width()) / 2,
                               (area.height() - fitted.height()) / 2, pixmap);
            return;
        }
        case ViewKind::Button: {
            // The button's picture is stretched over the whole area and its text drawn on top;
            // labels draw text only, and other kinds draw neither.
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
    painter.setFont(textFont());
    painter.setPen(parseColour(look_.color).value_or(QColor(Qt::black)));
    painter.drawText(area, textFlags(), QString::fromStdString(look_.text));
}

QFont ViewWidget::textFont() const {
    const std::optional<Font> font =
        look_.hasFont ? std::optional<Font>(Font{look_.fontFamily, look_.fontSize, look_.fontBold})
                      : std::nullopt;
    return fontFor(font, ctx_.scale);
}

int ViewWidget::textFlags() const {
    // `textLines` passes these same flags to `drawnLines`, so the selection boxes match what
    // `drawText` paints.
    return static_cast<int>(horizontal(look_.textAlign) | Qt::AlignVCenter) | Qt::TextWordWrap;
}

std::vector<TextLine> ViewWidget::textLines() const {
    // Only labels have lines, so nothing else can be selected.
    if (look_.kind != ViewKind::Label) return {};
    return drawnLines(QString::fromStdString(look_.text), textFont(), rect(), textFlags());
}

TextSelection* ViewWidget::makeSelection() {
    // Made on first use, with this widget as its parent, so it is deleted with the widget.
    if (!selection_) selection_ = new TextSelection(this, ctx_.scale);
    return selection_;
}

bool ViewWidget::takesTouches(const View& v) const {
    // Windows keep touches from the windows below them.
    return v.kind() == ViewKind::Window || v.tappable();
}

bool ViewWidget::acceptsTouch() const {
    const ViewPtr v = view();
    // Rows accept a press even when not tappable, so that dragging them can scroll their table.
    return v && (takesTouches(*v) || v->kind() == ViewKind::TableRow);
}

ViewWidget* ViewWidget::touchTarget() {
    // Starts at this widget and skips parents that are not view widgets.
    for (QWidget* w = this; w; w = w->parentWidget())
        if (auto* vw = dynamic_cast<ViewWidget*>(w); vw && vw->acceptsTouch()) return vw;
    return nullptr;
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && look_.kind == ViewKind::Label) {
        // Any left press on a label clears its last selection, even a press beside the text.
        if (selection_) selection_->clear();
        const std::vector<TextLine> lines = textLines();
        if (TextSelection::onText(lines, event->position())) {
            // On the text a drag selects; a click still taps whatever a press here would touch.
            event->accept();
            selecting_ = Selecting::Maybe;
            // The press's character position is the anchor for every later move.
            selectFrom_ = TextSelection::indexAt(QString::fromStdString(look_.text), textFont(),
                                                 lines, event->position());
            selectPressAt_ = event->globalPosition().toPoint();
            selectTouch_ = touchTarget();
            // The touch begins at once, so a click that never moves still taps the view under the
            // label.
            if (selectTouch_) selectTouch_->beginTouch(selectPressAt_);
            return;
        }
    }
    // Other buttons, and presses on views that take no touch, are ignored and go on to the parent
    // widget.
    if (!acceptsTouch() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    beginTouch(event->globalPosition().toPoint());
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (selecting_ != Selecting::No) {
        const QPoint at = event->globalPosition().toPoint();
        if (selecting_ == Selecting::Maybe) {
            // Below the drag distance (Manhattan length) the press stays a possible tap.
            if ((at - selectPressAt_).manhattanLength() < QApplication::startDragDistance()) return;
            selecting_ = Selecting::Yes;
            // The touch ends without a click, so a drag that selects never taps.
            if (selectTouch_) selectTouch_->cancelTouch();
            // As on a web page, selecting text takes the keyboard from a field.
            if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) window()->setFocus();
        }
        const QString text = QString::fromStdString(look_.text);
        // Each move selects again from the anchor to the point, so dragging back past the anchor
        // selects the other way.
        makeSelection()->select(
            text, selectFrom_,
            TextSelection::indexAt(text, textFont(), textLines(), event->position()));
        return;
    }
    // Outside a selection, moves only drive a row's drag; `table` is set only for rows.
    if (!pressed_ || !table || look_.kind != ViewKind::TableRow) {
        event->ignore();
        return;
    }
    moveTouch(event->globalPosition().toPoint());
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (selecting_ != Selecting::No && event->button() == Qt::LeftButton) {
        const bool selected = selecting_ == Selecting::Yes;
        selecting_ = Selecting::No;
        if (selected)
            makeSelection()->finish();
        else if (selectTouch_)
            selectTouch_->endTouch(event->globalPosition().toPoint());
        return;
    }
    if (!pressed_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    endTouch(event->globalPosition().toPoint());
}

// A double click on a label's text that a tap does nothing to selects a word; elsewhere it is a
// second press.
void ViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && look_.kind == ViewKind::Label) {
        ViewWidget* target = touchTarget();
        const ViewPtr touched = target ? target->view() : nullptr;
        // A double click over a view that a tap acts on stays a second press rather than a word
        // selection.
        const bool taps = touched && touched->kind() != ViewKind::Window && touched->tappable();
        const std::vector<TextLine> lines = textLines();
        if (!taps && TextSelection::onText(lines, event->position())) {
            event->accept();
            // Resetting here keeps a move after the double click from replacing the word with a
            // drag selection.
            selecting_ = Selecting::No;
            const QString text = QString::fromStdString(look_.text);
            makeSelection()->selectWord(
                text, TextSelection::indexAt(text, textFont(), lines, event->position()));
            // The word goes to the primary selection at once, as a finished drag would.
            selection_->finish();
            return;
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    const bool hasSelection = selection_ && !selection_->empty();
    // Non-labels, and clicks off the text while nothing is selected, pass the event to the parent.
    if (look_.kind != ViewKind::Label ||
        (!hasSelection && !TextSelection::onText(textLines(), event->pos()))) {
        event->ignore();
        return;
    }
    event->accept();
    makeSelection()->showMenu(event->globalPos(), QString::fromStdString(look_.text));
}

void ViewWidget::tapFromKeyboard() {
    const ViewPtr v = view();
    if (!v) return;
    // A row is tapped through its table, which knows its index; other views are tapped directly.
    if (v->kind() == ViewKind::TableRow)
        tapRow(ctx_.ui, v);
    else
        ctx_.ui.tap(*v);
}

void ViewWidget::beginTouch(QPoint at) {
    const ViewPtr v = view();
    if (!v) return;
    pressed_ = true;
    dragging_ = false;
    pressAt_ = at;
    if (v->kind() == ViewKind::TableRow) {
        // The scroll position at the press is the base the drag offset is applied to.
        scrollAtPress_ = table ? table->scrollValue() : 0;
        update();
        return;
    }
    // Rows skip `touchDown`; their press shows only the grey.
    ctx_.ui.touchDown(*v);
}

void ViewWidget::moveTouch(QPoint at) {
    if (!table || look_.kind != ViewKind::TableRow) return;
    const int dy = at.y() - pressAt_.y();
    if (!dragging_ && std::abs(dy) > kDragThreshold) {
        dragging_ = true;
        update();
    }
    // The content follows the pointer: dragging 20 px down from scroll 100 scrolls to 80.
    if (dragging_) table->scrollTo(scrollAtPress_ - dy);
}

void ViewWidget::endTouch(QPoint at) {
    if (!pressed_) return;
    pressed_ = false;
    // The release point is tested in this widget's own coordinates, so leaving the widget before
    // release cancels the tap or click.
    const bool inside = rect().contains(mapFromGlobal(at));
    const ViewPtr v = view();
    if (!v) return;
    if (v->kind() == ViewKind::TableRow) {
        // A row is tapped only if released inside and never dragged.
        const bool tapped = inside && !dragging_;
        dragging_ = false;
        update();
        if (tapped) tapRow(ctx_.ui, v);
        return;
    }
    // `touchUp` is sent wherever the release lands; `Click` only inside.
    ctx_.ui.touchUp(*v);
    if (inside) v->fire(Event::Click);
}

// Like `endTouch`, but no row is tapped and no `Click` fires.
void ViewWidget::cancelTouch() {
    if (!pressed_) return;
    pressed_ = false;
    dragging_ = false;
    const ViewPtr v = view();
    if (!v) return;
    if (v->kind() == ViewKind::TableRow)
        update();
    else
        ctx_.ui.touchUp(*v);
}

}  // namespace fw::qt
