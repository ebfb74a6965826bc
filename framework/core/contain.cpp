#include "framework/core/contain.h"

namespace fw {

void contained(const std::function<void()>& handler) noexcept {
    if (!handler) return;
    try {
        handler();
    } catch (...) {
        // Deliberately swallowed: a failing handler must never take the app down.
    }
}

}  // namespace fw
