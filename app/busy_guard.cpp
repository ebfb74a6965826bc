/*
 * Hides a stopped handler's indicator only while it still shows that request's message.
 */
#include "app/busy_guard.h"

namespace quenlio {

void hideBusyOfStoppedHandler(fw::ActivityIndicator& indicator, const std::string& shown) {
    if (!shown.empty() && indicator.visible() && indicator.message() == shown) indicator.hide();
}

}  // namespace quenlio
