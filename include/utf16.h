#pragma once

#include <string>
#include <string_view>

// The app keeps its texts as UTF-8 in std::string; some units work on UTF-16 code units.
// A lone surrogate travels in UTF-8 as its three-byte form (WTF-8), so any sequence of
// code units survives utf16ToUtf8 followed by utf8ToUtf16 unchanged.

// Invalid UTF-8 becomes U+FFFD, one for each maximal ill-formed part.
std::u16string utf8ToUtf16(std::string_view utf8);

std::string utf16ToUtf8(std::u16string_view utf16);
