/*
 * Converts the secret and PIN to UTF-16, then encrypts or decrypts with AES in counter mode under
 * a 128-bit key. Each UTF-16 copy is guarded by a WipeOnExit declared right after it, so the
 * copies are wiped when the function returns.
 */
#include "app/stored_secret.h"

#include "include/aes.h"
#include "include/utf16.h"
#include "include/wipe.h"

namespace quenlio {

namespace {
constexpr int kKeyBits = 128;
}  // namespace

std::string sealSecret(std::string_view secret, std::string_view pin) {
    std::u16string plain = utf8ToUtf16(secret);
    std::u16string password = utf8ToUtf16(pin);
    WipeOnExit wipePlain(plain);
    WipeOnExit wipePassword(password);
    return Aes::Ctr::encrypt(plain, password, kKeyBits);
}

std::string openSecret(std::string_view container, std::string_view pin) {
    std::u16string password = utf8ToUtf16(pin);
    WipeOnExit wipePassword(password);
    // wipePlain is destroyed only after the UTF-8 return value has been built from plain. The
    // returned UTF-8 string is not wiped here; it passes to the caller.
    std::u16string plain = Aes::Ctr::decrypt(container, password, kKeyBits);
    WipeOnExit wipePlain(plain);
    return utf16ToUtf8(plain);
}

std::size_t pinLength(std::string_view pin) {
    // Only the count is kept; the converted PIN copy is wiped on return.
    std::u16string units = utf8ToUtf16(pin);
    WipeOnExit wipeUnits(units);
    return units.size();
}

}  // namespace quenlio
