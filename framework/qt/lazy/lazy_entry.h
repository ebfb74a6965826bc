#pragma once

#include <QImage>
#include <functional>

class QWidget;

namespace fw::qt {

class WebPage;

// The entry points of the module, looked up by name.
inline constexpr const char* kMakeWebPage = "quenlioMakeWebPage";
inline constexpr const char* kMakeCameraPreview = "quenlioMakeCameraPreview";
using MakeWebPageFn = WebPage* (*)(QWidget* parent);
using MakeCameraPreviewFn = QWidget* (*)(QWidget* parent,
                                         std::function<bool(const QImage&)> onFrame);

}  // namespace fw::qt
