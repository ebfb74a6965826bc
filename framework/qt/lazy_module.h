#pragma once

#include <QImage>
#include <functional>
#include <memory>

class QWidget;

namespace fw::qt {

class WebPage;

// The parts of the window that need large libraries (Qt WebEngine, Qt Multimedia), loaded from
// their module when first needed so that the window opens without them.

// A browser page in `parent`; null when the module cannot be loaded.
std::unique_ptr<WebPage> makeWebPage(QWidget* parent);

// A live camera picture in `parent`, handing each frame it samples to `onFrame` (greyscale) until
// that returns true; null where there is no camera, no Qt Multimedia or no module. The camera stops
// when the widget is destroyed.
QWidget* makeCameraPreview(QWidget* parent, std::function<bool(const QImage&)> onFrame);

}  // namespace fw::qt
