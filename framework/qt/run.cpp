#include "framework/runtime/run.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "framework/qt/desktop.h"
#include "framework/qt/start_error.h"
#include "framework/runtime/headless.h"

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

// A crash must not write the decrypted secret or the PIN to disk, in any build.
void disableCoreDumps() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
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

// Nothing is logged: Qt's own warnings (which may quote addresses or answers) go nowhere. A fatal
// one ends the program, so it says why on stderr, after the platform plugin's warnings, which name
// the cause (a display that cannot be reached); none of them holds a secret.
void silenceQtMessages() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
        static std::mutex guard;  // messages may come from any thread
        static QStringList platformWarnings;
        const std::lock_guard lock(guard);
        if (type == QtFatalMsg) {
            for (const QString& warning : platformWarnings)
                std::cerr << "quenlio: " << warning.toStdString() << '\n';
            std::cerr << "quenlio: " << message.toStdString() << '\n';
        } else if (context.category && std::string_view(context.category).starts_with("qt.qpa") &&
                   platformWarnings.size() < 4) {
            platformWarnings << message;
        }
    });
}

}  // namespace

int run(int argc, char** argv, const AppFactory& makeApp, const std::string& version) {
    const auto started = std::chrono::steady_clock::now();
    disableCoreDumps();
    silenceQtMessages();
    std::vector<std::string> args(argv, argv + argc);
    DesktopOptions desktop{.measureStartup = takeFlag(args, kMeasureStartup),
                           .automation = takeFlag(args, kAutomation),
                           .started = started};

    SettingsResult parsed = parseSettings(args, version);
    if (!parsed.settings) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const Settings& settings = *parsed.settings;
    if (!settings.headless && !displayAvailable()) {
        std::cerr << "quenlio: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "unset).\nRun it under a virtual display with `xvfb-run scripts/run`, or "
                     "without a window with `scripts/run --headless`.\n";
        return 1;
    }
    // Qt sees the program's name alone: every flag is ours (Qt's xcb would take --display).
    int qtArgc = 1;
    int code = 0;
    try {
        if (settings.headless) {
            QCoreApplication core(qtArgc, argv);
            code = runHeadless(settings, makeApp);
        } else {
            prepareWebEngine();
            QApplication gui(qtArgc, argv);
            QApplication::setWindowIcon(qt::appIcon());
            try {
                code = runDesktop(settings, makeApp, desktop);
            } catch (const std::runtime_error& e) {  // a StoreError is one
                std::cerr << "quenlio: " << e.what() << '\n';
                // Started from a desktop, the app would otherwise never appear. A driver
                // reads stderr instead.
                if (!desktop.automation && !desktop.measureStartup) qt::showStartError(e.what());
                return 1;
            }
        }
    } catch (const std::runtime_error& e) {
        std::cerr << "quenlio: " << e.what() << '\n';
        return 1;
    }
    std::fflush(stdout);
    // The stdin reader thread may still be waiting for a line; end without unwinding it.
    std::_Exit(code);
}

}  // namespace fw
