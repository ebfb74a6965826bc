/*
 * Classifies white space by code point and measures it at a byte position of UTF-8 text.
 * whiteSpaceLengthAt decodes at most one sequence of up to three bytes itself, passes the code
 * point to isWhiteSpace, and returns the sequence length on a match.
 */
#include "include/white_space.h"

bool isWhiteSpace(char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case U'\u00A0':
        case U'\u1680':
        case U'\u2028':
        case U'\u2029':
        case U'\u202F':
        case U'\u205F':
        case U'\u3000':
        case U'\uFEFF':
            return true;
        default:
            // This range covers the Unicode space separators from en quad to hair space.
            return c >= U'\u2000' && c <= U'\u200A';
    }
}

std::size_t whiteSpaceLengthAt(std::string_view utf8, std::size_t pos) {
    if (pos >= utf8.size()) return 0;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    auto continues = [&](std::size_t i) { return i < utf8.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(pos);
    // Every white-space character lies below U+10000, so one to three bytes cover them all.
    if (lead < 0x80) return isWhiteSpace(lead) ? 1 : 0;
    // Continuation bytes are checked only for the 10xxxxxx pattern; a truncated sequence or a lead
    // of four bytes gives 0.
    if (lead >= 0xC2 && lead <= 0xDF && continues(pos + 1)) {
        const char32_t c = ((lead & 0x1Fu) << 6) | (byte(pos + 1) & 0x3Fu);
        return isWhiteSpace(c) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF && continues(pos + 1) && continues(pos + 2)) {
        const char32_t c =
            ((lead & 0x0Fu) << 12) | ((byte(pos + 1) & 0x3Fu) << 6) | (byte(pos + 2) & 0x3Fu);
        return isWhiteSpace(c) ? 3 : 0;
    }
    return 0;
}
