// The browser page on Qt WebEngine.
#include <QBuffer>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "framework/qt/lazy/lazy_entry.h"
#include "framework/qt/web_page.h"

namespace fw::qt {

namespace {

// The name the backdrop script is stored under, so that a later setBackdrop can find and replace
// the script an earlier call installed.
constexpr const char* kBackdropScript = "quenlioBackdrop";

class WebEnginePage final : public WebPage {
  public:
    explicit WebEnginePage(QWidget* parent) : view_(new QWebEngineView(parent)) {
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        // The callbacks are read when the signal fires, so they may be set or changed after
        // construction.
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
    // The picture goes to the page's root element as a fixed background the size of the view:
    // scripted at once and again whenever a page's document is ready.
    void setBackdrop(const QImage& image) override {
        // Stays empty for a null image: the script then sets backgroundImage to '' and clears a
        // backdrop shown before.
        QString url;
        if (!image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            // The PNG bytes go into the page as a base64 data URL, so no file has to be served.
            image.save(&buffer, "PNG");
            url = QStringLiteral("url(data:image/png;base64,%1)")
                      .arg(QString::fromLatin1(png.toBase64()));
        }
        const QString source =
            QStringLiteral(
                "(function () { var s = document.documentElement && "
                "document.documentElement.style; if (!s) return; s.backgroundImage = '%1'; "
                "s.backgroundSize = '100vw 100vh'; s.backgroundRepeat = 'no-repeat'; "
                "s.backgroundAttachment = 'fixed'; })();")
                .arg(url);
        QWebEngineScriptCollection& scripts = view_->page()->scripts();
        // Removing every script of this name first leaves at most one backdrop script, however
        // often this is called.
        for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kBackdropScript)))
            scripts.remove(old);
        // A null image installs no script, so documents loaded later get no backdrop.
        if (!image.isNull()) {
            QWebEngineScript script;
            script.setName(QString::fromLatin1(kBackdropScript));
            script.setInjectionPoint(QWebEngineScript::DocumentReady);
            script.setWorldId(QWebEngineScript::ApplicationWorld);
            script.setSourceCode(source);
            scripts.insert(script);
        }
        // The stored script runs only when a later document is ready; running it now also sets the
        // backdrop of the document already shown.
        view_->page()->runJavaScript(source, QWebEngineScript::ApplicationWorld);
    }
    void runScript(const QString& script, std::function<void(const QVariant&)> done) override {
        if (done)
            view_->page()->runJavaScript(script, std::move(done));
        else
            view_->page()->runJavaScript(script);
    }

    void setInert(bool inert) override {
        // While inert, clicks pass through to the widgets beneath and the view takes no focus.
        view_->setAttribute(Qt::WA_TransparentForMouseEvents, inert);
        view_->setFocusPolicy(inert ? Qt::NoFocus : Qt::StrongFocus);
        // The focus proxy is the child that actually holds keyboard focus, so focus held there is
        // dropped as well.
        if (inert && view_->focusProxy()) view_->focusProxy()->clearFocus();
    }

  private:
    // When the parent deletes the view first, this reads null and the destructor's delete does
    // nothing.
    QPointer<QWebEngineView> view_;
};

}  // namespace

}  // namespace fw::qt

// C linkage keeps the symbol name plain, so the loader can resolve it as kMakeWebPage; the caller
// owns the page returned.
extern "C" Q_DECL_EXPORT fw::qt::WebPage* quenlioMakeWebPage(QWidget* parent) {
    return new fw::qt::WebEnginePage(parent);
}
