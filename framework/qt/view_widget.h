#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/qt/render_context.h"
#include "framework/qt/text_selection.h"

namespace fw::qt {

class TableWidget;

// What a view looks like, as last drawn; a sync repaints only when it changes.
struct Look {
    ViewKind kind = ViewKind::View;
    std::string color, backgroundColor, backgroundImage, borderColor;
    double borderWidth = 0, borderRadius = 0;
    bool hasFont = false;
    std::string fontFamily;
    double fontSize = 0;
    bool fontBold = false;
    TextAlign textAlign = TextAlign::Left;
    std::string text, image;
    bool operator==(const Look&) const = default;

    static Look of(const View& v);
};

// Whether the keyboard reaches the view: a text field, or a view a tap acts on (not a window).
bool isControl(const View& v);

// The widget of one view: draws its background (colour, stretched picture, border, rounded
// corners), its picture and its text, and turns the mouse into the view's touch events. A label's
// text can be selected and copied; a drag that selects never taps.
class ViewWidget : public QWidget {
  public:
    ViewWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent);

    ViewPtr view() const { return view_.lock(); }
    ViewKind kind() const { return look_.kind; }
    // Hands the widget to a new view built like its own (see QtRenderer); the next sync brings
    // that view's look.
    void rebind(const ViewPtr& v) { view_ = v; }
    // Takes the model's look; repaints when it changed.
    virtual void sync(const View& v);
    // Where the widgets of the view's children go.
    virtual QWidget* childContainer() { return this; }
    // The radius of the view's rounded corners, in pixels.
    double cornerRadius() const { return look_.borderRadius * ctx_.scale; }
    // A tap from the keyboard (Space or Return on the control Tab reached): a row's through its
    // table.
    void tapFromKeyboard();
    // The selection in a label's text; null until the first one is made.
    const TextSelection* selection() const { return selection_; }

    // The order of the child widgets as last stacked, bottom first.
    std::vector<QWidget*> stacking;
    // For the rows of a table: the table they scroll in.
    QPointer<TableWidget> table;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Draws the background of the whole widget; kinds draw their content on top.
    void paintBackground(QPainter& painter, const QColor& fallback = Qt::transparent);

    RenderContext& ctx_;
    std::weak_ptr<View> view_;
    Look look_;

  private:
    // Where a press on a label's text is in its way to a selection.
    enum class Selecting { No, Maybe, Yes };

    void syncShadow(const View& v);
    void paintContent(QPainter& painter);
    bool takesTouches(const View& v) const;
    // Whether a press here starts a touch: the view takes touches, or it is a row.
    bool acceptsTouch() const;
    // This widget or the nearest one around it that a press starts a touch on.
    ViewWidget* touchTarget();
    // A touch at global points: begun, moved (a row's drag scrolls its table), ended (a release
    // inside clicks), or cancelled when the press became a selection (the touch ends, no click).
    void beginTouch(QPoint at);
    void moveTouch(QPoint at);
    void endTouch(QPoint at);
    void cancelTouch();

    QFont textFont() const;
    int textFlags() const;
    // The label's text as drawn, line by line.
    std::vector<TextLine> textLines() const;
    TextSelection* makeSelection();

    std::optional<Shadow> shadow_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    int scrollAtPress_ = 0;

    TextSelection* selection_ = nullptr;  // a child QObject
    Selecting selecting_ = Selecting::No;
    int selectFrom_ = 0;
    QPoint selectPressAt_;
    QPointer<ViewWidget> selectTouch_;  // where the press on the text started a touch
};

}  // namespace fw::qt
