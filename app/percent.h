#pragma once

#include <string>
#include <string_view>

// Percent-coding of request values, short-address paths and scanned texts.

// A form value for a request body: every byte of its UTF-8 form except ASCII letters, digits
// and - _ . ! ~ * ' ( ) as "%XX" with upper-case hex digits, so "&" and "=" can never add a field.
std::string percentEncodeValue(std::string_view utf8);

// One path segment: every byte other than an ASCII letter or digit as "%XX".
std::string percentEncodePathSegment(std::string_view utf8);

// A scanned text decoded: "%XX" becomes the single character U+00XX, "%uXXXX" the 16-bit code
// unit XXXX; everything else, "+" and a "%" without such digits included, stays. The escapes of
// a UTF-8 sequence are not joined: "%C3%A9" gives U+00C3 U+00A9. The result is UTF-8, with a
// lone surrogate in its three-byte form.
std::string percentDecodeScan(std::string_view text);
