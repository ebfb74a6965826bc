/*
 * Checks answerText against a table of bodies and Content-Type values. Each row is expected to
 * come out as UTF-8.
 */
#include "framework/net/answer_text.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(AnswerText, DecodesByTheDeclaredCharsetWithReplacementForWhatCannotBeRead) {
    const std::string cle = "{\"error\":\"Cl\xc3\xa9 invalide\"}";  // as UTF-8
    // Bytes are kept as std::string so the UTF-16LE row keeps its zero bytes. Where a byte cannot
    // be read, the expected text has the replacement character in UTF-8 in its place. A charset
    // counts only as a parameter name, not as a word anywhere in the header.
    const struct {
        const char* name;
        std::string bytes;
        std::string contentType;
        std::string text;
    } cases[] = {
        {"UTF-8 as it is", cle, "application/json", cle},
        {"no Content-Type at all", cle, "", cle},
        {"declared ISO-8859-1", "{\"error\":\"Cl\xe9 invalide\"}",
         "application/json; charset=ISO-8859-1", cle},
        {"quoted, spaced, any case", "{\"error\":\"Cl\xe9 invalide\"}",
         "application/json;Charset = \"iso-8859-1\" ; q=1", cle},
        {"declared UTF-16LE", std::string("{\0}\0", 4), "text/plain; charset=utf-16le", "{}"},
        {"a stray byte in UTF-8", "{\"error\":\"Cl\xe9 invalide\"}", "application/json",
         "{\"error\":\"Cl\xef\xbf\xbd invalide\"}"},
        {"a cut-off sequence at the end", "ab\xc3", "text/plain; charset=utf-8", "ab\xef\xbf\xbd"},
        {"an unknown charset reads as UTF-8", "{\"error\":\"Cl\xe9\"}",
         "application/json; charset=x-no-such-charset", "{\"error\":\"Cl\xef\xbf\xbd\"}"},
        {"charset as a word elsewhere", cle, "application/json; profile=charset", cle},
        {"empty answer", "", "application/json; charset=iso-8859-1", ""},
    };
    for (const auto& c : cases) {
        // Names the failing row in the test output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerText(c.bytes, c.contentType), c.text);
    }
}

}  // namespace
}  // namespace fw
