#include "app/nonce_counter.h"

#include <charconv>
#include <chrono>
#include <limits>

#include "framework/store/property_store.h"

namespace quenlio {

std::uint64_t unixMilliseconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint64_t lastCount(const std::optional<std::string>& stored) {
    if (!stored) return 0;
    std::uint64_t last = 0;
    const char* end = stored->data() + stored->size();
    if (auto [at, error] = std::from_chars(stored->data(), end, last);
        error != std::errc() || at != end)
        return unixMilliseconds();
    return last;
}

// The read belongs to the write transaction: a store's transaction takes its write lock before
// it reads, so no other draw can read the same last value in between. The counter only grows and
// never passes the largest count.
std::string takeNextNonce(fw::PropertyStore& store,
                          const std::function<std::uint64_t(std::uint64_t)>& floor,
                          fw::PendingSync* durable) {
    std::string text;
    const auto draw = [&] {
        std::uint64_t last = lastCount(store.get("nonce"));
        if (floor) last = floor(last);
        text = std::to_string(last == std::numeric_limits<std::uint64_t>::max() ? last : last + 1);
        store.set("nonce", text);
    };
    if (durable)
        *durable = store.transactionSyncedLater(draw);
    else
        store.transaction(draw);
    return text;
}

}  // namespace quenlio
