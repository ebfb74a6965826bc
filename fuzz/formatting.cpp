// Number and date texts on any input. The text is read as a field would be (readNumber); what
// reads as a number is written back by realNumber and numberText and read again; stringDate takes
// the text as it is. When the input has 8 bytes or more, its first 8 also make a raw double, so
// NaN, infinities, subnormals and huge values reach the writers too. The documented exceptions
// of out-of-range values are the only failures allowed.
#include "app/formatting.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "-"? digits "." 2 to 8 digits, no trailing zero past the second decimal.
bool looksLikeRealNumber(const std::string& text) {
    std::size_t pos = text.starts_with('-') ? 1 : 0;
    const std::size_t intStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos == intStart || pos >= text.size() || text[pos] != '.') return false;
    const std::size_t decimals = text.size() - pos - 1;
    for (std::size_t i = pos + 1; i < text.size(); ++i)
        if (!isDigit(text[i])) return false;
    return decimals >= 2 && decimals <= 8 && (decimals == 2 || text.back() != '0');
}

// "mm/dd/yy HH:MM", where "yy" is the year from its third character on: none for the years 0 to
// 99, three digits for 10000.
bool looksLikeDate(const std::string& text) {
    const std::size_t n = text.size();
    return n >= 12 && text.find(' ') == n - 6 && isDigit(text[0]) && isDigit(text[1]) &&
           text[2] == '/' && isDigit(text[3]) && isDigit(text[4]) && text[5] == '/' &&
           text[n - 6] == ' ' && isDigit(text[n - 5]) && isDigit(text[n - 4]) &&
           text[n - 3] == ':' && isDigit(text[n - 2]) && isDigit(text[n - 1]);
}

void checkWriters(double x) {
    if (std::isfinite(x)) {
        const std::optional<double> back = readNumber(numberText(x));
        FUZZ_CHECK(back && *back == x);
    }
    if (std::isfinite(x) && std::fabs(x) < 1e21) {
        const std::string text = realNumber(x);
        FUZZ_CHECK(looksLikeRealNumber(text));
        const std::optional<double> back = readNumber(text);
        FUZZ_CHECK(back && std::fabs(*back - x) <= 5e-9 * (1 + 1e-6) + std::fabs(x) * 1e-15);
    } else {
        try {
            realNumber(x);
            FUZZ_CHECK(!"realNumber wrote a value it cannot write");
        } catch (const std::domain_error&) {
        }
    }
    try {
        FUZZ_CHECK(looksLikeDate(stringDate(x)));
    } catch (const std::invalid_argument&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    if (const std::optional<double> number = readNumber(text)) {
        FUZZ_CHECK(!std::isnan(*number));
        checkWriters(*number);
    }
    try {
        FUZZ_CHECK(looksLikeDate(stringDate(text)));
    } catch (const std::invalid_argument&) {
    }
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        checkWriters(raw);
    }
    return 0;
}
