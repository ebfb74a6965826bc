#pragma once

#include <optional>
#include <string>
#include <string_view>

// Number and date texts shared by every screen.

// x rounded to 8 decimals and written in fixed point with 2 to 8 decimals ("5.00", "0.00001",
// "1.12345679"). The rounding works on the double's exact value and sends a tie away from zero.
// Throws std::domain_error for a value that is not finite or whose magnitude is 1e21 or more.
std::string realNumber(double x);

// A time in seconds since 1970-01-01 00:00 UTC as local "mm/dd/yy HH:MM"; seconds are dropped.
// Throws std::invalid_argument for a time that is not a number or out of the dates' range.
std::string stringDate(double seconds);
// The same for a text that holds the number (read as readNumber reads it: blank text is 0).
// Throws std::invalid_argument when the text is not a number.
std::string stringDate(std::string_view secondsText);

// A field text read as a number: an optional sign, digits with an optional decimal point, an
// optional exponent, white space around allowed. Empty or blank text is 0; a number too large
// for a double is infinite. Anything else is no number.
std::optional<double> readNumber(std::string_view text);

// A number in its shortest decimal form that reads back to the same double: 0.6 -> "0.6",
// 5 -> "5", 1e21 -> "1e+21", 1e-7 -> "1e-7", -0 -> "0".
std::string numberText(double x);
