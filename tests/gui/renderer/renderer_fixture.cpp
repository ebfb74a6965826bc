/*
 * Gives each renderer case a window drawing a fresh model at kScale, with a temporary folder of
 * plain-colour pictures as its resource root, and the means to drive and inspect it. settle runs
 * the renderer's syncNow and then the event loop, and grab settles before it captures the window,
 * so a case should settle or grab after changing the model before it looks at widgets or pixels.
 * clickAt sends clicks through the window system. near and countNear compare the captured pixels
 * with expected colours.
 */
#include "renderer_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace quenlio::testing {

namespace {

void writePicture(const QString& path, QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path));
}

}  // namespace

// The pictures are written before the renderer is built, so they are already in the resource
// folder when it starts; reds.png is filled blue so that a pressed picture differs plainly from
// red.png.
RendererTest::RendererTest() {
    const QString img = resources.filePath(QStringLiteral("img"));
    QDir().mkpath(img);
    writePicture(img + "/red.png", {60, 60}, kRed);
    writePicture(img + "/reds.png", {60, 60}, kBlue);
    writePicture(img + "/green.png", {90, 30}, kGreen);
    renderer = std::make_unique<fw::QtRenderer>(
        ui, fw::RendererOptions{.scale = kScale,
                                .display = {320, 480},
                                .resourceRoot = resources.path().toStdString(),
                                .scanner = &scanner});
    renderer->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(renderer->window()));
}

// The renderer is reset by hand so that it goes before the posted deletions run, and all of this
// happens before the case's other members go.
RendererTest::~RendererTest() {
    renderer.reset();
    // Widgets dropped with deleteLater go now, before the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

fw::ViewPtr RendererTest::openWindow(const std::string& colour) {
    auto window = ui.window("window");
    window->setBackgroundColor(colour);
    ui.open(window);
    return window;
}

// The sync comes first so that the event loop then runs the paints it posted; deferred deletions
// are flushed last so widgets the sync dropped are gone before the case looks.
void RendererTest::settle() {
    renderer->syncNow();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage RendererTest::grab() {
    settle();
    return renderer->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QWidget* RendererTest::widget(const fw::ViewPtr& v) const {
    return renderer->widgetFor(*v);
}

// The default offset (-1, -1) means the widget's centre; a view with no widget gives the null
// point (0, 0).
QPoint RendererTest::pointIn(const fw::ViewPtr& v, QPoint offset) const {
    QWidget* w = widget(v);
    if (!w) return {};
    const QPoint local = offset == QPoint(-1, -1) ? w->rect().center() : offset;
    return w->mapTo(renderer->window(), local);
}

// Sent to the QWindow, the point is in window coordinates and goes to whatever widget lies there;
// processEvents lets the click's handlers run before the case checks them.
void RendererTest::clickAt(QPoint point) {
    QWindow* window = renderer->window()->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
}

// The condition is checked before the deadline, so one that already holds returns true without
// waiting; otherwise it polls every 20 ms.
bool RendererTest::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    return true;
}

// Each channel is compared on its own and alpha is ignored, so (0xd0, 0, 0) is near (0xd4, 3, 0)
// at the default 6.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The area is clipped to the image, so any part of it outside the picture counts nothing; bottom
// and right are inclusive, as QRect gives them.
int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) ++count;
    return count;
}

}  // namespace quenlio::testing
