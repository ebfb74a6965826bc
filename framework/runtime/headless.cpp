/*
 * Builds a windowless platform on the stack, creates the app on it and runs the Qt event loop with
 * the automation server reading commands until the loop exits.
 */
#include "framework/runtime/headless.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "framework/core/qt_event_queue.h"
#include "framework/net/curl_transport.h"
#include "framework/runtime/automation_server.h"
#include "framework/runtime/web_loads.h"
#include "framework/store/data_folder.h"

namespace fw {

std::unique_ptr<PropertyStore> openDataStore(const Settings& settings) {
    return openDataFolderStore(settings.dataDir);
}

int runHeadless(const Settings& settings, const AppFactory& makeApp) {
    auto store = openDataStore(settings);
    Ui ui;
    QtEventQueue queue;
    ManualTimers timers;
    CurlTransport transport(settings.caFile);
    Scanner scanner;
    Platform platform{ui, queue, timers, transport, *store, scanner, settings};

    reportWebLoadsAtOnce(ui, queue);  // no page is drawn here

    auto app = makeApp(platform);
    AutomationServer automation(platform, timers);
    // Runs on the loop's first turn; the references it captures stay valid because exec returns
    // before they leave scope.
    QTimer::singleShot(0, [&store, &transport] {  // once the loop runs
        store->prepareForWrites();
        transport.prepare();
    });

    const int code = QCoreApplication::exec();
    // The app hears it is quitting while the platform parts it uses still exist.
    app->quitting();
    std::fflush(stdout);
    return code;
}

}  // namespace fw
