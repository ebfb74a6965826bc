#pragma once

#include <string>
#include <string_view>

// Removes markup tags from an alert message. A tag is "<", an optional "/", one character that
// is not white space (it may be ">"), any characters other than ">", then ">". The tags are
// found in one left-to-right scan; then, tag by tag in the order found, every occurrence of
// that exact text is removed from the message. Everything else stays as it is.
std::string strip_tags(std::string_view message);
