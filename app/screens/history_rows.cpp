#include "app/screens/history_rows.h"

#include "include/csvtoarray.h"
#include "include/utf16.h"

namespace quenlio::history {
namespace {

constexpr std::size_t kLongInfo = 50;  // UTF-16 code units, as the exchange's texts are counted
constexpr std::string_view kWithdrawPhrase = "Bitcoin withdraw to";
constexpr std::string_view kVoucherPhrase = "Generate redeem code (";

std::string valueInBrackets(const std::string& symbol, const std::string& value) {
    return " (" + symbol + value + ")";
}

// Only an ASCII letter is put in upper case; a quote or any other first character stays as it is.
std::string upperFirst(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

void replaceFirst(std::string& text, std::string_view what, const std::string& with) {
    if (const auto at = text.find(what); at != std::string::npos)
        text.replace(at, what.size(), with);
}

void removeAll(std::string& text, char c) {
    std::erase(text, c);
}

// Removes every "[...] " group (no "]" inside), scanning left to right without overlaps: a "["
// whose first following "]" is not followed by a space starts no group.
std::string withoutBracketGroups(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '[') {
            const auto close = text.find(']', i + 1);
            if (close != std::string::npos && close + 1 < text.size() && text[close + 1] == ' ') {
                i = close + 2;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// A-Z, the six characters between the two letter ranges ([ \ ] ^ _ `), a-z, digits and "-".
bool isCodeCharacter(char c) {
    return (c >= 'A' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string dateText(std::string field) {
    removeAll(field, '"');
    for (char& c : field)
        if (c == '-') c = '/';
    return field;
}

std::string descriptionText(const std::string& value, const std::string& info,
                            const std::string& type, const std::string& symbol) {
    std::string text;
    if (info.find(':') != std::string::npos) {
        text = info;
    } else if (utf8ToUtf16(info).size() < kLongInfo) {
        text = upperFirst(type) + valueInBrackets(symbol, value) + "\n " + info;
    } else {
        text = info;
        replaceFirst(text, kWithdrawPhrase, "Withdraw" + valueInBrackets(symbol, value) + "\n ");
    }
    removeAll(text, '"');
    replaceFirst(text, ":", valueInBrackets(symbol, value) + "\n");
    return withoutBracketGroups(text);
}

std::optional<std::string> voucherCode(std::string_view description) {
    for (auto at = description.find(kVoucherPhrase); at != std::string_view::npos;
         at = description.find(kVoucherPhrase, at + 1)) {
        const auto close = description.find(')', at + kVoucherPhrase.size());
        if (close == std::string_view::npos)
            return std::nullopt;  // no later start can match either
        if (description.substr(close + 1, 2) != "\n ") continue;
        const std::size_t start = close + 3;
        std::size_t end = start;
        while (end < description.size() && isCodeCharacter(description[end])) ++end;
        if (end > start) return std::string(description.substr(start, end - start));
    }
    return std::nullopt;
}

std::vector<RowTexts> rowsOf(std::string_view csv, const std::string& symbol,
                             std::size_t maxRecords) {
    std::vector<RowTexts> rows;
    const auto records = CSVBackWards(csv, maxRecords);
    if (records.size() < 2) return rows;
    for (const auto& r : records) {
        if (r.size() < 5) continue;
        rows.push_back({dateText(r[4]), descriptionText(r[1], r[2], r[3], symbol),
                        "Balance: " + symbol + r[0]});
    }
    return rows;
}

}  // namespace quenlio::history
