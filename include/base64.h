#pragma once

#include <string>
#include <string_view>

// Lenient Base64 reading, used to turn the API secret into the signing key. The text is read
// in groups of four characters; "=" counts 64, a character outside the alphabet counts -1 and
// so spoils its group's bytes without any error, and a short last group is filled with "A".
// A group whose third character is "=" gives one byte, one whose fourth is "=" two, any other
// three; reading goes on after a padded group. Returns the bytes; an empty text gives none.
std::string base64_decode(std::string_view text);

// Standard Base64 (RFC 4648) of bytes: "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);
