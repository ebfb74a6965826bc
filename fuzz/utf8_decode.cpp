// The stored-secret container's text decoder on any bytes: it never makes more code units than
// bytes, and it reads back every text its encoder wrote (lone surrogates included).
#include "fuzz/fuzz_check.h"
#include "include/aes.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::text(data, size);
    FUZZ_CHECK(Utf8::decode(bytes).size() <= bytes.size());

    // The same input as UTF-16 code units, two bytes each.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    FUZZ_CHECK(Utf8::decode(Utf8::encode(units)) == units);
    return 0;
}
