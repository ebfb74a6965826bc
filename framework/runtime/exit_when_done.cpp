/*
 * Checks each time the event loop is about to wait whether a window asked the app to end and
 * nothing is left for the user, and if so ends the loop once with status 0.
 */
#include "framework/runtime/exit_when_done.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

namespace fw {

bool nothingLeftForTheUser(const Platform& platform) {
    return platform.ui.openWindows().empty() && platform.ui.alerts().empty() &&
           platform.transport.inFlight() == 0 && platform.queue.idle() &&
           !platform.scanner.pending();
}

struct ExitWhenDone::Impl {
    QObject context;  // ends the connection with this object
    // Set when exit is called, so waits before the loop actually ends do not call it again.
    bool exiting = false;
};

ExitWhenDone::ExitWhenDone(const Platform& platform) : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        &impl->context, [impl, &platform] {
            if (impl->exiting || !platform.ui.exitAsked() || !nothingLeftForTheUser(platform))
                return;
            impl->exiting = true;
            QCoreApplication::exit(0);
        });
}

ExitWhenDone::~ExitWhenDone() = default;

}  // namespace fw
