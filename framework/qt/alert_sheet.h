#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "framework/qt/render_context.h"

class QLabel;
class QScrollArea;

namespace fw::qt {

class SheetButton;
class WrappingLabel;

// The top alert of the model, drawn as a sheet over a dimmed window. It never blocks the event
// loop; a button answers the alert through the model (Ui::choose). Every character of the title,
// the message and the button labels is shown: texts wrap inside words when they must, two buttons
// share a row only when each label fits its half, and a message taller than the window scrolls.
// The sheet takes the keyboard while it is shown and gives it back after. The keyboard starts on
// the cancel button, the bold one, so that no key answers with the alert's action unless the user
// moved to it: Return and Space choose the button that has the keyboard, Tab moves through the
// buttons, Escape chooses as the model says (Alert::buttonFor), and Return too when no button has
// the keyboard. Keys pressed before the alert was on the screen, or within a short guard after it
// appeared, answer nothing: a second press meant for what lay under it must not confirm. The texts
// can be selected and copied.
class AlertSheet final : public QWidget {
  public:
    // How long after an alert appears its keys answer nothing.
    static constexpr int kKeyGuardMs = 300;

    AlertSheet(RenderContext& ctx, QWidget* parent);

    // Shows the model's top alert, or hides the sheet when there is none.
    void sync();
    // What gets the keyboard back when the sheet goes; the renderer may point it elsewhere while
    // the sheet is shown (the control it came from is gone).
    QWidget* returnFocus() const { return returnFocus_; }
    void setReturnFocus(QWidget* w) { returnFocus_ = w; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Shown {
        const Alert* alert = nullptr;
        std::size_t depth = 0;
        std::string title, message;
        std::vector<std::string> buttons;
        int cancelIndex = -1;
        bool operator==(const Shown&) const = default;
    };
    void build();
    void choose(int index);
    // Whether the sheet shows the model's top alert, the one a choice would answer.
    bool showsTopAlert() const;
    // Whether a key press or release must answer nothing: the alert has not been painted yet, it
    // appeared within the guard, or the key was held down from before.
    bool keyGuarded(const QKeyEvent& event) const;

    RenderContext& ctx_;
    Shown shown_;
    QWidget* card_;
    QScrollArea* scroll_;
    QWidget* texts_;
    WrappingLabel* title_;
    WrappingLabel* message_;
    std::vector<SheetButton*> buttons_;
    QPointer<QWidget> returnFocus_;  // what had the keyboard before the sheet took it
    QElapsedTimer onScreen_;         // since the shown alert was first painted
};

}  // namespace fw::qt
