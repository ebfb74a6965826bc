/*
 * Fills the settings with fixed test values and makes web views report their loads at once, before
 * any app is built on the platform.
 */
#include "framework/runtime/in_process_platform.h"

#include "framework/runtime/web_loads.h"

namespace fw {

InProcessPlatform::InProcessPlatform(const std::string& storePath) : store(storePath) {
    settings.exchange = "https://exchange.test";
    settings.site = "http://site.test";
    settings.shortAddressHost = "short.test";
    settings.appId = "0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e94";
    settings.dataDir = "/nonexistent";
    settings.device = {"iphone", "iPhone5,2", "00:11:22:33:44:55", 320, 568};
    reportWebLoadsAtOnce(ui, queue);
}

}  // namespace fw
