/*
 * Three checks on header fields: case-blind name equality, trimming of spaces and tabs, and
 * whether a name and value can be written as one field line.
 */
#include "framework/net/http_fields.h"

#include <algorithm>
#include <cstring>

namespace fw {

namespace {

bool isTokenChar(unsigned char c) {
    // c != 0 is needed because strchr also finds the string's terminating NUL, which would
    // otherwise count as a token character.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

std::string_view withoutSpaceAround(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // " \tab \t" gives first 2 and last 3, so the view "ab"; a value of only blanks gives an empty
    // view.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool fieldCanBeSent(std::string_view name, std::string_view value) {
    const bool token = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return isTokenChar(static_cast<unsigned char>(c));
    });
    return token && value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace fw
