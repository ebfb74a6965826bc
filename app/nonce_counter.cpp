#include "app/nonce_counter.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>

#include "framework/store/property_store.h"

namespace quenlio {

namespace {

// The counter only grows and never passes the largest count. A stored text that is not a plain
// decimal count (a damaged store) tells nothing of the last value: the counter goes on from the
// current Unix time in milliseconds, above any count that one request at a time could have
// reached, so the exchange takes the next request.
std::uint64_t following(const std::optional<std::string>& stored) {
    if (!stored) return 1;
    std::uint64_t last = 0;
    const char* end = stored->data() + stored->size();
    if (auto [at, error] = std::from_chars(stored->data(), end, last);
        error != std::errc() || at != end) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        last = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    return last == std::numeric_limits<std::uint64_t>::max() ? last : last + 1;
}

}  // namespace

// The read belongs to the write transaction: a store's transaction takes its write lock before
// it reads, so no other draw can read the same last value in between.
std::string takeNextNonce(fw::PropertyStore& store) {
    std::string text;
    store.transaction([&] {
        text = std::to_string(following(store.get("nonce")));
        store.set("nonce", text);
    });
    return text;
}

}  // namespace quenlio
