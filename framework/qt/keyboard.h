#pragma once

#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/qt/render_context.h"

class QKeyEvent;
class QWidget;

namespace fw::qt {

class AlertSheet;
class FocusMark;
class ScannerSheet;
class ViewWidget;

// Where the keyboard is in the phone window, and what moves it. A field's line edit takes Qt's
// focus; any other stop (a button, a link, a tab, a row, a table that scrolls) is "reached": the
// screen keeps Qt's focus and passes the keys on, with a ring on the stop. Tab and Shift+Tab go
// through the stops of the top window in screen order (focus_chain.h), from the spot last clicked
// when nothing has the keyboard. The keyboard stays where the user types:
// - a view shown anew (a window opened, a content view or a tab's page swapped in) gets it on its
//   first field, else on its first stop, unless the user is typing in a field still shown;
// - when the app empties the field that has it, or a field of the form whose button has it, it
//   goes to the first field emptied;
// - when the stop that has it goes, it goes to the first stop of the nearest view still shown;
// - a window that comes back on top gets back what it had.
// While a sheet (an alert, the scanner) is up, these rules choose what it gives the keyboard back
// to. A field that has the keyboard wears the ring; another stop only while the keyboard is in use.
class Keyboard {
  public:
    using WidgetFor = std::function<ViewWidget*(const View&)>;

    Keyboard(RenderContext& ctx, QWidget& screen, AlertSheet& alert, ScannerSheet* scanner,
             WidgetFor widgetFor);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The field's line edit or the stop that has the keyboard, a sheet, else the screen.
    QWidget* at() const;
    // Tab (forward) or Shift+Tab; always handled.
    bool tab(bool forward);
    // A key no widget took: Space and Return tap the stop reached, the arrows, Page Up and Down,
    // Home and End scroll its table, Escape goes to the model. Whether it was used.
    bool key(const QKeyEvent& event);

    // A sync of the model brings widgets up to date between these calls; the rules above run at
    // its end, for `top`, the top window.
    void syncStarted();
    void placed(const View& v);   // a widget was made for the view, or moved into a new parent
    void emptied(QWidget* edit);  // the app emptied the field of this line edit
    void syncEnded(const View* top);
    // The window was shown: the keyboard given before takes effect.
    void windowShown();

  private:
    // What the keyboard goes back to once no sheet is up: at() when none is.
    QWidget* held() const;
    // Gives the keyboard to a line edit or a stop, or to the screen alone (null); while a sheet is
    // up, makes it what the sheet gives the keyboard back to.
    void hold(QWidget* w);
    void to(QWidget* w, Qt::FocusReason reason);
    // The widgets Tab moves through: the stops of the top window that are shown.
    std::vector<QWidget*> chain() const;
    // Whether the app emptied the field of this line edit, or one beside the stop in its form.
    bool emptiedAround(QWidget* w) const;
    // The first field inside the view's widget, else its first stop.
    QWidget* firstStopIn(QWidget* area) const;
    // The view shown anew by this sync that holds the first stop, else the highest one.
    QWidget* newArea(const View& top) const;
    QRect rectOf(const QWidget* w) const;
    // Whether the widget is drawn in the window, shown or about to be.
    bool shown(const QWidget* w) const;
    // Rings the stop that has the keyboard.
    void mark(QWidget* now);
    void pressed(QObject* target, QPoint global);

    RenderContext& ctx_;
    QWidget& screen_;
    AlertSheet& alert_;
    ScannerSheet* scanner_;
    WidgetFor widgetFor_;
    QPointer<FocusMark> mark_;
    QPointer<ViewWidget> current_;  // the stop reached, while the screen has Qt's focus
    QPoint tabStart_;               // where Tab starts from when nothing has the keyboard
    QPointer<QWidget> unshown_;     // given the keyboard before the window was shown
    QMetaObject::Connection focusWatch_;
    std::unique_ptr<QObject> inputWatch_;
    bool keyed_ = false;  // the last input was a key, not a press of the mouse

    // The top window as last synced, and what each window under it had when it was covered.
    const View* top_ = nullptr;
    QPointer<QWidget> topWidget_;
    std::unordered_map<const View*, QPointer<QWidget>> saved_;

    // The sync under way.
    bool syncing_ = false;
    QPointer<QWidget> before_;                    // what held the keyboard when it began
    std::vector<QPointer<ViewWidget>> beforeUp_;  // the widget of its view and those around it
    std::unordered_set<const View*> placed_;
    std::vector<QWidget*> emptied_;
};

}  // namespace fw::qt
