#include "app/screens/zero_amount.h"

#include "app/formatting.h"

namespace quenlio {

bool countsAsZero(std::string_view amount) {
    if (!readNumber(amount)) return false;  // not a numeral (blank text reads as 0)
    for (char c : amount) {
        if (c == 'e' || c == 'E') break;  // the exponent cannot make zero digits non-zero
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

}  // namespace quenlio
