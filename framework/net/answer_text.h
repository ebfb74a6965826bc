#pragma once

#include <string>

namespace fw {

// An answer's bytes as UTF-8 text: decoded by the charset its Content-Type declares (UTF-8 when
// it declares none, or one we cannot decode), every invalid sequence replaced by U+FFFD. Answers
// that already are valid UTF-8 come back byte for byte.
std::string answerText(const std::string& bytes, const std::string& contentType);

// The charset parameter of a Content-Type value, unquoted; empty when there is none.
std::string declaredCharset(const std::string& contentType);

}  // namespace fw
