#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "framework/qt/render_context.h"

class QLabel;
class QScrollArea;

namespace fw::qt {

class SheetButton;

// The top alert of the model, drawn as a sheet over a dimmed window. It never blocks the event
// loop; a button answers the alert through the model (Ui::choose). Every character of the title,
// the message and the button labels is shown: texts wrap inside words when they must, two buttons
// share a row only when each label fits its half, and a message taller than the window scrolls.
// Enter chooses the one button that is not the cancel button, Escape the cancel button.
class AlertSheet final : public QWidget {
  public:
    AlertSheet(RenderContext& ctx, QWidget* parent);

    // Shows the model's top alert, or hides the sheet when there is none.
    void sync();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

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
    // The button Enter chooses: the only one that is not the cancel button; -1 when none is.
    int defaultIndex() const;

    RenderContext& ctx_;
    Shown shown_;
    QWidget* card_;
    QScrollArea* scroll_;
    QWidget* texts_;
    QLabel* title_;
    QLabel* message_;
    std::vector<SheetButton*> buttons_;
};

}  // namespace fw::qt
