/*
 * Ui is the model's root: each change to windows, alerts, the busy indicator or the background
 * ends in changed(), the single notification its observer receives. Views are registered by name
 * through weak pointers, so the registry keeps none alive. The user's actions become events: a tap
 * fires touch-start, touch-end and click, and a key goes to the top alert or to a key button found
 * up the focus chain. frame places a view by resolving its parents' frames first, then its own
 * placement with measured content.
 */
#include "framework/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "framework/core/contain.h"

namespace fw {

// changed_ is wired by Ui's constructor to Ui::changed, so indicator updates notify the same
// observer.
void ActivityIndicator::setMessage(std::string m) {
    message_ = std::move(m);
    changed_();
}

void ActivityIndicator::show() {
    visible_ = true;
    changed_();
}

void ActivityIndicator::hide() {
    visible_ = false;
    changed_();
}

int Alert::buttonFor(Key) const {
    const int count = static_cast<int>(buttons.size());
    // An in-range cancel button wins; otherwise only a single button answers, so two buttons
    // without a cancel give -1.
    if (cancelIndex >= 0 && cancelIndex < count) return cancelIndex;
    return count == 1 ? 0 : -1;
}

Ui::Ui() : indicator_([this] { changed(); }) {}

ViewPtr Ui::create(ViewKind kind, const std::string& name, bool local) {
    auto v = std::make_shared<View>(*this, kind, name);
    // Registration stores a weak pointer; find then yields null once the view is gone.
    if (!local && !name.empty()) registry_[name] = v;
    return v;
}

ViewPtr Ui::tableRow(const std::string& rowClass) {
    auto row = create(ViewKind::TableRow, "", true);
    row->setRowClass(rowClass);
    return row;
}

ViewPtr Ui::find(const std::string& name) const {
    auto it = registry_.find(name);
    return it == registry_.end() ? nullptr : it->second.lock();
}

std::vector<std::string> Ui::names() const {
    std::vector<std::string> out;
    for (const auto& [name, view] : registry_)
        if (!view.expired()) out.push_back(name);
    return out;
}

void Ui::open(const ViewPtr& window) {
    if (!window || isOpen(window)) return;
    windows_.push_back(window);
    changed();
}

void Ui::close(const ViewPtr& window) {
    auto it = std::find(windows_.begin(), windows_.end(), window);
    if (it == windows_.end()) return;
    // The exit flag is read before the window is erased.
    if ((*it)->exitsOnClose()) exitAsked_ = true;
    windows_.erase(it);
    changed();
}

bool Ui::isOpen(const ViewPtr& window) const {
    return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

bool Ui::isShown(const View& view) const {
    const View* v = &view;
    // Walks to the root; table rows are checked against the table's rows rather than its children,
    // and any link broken on the way means the view is not shown.
    while (v->parent()) {
        const View* up = v->parent();
        if (up->kind() == ViewKind::TableView && v->kind() == ViewKind::TableRow) {
            const auto& rows = up->rows();
            if (std::none_of(rows.begin(), rows.end(),
                             [v](const ViewPtr& r) { return r.get() == v; }))
                return false;
        } else if (!std::any_of(up->children().begin(), up->children().end(),
                                [v](const ViewPtr& c) { return c.get() == v; })) {
            return false;
        }
        v = up;
    }
    return v->kind() == ViewKind::Window &&
           std::any_of(windows_.begin(), windows_.end(),
                       [v](const ViewPtr& w) { return w.get() == v; });
}

void Ui::setRootBackground(std::string colour) {
    rootBackground_ = std::move(colour);
    changed();
}

void Ui::showAlert(Alert alert) {
    alerts_.push_back(std::move(alert));
    changed();
}

bool Ui::choose(int index) {
    if (alerts_.empty()) return false;
    // The index is checked before anything is popped, so a bad index leaves the alert open.
    if (index < 0 || index >= static_cast<int>(alerts_.back().buttons.size())) return false;
    // The alert is popped and the observer told before onChoice runs, so a callback that shows
    // another alert makes that one the top.
    Alert answered = std::move(alerts_.back());
    alerts_.pop_back();
    changed();
    if (answered.onChoice) contained([&] { answered.onChoice(index); });
    return true;
}

void Ui::tap(View& v) {
    auto keep = v.shared_from_this();  // a handler may drop the last other reference
    v.fire(Event::TouchStart);
    v.fire(Event::TouchEnd);
    v.fire(Event::Click);
}

void Ui::tapRow(View& table, std::size_t index) {
    if (index >= table.rows().size()) return;
    auto row = table.rows()[index];
    tap(*row);
}

void Ui::type(View& field, std::string text) {
    field.setText(std::move(text));
    field.fire(Event::Change);
}

bool Ui::press(Key key, View* focus) {
    // An open alert takes the key even when it names no button, returning false.
    if (const Alert* alert = topAlert()) {
        const int index = alert->buttonFor(key);
        return index >= 0 && choose(index);
    }
    if (!focus && !windows_.empty()) focus = windows_.back().get();
    for (const View* v = focus; v; v = v->parent()) {
        const ViewPtr button = v->keyButton(key);
        if (!button) continue;
        // The first view naming a button ends the search, even when that button is hidden.
        if (!isShown(*button)) return false;
        tap(*button);
        return true;
    }
    return false;
}

void Ui::webUrlChanged(View& v) {
    if (webUrlHook_) webUrlHook_(v);
}

void Ui::changed() {
    if (observer_) observer_();
}

Size Ui::measure(const View& v) const {
    if (measure_) return measure_(v);
    // Without a renderer: a fair estimate from the font size and the longest line.
    const std::string& text = v.kind() == ViewKind::Button ? v.title() : v.text();
    const double size = v.style().font && v.style().font->size > 0 ? v.style().font->size : 14;
    std::size_t lines = 1, longest = 0, current = 0;
    // Counts lines and, per line, the characters that are not UTF-8 continuation bytes:
    // "Hi\nthere" at size 14 gives ceil(5 * 14 * 0.55) = 39 by ceil(2 * 14 * 1.2) = 34.
    for (unsigned char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else if ((c & 0xC0) != 0x80) {
            longest = std::max(longest, ++current);
        }
    }
    return {std::ceil(static_cast<double>(longest) * size * 0.55),
            std::ceil(static_cast<double>(lines) * size * 1.2)};
}

Rect Ui::frame(const View& v, Size displaySize) const {
    const View* parent = v.parent();
    // A view without a parent covers the whole display.
    if (!parent) return {0, 0, displaySize.width, displaySize.height};
    const Rect p = frame(*parent, displaySize);
    if (v.kind() == ViewKind::TableRow) return {0, 0, p.width, v.rowHeight()};
    // These kinds size to their content along open axes; every other kind fills the parent.
    const bool sizesToContent = v.kind() == ViewKind::Label || v.kind() == ViewKind::Button ||
                                v.kind() == ViewKind::ImageView || v.kind() == ViewKind::TextField;
    return resolvePlacement(v.placement(), {p.width, p.height}, measure(v),
                            sizesToContent ? AutoSize::Content : AutoSize::Fill);
}

}  // namespace fw
