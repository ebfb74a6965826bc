#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/ui/placement.h"
#include "framework/ui/ui.h"

class QWidget;

namespace fw {

class Scanner;

namespace qt {
class ScannerSheet;
}

struct RendererOptions {
    double scale = 2;            // device pixels per unit
    Size display{320, 480};      // the phone's display, in units
    std::string resourceRoot;    // holds img/; empty: QUENLIO_RESOURCES, else the source tree
    Scanner* scanner = nullptr;  // its captures are presented by the scanner sheet when given
};

// Draws the view model with Qt Widgets in one phone-shaped window and keeps it in step with the
// model: each change notification schedules one sync for the next turn of the event loop, which
// brings every widget of the open windows up to date, creating widgets for views that came into
// them and dropping those of views that left. It becomes the Ui's observer, text measure and web
// address hook for its lifetime. Needs a QApplication.
class QtRenderer {
  public:
    QtRenderer(Ui& ui, RendererOptions options);
    ~QtRenderer();
    QtRenderer(const QtRenderer&) = delete;
    QtRenderer& operator=(const QtRenderer&) = delete;

    // The phone window: the open windows stacked over the root background, top one in front.
    QWidget* window() const;
    void show();
    // Applies every pending change now instead of on the next turn of the event loop.
    void syncNow();
    // The widget that draws the view; null while the view is in no open window.
    QWidget* widgetFor(const View& v) const;
    qt::ScannerSheet* scannerSheet() const;
    // Where the keyboard is: a field's line edit, a control Tab reached, a sheet; else the window.
    QWidget* keyboardFocus() const;
    // Called once, after the window has been painted for the first time.
    void setOnFirstPaint(std::function<void()> callback);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw
