/*
 * Converts between byte strings and lowercase hex text for test fixtures; fromHex reads digit
 * pairs, toHex writes two digits per byte of any range of char-like values.
 */
#pragma once

#include <string>
#include <string_view>

// Hex fixtures for byte strings held in std::string.
inline std::string fromHex(std::string_view hex) {
    // Setting bit 0x20 folds letters to lowercase, so 'B' and 'b' both give 11.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    // An odd trailing digit is dropped: "abc" gives the single byte 0xab.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return bytes;
}

template <class Bytes>
std::string toHex(const Bytes& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const auto b : bytes) {
        // Going through unsigned char keeps bytes such as 0xe9 from becoming negative indexes.
        const auto value = static_cast<unsigned char>(b);
        hex.push_back(kHex[value >> 4]);
        hex.push_back(kHex[value & 0x0F]);
    }
    return hex;
}
