/*
 * Writes an instant as local calendar time by a mask. dateFormat converts the instant once with
 * localtime_r, then walks the mask left to right: a quoted section with a matching closing quote
 * is copied without its quotes; otherwise runLength measures the run of equal characters there,
 * and tokenText either appends that run's value or rejects it, in which case the run is copied as
 * it stands.
 */
#include "include/date_format.h"

#include <stdexcept>

namespace {

std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    // Pads one digit with a zero: 7 gives "07", while 14 stays "14".
    return text.size() < 2 ? "0" + text : text;
}

// Counts the equal characters from pos on: "yyyy-mm" at 0 gives 4. The caller keeps pos inside the
// mask.
std::size_t runLength(std::string_view mask, std::size_t pos) {
    std::size_t end = pos;
    while (end < mask.size() && mask[end] == mask[pos]) ++end;
    return end - pos;
}

// The text of the token of `length` letters `letter`, or false when there is no such token.
bool tokenText(const std::tm& local, char letter, std::size_t length, std::string& out) {
    // Unpadded for a one-letter token, padded for a two-letter one; it returns true so each case
    // can chain it after its length check.
    auto plainOrPadded = [&](int value) {
        out += length == 1 ? std::to_string(value) : twoDigits(value);
        return true;
    };
    const int year = local.tm_year + 1900;
    switch (letter) {
        case 'd':
            return length <= 2 && plainOrPadded(local.tm_mday);
        case 'm':
            return length <= 2 && plainOrPadded(local.tm_mon + 1);
        case 'H':
            return length <= 2 && plainOrPadded(local.tm_hour);
        case 'h':
            // Hour 0 becomes 12, 13 becomes 1, and 12 stays 12.
            return length <= 2 && plainOrPadded(local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12);
        case 'M':
            return length <= 2 && plainOrPadded(local.tm_min);
        case 's':
            return length <= 2 && plainOrPadded(local.tm_sec);
        case 'y': {
            const std::string digits = std::to_string(year);
            if (length == 4) {
                out += digits;
                return true;
            }
            if (length == 2) {
                // Drops the first two digits, so 2013 gives "13"; a year of at most two digits
                // gives nothing.
                out += digits.size() > 2 ? digits.substr(2) : std::string();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace

std::string dateFormat(std::time_t seconds, std::string_view mask) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        throw std::invalid_argument("dateFormat: the time has no local date");
    }
    std::string out;
    std::size_t pos = 0;
    while (pos < mask.size()) {
        const char c = mask[pos];
        // A quote with no closing partner falls through, and since no token uses it, the run of
        // quotes is copied.
        if (c == '\'' || c == '"') {
            const std::size_t close = mask.find(c, pos + 1);
            if (close != std::string_view::npos) {
                out.append(mask.substr(pos + 1, close - pos - 1));
                pos = close + 1;
                continue;
            }
        }
        const std::size_t length = runLength(mask, pos);
        // A rejected run such as "ddd" is copied whole and skipped whole, never split into shorter
        // tokens.
        if (!tokenText(local, c, length, out)) {
            out.append(mask.substr(pos, length));
        }
        pos += length;
    }
    return out;
}
