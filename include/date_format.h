#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Writes an instant in the device's local time zone by a mask. Tokens: "d"/"dd" day of month,
// "m"/"mm" month, "yy" the year from its third digit on, "yyyy" the whole year, "H"/"HH" hour
// 0-23, "h"/"hh" hour 1-12, "M"/"MM" minute, "s"/"ss" second (the doubled forms with a leading
// zero). Text in single or double quotes is written without its quotes; any other character,
// or a run of letters that is no token, is written as it stands.
// Throws std::invalid_argument when the instant has no local calendar time.
std::string dateFormat(std::time_t seconds, std::string_view mask);
