#pragma once

#include "framework/qt/view_widget.h"

class QLineEdit;

namespace fw::qt {

// A text field: the view's background and border around a frameless line edit. The user's edits
// go to the model as change events; texts the app writes are shown without raising any. Return
// is a key press in the model (it may tap the field's button).
class FieldWidget final : public ViewWidget {
  public:
    FieldWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent);

    void sync(const View& v) override;
    QLineEdit* edit() const { return edit_; }
    // Whether the last sync emptied a text that was shown: the app cleared the field.
    bool emptiedByApp() const { return emptied_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* edit_;
    bool emptied_ = false;
};

}  // namespace fw::qt
