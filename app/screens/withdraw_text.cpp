/*
 * Text helpers for the Transfer view. Lengths are counted in UTF-16 code units, matching what the
 * text fields count. Trimming strips white space of 1 to 3 bytes from a UTF-8 text. A scanned
 * payment text is split into an address and an optional amount.
 */
#include "app/screens/withdraw_text.h"

#include "include/utf16.h"
#include "include/white_space.h"

namespace quenlio {

std::size_t typedLength(std::string_view utf8) {
    return utf8ToUtf16(utf8).size();
}

std::string trimmed(std::string_view text) {
    while (const std::size_t length = whiteSpaceLengthAt(text, 0)) text.remove_prefix(length);
    // A white-space character at the end is 1 to 3 bytes long.
    for (bool cut = true; cut && !text.empty();) {
        cut = false;
        for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
            // A suffix counts only when the white-space run found at its start is exactly as long
            // as the suffix, so it ends at the end of the text. The outer loop repeats until a
            // pass cuts nothing. For example, "ab \t" loses the tab, then the blank, then stops at
            // "b".
            if (whiteSpaceLengthAt(text, text.size() - length) == length) {
                text.remove_suffix(length);
                cut = true;
                break;
            }
        }
    }
    return std::string(text);
}

ScannedPayment splitScannedPayment(std::string_view decoded) {
    static constexpr std::string_view kScheme = "bitcoin:";
    static constexpr std::string_view kAmount = "?amount=";
    ScannedPayment out;
    // With no "?", find gives npos and substr takes the whole text. The first "bitcoin:" is erased
    // wherever it sits in the address, not only at its start.
    out.address = std::string(decoded.substr(0, decoded.find('?')));
    if (const auto scheme = out.address.find(kScheme); scheme != std::string::npos)
        out.address.erase(scheme, kScheme.size());
    if (const auto at = decoded.find(kAmount); at != std::string_view::npos) {
        // Only the exact "?amount=" is matched, so "?label=x&amount=1" yields no amount. Here
        // "bitcoin:1Abc?amount=0.1&label=x" gives address "1Abc" and amount "0.1".
        const std::string_view rest = decoded.substr(at + kAmount.size());
        out.amount = std::string(rest.substr(0, rest.find('&')));
    }
    return out;
}

}  // namespace quenlio
