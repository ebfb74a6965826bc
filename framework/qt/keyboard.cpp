#include "framework/qt/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

#include "framework/qt/alert_sheet.h"
#include "framework/qt/field_widget.h"
#include "framework/qt/focus_chain.h"
#include "framework/qt/focus_mark.h"
#include "framework/qt/scanner_sheet.h"
#include "framework/qt/table_widget.h"
#include "framework/qt/view_widget.h"

namespace fw::qt {

namespace {

// Reports every mouse press and key press of the application, before it is delivered.
class InputWatch final : public QObject {
  public:
    InputWatch(std::function<void(QObject*, QPoint)> onPress, std::function<void()> onKey)
        : onPress_(std::move(onPress)), onKey_(std::move(onKey)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            onPress_(watched, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        else if (event->type() == QEvent::KeyPress)
            onKey_();
        return false;
    }

  private:
    std::function<void(QObject*, QPoint)> onPress_;
    std::function<void()> onKey_;
};

// The widget itself when it is a T, else the nearest widget of that kind around it.
template <typename T>
T* enclosing(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* found = dynamic_cast<T*>(w)) return found;
    return nullptr;
}

// The view a widget draws, or the view of the nearest widget around it that draws one.
ViewWidget* viewWidgetOf(QWidget* w) {
    return enclosing<ViewWidget>(w);
}

bool isScrollKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
}

}  // namespace

Keyboard::Keyboard(RenderContext& ctx, QWidget& screen, AlertSheet& alert, ScannerSheet* scanner,
                   WidgetFor widgetFor)
    : ctx_(ctx),
      screen_(screen),
      alert_(alert),
      scanner_(scanner),
      widgetFor_(std::move(widgetFor)),
      inputWatch_(std::make_unique<InputWatch>(
          [this](QObject* target, QPoint global) { pressed(target, global); },
          [this] {
              if (keyed_) return;
              keyed_ = true;
              mark(QApplication::focusWidget());
          })) {
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, &screen_,
                                   [this](QWidget*, QWidget* now) { mark(now); });
    qApp->installEventFilter(inputWatch_.get());
}

Keyboard::~Keyboard() {
    qApp->removeEventFilter(inputWatch_.get());
    QObject::disconnect(focusWatch_);
    delete mark_.data();
}

QWidget* Keyboard::at() const {
    if (current_ && current_->isVisible() && QApplication::focusWidget() == &screen_)
        return current_;
    return QApplication::focusWidget();
}

QWidget* Keyboard::held() const {
    QWidget* back = nullptr;
    if (shown(&alert_))
        back = alert_.returnFocus();
    else if (scanner_ && shown(scanner_))
        back = scanner_->returnFocus();
    else
        return at();
    if (back == &screen_ && current_) return current_;
    return back;
}

void Keyboard::hold(QWidget* w) {
    QWidget* sheet = shown(&alert_)                ? static_cast<QWidget*>(&alert_)
                     : scanner_ && shown(scanner_) ? static_cast<QWidget*>(scanner_)
                                                   : nullptr;
    if (!sheet) return to(w, Qt::OtherFocusReason);
    auto* control = dynamic_cast<ViewWidget*>(w);
    current_ = control;
    QWidget* back = control || !w ? &screen_ : w;
    if (sheet == &alert_)
        alert_.setReturnFocus(back);
    else
        scanner_->setReturnFocus(back);
}

// A stop never takes Qt's focus: the screen keeps it and passes the keys on (moving Qt's focus
// into a window beside a web page upsets how Qt composes the page with the window on X11).
void Keyboard::to(QWidget* w, Qt::FocusReason reason) {
    auto* control = dynamic_cast<ViewWidget*>(w);
    current_ = control;
    // Qt gives no focus inside a window not shown yet: it is given once the window is.
    unshown_ = screen_.isVisible() ? nullptr : w;
    if (w && !control)
        w->setFocus(reason);
    else if (QApplication::focusWidget() != &screen_)
        screen_.setFocus(reason);
    else
        mark(&screen_);
}

void Keyboard::windowShown() {
    if (unshown_) to(unshown_, Qt::OtherFocusReason);
}

bool Keyboard::shown(const QWidget* w) const {
    return w == &screen_ || w->isVisibleTo(&screen_);
}

QRect Keyboard::rectOf(const QWidget* w) const {
    return QRect(w->mapTo(&screen_, QPoint(0, 0)), w->size());
}

std::vector<QWidget*> Keyboard::chain() const {
    std::vector<QWidget*> out;
    if (!top_) return out;
    const RectOf rect = [this](const View& v) -> std::optional<QRect> {
        QWidget* w = widgetFor_(v);
        if (!w || !shown(w)) return std::nullopt;
        return rectOf(w);
    };
    const IsStop isStop = [this](const View& v) {
        if (v.kind() == ViewKind::TableView) {
            const auto* table = dynamic_cast<TableWidget*>(widgetFor_(v));
            return table && table->scrolls();
        }
        return isControl(v);
    };
    for (const View* v : stopsInOrder(*top_, rect, isStop)) {
        QWidget* w = widgetFor_(*v);
        if (w && v->kind() == ViewKind::TextField) w = static_cast<FieldWidget*>(w)->edit();
        if (w) out.push_back(w);
    }
    return out;
}

bool Keyboard::tab(bool forward) {
    // Qt asks for the next widget itself when the one that has its focus is hidden: during a sync
    // the rules below choose instead.
    if (syncing_) {
        screen_.setFocus(Qt::OtherFocusReason);
        return true;
    }
    const std::vector<QWidget*> stops = chain();
    if (stops.empty()) return true;
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    const auto at = std::find(stops.begin(), stops.end(), this->at());
    std::ptrdiff_t next = 0;
    if (at != stops.end()) {
        next = ((at - stops.begin()) + (forward ? 1 : -1) + count) % count;
    } else {
        // From the spot last clicked, or the start of the view last shown.
        const auto after = std::find_if(stops.begin(), stops.end(), [this](QWidget* w) {
            return atOrAfter(rectOf(w), tabStart_);
        });
        next = after - stops.begin();
        if (!forward) next = (next - 1 + count) % count;
        if (next == count) next = 0;
    }
    QWidget* w = stops[static_cast<std::size_t>(next)];
    to(w, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* table = dynamic_cast<TableWidget*>(up)) table->showChild(w);
    return true;
}

bool Keyboard::key(const QKeyEvent& event) {
    const int k = event.key();
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain) return false;
    QWidget* here = at();
    auto* control = dynamic_cast<ViewWidget*>(here);
    if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (!control) return false;
        if (!event.isAutoRepeat() && control->kind() != ViewKind::TableView)
            control->tapFromKeyboard();
        return true;
    }
    if (isScrollKey(k)) {
        // The table itself, or the one its row lies in.
        TableWidget* table = enclosing<TableWidget>(control);
        return table && table->scrollByKey(k);
    }
    if (k != Qt::Key_Escape) return false;
    const ViewWidget* focus = viewWidgetOf(here == &screen_ ? nullptr : here);
    const ViewPtr view = focus ? focus->view() : nullptr;
    ctx_.ui.press(Key::Escape, view.get());
    return true;
}

// Rings the stop that has the keyboard: a view's widget, or the line edit of a field.
void Keyboard::mark(QWidget* now) {
    ViewWidget* control = nullptr;
    if (now == &screen_) {
        control = current_;
    } else if (qobject_cast<QLineEdit*>(now) && screen_.isAncestorOf(now)) {
        current_ = nullptr;  // a field took the keyboard
        control = dynamic_cast<ViewWidget*>(now->parentWidget());
    }
    // As on a web page, a stop other than a field wears the ring only while the keyboard is in
    // use: one the keyboard was put on after a click shows none until a key is pressed.
    if (control && control->kind() != ViewKind::TextField && !keyed_) control = nullptr;
    if (!control && !mark_) return;
    if (!mark_) mark_ = new FocusMark(ctx_.scale);
    // A row or a table fills its width: its ring is drawn inside it.
    const bool inside = control && (control->kind() == ViewKind::TableRow ||
                                    control->kind() == ViewKind::TableView);
    mark_->follow(control, control ? control->cornerRadius() : 0, inside);
}

// A press anywhere takes the keyboard off the stop reached or the field, as on a web page, and
// Tab then goes on from there.
void Keyboard::pressed(QObject* target, QPoint global) {
    auto* w = qobject_cast<QWidget*>(target);
    if (!w || !screen_.isAncestorOf(w) || w->window() != screen_.window()) return;
    keyed_ = false;
    tabStart_ = screen_.mapFromGlobal(global);
    // A press beside a field takes the typing from it, as on a web page (not one on a sheet).
    if (!qobject_cast<QLineEdit*>(w) && (w == &screen_ || viewWidgetOf(w)) &&
        qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        screen_.setFocus(Qt::MouseFocusReason);
    if (current_) {
        current_ = nullptr;
        mark(QApplication::focusWidget());
    }
}

void Keyboard::syncStarted() {
    syncing_ = true;
    placed_.clear();
    emptied_.clear();
    before_ = held();
    beforeUp_.clear();
    // From the widgets: the model may have dropped the views already.
    for (QWidget* w = before_ && before_ != &screen_ ? before_.data() : nullptr; w && w != &screen_;
         w = w->parentWidget())
        if (auto* vw = dynamic_cast<ViewWidget*>(w)) beforeUp_.push_back(vw);
}

void Keyboard::placed(const View& v) {
    placed_.insert(&v);
}

void Keyboard::emptied(QWidget* edit) {
    emptied_.push_back(edit);
}

bool Keyboard::emptiedAround(QWidget* w) const {
    if (std::find(emptied_.begin(), emptied_.end(), w) != emptied_.end()) return true;
    // A stop of the form (its button): a field emptied beside it.
    if (qobject_cast<QLineEdit*>(w)) return false;
    const ViewWidget* stop = viewWidgetOf(w);
    const QWidget* form = stop ? viewWidgetOf(stop->parentWidget()) : nullptr;
    return form && std::any_of(emptied_.begin(), emptied_.end(),
                               [form](QWidget* edit) { return form->isAncestorOf(edit); });
}

QWidget* Keyboard::firstStopIn(QWidget* area) const {
    QWidget* first = nullptr;
    for (QWidget* w : chain()) {
        if (w != area && !area->isAncestorOf(w)) continue;
        if (qobject_cast<QLineEdit*>(w)) return w;
        if (!first) first = w;
    }
    return first;
}

QWidget* Keyboard::newArea(const View& top) const {
    std::vector<QWidget*> areas;
    for (const View* v : placed_) {
        // Views that show a page of the app: a window, a content view or tab page, a web page.
        if (v->kind() != ViewKind::View && v->kind() != ViewKind::Window &&
            v->kind() != ViewKind::WebView)
            continue;
        if (v->parent() && placed_.count(v->parent())) continue;  // inside a view shown anew
        if (v != &top && !v->ui().isShown(*v)) continue;
        if (QWidget* w = widgetFor_(*v); w && (w == topWidget_ || topWidget_->isAncestorOf(w)))
            areas.push_back(w);
    }
    if (areas.empty()) return nullptr;
    for (QWidget* stop : chain())
        for (QWidget* area : areas)
            if (area == stop || area->isAncestorOf(stop)) return area;
    // None holds a stop: the one highest on the screen.
    return *std::min_element(areas.begin(), areas.end(), [this](QWidget* a, QWidget* b) {
        return rectOf(a).top() < rectOf(b).top();
    });
}

void Keyboard::syncEnded(const View* top) {
    syncing_ = false;
    QWidget* const before = before_;
    if (top != top_) {
        if (topWidget_ && before && topWidget_->isAncestorOf(before)) saved_[top_] = before;
        top_ = top;
        topWidget_ = top ? widgetFor_(*top) : nullptr;
        std::erase_if(saved_, [](const auto& item) { return !item.second; });
        const auto saved = saved_.find(top);
        QWidget* back = saved == saved_.end() ? nullptr : saved->second.data();
        if (saved != saved_.end()) saved_.erase(saved);
        if (back && shown(back) && topWidget_ && topWidget_->isAncestorOf(back)) {
            hold(back);
            return;
        }
    }
    if (!top_ || !topWidget_) return;

    QWidget* const now = held();
    const bool kept = now && now != &screen_ && shown(now) && topWidget_->isAncestorOf(now);
    const bool typing = kept && qobject_cast<QLineEdit*>(now);
    QWidget* target = nullptr;
    QWidget* area = typing ? nullptr : newArea(*top_);
    if (area) {
        target = firstStopIn(area);
        tabStart_ = rectOf(area).topLeft();
    }
    if (!target && before && emptiedAround(before)) {
        for (QWidget* w : chain())
            if (std::find(emptied_.begin(), emptied_.end(), w) != emptied_.end()) {
                target = w;
                break;
            }
    }
    // A view shown anew without a stop: the keyboard is nowhere and Tab starts at that view.
    if (!target && !kept && !area && !beforeUp_.empty()) {
        // The stop that had the keyboard went: the nearest view around it still shown.
        for (const QPointer<ViewWidget>& w : beforeUp_) {
            if (!w || !shown(w) || !(w == topWidget_ || topWidget_->isAncestorOf(w))) continue;
            target = firstStopIn(w);
            break;
        }
    }
    if (target) {
        hold(target);
    } else if (now && now != &screen_ && viewWidgetOf(now) && !kept) {
        hold(nullptr);  // left in a window no longer on top
    }
    placed_.clear();
    emptied_.clear();
    beforeUp_.clear();
}

}  // namespace fw::qt
