#include "framework/qt/window_shot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace fw::qt {

QImage shotOfWindow(QWidget* window) {
    // Pending paints reach the window system first, on the event loop's own path: a forced
    // repaint() would flush the widgets without the web views' pictures.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    QScreen* screen = window->screen();
    if (screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const QPixmap shown = screen->grabWindow(window->winId());
        if (!shown.isNull()) return shown.toImage();
    }
    return window->grab().toImage();
}

}  // namespace fw::qt
