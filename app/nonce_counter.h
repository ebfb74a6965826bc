#pragma once

#include <string>

namespace fw {
class PropertyStore;
}

namespace quenlio {

// The request counter "nonce", one for the installation: the next value as decimal text, read,
// counted on and stored in one store transaction, so that no two draws return the same value,
// even when two processes draw from one store at once. Durable when it returns; a StoreError
// when it could not be stored, and then nothing changed.
std::string takeNextNonce(fw::PropertyStore& store);

}  // namespace quenlio
