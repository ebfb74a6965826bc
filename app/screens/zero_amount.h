#pragma once

#include <string_view>

namespace quenlio {

// Whether an amount field's text stands for nothing to send: blank, or a decimal numeral (optional
// sign, digits with an optional point, optional exponent; white space around allowed) whose digits
// are all zeros. Judged on the digits, so a tiny amount such as 1e-400 is not taken for zero; any
// text that is no numeral at all does not count as zero and goes to the exchange as typed.
bool countsAsZero(std::string_view amount);

}  // namespace quenlio
