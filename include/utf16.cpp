/*
 * Converts between UTF-8 and UTF-16. utf8ToUtf16 decodes one sequence at a time and checks each
 * continuation byte against a range, so over-long forms, values past U+10FFFF, bad bytes and
 * truncated sequences become U+FFFD, while encoded surrogates are accepted; appendCodePoint splits
 * values above U+FFFF into surrogate pairs. utf16ToUtf8 joins only a high surrogate that is
 * directly followed by a low one, and encodes every other unit, a lone surrogate included, in up
 * to three bytes.
 */
#include "include/utf16.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void appendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // For U+1F600 the offset is 0xF600: its top ten bits, 0x3D, give 0xD83D, and its low ten bits,
    // 0x200, give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int continuation = 0;
        char32_t c = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads 0xC0 and 0xC1, 0xF5 and above, and stray continuation bytes reach the else branch,
        // each as a single U+FFFD.
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            c = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;  // over-long below U+0800; surrogates (ED A0..) pass
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            c = lead & 0x07;
            if (lead == 0xF0) low = 0x90;   // over-long below U+10000
            if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        // low and high narrow only the first continuation byte and are reset after it. A bad or
        // missing byte stops the loop with j pointing at it, so that byte is not used up and
        // starts the next sequence: E2 82 41 gives U+FFFD and then 'A'.
        for (int k = 0; k < continuation; ++k, ++j) {
            if (j >= utf8.size()) {
                complete = false;
                break;
            }
            const auto next = static_cast<unsigned char>(utf8[j]);
            if (next < low || next > high) {
                complete = false;
                break;
            }
            c = (c << 6) | (next & 0x3Fu);
            low = 0x80;
            high = 0xBF;
        }
        if (complete) {
            appendCodePoint(out, c);
        } else {
            out.push_back(kReplacement);
        }
        i = j;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // A unit alone needs at most three bytes, and a surrogate pair needs four bytes for two units.
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (isHighSurrogate(utf16[i]) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
            ++i;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
