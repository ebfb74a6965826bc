#pragma once

#include <string>
#include <string_view>

// SHA-512 and HMAC-SHA-512 over byte strings held in std::string.

// A text's UTF-8 bytes. The app's texts are UTF-8 already, so the bytes are the text itself.
std::string str2rstr_utf8(std::string_view text);

// The 64 raw bytes of SHA-512 (FIPS 180-2).
std::string rstr_sha512(std::string_view data);

// The 64 raw bytes of HMAC-SHA-512 (RFC 2104): a key over 128 bytes is hashed first, a shorter
// one is filled with zero bytes.
std::string rstr_hmac_sha512(std::string_view key, std::string_view data);

// Standard Base64 with "=" padding and no line breaks.
std::string rstr2b64(std::string_view bytes);
