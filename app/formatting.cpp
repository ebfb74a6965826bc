#include "app/formatting.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "include/date_format.h"
#include "include/white_space.h"

namespace {

constexpr int kDecimals = 8;  // BTC_DECIMAL

// Enough decimals to write any double's exact value, so nothing is rounded when printing.
constexpr int kExactDecimals = 1100;

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

std::string_view trimWhiteSpace(std::string_view text) {
    while (std::size_t length = whiteSpaceLengthAt(text, 0)) text.remove_prefix(length);
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
            if (whiteSpaceLengthAt(text, text.size() - length) == length) {
                text.remove_suffix(length);
                trimmed = true;
                break;
            }
        }
    }
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos;
}

// For a decimal text that a double cannot hold: infinity when it is huge, zero when it is tiny.
double outOfRange(std::string_view intDigits, std::string_view fracDigits, long exponent,
                  bool negative) {
    long magnitude = 0;
    if (const std::size_t first = intDigits.find_first_not_of('0');
        first != std::string_view::npos) {
        magnitude = static_cast<long>(intDigits.size() - first) - 1 + exponent;
    } else {
        magnitude = -static_cast<long>(fracDigits.find_first_not_of('0')) - 1 + exponent;
    }
    const double value = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

}  // namespace

std::string realNumber(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= 1e21) {
        throw std::domain_error("realNumber: not a finite number below 1e21");
    }
    std::array<char, kExactDecimals + 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                            std::fabs(x), std::chars_format::fixed, kExactDecimals);
    if (error != std::errc()) throw std::domain_error("realNumber: cannot write the number");
    const std::string_view exact(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t point = exact.find('.');

    // The value in units of 1e-8, truncated; the next exact digit decides the rounding, and
    // since a tie goes away from zero, a 5 there rounds up whatever follows it.
    std::string digits(exact.substr(0, point));
    digits += exact.substr(point + 1, kDecimals);
    if (exact[point + 1 + kDecimals] >= '5') incrementDigits(digits);

    std::string text = x < 0 ? "-" : "";
    text += digits.substr(0, digits.size() - kDecimals);
    text += '.';
    text += digits.substr(digits.size() - kDecimals);
    while (text.size() - text.find('.') - 1 > 2 && text.back() == '0') text.pop_back();
    return text;
}

std::string stringDate(double seconds) {
    // The instant is counted in whole milliseconds, as far as the calendar reaches either way.
    constexpr double kLimitMilliseconds = 8.64e15;
    const double milliseconds = std::trunc(seconds * 1000);
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > kLimitMilliseconds) {
        throw std::invalid_argument("stringDate: not a time");
    }
    const auto wholeMilliseconds = static_cast<long long>(milliseconds);
    long long wholeSeconds = wholeMilliseconds / 1000;
    if (wholeMilliseconds % 1000 < 0) --wholeSeconds;
    return dateFormat(static_cast<std::time_t>(wholeSeconds), "mm/dd/yy HH:MM");
}

std::string stringDate(std::string_view secondsText) {
    const std::optional<double> seconds = readNumber(secondsText);
    if (!seconds) throw std::invalid_argument("stringDate: not a number");
    return stringDate(*seconds);
}

std::optional<double> readNumber(std::string_view text) {
    text = trimWhiteSpace(text);
    if (text.empty()) return 0.0;

    std::size_t pos = 0;
    const bool negative = text[pos] == '-';
    if (text[pos] == '+' || text[pos] == '-') ++pos;
    const std::size_t intStart = pos;
    pos = skipDigits(text, pos);
    const std::string_view intDigits = text.substr(intStart, pos - intStart);
    std::string_view fracDigits;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fracStart = ++pos;
        pos = skipDigits(text, pos);
        fracDigits = text.substr(fracStart, pos - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty()) return std::nullopt;
    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        const bool negativeExponent = pos < text.size() && text[pos] == '-';
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        const std::size_t expStart = pos;
        pos = skipDigits(text, pos);
        if (pos == expStart) return std::nullopt;
        for (std::size_t i = expStart; i < pos && exponent < 100000; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (pos != text.size()) return std::nullopt;

    // from_chars takes no "+" but otherwise this very syntax, rounding correctly.
    const std::string_view number = text.substr(negative ? 0 : intStart);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        return outOfRange(intDigits, fracDigits, exponent, negative);
    }
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::string numberText(double x) {
    if (std::isnan(x)) return "NaN";
    if (x == 0) return "0";
    const std::string sign = x < 0 ? "-" : "";
    if (std::isinf(x)) return sign + "Infinity";

    // The shortest digits that read back to x, as "d.ddde+XX".
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(x),
                                       std::chars_format::scientific);
    const std::string_view scientific(buffer.data(),
                                      static_cast<std::size_t>(written.ptr - buffer.data()));
    const std::size_t e = scientific.find('e');
    std::string digits(1, scientific[0]);
    if (e > 1) digits += scientific.substr(2, e - 2);
    int exponent = 0;
    std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), exponent);
    if (scientific[e + 1] == '-') exponent = -exponent;

    // Fixed notation from 1e-7 up to below 1e21, exponential beyond.
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the decimal point after the first digit
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of operator+ here.
    std::string out = sign;
    if (k <= n && n <= 21) {
        out.append(digits).append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n))
            .append(".")
            .append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-n), '0').append(digits);
    } else {
        out.append(digits, 0, 1);
        if (k > 1) out.append(".").append(digits, 1);
        out.append("e").append(n - 1 < 0 ? "-" : "+").append(std::to_string(std::abs(n - 1)));
    }
    return out;
}
