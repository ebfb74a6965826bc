#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fw {
class PendingSync;
class PropertyStore;
}  // namespace fw

namespace quenlio {

// The current Unix time in milliseconds: above any count that one request at a time could have
// reached, so the exchange takes the next request.
std::uint64_t unixMilliseconds();

// The last count of the stored text; 0 when there is none. A text that is not a plain decimal
// count (a damaged store) tells nothing of the last value: the count goes on from the current
// time.
std::uint64_t lastCount(const std::optional<std::string>& stored);

// The request counter "nonce", one for the installation: the next value as decimal text, read,
// raised by `floor` when given (a store that lost writes), counted on and stored in one store
// transaction, so that no two draws return the same value, even when two processes draw from one
// store at once. Durable when it returns; a StoreError when it could not be stored, and then
// nothing changed. With `durable`, it returns before the store's sync, which that then waits
// for: the value must not be used before.
std::string takeNextNonce(fw::PropertyStore& store,
                          const std::function<std::uint64_t(std::uint64_t)>& floor = {},
                          fw::PendingSync* durable = nullptr);

}  // namespace quenlio
