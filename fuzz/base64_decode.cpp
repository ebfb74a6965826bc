// The lenient Base64 reader that turns the API secret into the signing key, on any text; and
// standard Base64 of any bytes must read back to those bytes.
#include "fuzz/fuzz_check.h"
#include "include/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    const std::string bytes = base64_decode(text);
    FUZZ_CHECK(bytes.size() <= (text.size() + 3) / 4 * 3);
    FUZZ_CHECK(base64_decode(base64_encode(text)) == text);
    return 0;
}
