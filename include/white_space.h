#pragma once

#include <cstddef>
#include <string_view>

// White space as the app's text rules understand it: the ASCII blanks and line ends plus
// no-break space, the byte-order mark, the Unicode space separators and the line and
// paragraph separators.
bool isWhiteSpace(char32_t c);

// Byte length of the white-space character that starts at `pos` of a UTF-8 text, or 0 when
// the character there is not white space (or `pos` is past the end).
std::size_t whiteSpaceLengthAt(std::string_view utf8, std::size_t pos);
