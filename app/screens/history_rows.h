#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts of the account-history rows, made from the exchange's CSV history. Pure functions,
// so the rules can be tested and fuzzed without a screen.
namespace quenlio::history {

struct RowTexts {
    std::string when;         // the date
    std::string description;  // the rewritten info, with the value in brackets
    std::string balance;      // "Balance: " + symbol + the balance column
};

// The rows of one history text, the text's last line first. The reader returns at most
// `maxRecords` records from the end; fewer than two records make no rows at all, and a record
// of fewer than five columns makes no row.
std::vector<RowTexts> rowsOf(std::string_view csv, const std::string& symbol,
                             std::size_t maxRecords);

// A date column without its quotes and with "/" in place of "-".
std::string dateText(std::string field);

// The description of an entry from its value, info and type columns (as the reader gives them,
// a kept opening quote included).
std::string descriptionText(const std::string& value, const std::string& info,
                            const std::string& type, const std::string& symbol);

// The voucher code of a description that records a voucher creation: the run of code
// characters after "Generate redeem code (...)", a line feed and a space.
std::optional<std::string> voucherCode(std::string_view description);

}  // namespace quenlio::history
