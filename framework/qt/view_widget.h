#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/qt/render_context.h"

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

// The widget of one view: draws its background (colour, stretched picture, border, rounded
// corners), its picture and its text, and turns the mouse into the view's touch events.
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

    // The order of the child widgets as last stacked, bottom first.
    std::vector<QWidget*> stacking;
    // For the rows of a table: the table they scroll in.
    QPointer<TableWidget> table;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Draws the background of the whole widget; kinds draw their content on top.
    void paintBackground(QPainter& painter, const QColor& fallback = Qt::transparent);

    RenderContext& ctx_;
    std::weak_ptr<View> view_;
    Look look_;

  private:
    void syncShadow(const View& v);
    void paintContent(QPainter& painter);
    bool takesTouches(const View& v) const;

    std::optional<Shadow> shadow_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    int scrollAtPress_ = 0;
};

}  // namespace fw::qt
