#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text rules of the Transfer view.

namespace quenlio {

// A field's length as the user typed it: in UTF-16 code units, white space included.
std::size_t typedLength(std::string_view utf8);

// The text without white space (blanks, tabs, line breaks, Unicode spaces) at either end.
std::string trimmed(std::string_view utf8);

// What a scanned "bitcoin:" text gives the Send fields once percent-decoded: the address is the
// text up to its first "?" with the first lower-case "bitcoin:" removed; the amount is present
// only when the text holds "?amount=" and reaches from there to the next "&" or the end.
struct ScannedPayment {
    std::string address;
    std::optional<std::string> amount;
};
ScannedPayment splitScannedPayment(std::string_view decoded);

}  // namespace quenlio
