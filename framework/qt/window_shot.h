#pragma once

#include <QImage>

class QWidget;

namespace fw::qt {

// The top-level window as a person sees it. On a real display the pixels are read back from the
// window system, so web views (composed apart from the other widgets) are there at their place in
// the stacking; elsewhere (the offscreen platform) the widgets are drawn into an image.
QImage shotOfWindow(QWidget* window);

}  // namespace fw::qt
