#pragma once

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
// The sheet takes the keyboard while it is shown and gives it back after: Return and Escape choose
// as the model says (Alert::buttonFor), Tab moves through the buttons and Space or Return chooses
// the one reached. The texts can be selected and copied.
class AlertSheet final : public QWidget {
  public:
    AlertSheet(RenderContext& ctx, QWidget* parent);

    // Shows the model's top alert, or hides the sheet when there is none.
    void sync();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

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

    RenderContext& ctx_;
    Shown shown_;
    QWidget* card_;
    QScrollArea* scroll_;
    QWidget* texts_;
    WrappingLabel* title_;
    WrappingLabel* message_;
    std::vector<SheetButton*> buttons_;
    QPointer<QWidget> returnFocus_;  // what had the keyboard before the sheet took it
};

}  // namespace fw::qt
