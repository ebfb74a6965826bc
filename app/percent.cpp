/*
 * Percent-encodes UTF-8 text byte by byte and decodes scanned text back to UTF-8. Both encoders
 * share one template whose predicate picks the bytes kept as they are, so they differ only in that
 * set. The decoder converts to UTF-16 first and reads fixed-width hex runs through hexAt, so a bad
 * or short escape is kept as plain text.
 */
#include "app/percent.h"

#include <optional>

#include "include/utf16.h"

namespace {

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

template <class KeepsByte>
std::string percentEncode(std::string_view utf8, KeepsByte keeps) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte becomes at most three characters, so reserving three times the input avoids any
    // regrowth.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (keeps(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // The high nibble comes first: a space, 0x20, becomes "%20", and "é" (UTF-8 C3 A9)
            // becomes "%C3%A9".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<unsigned> hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return std::nullopt;
}

// The number written by `count` hex digits at `pos`, or nothing when they are not all there.
std::optional<char16_t> hexAt(std::u16string_view text, std::size_t pos, std::size_t count) {
    // A run that would pass the end of the text fails before any digit is read, so "%4" at the end
    // stays as it is.
    if (pos + count > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const std::optional<unsigned> digit = hexValue(text[i]);
        if (!digit) return std::nullopt;
        value = value * 16 + *digit;
    }
    return static_cast<char16_t>(value);
}

}  // namespace

std::string percentEncodeValue(std::string_view utf8) {
    return percentEncode(utf8, [](unsigned char c) {
        return isAsciiAlphanumeric(c) ||
               std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

std::string percentEncodePathSegment(std::string_view utf8) {
    // Here even - _ . stay encoded: "a-b" becomes "a%2Db".
    return percentEncode(utf8, isAsciiAlphanumeric);
}

std::string percentDecodeScan(std::string_view text) {
    // Decoding works on UTF-16 code units, so "%uD83D%uDE00" joins into one character.
    const std::u16string units = utf8ToUtf16(text);
    std::u16string decoded;
    decoded.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'%') {
            // A "%u" whose four digits are missing falls through to the two-digit case, which then
            // fails on the 'u', so the '%' is kept: "%u12" stays "%u12".
            if (i + 1 < units.size() && units[i + 1] == u'u') {
                if (const auto unit = hexAt(units, i + 2, 4)) {
                    decoded.push_back(*unit);
                    // Together with the loop's ++i this skips all six units of "%uXXXX"; "%u00e9"
                    // becomes U+00E9.
                    i += 5;
                    continue;
                }
            }
            if (const auto unit = hexAt(units, i + 1, 2)) {
                decoded.push_back(*unit);
                // With ++i this skips the three units of "%XX"; "%41" becomes "A".
                i += 2;
                continue;
            }
        }
        decoded.push_back(units[i]);
    }
    return utf16ToUtf8(decoded);
}
