#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstddef>
#include <memory>

#include "framework/qt/view_widget.h"

namespace fw::qt {

class WebPage;

// A web view, made the first time its view is shown (Qt WebEngine is loaded and starts its
// browser processes only then). It loads the view's address at the unit scale, reports the load
// to the model and runs the view's scripts that have not been run yet once the page is there.
// Qt composes a page with any transparency above every other widget, alerts and later windows
// included, so the page is always opaque: drawn on its own colour over the nearest opaque one
// behind it, or, where the app makes the view see-through, on a picture of what its parents draw
// behind it (the window's background image), which looks the same.
class WebWidget final : public ViewWidget {
  public:
    // `scriptsRun` counts the view's scripts already run, kept by the renderer across widgets.
    WebWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent,
              std::shared_ptr<std::size_t> scriptsRun);
    ~WebWidget() override;

    // `generation` grows each time the app sets the address; a new one loads the page again.
    void sync(const View& v, unsigned generation);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void loaded(bool ok);
    void runNewScripts(const View& v);
    void fitPage();
    void syncBackground(const View& v);
    // What lies behind the view: the backgrounds its parents draw there, down from the window.
    QImage backdrop(const QColor& own) const;
    // What the backdrop depends on: the parents' looks and frames, the view's place and colour.
    static QString backdropKey(const View& v, const QWidget& widget);

    std::unique_ptr<WebPage> page_;
    std::shared_ptr<std::size_t> scriptsRun_;
    unsigned generation_ = 0;
    bool loadedOnce_ = false;
    bool loaded_ = false;
    bool backgroundSet_ = false;
    QColor backgroundColor_;
    QString backdropKey_;  // empty: the page has no backdrop
};

}  // namespace fw::qt
