#pragma once

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The stored-secret container: the API secret encrypted with AES-128 in counter mode under a
// key made from the PIN, behind an 8-byte counter nonce, written as Base64. Containers already
// on devices must keep opening, so every byte of the layout is fixed:
//   bytes 0-1  clock milliseconds mod 1000, little-endian
//   bytes 2-3  a random number 0..65534, little-endian
//   bytes 4-7  clock seconds since 1970 (low 32 bits), little-endian
//   bytes 8-   the Utf8::encode bytes of the plaintext XOR the keystream
// Keystream block b is AES-128 of (nonce bytes 0-7, then b as a 64-bit big-endian number).
// There is no salt and no integrity check: a wrong PIN opens the container to other text, and
// only the exchange's refusal of a request signed with it tells.
namespace Aes {

using Block = std::array<std::uint8_t, 16>;

// The AES-128 round keys of one key, held in an OpenSSL cipher context that clears them when it
// is freed. Move-only.
class KeySchedule {
  public:
    explicit KeySchedule(const Block& key);
    Block encrypt(const Block& input) const;

  private:
    struct FreeContext {
        void operator()(EVP_CIPHER_CTX* context) const;
    };
    std::unique_ptr<EVP_CIPHER_CTX, FreeContext> context_;
};

// KeyExpansion of FIPS-197 for a 128-bit key.
KeySchedule keyExpansion(const Block& key);

// Cipher of FIPS-197: one 16-byte block, bytes in the standard's column order.
Block cipher(const Block& input, const KeySchedule& keySchedule);

namespace Ctr {

using Nonce = std::array<std::uint8_t, 8>;

// What makes each container's nonce: the clock and a random number. Tests fix both.
struct Entropy {
    std::function<std::int64_t()> milliseconds;  // since 1970-01-01 00:00 UTC
    std::function<std::uint16_t()> random;       // uniform over 0..65534
};

// The system clock and OpenSSL's generator.
Entropy systemEntropy();

// Container bytes 0-7 for a clock reading and a random number.
Nonce makeNonce(std::int64_t milliseconds, std::uint16_t random);

// Counter block `blockNumber` of a container.
Block counterBlock(const Nonce& nonce, std::uint64_t blockNumber);

// The cipher key of a PIN: P = the first 16 bytes of Utf8::encode(PIN), zero-filled; the key is
// P encrypted under P. The caller wipes the result.
Block pinKey(std::u16string_view password);

// Encrypts a plaintext under a PIN into the stored Base64 text. Only nBits 128 is supported;
// any other size gives an empty text. Never reports an error.
std::string encrypt(std::u16string_view plaintext, std::u16string_view password, int nBits);
std::string encrypt(std::u16string_view plaintext, std::u16string_view password, int nBits,
                    const Entropy& entropy);

// Opens a stored text under a PIN. A wrong PIN gives unrelated text, never an error; only
// nBits 128 is supported, any other size gives an empty text.
std::u16string decrypt(std::string_view stored, std::u16string_view password, int nBits);

}  // namespace Ctr
}  // namespace Aes

// Base64 of bytes as they are (RFC 4648), the coder of the container.
namespace Base64 {
std::string encode(std::string_view bytes);
// Full groups decode as the standard says; a text the container did not write still gives
// bytes (see base64_decode) and never an error.
std::string decode(std::string_view text);
}  // namespace Base64

// The container's text coder. encode writes each UTF-16 code unit on its own in one to three
// bytes, so a surrogate pair takes six bytes rather than UTF-8's four; for text without
// surrogates that is standard UTF-8. decode joins three-byte groups first, then two-byte pairs
// over that result; every other byte becomes the code unit of its value. Nothing is rejected.
namespace Utf8 {
std::string encode(std::u16string_view text);
std::u16string decode(std::string_view bytes);
}  // namespace Utf8
