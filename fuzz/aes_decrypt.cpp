// Opening a stored secret with any stored text and any PIN (input: stored text, a NUL byte, the
// PIN's bytes). A wrong PIN or a damaged container gives other text, never a fault; and whatever
// is sealed under a PIN opens again under it.
#include "fuzz/fuzz_check.h"
#include "include/aes.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [stored, pinBytes] = fuzz::splitAt(fuzz::text(data, size), '\0');
    // Utf8::decode takes any bytes, so every code unit (a lone surrogate too) can reach the PIN.
    const std::u16string pin = Utf8::decode(pinBytes);

    const std::u16string opened = Aes::Ctr::decrypt(stored, pin, 128);
    FUZZ_CHECK(opened.size() <= stored.size());
    FUZZ_CHECK(Aes::Ctr::decrypt(stored, pin, 256).empty());

    const std::u16string secret = Utf8::decode(stored);
    const Aes::Ctr::Entropy fixed{[] { return std::int64_t{1'300'000'000'123}; },
                                  [] { return std::uint16_t{4242}; }};
    const std::string sealed = Aes::Ctr::encrypt(secret, pin, 128, fixed);
    FUZZ_CHECK(Aes::Ctr::decrypt(sealed, pin, 128) == secret);
    return 0;
}
