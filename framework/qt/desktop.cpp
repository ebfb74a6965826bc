#include "framework/qt/desktop.h"

#include <unistd.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/core/qt_event_queue.h"
#include "framework/core/qt_timers.h"
#include "framework/net/curl_transport.h"
#include "framework/qt/qt_renderer.h"
#include "framework/qt/window_scale.h"
#include "framework/qt/window_shot.h"
#include "framework/runtime/automation_server.h"
#include "framework/runtime/exit_when_done.h"
#include "framework/runtime/headless.h"

namespace fw {

namespace {

// Milliseconds since the kernel started this process (10 ms steps), so the figure includes the
// loading of the Qt libraries before main.
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Field 22, the start time in clock ticks after boot; the name (field 2) was skipped above.
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// --scale when given, else the largest that lets the window fit the screen's free area.
double windowScale(const Settings& settings) {
    if (settings.scale) return *settings.scale;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The offscreen platform's screen is a made-up size that nobody looks at.
    if (!screen || QGuiApplication::platformName() == QLatin1String("offscreen")) return 2;
    return qt::fittingScale({settings.device.displayWidth, settings.device.displayHeight},
                            screen->availableGeometry().size());
}

}  // namespace

int runDesktop(const Settings& settings, const AppFactory& makeApp, const DesktopOptions& options) {
    auto store = openDataStore(settings);
    Ui ui;
    QtEventQueue queue;
    // Under automation the window runs on the driver's manual clock, like a headless run.
    QtTimers realTimers;
    ManualTimers manualTimers;
    Timers& timers = options.automation ? static_cast<Timers&>(manualTimers) : realTimers;
    CurlTransport transport(settings.caFile);
    Scanner scanner;
    Platform platform{ui, queue, timers, transport, *store, scanner, settings};
    QtRenderer renderer(ui, RendererOptions{.scale = windowScale(settings),
                                            .display = {settings.device.displayWidth,
                                                        settings.device.displayHeight},
                                            .scanner = &scanner});
    if (options.measureStartup) {
        renderer.setOnFirstPaint([started = options.started] {
            const double sinceMain = std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - started)
                                         .count();
            std::printf("first paint after %.0f ms (%.0f ms after the process started)\n",
                        sinceMain, msSinceProcessStart());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    } else {
        renderer.setOnFirstPaint([&store, &transport] {
            store->prepareForWrites();
            transport.prepare();
        });
    }
    auto app = makeApp(platform);
    // The window honours the setting that ends the app when the logged-in window closes.
    ExitWhenDone exitWhenDone(platform);
    renderer.show();
    std::unique_ptr<AutomationServer> automation;
    if (options.automation) {
        automation = std::make_unique<AutomationServer>(platform, manualTimers);
        automation->driver().setScreenshot([&renderer](const std::string& path) {
            renderer.syncNow();
            return qt::shotOfWindow(renderer.window()).save(QString::fromStdString(path), "PNG");
        });
    }
    const int code = QApplication::exec();
    app->quitting();
    return code;
}

}  // namespace fw
