#include "framework/qt/window_shot.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace fw::qt {

QImage shotOfWindow(QWidget* window) {
    // Pending paints reach the window system first.
    window->repaint();
    QScreen* screen = window->screen();
    if (screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const QPixmap shown = screen->grabWindow(window->winId());
        if (!shown.isNull()) return shown.toImage();
    }
    return window->grab().toImage();
}

}  // namespace fw::qt
