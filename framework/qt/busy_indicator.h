#pragma once

#include <QTimer>
#include <QWidget>

#include "framework/qt/render_context.h"

namespace fw::qt {

// The one busy indicator: a spinning wheel and the current message on an opaque dark rounded card
// in the middle of the screen. Every mouse event passes through it to the views below.
class BusyIndicator final : public QWidget {
  public:
    BusyIndicator(RenderContext& ctx, QWidget* parent);

    void sync();
    const QString& message() const { return message_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont messageFont() const;
    QSize cardSize() const;
    QRect wheelArea() const;

    RenderContext& ctx_;
    QString message_;
    QSize cardSize_;  // of the current message
    QTimer spin_;
    int step_ = 0;
};

}  // namespace fw::qt
