#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "framework/qt/render_context.h"

class QLabel;
class QPushButton;

namespace fw::qt {

// The top alert of the model, drawn as a sheet over a dimmed window. It never blocks the event
// loop; a button answers the alert through the model (Ui::choose).
class AlertSheet final : public QWidget {
  public:
    AlertSheet(RenderContext& ctx, QWidget* parent);

    // Shows the model's top alert, or hides the sheet when there is none.
    void sync();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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

    RenderContext& ctx_;
    Shown shown_;
    QWidget* card_;
    QLabel* title_;
    QLabel* message_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace fw::qt
