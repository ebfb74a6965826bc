#pragma once

#include <chrono>

#include "framework/device/settings.h"
#include "framework/runtime/app_factory.h"

namespace fw {

// Runs the app in its phone window on the real clock and network. Needs a QApplication; returns
// the exit code. With `measureStartup` it prints the time from `started` (and from the process's
// start) to the first painted frame and quits. Throws StoreError when the property store cannot
// be opened, std::runtime_error when the extra CA file holds no certificate.
struct DesktopOptions {
    bool measureStartup = false;  // print the time to the first painted frame and quit
    bool automation = false;      // the automation driver on stdin, on the manual clock
    std::chrono::steady_clock::time_point started;
};

int runDesktop(const Settings& settings, const AppFactory& makeApp, const DesktopOptions& options);

}  // namespace fw
