#pragma once

#include <functional>
#include <string>
#include <utility>

#include "framework/ui/ui.h"

namespace quenlio {

// The busy message a request put up: the one shown when the request is sent, or none when the
// indicator was hidden then.
inline std::string busyShownBy(const fw::ActivityIndicator& indicator) {
    return indicator.visible() ? indicator.message() : std::string();
}

// Hides the indicator when a completion or failure handler stops part-way and the indicator
// still shows the message its request put up. A newer operation's message stays: that
// operation's own completion hides it.
void hideBusyOfStoppedHandler(fw::ActivityIndicator& indicator, const std::string& shown);

// Wraps a completion or failure handler so that, whatever stops it, the busy message its
// request put up does not stay on screen. The failure itself still ends the handler.
template <typename Handler>
auto hidingBusyWhenStopped(fw::ActivityIndicator& indicator, std::string shown, Handler handler) {
    return [&indicator, shown = std::move(shown), handler = std::move(handler)](auto&&... args) {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (...) {
            hideBusyOfStoppedHandler(indicator, shown);
            throw;
        }
    };
}

}  // namespace quenlio
