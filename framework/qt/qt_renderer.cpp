#include "framework/qt/qt_renderer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "framework/qt/alert_sheet.h"
#include "framework/qt/busy_indicator.h"
#include "framework/qt/field_widget.h"
#include "framework/qt/keyboard.h"
#include "framework/qt/look.h"
#include "framework/qt/measure.h"
#include "framework/qt/pixel_rect.h"
#include "framework/qt/render_context.h"
#include "framework/qt/resources.h"
#include "framework/qt/scanner_sheet.h"
#include "framework/qt/table_widget.h"
#include "framework/qt/view_widget.h"
#include "framework/qt/web_widget.h"
#include "framework/scan/scanner.h"

namespace fw {

namespace {

// Rows whose height the app leaves open take the phone's standard row height.
constexpr double kDefaultRowHeight = 44;

// The phone's glass: the root background behind every window. Tab and Shift+Tab, and the keys no
// widget inside took, come to it.
class Screen final : public QWidget {
  public:
    explicit Screen(Ui& ui) : ui_(ui) {
        setObjectName(QStringLiteral("quenlioScreen"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
        setFocus();
    }
    std::function<void()> onFirstPaint;
    std::function<bool(bool forward)> onTab;
    std::function<bool(const QKeyEvent&)> onKey;

  protected:
    bool focusNextPrevChild(bool next) override {
        return onTab ? onTab(next) : QWidget::focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (onKey && onKey(*event))
            event->accept();
        else
            event->ignore();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), qt::parseColour(ui_.rootBackground()).value_or(QColor(Qt::white)));
        if (onFirstPaint) {
            // After this paint reaches the screen.
            QTimer::singleShot(0, this,
                               [callback = std::exchange(onFirstPaint, {})] { callback(); });
        }
    }

  private:
    Ui& ui_;
};

// A rectangle in units to device pixels, rounding edges so that neighbours meet.
QRect pixels(const Rect& r, const qt::RenderContext& ctx) {
    return qt::pixelRect(r, ctx.scale);
}

// Whether the app made the web view see-through: its page then shows what lies behind it.
bool seeThroughWebView(const View& v) {
    if (v.kind() != ViewKind::WebView) return false;
    const auto colour = qt::parseColour(v.style().backgroundColor.value_or(""));
    return colour && colour->alpha() < 255;
}

// A view that draws only its content (a text, a picture) over whatever lies behind it.
bool contentOnly(const View& v) {
    if (v.kind() != ViewKind::Label && v.kind() != ViewKind::ImageView) return false;
    const auto colour = qt::parseColour(v.style().backgroundColor.value_or(""));
    return (!colour || colour->alpha() == 0) && v.style().backgroundImage.value_or("").empty();
}

struct Child {
    const View* view;
    QWidget* widget;
};

// Qt composes a page over the widgets beneath it as if it were opaque, so a see-through web view
// would hide the views placed before it. Those of them that draw only their content and overlap
// it go above it instead: the same picture wherever the page is clear (the page gets the
// backgrounds behind it, see WebWidget), and their text stays whole and selectable.
void liftOverSeeThroughPages(std::vector<Child>& children) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!seeThroughWebView(*children[i].view)) continue;
        const QRect page = children[i].widget->geometry();
        std::vector<Child> lifted, kept;
        for (std::size_t j = 0; j < i; ++j) {
            const bool lift =
                contentOnly(*children[j].view) && children[j].widget->geometry().intersects(page);
            (lift ? lifted : kept).push_back(children[j]);
        }
        if (lifted.empty()) continue;
        kept.push_back(children[i]);
        kept.insert(kept.end(), lifted.begin(), lifted.end());
        std::copy(kept.begin(), kept.end(), children.begin());  // the first i + 1 places
    }
}

// Raises the widgets so they stand in this order, bottom first; nothing moves when they already do.
void restack(std::vector<QWidget*>& current, std::vector<QWidget*> wanted) {
    if (current == wanted) return;
    for (QWidget* w : wanted) w->raise();
    current = std::move(wanted);
}

}  // namespace

struct QtRenderer::Impl {
    struct Entry {
        std::weak_ptr<View> view;
        QPointer<qt::ViewWidget> widget;
        bool visited = false;
        // The views last drawn inside it, in their order: its children, and a table's rows.
        std::vector<const View*> children, rows;
    };
    // What outlives a web view's widget: the address generation and the scripts already run.
    struct WebState {
        std::weak_ptr<View> view;
        unsigned generation = 0;
        std::shared_ptr<std::size_t> scriptsRun = std::make_shared<std::size_t>(0);
    };

    Impl(Ui& u, const RendererOptions& o)
        : ui(u),
          options(o),
          ctx(u, o.scale, o.display,
              o.resourceRoot.empty() ? qt::resourceRoot() : QString::fromStdString(o.resourceRoot)),
          screen(new Screen(u)),
          alert(new qt::AlertSheet(ctx, screen.get())),
          busy(new qt::BusyIndicator(ctx, screen.get())) {
        screen->setFixedSize(ctx.px(o.display.width), ctx.px(o.display.height));
        // The title never changes: what a window of the app is titled with (a voucher code, an
        // address) is drawn inside it, never handed to the window system, where task bars,
        // window lists and every other client could read it.
        screen->setWindowTitle(QStringLiteral("Quenlio"));
        // The window has a fixed size: no maximize button.
        screen->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint);
        if (o.scanner) scannerSheet = new qt::ScannerSheet(ctx, *o.scanner, screen.get());
        for (QWidget* overlay : overlays()) overlay->setGeometry(screen->rect());
        keyboard = std::make_unique<qt::Keyboard>(
            ctx, *screen, *alert, scannerSheet,
            [this](const View& v) -> qt::ViewWidget* { return widgetFor(v); });
        screen->onTab = [this](bool forward) { return keyboard->tab(forward); };
        screen->onKey = [this](const QKeyEvent& event) { return keyboard->key(event); };
    }

    std::vector<QWidget*> overlays() const {
        std::vector<QWidget*> out;
        if (scannerSheet) out.push_back(scannerSheet);
        out.push_back(alert);
        out.push_back(busy);
        return out;
    }

    void schedule() {
        if (pending) return;
        pending = true;
        QTimer::singleShot(0, screen.get(), [this] {
            if (pending) sync();
        });
    }

    void sync() {
        pending = false;
        keyboard->syncStarted();
        for (auto& [key, entry] : entries) entry.visited = false;

        std::vector<QWidget*> order;
        bool placed = false;
        for (const ViewPtr& window : ui.openWindows())
            order.push_back(
                visit(window, screen.get(), pixels(ui.frame(*window, ctx.display), ctx), &placed));
        if (placed) screenStacking.clear();
        const bool restacked = order != screenStacking;
        restack(screenStacking, order);
        dropUnvisited();
        if (scannerSheet) scannerSheet->sync();
        alert->sync();
        busy->sync();
        if (restacked)
            for (QWidget* overlay : overlays())
                if (overlay->isVisible()) overlay->raise();

        const auto& windows = ui.openWindows();
        keyboard->syncEnded(windows.empty() ? nullptr : windows.back().get());
        std::erase_if(webStates, [](const auto& item) { return item.second.view.expired(); });
    }

    qt::ViewWidget* widgetFor(const View& v) const {
        const auto it = entries.find(&v);
        if (it == entries.end() || it->second.view.lock().get() != &v) return nullptr;
        return it->second.widget;
    }

    qt::ViewWidget* create(const ViewPtr& v, QWidget* container) {
        switch (v->kind()) {
            case ViewKind::TextField:
                return new qt::FieldWidget(ctx, v, container);
            case ViewKind::TableView:
                return new qt::TableWidget(ctx, v, container);
            case ViewKind::WebView:
                return new qt::WebWidget(ctx, v, container, webState(*v).scriptsRun);
            default:
                return new qt::ViewWidget(ctx, v, container);
        }
    }

    WebState& webState(View& v) {
        WebState& state = webStates[&v];
        if (state.view.lock().get() != &v) state = WebState{v.weak_from_this()};
        return state;
    }

    // `placed` is set when the widget was made or moved here: it then stands on top of its
    // siblings and they must be stacked again.
    qt::ViewWidget* visit(const ViewPtr& v, QWidget* container, const QRect& geometry,
                          bool* placed = nullptr) {
        // Stays valid while the children are visited: the map keeps its elements in place, and
        // adopt() erases only entries of views gone, never that of a view being drawn.
        Entry& entry = entries[v.get()];
        if (entry.widget && entry.view.lock() != v) {
            drop(entry.widget);
            entry = Entry{};  // all it held was of a view gone from this address
        }
        if (!entry.widget) {
            entry.view = v;
            entry.widget = create(v, container);
            entry.widget->setGeometry(geometry);
            entry.widget->show();
            if (placed) *placed = true;
            keyboard->placed(*v);
        } else if (entry.widget->parentWidget() != container) {
            entry.widget->setParent(container);
            entry.widget->show();
            if (placed) *placed = true;
            keyboard->placed(*v);
        }
        entry.visited = true;
        qt::ViewWidget* widget = entry.widget;
        if (widget->geometry() != geometry) widget->setGeometry(geometry);
        if (v->kind() == ViewKind::WebView)
            static_cast<qt::WebWidget*>(widget)->sync(*v, webState(*v).generation);
        else
            widget->sync(*v);
        if (v->kind() == ViewKind::TextField) {
            auto* field = static_cast<qt::FieldWidget*>(widget);
            if (field->emptiedByApp()) keyboard->emptied(field->edit());
        }

        if (v->kind() == ViewKind::TableView)
            layoutRows(v, static_cast<qt::TableWidget*>(widget), entry.rows);

        std::vector<Child> children;
        std::vector<const View*> childKeys;
        bool childPlaced = false;
        for (const ViewPtr& child : v->children()) {
            childKeys.push_back(child.get());
            QWidget* w =
                visit(child, widget, pixels(ui.frame(*child, ctx.display), ctx), &childPlaced);
            children.push_back({child.get(), w});
        }
        std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
            return a.view->style().zIndex.value_or(0) < b.view->style().zIndex.value_or(0);
        });
        liftOverSeeThroughPages(children);
        std::vector<QWidget*> order;
        for (const Child& child : children) order.push_back(child.widget);
        if (childPlaced) widget->stacking.clear();
        restack(widget->stacking, std::move(order));
        if (entry.children != childKeys) entry.children = std::move(childKeys);
        return widget;
    }

    // `previous`: the rows the table's widget last laid out, kept in its entry.
    void layoutRows(const ViewPtr& table, qt::TableWidget* widget,
                    std::vector<const View*>& previous) {
        std::vector<const View*> rowKeys;
        for (const ViewPtr& row : table->rows()) rowKeys.push_back(row.get());
        if (previous != rowKeys) {
            for (std::size_t i = 0; i < rowKeys.size() && i < previous.size(); ++i)
                adopt(previous[i], table->rows()[i]);
            previous = std::move(rowKeys);
        }
        std::vector<int> tops;
        int y = 0;
        for (const ViewPtr& row : table->rows()) {
            const double height = row->rowHeight() > 0 ? row->rowHeight() : kDefaultRowHeight;
            const QRect geometry(0, y, widget->width(), ctx.px(height));
            qt::ViewWidget* rowWidget = visit(row, widget->childContainer(), geometry);
            rowWidget->table = widget;
            tops.push_back(y);
            y += geometry.height();
        }
        tops.push_back(y);
        widget->layoutRows(y, *table, tops);
    }

    // The app fills a table with rows made anew at every answer, most of them built like the rows
    // they replace. A new row takes over the widget of the row gone from its place, and each of
    // its children the widget of the child in the same place, as long as kinds and names match:
    // a refresh that changes nothing then makes, lays out and repaints no row. Only the widgets of
    // views that no longer exist are handed over; fields, tables and web views, which keep state
    // of their own, never are.
    void adopt(const View* oldKey, const ViewPtr& now) {
        const auto old = entries.find(oldKey);
        if (old == entries.end() || !old->second.view.expired() || !old->second.widget) return;
        qt::ViewWidget* widget = old->second.widget;
        const bool plain = now->kind() != ViewKind::TextField &&
                           now->kind() != ViewKind::TableView && now->kind() != ViewKind::WebView;
        if (!plain || widget->kind() != now->kind() ||
            widget->objectName() != QString::fromStdString(now->name()))
            return;
        // A widget left under the new view's address belongs to a view gone before it.
        if (const auto stale = entries.find(now.get()); stale != old && stale != entries.end()) {
            if (stale->second.view.lock() == now) return;  // the new view has a widget already
            drop(stale->second.widget);
            entries.erase(stale);
        }
        Entry moved = std::move(old->second);
        entries.erase(old);
        moved.view = now;
        widget->rebind(now);
        const std::vector<const View*> oldChildren = std::move(moved.children);
        moved.children.clear();
        entries.emplace(now.get(), std::move(moved));
        const auto& children = now->children();
        for (std::size_t i = 0; i < children.size() && i < oldChildren.size(); ++i)
            adopt(oldChildren[i], children[i]);
    }

    static void drop(QPointer<qt::ViewWidget>& widget) {
        if (!widget) return;
        widget->hide();
        widget->deleteLater();
        widget = nullptr;
    }

    void dropUnvisited() {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second.visited) {
                ++it;
                continue;
            }
            drop(it->second.widget);
            it = entries.erase(it);
        }
    }

    Ui& ui;
    RendererOptions options;
    qt::RenderContext ctx;
    std::unique_ptr<Screen> screen;
    qt::AlertSheet* alert;
    qt::BusyIndicator* busy;
    qt::ScannerSheet* scannerSheet = nullptr;
    std::unordered_map<const View*, Entry> entries;
    std::unordered_map<const View*, WebState> webStates;
    std::vector<QWidget*> screenStacking;
    bool pending = false;
    std::unique_ptr<qt::Keyboard> keyboard;
};

QtRenderer::QtRenderer(Ui& ui, RendererOptions options)
    : impl_(std::make_unique<Impl>(ui, options)) {
    Impl* impl = impl_.get();
    ui.setObserver([impl] { impl->schedule(); });
    ui.setMeasure([impl](const View& v) { return qt::measureView(v, impl->ctx); });
    ui.setWebUrlHook([impl](View& v) {
        ++impl->webState(v).generation;
        impl->schedule();
    });
    if (options.scanner) {
        options.scanner->setOnCapture([impl] {
            if (impl->scannerSheet) impl->scannerSheet->open();
        });
    }
    impl->schedule();
}

QtRenderer::~QtRenderer() {
    impl_->ui.setObserver({});
    impl_->ui.setMeasure({});
    impl_->ui.setWebUrlHook({});
    if (impl_->options.scanner) impl_->options.scanner->setOnCapture({});
}

QWidget* QtRenderer::window() const {
    return impl_->screen.get();
}

void QtRenderer::show() {
    impl_->sync();
    impl_->screen->show();
    impl_->keyboard->windowShown();
}

void QtRenderer::syncNow() {
    impl_->sync();
}

QWidget* QtRenderer::widgetFor(const View& v) const {
    return impl_->widgetFor(v);
}

QWidget* QtRenderer::keyboardFocus() const {
    return impl_->keyboard->at();
}

qt::ScannerSheet* QtRenderer::scannerSheet() const {
    return impl_->scannerSheet;
}

void QtRenderer::setOnFirstPaint(std::function<void()> callback) {
    impl_->screen->onFirstPaint = std::move(callback);
}

}  // namespace fw
