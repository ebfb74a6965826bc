#include "include/base64.h"

#include <openssl/evp.h>

#include <cstdint>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// Position in the alphabet ("=" is 64), or -1 for any other byte.
std::int32_t sextet(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<std::int32_t>(at);
}

}  // namespace

std::string base64_decode(std::string_view text) {
    std::string bytes;
    if (text.empty()) return bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // Past the end a group is filled with "A", which counts 0.
        auto at = [&](std::size_t k) { return i + k < text.size() ? sextet(text[i + k]) : 0; };
        const std::int32_t h1 = at(0), h2 = at(1), h3 = at(2), h4 = at(3);
        // 32-bit arithmetic on purpose: a -1 sets every high bit and so spoils the group.
        const std::uint32_t bits =
            (static_cast<std::uint32_t>(h1) << 18) | (static_cast<std::uint32_t>(h2) << 12) |
            (static_cast<std::uint32_t>(h3) << 6) | static_cast<std::uint32_t>(h4);
        bytes.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (h3 == 64) continue;
        bytes.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (h4 == 64) continue;
        bytes.push_back(static_cast<char>(bits & 0xFF));
    }
    return bytes;
}

std::string base64_encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // EVP_EncodeBlock writes standard Base64 without line breaks, then a NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}
