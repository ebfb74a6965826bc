#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

namespace fw::qt {

// A browser page in a widget. Qt WebEngine is large, so it lives in a module of its own that is
// loaded the first time a web view is shown (lazy_module.h); nothing here names it.
class WebPage {
  public:
    virtual ~WebPage() = default;
    // The page's widget, a child of the parent it was made with; it goes with this object.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void setZoom(double factor) = 0;
    virtual void setBackground(const QColor& colour) = 0;
    // A picture the page is drawn on, stretched over the view, on this and every later load;
    // a null image takes it away.
    virtual void setBackdrop(const QImage& image) = 0;
    virtual void runScript(const QString& script,
                           std::function<void(const QVariant&)> done = {}) = 0;
    // An inert page takes no mouse and no keyboard of its own: a click on it is a click on the
    // view, and it never holds the focus. No page offers the browser's own menu (back, reload,
    // save, view source), inert or not.
    virtual void setInert(bool inert) = 0;

    std::function<void()> onLoadStarted;
    std::function<void(bool ok)> onLoadFinished;
};

}  // namespace fw::qt
