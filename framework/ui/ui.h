#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/view.h"

namespace fw {

// An alert dialog. It never blocks: it is shown, and a later choice calls back.
struct Alert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    int cancelIndex = -1;
    std::function<void(int index)> onChoice;

    // The button a key chooses, or -1: the cancel button, else the only button. Return and Escape
    // alike: no key answers with the alert's action unless the user moved the keyboard to it.
    int buttonFor(Key key) const;
};

// The one busy indicator: a message, shown or hidden; it never blocks input.
class ActivityIndicator {
  public:
    explicit ActivityIndicator(std::function<void()> changed) : changed_(std::move(changed)) {}
    void setMessage(std::string m);
    void show();
    void hide();
    bool visible() const { return visible_; }
    const std::string& message() const { return message_; }

  private:
    std::function<void()> changed_;
    std::string message_;
    bool visible_ = false;
};

// The view model's root: creates and names views, keeps the stack of open windows, the alerts
// and the busy indicator, and delivers the user's actions as events.
class Ui {
  public:
    Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // Creation. A named view is registered under its name (the latest one wins);
    // `local` views (the children of table rows, whose names repeat) are not.
    ViewPtr create(ViewKind kind, const std::string& name, bool local = false);
    ViewPtr window(const std::string& name) { return create(ViewKind::Window, name); }
    ViewPtr view(const std::string& name, bool local = false) {
        return create(ViewKind::View, name, local);
    }
    ViewPtr label(const std::string& name, bool local = false) {
        return create(ViewKind::Label, name, local);
    }
    ViewPtr imageView(const std::string& name, bool local = false) {
        return create(ViewKind::ImageView, name, local);
    }
    ViewPtr button(const std::string& name, bool local = false) {
        return create(ViewKind::Button, name, local);
    }
    ViewPtr textField(const std::string& name) { return create(ViewKind::TextField, name); }
    ViewPtr tableView(const std::string& name) { return create(ViewKind::TableView, name); }
    ViewPtr tableRow(const std::string& rowClass);
    ViewPtr webView(const std::string& name) { return create(ViewKind::WebView, name); }

    // Registry.
    ViewPtr find(const std::string& name) const;
    std::vector<std::string> names() const;

    // Windows, bottom to top.
    void open(const ViewPtr& window);
    void close(const ViewPtr& window);
    const std::vector<ViewPtr>& openWindows() const { return windows_; }
    bool isOpen(const ViewPtr& window) const;
    // Whether a window that ends the app when it closes has been closed.
    bool exitAsked() const { return exitAsked_; }
    // Whether the view is part of an open window's tree (or of a row of a table in one).
    bool isShown(const View& view) const;
    void setRootBackground(std::string colour);
    const std::string& rootBackground() const { return rootBackground_; }

    // Alerts, bottom to top; the user answers the top one.
    void showAlert(Alert alert);
    const std::vector<Alert>& alerts() const { return alerts_; }
    const Alert* topAlert() const { return alerts_.empty() ? nullptr : &alerts_.back(); }
    // Answers the top alert with the button at `index`; false when there is none or the index is
    // out of range.
    bool choose(int index);

    ActivityIndicator& indicator() { return indicator_; }
    const ActivityIndicator& indicator() const { return indicator_; }

    // The user's own actions. A tap is touch-down, touch-up, click.
    void touchDown(View& v) { v.fire(Event::TouchStart); }
    void touchUp(View& v) { v.fire(Event::TouchEnd); }
    void tap(View& v);
    void tapRow(View& table, std::size_t index);
    void type(View& field, std::string text);  // replaces the text and raises change
    // A key the user pressed. An open alert takes every key and chooses the button the key names
    // (Alert::buttonFor: the cancel button or the only one). Otherwise the key goes to `focus`, the
    // view that has the keyboard (the top window when none has), and on to each view around it: the
    // first that names a button for the key taps that button, when it is shown. Whether a button
    // was chosen or tapped.
    bool press(Key key, View* focus = nullptr);

    // Web views: what happens when a URL is set (the renderer loads the page; headless runs report
    // the load at once through the event queue).
    void setWebUrlHook(std::function<void(View&)> hook) { webUrlHook_ = std::move(hook); }
    // Called by View.
    void webUrlChanged(View& v);

    // A renderer follows the model through one notification: something changed.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }
    void changed();

    // Sizes of texts for views that size to their content; a renderer supplies real metrics.
    using Measure = std::function<Size(const View&)>;
    void setMeasure(Measure m) { measure_ = std::move(m); }
    Size measure(const View& v) const;

    // The resolved rectangle of a view in its parent, in units.
    Rect frame(const View& v, Size displaySize) const;

  private:
    std::map<std::string, std::weak_ptr<View>> registry_;
    std::vector<ViewPtr> windows_;
    std::vector<Alert> alerts_;
    ActivityIndicator indicator_;
    std::string rootBackground_;
    bool exitAsked_ = false;
    std::function<void(View&)> webUrlHook_;
    std::function<void()> observer_;
    Measure measure_;
};

}  // namespace fw
