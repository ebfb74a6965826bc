#pragma once

#include <functional>

namespace fw {

// Runs one event handler. An exception escaping it ends that handler at that point: what it did
// before stays done, nothing is shown, and the event loop goes on with the next event.
void contained(const std::function<void()>& handler) noexcept;

}  // namespace fw
