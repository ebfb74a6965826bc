#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenlio {

// The API secret sealed under a PIN as the store keeps it (the 128-bit stored-secret
// container), and opened again. Both wipe their intermediate copies.
std::string sealSecret(std::string_view secret, std::string_view pin);
// A wrong PIN gives unrelated text and no error: only the exchange can tell.
std::string openSecret(std::string_view container, std::string_view pin);

// The length of a PIN as the text field counts it: in UTF-16 code units.
std::size_t pinLength(std::string_view pin);

}  // namespace quenlio
