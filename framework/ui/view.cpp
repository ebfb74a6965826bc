/*
 * Implements the retained view node: each mutator stores its value and then calls changed(), which
 * forwards to the Ui. Children live in children_ and table rows in rows_, both as shared pointers,
 * while parent_ is a raw back-pointer that add, remove and the row setters keep in step. Style
 * setters route through apply. Handlers sit in a map keyed by event, and fire runs a copy of one
 * under contained.
 */
#include "framework/ui/view.h"

#include <algorithm>

#include "framework/core/contain.h"
#include "framework/ui/ui.h"

namespace fw {

View::View(Ui& ui, ViewKind kind, std::string name) : ui_(ui), kind_(kind), name_(std::move(name)) {}

void View::changed() { ui_.changed(); }

void View::add(const std::shared_ptr<View>& child) {
    // A null child or the view itself is ignored. A child that already has a parent is erased from
    // that parent's children_ first, so no view sits in two child lists.
    if (!child || child.get() == this) return;
    if (child->parent_) {
        auto& siblings = child->parent_->children_;
        // Re-adding a child of this same view erases it here and pushes it again below, which
        // moves it to the end of children_.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent_ = this;
    children_.push_back(child);
    changed();
}

void View::remove(const std::shared_ptr<View>& child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    // A view that is not among the children leaves everything as it was and raises no change.
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    children_.erase(it);
    changed();
}

bool View::has(const std::shared_ptr<View>& child) const {
    return std::find(children_.begin(), children_.end(), child) != children_.end();
}

std::shared_ptr<View> View::find(const std::string& name) const {
    for (const auto& c : children_) {
        // The search is depth first in child order, so if child A has a descendant named "n" and
        // the later child B is named "n", A's descendant is returned. Rows are not searched.
        if (c->name() == name) return c;
        if (auto found = c->find(name)) return found;
    }
    return nullptr;
}

void View::place(const Placement& p) {
    placement_ = p;
    changed();
}

void View::apply(const Style& s) {
    auto merge = [](auto& into, const auto& from) {
        // A member is copied only when the incoming optional holds a value, so apply({.color =
        // "red"}) leaves the font and the other members as they were.
        if (from) into = from;
    };
    merge(style_.color, s.color);
    merge(style_.backgroundColor, s.backgroundColor);
    merge(style_.backgroundImage, s.backgroundImage);
    merge(style_.borderColor, s.borderColor);
    merge(style_.borderWidth, s.borderWidth);
    merge(style_.borderRadius, s.borderRadius);
    merge(style_.font, s.font);
    merge(style_.textAlign, s.textAlign);
    merge(style_.shadow, s.shadow);
    merge(style_.zIndex, s.zIndex);
    changed();
}

void View::setColor(std::string c) { apply({.color = std::move(c)}); }
void View::setBackgroundColor(std::string c) { apply({.backgroundColor = std::move(c)}); }
void View::setBackgroundImage(std::string image) { apply({.backgroundImage = std::move(image)}); }
void View::setBorderRadius(double r) { apply({.borderRadius = r}); }
void View::setFont(Font f) { apply({.font = std::move(f)}); }
void View::setTextAlign(TextAlign a) { apply({.textAlign = a}); }

void View::setText(std::string text) {
    text_ = std::move(text);
    changed();
}

void View::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void View::setImage(std::string image) {
    image_ = std::move(image);
    changed();
}

void View::setHint(std::string hint) {
    hint_ = std::move(hint);
    changed();
}

void View::setMasked(bool masked) {
    masked_ = masked;
    changed();
}

void View::setKeyboard(Keyboard k) {
    keyboard_ = k;
    changed();
}

void View::setRows(std::vector<std::shared_ptr<View>> rows) {
    // Old rows lose their back-pointer before the vector is replaced, and the stored scroll index
    // is cleared along with them.
    for (auto& r : rows_) r->parent_ = nullptr;
    rows_ = std::move(rows);
    for (auto& r : rows_) r->parent_ = this;
    scrolledTo_.reset();
    changed();
}

void View::appendRow(const std::shared_ptr<View>& row) {
    row->parent_ = this;
    rows_.push_back(row);
    changed();
}

// scrolledTo_ is kept as it is, so after one insertion at the top a stored index of 2 names the
// row that was at 1.
void View::insertRowAtTop(const std::shared_ptr<View>& row) {
    row->parent_ = this;
    rows_.insert(rows_.begin(), row);
    changed();
}

void View::removeAllRows() { setRows({}); }

void View::scrollToRow(std::size_t index, bool /*animated*/) {
    scrolledTo_ = index;
    changed();
}

void View::setRowClass(std::string c) {
    rowClass_ = std::move(c);
    changed();
}

void View::setRowHeight(double h) {
    rowHeight_ = h;
    changed();
}

void View::setUrl(std::string url) {
    url_ = std::move(url);
    changed();
    // The Ui is told of the new URL separately, after the general change notice.
    ui_.webUrlChanged(*this);
}

void View::setScalesPageToFit(bool scales) {
    scalesPageToFit_ = scales;
    changed();
}

void View::runScript(std::string script) {
    scripts_.push_back(std::move(script));
    changed();
}

void View::on(Event e, std::function<void()> handler) { handlers_[e] = std::move(handler); }

bool View::tappable() const {
    return handles(Event::TouchStart) || handles(Event::TouchEnd) || handles(Event::Click);
}

void View::setKeyButton(Key key, const std::shared_ptr<View>& button) {
    keyButtons_[key] = button;
}

std::shared_ptr<View> View::keyButton(Key key) const {
    const auto it = keyButtons_.find(key);
    // A key never set, or a button already destroyed, both give nullptr.
    return it == keyButtons_.end() ? nullptr : it->second.lock();
}

void View::fire(Event e) {
    auto it = handlers_.find(e);
    if (it == handlers_.end()) return;
    auto handler = it->second;  // a handler may replace itself while running
    contained(handler);
}

}  // namespace fw
