/*
 * Implements the stored-secret container described in the header. encrypt turns the PIN into a key
 * with pinKey, builds a nonce from the Entropy clock and random number, XORs the Utf8-encoded
 * plaintext with the counter-mode keystream, puts the 8 nonce bytes in front and Base64-encodes
 * the result. decrypt undoes the Base64, splits off the nonce and applies the same keystream,
 * since XOR is its own inverse, then decodes the text. KeySchedule holds an OpenSSL ECB context
 * used as the bare block cipher, and each keystream block is one cipher call on a counterBlock.
 * Buffers holding key or plaintext bytes are handed to WipeOnExit guards.
 */
#include "include/aes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>

#include "include/base64.h"
#include "include/wipe.h"

namespace Aes {

void KeySchedule::FreeContext::operator()(EVP_CIPHER_CTX* context) const {
    EVP_CIPHER_CTX_free(context);  // clears the round keys
}

// The key is loaded once and padding is turned off, so each later 16-byte update returns exactly
// one encrypted block; any failed step throws rather than leaving a half-made schedule.
KeySchedule::KeySchedule(const Block& key) : context_(EVP_CIPHER_CTX_new()) {
    // ECB without padding over single blocks is the bare block cipher.
    if (!context_ ||
        EVP_EncryptInit_ex(context_.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context_.get(), 0) != 1) {
        throw std::runtime_error("AES-128 is not available");
    }
}

Block KeySchedule::encrypt(const Block& input) const {
    Block output{};
    int length = 0;
    // With ECB and no padding, 16 bytes in must give 16 bytes out; any other length is treated as
    // a failure.
    if (EVP_EncryptUpdate(context_.get(), output.data(), &length, input.data(),
                          static_cast<int>(input.size())) != 1 ||
        length != static_cast<int>(output.size())) {
        throw std::runtime_error("AES-128 failed");
    }
    return output;
}

KeySchedule keyExpansion(const Block& key) {
    return KeySchedule(key);
}

Block cipher(const Block& input, const KeySchedule& keySchedule) {
    return keySchedule.encrypt(input);
}

namespace Ctr {
namespace {

constexpr int kSupportedBits = 128;

std::int64_t systemMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint16_t systemRandom() {
    // Two random bytes give 0..65535, and 0xFFFF is drawn again, so the result is uniform over
    // 0..65534 as Entropy promises. If RAND_bytes fails, std::random_device supplies a value in
    // the same range instead.
    for (;;) {
        std::array<unsigned char, 2> bytes{};
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            // Encryption reports no error; the nonce only has to differ between containers.
            std::random_device device;
            return static_cast<std::uint16_t>(
                std::uniform_int_distribution<unsigned>(0, 0xFFFE)(device));
        }
        // Little-endian: bytes 0x34, 0x12 give 0x1234.
        const auto value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
        // Dropping the one value above the range keeps the rest uniform.
        if (value != 0xFFFF) return value;
    }
}

// XORs the bytes in place with the keystream of the nonce.
void applyKeystream(std::string& bytes, const Nonce& nonce, const KeySchedule& keySchedule) {
    Block keystream{};
    WipeOnExit wipeKeystream(keystream);
    std::uint64_t blockNumber = 0;
    // Block numbers count 0, 1, 2 and so on, one per 16 bytes. For 20 bytes, block 1 starts at
    // offset 16 with count 4, so only its first 4 keystream bytes are used.
    for (std::size_t offset = 0; offset < bytes.size(); offset += 16, ++blockNumber) {
        keystream = cipher(counterBlock(nonce, blockNumber), keySchedule);
        const std::size_t count = std::min<std::size_t>(16, bytes.size() - offset);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[offset + i] = static_cast<char>(bytes[offset + i] ^ keystream[i]);
        }
    }
}

}  // namespace

Entropy systemEntropy() {
    return Entropy{systemMilliseconds, systemRandom};
}

Nonce makeNonce(std::int64_t milliseconds, std::uint16_t random) {
    // Division truncates toward zero, so a negative reading needs the correction below. For -1 ms:
    // seconds 0 and part -1 become part 999 and seconds -1, stored as 0xFFFFFFFF. For 5123 ms:
    // part 123, seconds 5.
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t millisecondPart = milliseconds % 1000;
    if (millisecondPart < 0) {  // a clock before 1970 still gives 0..999
        millisecondPart += 1000;
        --seconds;
    }
    // Only the low 32 bits of the seconds fit in bytes 4-7.
    const auto secondsLow = static_cast<std::uint32_t>(seconds);
    const auto ms = static_cast<std::uint16_t>(millisecondPart);
    return Nonce{static_cast<std::uint8_t>(ms & 0xFF),
                 static_cast<std::uint8_t>(ms >> 8),
                 static_cast<std::uint8_t>(random & 0xFF),
                 static_cast<std::uint8_t>(random >> 8),
                 static_cast<std::uint8_t>(secondsLow & 0xFF),
                 static_cast<std::uint8_t>((secondsLow >> 8) & 0xFF),
                 static_cast<std::uint8_t>((secondsLow >> 16) & 0xFF),
                 static_cast<std::uint8_t>(secondsLow >> 24)};
}

Block counterBlock(const Nonce& nonce, std::uint64_t blockNumber) {
    Block block{};
    std::copy(nonce.begin(), nonce.end(), block.begin());
    // Fills bytes 15 down to 8 from the low end, so the counter is big-endian. Block 258 gives
    // byte 14 = 0x01, byte 15 = 0x02, and bytes 8-13 = 0.
    for (int i = 15; i >= 8; --i, blockNumber >>= 8) {
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(blockNumber & 0xFF);
    }
    return block;
}

Block pinKey(std::u16string_view password) {
    std::string encoded = Utf8::encode(password);
    WipeOnExit wipeEncoded(encoded);
    Block p{};
    WipeOnExit wipeP(p);
    // A PIN whose encoding is longer than 16 bytes is cut to 16; a shorter one leaves the rest of
    // p zero.
    std::copy_n(encoded.begin(), std::min(encoded.size(), p.size()), p.begin());
    return cipher(p, keyExpansion(p));
}

std::string encrypt(std::u16string_view plaintext, std::u16string_view password, int nBits) {
    return encrypt(plaintext, password, nBits, systemEntropy());
}

std::string encrypt(std::u16string_view plaintext, std::u16string_view password, int nBits,
                    const Entropy& entropy) {
    if (nBits != kSupportedBits) return {};
    std::string bytes = Utf8::encode(plaintext);
    WipeOnExit wipeBytes(bytes);
    Block key = pinKey(password);
    WipeOnExit wipeKey(key);
    const std::int64_t now = entropy.milliseconds();
    const Nonce nonce = makeNonce(now, entropy.random());
    // The temporary KeySchedule lives until the end of this full expression, which covers the
    // whole keystream pass.
    applyKeystream(bytes, nonce, keyExpansion(key));
    std::string container(nonce.begin(), nonce.end());
    container += bytes;
    return Base64::encode(container);
}

std::u16string decrypt(std::string_view stored, std::u16string_view password, int nBits) {
    if (nBits != kSupportedBits) return {};
    std::string bytes = Base64::decode(stored);
    WipeOnExit wipeBytes(bytes);
    // Eight bytes or fewer hold no body beyond the nonce, so an empty text comes back. An empty or
    // very short stored text also ends here.
    if (bytes.size() <= 8) return {};
    Block key = pinKey(password);
    WipeOnExit wipeKey(key);
    Nonce nonce{};
    std::copy_n(bytes.begin(), nonce.size(), nonce.begin());
    std::string body = bytes.substr(nonce.size());
    WipeOnExit wipeBody(body);
    applyKeystream(body, nonce, keyExpansion(key));
    return Utf8::decode(body);
}

}  // namespace Ctr
}  // namespace Aes

namespace Base64 {

std::string encode(std::string_view bytes) {
    return base64_encode(bytes);
}

std::string decode(std::string_view text) {
    return base64_decode(text);
}

}  // namespace Base64

namespace Utf8 {

std::string encode(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 3);
    for (const char16_t c : text) {
        // One byte below 0x80, two below 0x800, otherwise three. U+00E9 becomes C3 A9, and U+20AC
        // becomes E2 82 AC.
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {  // surrogate halves too, each on its own
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

std::u16string decode(std::string_view bytes) {
    auto inRange = [](unsigned value, unsigned low, unsigned high) {
        return value >= low && value <= high;
    };
    // Pass 1: three-byte groups, scanning left to right without overlap.
    std::u16string joined;
    WipeOnExit wipeJoined(joined);
    joined.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto x = static_cast<unsigned char>(bytes[i]);
        // A group needs two more bytes after a lead byte in E0..EF, and both must be in 80..BF.
        // For example, E2 82 AC becomes unit 0x20AC.
        if (i + 2 < bytes.size() && inRange(x, 0xE0, 0xEF)) {
            const auto y = static_cast<unsigned char>(bytes[i + 1]);
            const auto z = static_cast<unsigned char>(bytes[i + 2]);
            if (inRange(y, 0x80, 0xBF) && inRange(z, 0x80, 0xBF)) {
                joined.push_back(
                    static_cast<char16_t>(((x & 0x0F) << 12) | ((y & 0x3F) << 6) | (z & 0x3F)));
                i += 3;
                continue;
            }
        }
        // Any other byte becomes the unit of its value. Each byte gives at most one unit, so the
        // output is never longer than the input.
        joined.push_back(x);
        ++i;
    }
    // Pass 2: two-unit pairs over pass 1's result, so a unit pass 1 made can join a pair.
    std::u16string text;
    text.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size();) {
        const char16_t x = joined[i];
        // C3 and A9 left over from pass 1 join into 0xE9 here. Because the pairs are formed from
        // pass 1 units, a unit in C0..DF that pass 1 made from three bytes can also pair with the
        // next unit.
        if (i + 1 < joined.size() && inRange(x, 0xC0, 0xDF) && inRange(joined[i + 1], 0x80, 0xBF)) {
            text.push_back(static_cast<char16_t>(((x & 0x1F) << 6) | (joined[i + 1] & 0x3F)));
            i += 2;
            continue;
        }
        text.push_back(x);
        ++i;
    }
    return text;
}

}  // namespace Utf8
