#pragma once

#include <chrono>

#include "framework/device/settings.h"
#include "framework/runtime/app_factory.h"

namespace fw {

// Runs the app in its phone window on the real clock and network. Needs a QApplication; returns
// the exit code. With `measureStartup` it prints the time from `started` (and from the process's
// start) to the first painted frame and quits. Throws StoreError when the property store cannot
// be opened, std::runtime_error when the extra CA file holds no certificate.
int runDesktop(const Settings& settings, const AppFactory& makeApp, bool measureStartup,
               std::chrono::steady_clock::time_point started);

}  // namespace fw
