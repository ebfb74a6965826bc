#pragma once

#include <QColor>
#include <cstddef>
#include <memory>

#include "framework/qt/view_widget.h"

namespace fw::qt {

class WebPage;

// A web view, made the first time its view is shown (Qt WebEngine is loaded and starts its
// browser processes only then). It loads the view's address at the unit scale, reports the load
// to the model and runs the view's scripts that have not been run yet once the page is there.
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

    std::unique_ptr<WebPage> page_;
    std::shared_ptr<std::size_t> scriptsRun_;
    unsigned generation_ = 0;
    bool loadedOnce_ = false;
    bool loaded_ = false;
    bool backgroundSet_ = false;
    QColor backgroundColor_;
};

}  // namespace fw::qt
