#pragma once

#include <string_view>

// Header fields as HTTP reads and writes them.
namespace fw {

// Whether two names (field names, tokens) are the same in any letter case, as HTTP compares them.
bool sameName(std::string_view a, std::string_view b);
// A field value or parameter without the spaces and tabs around it.
std::string_view withoutSpaceAround(std::string_view text);
// Whether a request may carry this field: a name that is a token, a value without CR, LF or NUL
// (which would end the field early and let the value add fields of its own).
bool fieldCanBeSent(std::string_view name, std::string_view value);

}  // namespace fw
