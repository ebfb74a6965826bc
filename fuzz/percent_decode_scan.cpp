// Percent-decoding of scanned texts (activation keys, bitcoin URIs, private keys) on any text:
// the result is always well-formed (UTF-8, with lone surrogates in their three-byte form), and a
// text without "%" comes out as it went in, once made well-formed.
#include "app/percent.h"
#include "fuzz/fuzz_check.h"
#include "include/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view scanned = fuzz::text(data, size);
    const std::string decoded = percentDecodeScan(scanned);
    FUZZ_CHECK(utf16ToUtf8(utf8ToUtf16(decoded)) == decoded);
    if (scanned.find('%') == std::string_view::npos) {
        FUZZ_CHECK(decoded == utf16ToUtf8(utf8ToUtf16(scanned)));
    }
    return 0;
}
