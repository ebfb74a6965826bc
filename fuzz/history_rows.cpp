// The history row rules on any CSV text: at most 14 rows, dates without quotes or "-", every
// balance behind its caption, and a voucher code found in a description made only of code
// characters. (A description may keep a quote: the value put in after the quotes are removed is
// the column as read, whose opening quote stays.)
#include <algorithm>
#include <string>

#include "app/screens/history_rows.h"
#include "fuzz/fuzz_check.h"

namespace {

bool codeCharacter(char c) {
    return (c >= 'A' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string symbol = "\u0E3F";
    const auto rows = quenlio::history::rowsOf(fuzz::text(data, size), symbol, 14);
    FUZZ_CHECK(rows.size() <= 14);
    for (const auto& row : rows) {
        FUZZ_CHECK(row.when.find_first_of("\"-") == std::string::npos);
        FUZZ_CHECK(row.balance.rfind("Balance: " + symbol, 0) == 0);
        if (const auto code = quenlio::history::voucherCode(row.description)) {
            FUZZ_CHECK(!code->empty());
            FUZZ_CHECK(std::all_of(code->begin(), code->end(), codeCharacter));
        }
    }
    return 0;
}
