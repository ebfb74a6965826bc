#pragma once

#include <openssl/crypto.h>

// Overwrites a buffer that held key material or a secret, in a way the optimiser keeps.
template <class Buffer>
void wipe(Buffer& buffer) {
    if (!buffer.empty()) {
        OPENSSL_cleanse(buffer.data(), buffer.size() * sizeof(*buffer.data()));
    }
}

// Wipes a buffer when the scope that owns it ends, on every path out of it.
template <class Buffer>
class WipeOnExit {
  public:
    explicit WipeOnExit(Buffer& buffer) : buffer_(buffer) {}
    ~WipeOnExit() { wipe(buffer_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

  private:
    Buffer& buffer_;
};
