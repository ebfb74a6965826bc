// The scanner's camera picture on Qt Multimedia, where it is installed.
#include <QImage>
#include <QWidget>
#include <functional>

#include "framework/qt/lazy/lazy_entry.h"

#ifdef QUENLIO_HAS_CAMERA

#include <QCamera>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <memory>

namespace {

// Reading a frame takes a while; a few tries a second find a code as fast as a hand holds it.
constexpr qint64 kSampleEveryMs = 200;

}  // namespace

extern "C" Q_DECL_EXPORT QWidget* quenlioMakeCameraPreview(
    QWidget* parent, std::function<bool(const QImage&)> onFrame) {
    if (QMediaDevices::videoInputs().isEmpty()) return nullptr;
    auto* video = new QVideoWidget(parent);
    video->setObjectName(QStringLiteral("scannerCamera"));
    auto* camera = new QCamera(QMediaDevices::defaultVideoInput(), video);
    auto* session = new QMediaCaptureSession(video);
    session->setCamera(camera);
    session->setVideoOutput(video);

    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto done = std::make_shared<bool>(false);
    QObject::connect(video->videoSink(), &QVideoSink::videoFrameChanged, video,
                     [clock, done, onFrame = std::move(onFrame)](const QVideoFrame& frame) {
                         if (*done || clock->elapsed() < kSampleEveryMs) return;
                         clock->restart();
                         *done =
                             onFrame(frame.toImage().convertToFormat(QImage::Format_Grayscale8));
                     });
    camera->start();
    return video;
}

#else

extern "C" Q_DECL_EXPORT QWidget* quenlioMakeCameraPreview(QWidget*,
                                                           std::function<bool(const QImage&)>) {
    return nullptr;
}

#endif
