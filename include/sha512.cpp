#include "include/sha512.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>

#include "include/base64.h"

namespace {

const unsigned char* bytesOf(std::string_view data) {
    // OpenSSL reads nothing for a zero length, but wants a real pointer even then.
    static const unsigned char kNothing = 0;
    return data.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(data.data());
}

}  // namespace

std::string str2rstr_utf8(std::string_view text) {
    return std::string(text);
}

std::string rstr_sha512(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytesOf(data), data.size(), digest.data(), &length, EVP_sha512(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-512 is not available");
    }
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string rstr_hmac_sha512(std::string_view key, std::string_view data) {
    // OpenSSL keeps its padded key copies inside its own context and clears them on free.
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    if (HMAC(EVP_sha512(), bytesOf(key), static_cast<int>(key.size()), bytesOf(data), data.size(),
             mac.data(), &length) == nullptr) {
        throw std::runtime_error("HMAC-SHA-512 is not available");
    }
    return std::string(reinterpret_cast<const char*>(mac.data()), length);
}

std::string rstr2b64(std::string_view bytes) {
    return base64_encode(bytes);
}
