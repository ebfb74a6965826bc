#include "framework/runtime/run.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <iostream>

#include "framework/qt/desktop.h"
#include "framework/qt/start_error.h"
#include "framework/runtime/program.h"

namespace fw {
namespace {

constexpr const char* kMeasureStartup = "--measure-startup";
constexpr const char* kAutomation = "--automation";

// Takes a flag of the desktop window alone out of the arguments; the settings never see it.
bool takeFlag(std::vector<std::string>& args, const char* flag) {
    const auto found = std::remove(args.begin(), args.end(), std::string(flag));
    const bool present = found != args.end();
    args.erase(found, args.end());
    return present;
}

bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Qt WebEngine's own sandbox cannot run as root; its GPU process has nothing to draw with here.
void prepareWebEngine() {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // Web views share their GL context with the widgets; it must be asked for before the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // On a real display the window is composed with OpenGL from the start: switching when the
    // first web view appears would destroy the X window and make it anew at another place. (The
    // offscreen platform has no screen to keep a window on, and cannot start that way.)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool realDisplay =
        platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    if (realDisplay && qEnvironmentVariableIsEmpty("QT_WIDGETS_RHI"))
        qputenv("QT_WIDGETS_RHI", "1");
}

// Whether this start opens the window (rather than running headless, under the driver or to time
// the start), so that a failure must be shown in it: started from a desktop, the app would
// otherwise never appear.
bool opensWindow(const std::vector<std::string>& args, const DesktopOptions& desktop) {
    const bool headless = std::find(args.begin(), args.end(), "--headless") != args.end();
    return !headless && !desktop.automation && !desktop.measureStartup && displayAvailable();
}

// The dialog of a start that failed before the window was made.
void showStartErrorAlone(char** argv, const std::string& message) {
    int qtArgc = 1;  // Qt sees the program's name alone: its xcb would take --display
    QApplication gui(qtArgc, argv);
    QApplication::setWindowIcon(qt::appIcon());
    qt::showStartError(message);
}

}  // namespace

int run(int argc, char** argv, const AppFactory& makeApp, const std::string& version) {
    const auto started = std::chrono::steady_clock::now();
    prepareProcess();
    std::vector<std::string> args(argv, argv + argc);
    DesktopOptions desktop{.measureStartup = takeFlag(args, kMeasureStartup),
                           .automation = takeFlag(args, kAutomation),
                           .started = started};

    int exitCode = 0;
    std::string error;
    const std::optional<Settings> settings = startSettings(args, version, exitCode, &error);
    if (!settings) {
        if (!error.empty() && opensWindow(args, desktop)) showStartErrorAlone(argv, error);
        return exitCode;
    }
    if (!settings->headless && !displayAvailable()) {
        std::cerr << "quenlio: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "unset).\nRun it under a virtual display with `xvfb-run scripts/run`, or "
                     "without a window with `scripts/run --headless`.\n";
        return 1;
    }
    runToExit([&] {
        if (settings->headless) return runHeadlessProgram(argv, *settings, makeApp);
        prepareWebEngine();
        int qtArgc = 1;  // Qt sees the program's name alone: its xcb would take --display
        QApplication gui(qtArgc, argv);
        QApplication::setWindowIcon(qt::appIcon());
        try {
            return runDesktop(*settings, makeApp, desktop);
        } catch (const std::runtime_error& e) {  // a StoreError is one
            std::cerr << "quenlio: " << e.what() << '\n';
            // A driver reads stderr instead.
            if (opensWindow(args, desktop)) qt::showStartError(e.what());
            return 1;
        }
    });
}

}  // namespace fw
