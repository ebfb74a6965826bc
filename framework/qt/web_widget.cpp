#include "framework/qt/web_widget.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <vector>

#include "framework/qt/lazy_module.h"
#include "framework/qt/resources.h"
#include "framework/qt/web_page.h"

namespace fw::qt {

namespace {

// The colour the page is drawn on. A page with any transparency would be composed above every
// other widget of the window (Qt stacks translucent web views on top), so it gets an opaque one:
// its own colour laid over the nearest opaque colour behind it, the root's, else white.
QColor opaqueBackground(const View& v, const std::string& rootColour) {
    std::vector<QColor> layers;
    for (const View* at = &v; at; at = at->parent())
        if (const auto c = parseColour(at->style().backgroundColor.value_or(""))) {
            layers.push_back(*c);
            if (c->alpha() == 255) break;
        }
    QColor out = parseColour(rootColour).value_or(QColor(Qt::white));
    if (out.alpha() != 255) out = Qt::white;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const double a = it->alphaF();
        out = QColor::fromRgbF(it->redF() * a + out.redF() * (1 - a),
                               it->greenF() * a + out.greenF() * (1 - a),
                               it->blueF() * a + out.blueF() * (1 - a));
    }
    return out;
}

}  // namespace

WebWidget::WebWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent,
                     std::shared_ptr<std::size_t> scriptsRun)
    : ViewWidget(ctx, view, parent), page_(makeWebPage(this)), scriptsRun_(std::move(scriptsRun)) {
    if (!page_) return;  // without the module the view stays an empty rectangle
    page_->widget()->setObjectName(objectName() + QStringLiteral(".page"));
    page_->setZoom(ctx.scale);  // a CSS pixel is a unit, as on the phone
    page_->onLoadStarted = [this] { loaded_ = false; };
    page_->onLoadFinished = [this](bool ok) { loaded(ok); };
}

WebWidget::~WebWidget() = default;

void WebWidget::sync(const View& v, unsigned generation) {
    ViewWidget::sync(v);
    if (!page_) return;
    // A page the app draws into (its own local pages: the QR codes) or taps as a whole (the
    // deposit address's QR code) takes no clicks or keys of its own: a click inside a QR window
    // then neither moves the keyboard into the page, which upsets how Qt composes the page with
    // the window on X11, nor keeps Escape from closing it. A page from the web keeps its clicks
    // for its own links and scrolling.
    page_->setInert(v.handles(Event::Click) || QUrl(QString::fromStdString(v.url())).isRelative());
    syncBackground(v);
    if ((generation != generation_ || !loadedOnce_) && !v.url().empty()) {
        generation_ = generation;
        loadedOnce_ = true;
        loaded_ = false;
        page_->load(pageUrl(v.url(), ctx_.resourceRoot));
    }
    if (loaded_) runNewScripts(v);
}

void WebWidget::syncBackground(const View& v) {
    const auto own = parseColour(v.style().backgroundColor.value_or(""));
    QColor background = opaqueBackground(v, ctx_.ui.rootBackground());
    if (own && own->alpha() < 255) {
        const QString key = backdropKey(v, *this);
        if (key != backdropKey_) {
            backdropKey_ = key;
            const QImage picture = backdrop(*own);
            // Its mean colour shows until the page's document is ready for the picture.
            background = picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .pixelColor(0, 0);
            background.setAlpha(255);
            backgroundColor_ = background;
            backgroundSet_ = true;
            page_->setBackground(background);
            page_->setBackdrop(picture);
        }
        return;
    }
    if (!backdropKey_.isEmpty()) {
        backdropKey_.clear();
        page_->setBackdrop({});
    }
    if (background != backgroundColor_ || !backgroundSet_) {
        backgroundColor_ = background;
        backgroundSet_ = true;
        page_->setBackground(background);
    }
}

QString WebWidget::backdropKey(const View& v, const QWidget& widget) {
    QString key = QStringLiteral("%1,%2 %3x%4 @%5 root %6")
                      .arg(widget.mapTo(widget.window(), QPoint(0, 0)).x())
                      .arg(widget.mapTo(widget.window(), QPoint(0, 0)).y())
                      .arg(widget.width())
                      .arg(widget.height())
                      .arg(widget.devicePixelRatioF())
                      .arg(QString::fromStdString(v.ui().rootBackground()));
    for (const View* at = &v; at; at = at->parent()) {
        const Style& s = at->style();
        key += QStringLiteral("|%1 %2 %3 %4 %5")
                   .arg(QString::fromStdString(s.backgroundColor.value_or("")),
                        QString::fromStdString(s.backgroundImage.value_or("")),
                        QString::fromStdString(s.borderColor.value_or("")))
                   .arg(s.borderWidth.value_or(0))
                   .arg(s.borderRadius.value_or(0));
    }
    return key;
}

QImage WebWidget::backdrop(const QColor& own) const {
    const qreal ratio = devicePixelRatioF();
    QImage picture((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    std::vector<QWidget*> behind;  // the parents, the window last
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        behind.push_back(w);
    for (auto it = behind.rbegin(); it != behind.rend(); ++it) {
        QWidget* w = *it;
        const QRect area(mapTo(w, QPoint(0, 0)), size());
        const QRect drawn = area & w->rect();
        if (drawn.isEmpty()) continue;
        // Each paints itself alone, its children (this view among them) not; no flags, so no
        // palette colour is laid over what the parents beneath drew.
        w->render(&painter, drawn.topLeft() - area.topLeft(), QRegion(drawn), {});
    }
    painter.fillRect(QRect(QPoint(0, 0), size()), own);
    return picture;
}

void WebWidget::resizeEvent(QResizeEvent* event) {
    if (page_) page_->widget()->setGeometry(rect());
    ViewWidget::resizeEvent(event);
}

void WebWidget::loaded(bool ok) {
    const ViewPtr v = view();
    if (!v || !ok) return;
    loaded_ = true;
    page_->setZoom(ctx_.scale);  // zoom resets with each page
    if (v->scalesPageToFit()) fitPage();
    v->fire(Event::Load);
    runNewScripts(*v);
}

void WebWidget::runNewScripts(const View& v) {
    const auto& scripts = v.scripts();
    std::size_t& run = *scriptsRun_;
    while (run < scripts.size()) page_->runScript(QString::fromStdString(scripts[run++]));
}

// A page wider than the view is zoomed out until it fits, as a phone's web view does.
void WebWidget::fitPage() {
    QPointer<WebWidget> self(this);
    page_->runScript(QStringLiteral("document.documentElement.scrollWidth"),
                     [self](const QVariant& width) {
                         if (!self || !self->page_) return;
                         const double page = width.toDouble();
                         const double view = self->width() / self->ctx_.scale;
                         if (page > view && page > 0)
                             self->page_->setZoom(self->ctx_.scale * view / page);
                     });
}

}  // namespace fw::qt
