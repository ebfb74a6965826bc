#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/placement.h"

namespace fw {

class Ui;

enum class ViewKind { Window, View, Label, ImageView, Button, TextField, TableView, TableRow, WebView };
enum class Event { Click, TouchStart, TouchEnd, Change, Load };
enum class TextAlign { Left, Center, Right };
enum class Keyboard { Default, NumbersAndPunctuation, PhonePad };
// The keys that act on views besides typing: Return completes, Escape dismisses.
enum class Key { Return, Escape };

struct Font {
    std::string family;  // empty: the platform's default family
    double size = 0;     // 0: the platform's default size
    bool bold = false;
};

struct Shadow {
    std::string color;
    double offsetX = 0, offsetY = 0;
};

// A style to apply in one go; unset members leave the view's value as it is.
struct Style {
    std::optional<std::string> color, backgroundColor, backgroundImage, borderColor;
    std::optional<double> borderWidth, borderRadius;
    std::optional<Font> font;
    std::optional<TextAlign> textAlign;
    std::optional<Shadow> shadow;
    std::optional<int> zIndex;
};

// One node of the retained view model. Every setter tells the Ui so a renderer can follow.
// Views are created through Ui (which registers their names) and shared by handlers and tables.
class View : public std::enable_shared_from_this<View> {
public:
    View(Ui& ui, ViewKind kind, std::string name);
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    ViewKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    Ui& ui() const { return ui_; }

    // Tree. Adding a view that has a parent moves it.
    void add(const std::shared_ptr<View>& child);
    void remove(const std::shared_ptr<View>& child);
    bool has(const std::shared_ptr<View>& child) const;
    const std::vector<std::shared_ptr<View>>& children() const { return children_; }
    View* parent() const { return parent_; }
    // First descendant with this name (depth first); for the children of a table row.
    std::shared_ptr<View> find(const std::string& name) const;

    // Placement and style.
    void place(const Placement& p);
    const Placement& placement() const { return placement_; }
    void apply(const Style& s);
    const Style& style() const { return style_; }
    void setColor(std::string c);
    void setBackgroundColor(std::string c);
    void setBackgroundImage(std::string image);
    void setBorderRadius(double r);
    void setFont(Font f);
    void setTextAlign(TextAlign a);

    // Content, by kind: label and text field text, window and button title, image.
    void setText(std::string text);  // never raises change: only the user's edits do
    const std::string& text() const { return text_; }
    void setTitle(std::string title);
    const std::string& title() const { return title_; }
    // Window: the platform's setting that ends the app when this window closes. A platform that
    // ignores it (headless) leaves the app running on its root background.
    void setExitOnClose(bool exits) { exitOnClose_ = exits; }
    bool exitsOnClose() const { return exitOnClose_; }
    void setImage(std::string image);
    const std::string& image() const { return image_; }
    void setHint(std::string hint);
    const std::string& hint() const { return hint_; }
    void setMasked(bool masked);
    bool masked() const { return masked_; }
    void setKeyboard(Keyboard k);
    Keyboard keyboard() const { return keyboard_; }

    // Table view: rows are views of kind TableRow.
    void setRows(std::vector<std::shared_ptr<View>> rows);
    void appendRow(const std::shared_ptr<View>& row);
    void insertRowAtTop(const std::shared_ptr<View>& row);  // without animation
    void removeAllRows();
    const std::vector<std::shared_ptr<View>>& rows() const { return rows_; }
    // Scrolls by the least distance that brings the row fully into view.
    void scrollToRow(std::size_t index, bool animated);
    std::optional<std::size_t> scrolledToRow() const { return scrolledTo_; }
    // Table row.
    void setRowClass(std::string c);
    const std::string& rowClass() const { return rowClass_; }
    void setRowHeight(double h);
    double rowHeight() const { return rowHeight_; }

    // Web view. Scripts run once the page has loaded; each is kept in order for inspection.
    void setUrl(std::string url);
    const std::string& url() const { return url_; }
    void setScalesPageToFit(bool scales);
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void runScript(std::string script);
    const std::vector<std::string>& scripts() const { return scripts_; }

    // Events. A later handler for the same event replaces the earlier one.
    void on(Event e, std::function<void()> handler);
    bool handles(Event e) const { return handlers_.count(e) != 0; }
    // Whether a tap does anything to the view itself: it handles a touch or a click.
    bool tappable() const;

    // The button a key taps while this view, or a view inside it, has the keyboard: Return in a
    // text field taps the button its form is sent with, Escape in a window the one that closes it.
    // Held weakly, as the views of a window hold each other.
    void setKeyButton(Key key, const std::shared_ptr<View>& button);
    std::shared_ptr<View> keyButton(Key key) const;
    // Delivers an event to its handler under the framework's containment.
    void fire(Event e);

private:
    void changed();

    Ui& ui_;
    const ViewKind kind_;
    const std::string name_;
    View* parent_ = nullptr;
    std::vector<std::shared_ptr<View>> children_;
    Placement placement_;
    Style style_;
    std::string text_, title_, image_, hint_;
    bool masked_ = false;
    bool exitOnClose_ = false;
    Keyboard keyboard_ = Keyboard::Default;
    std::vector<std::shared_ptr<View>> rows_;
    std::optional<std::size_t> scrolledTo_;
    std::string rowClass_;
    double rowHeight_ = 0;
    std::string url_;
    bool scalesPageToFit_ = false;
    std::vector<std::string> scripts_;
    std::map<Event, std::function<void()>> handlers_;
    std::map<Key, std::weak_ptr<View>> keyButtons_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace fw
