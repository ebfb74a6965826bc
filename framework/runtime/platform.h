#pragma once

#include <memory>

#include "framework/core/event_queue.h"
#include "framework/core/timers.h"
#include "framework/device/settings.h"
#include "framework/net/http.h"
#include "framework/scan/scanner.h"
#include "framework/store/property_store.h"
#include "framework/ui/ui.h"

namespace fw {

// Everything the app may use of the platform, handed to its start-up unit once.
struct Platform {
    Ui& ui;
    EventQueue& queue;
    Timers& timers;
    HttpTransport& transport;
    PropertyStore& store;
    Scanner& scanner;
    const Settings& settings;

    HttpClientPtr createHttpClient() const { return std::make_shared<HttpClient>(transport); }
    const DeviceFacts& device() const { return settings.device; }
};

// The app's start-up unit, as the runner sees it: built once, before any event is delivered.
class AppBase {
  public:
    virtual ~AppBase() = default;
    // Called once the event loop has ended, while the platform is still whole: the last chance
    // to write to the store.
    virtual void quitting() {}
};

}  // namespace fw
