#pragma once

#include <string>

#include "framework/core/event_queue.h"
#include "framework/core/timers.h"
#include "framework/device/settings.h"
#include "framework/net/scripted_transport.h"
#include "framework/runtime/platform.h"
#include "framework/scan/scanner.h"
#include "framework/store/sqlite_store.h"
#include "framework/ui/ui.h"

namespace fw {

// The whole platform in one process with nothing outside it, for tests, fuzz targets and
// benchmarks: a manual event queue and clock, a transport the caller answers, a property store
// in memory (or in the file given), a scanner the caller answers, web views that report their
// loads at once, and settings that name hosts under ".test" (never resolved) and an iPhone of
// 320 x 568. Change the settings before the app is built on `platform`.
struct InProcessPlatform {
    explicit InProcessPlatform(const std::string& storePath = ":memory:");
    InProcessPlatform(const InProcessPlatform&) = delete;
    InProcessPlatform& operator=(const InProcessPlatform&) = delete;

    Settings settings;
    Ui ui;
    ManualEventQueue queue;
    ManualTimers timers;
    ScriptedTransport transport;
    SqliteStore store;
    Scanner scanner;
    Platform platform{ui, queue, timers, transport, store, scanner, settings};
};

}  // namespace fw
