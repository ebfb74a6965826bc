// The browser page on Qt WebEngine.
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "framework/qt/lazy/lazy_entry.h"
#include "framework/qt/web_page.h"

namespace fw::qt {

namespace {

class WebEnginePage final : public WebPage {
  public:
    explicit WebEnginePage(QWidget* parent) : view_(new QWebEngineView(parent)) {
        QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] {
            if (onLoadStarted) onLoadStarted();
        });
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
            if (onLoadFinished) onLoadFinished(ok);
        });
    }
    // The view calls back into this object, so it goes first.
    ~WebEnginePage() override { delete view_; }

    QWidget* widget() override { return view_; }
    void load(const QUrl& url) override { view_->setUrl(url); }
    void setZoom(double factor) override { view_->setZoomFactor(factor); }
    void setBackground(const QColor& colour) override { view_->page()->setBackgroundColor(colour); }
    void runScript(const QString& script, std::function<void(const QVariant&)> done) override {
        if (done)
            view_->page()->runJavaScript(script, std::move(done));
        else
            view_->page()->runJavaScript(script);
    }

  private:
    QPointer<QWebEngineView> view_;
};

}  // namespace

}  // namespace fw::qt

extern "C" Q_DECL_EXPORT fw::qt::WebPage* quenlioMakeWebPage(QWidget* parent) {
    return new fw::qt::WebEnginePage(parent);
}
