#include <gtest/gtest.h>

#include <string>

#include "include/utf16.h"

namespace {

TEST(Utf16, AnyCodeUnitsSurviveTheRoundTrip) {
    const std::u16string texts[] = {
        u"",
        u"plain",
        u"é € 日本",
        u"😀𝄞",
        std::u16string(1, u'\xD800'),
        std::u16string(1, u'\xDFFF'),
        std::u16string(u"\xDC00\xD800"),  // halves in the wrong order
        std::u16string(u"a\xD83D"
                       u"b\xDE00"),             // separated halves
        std::u16string(u"\xD83D\xD83D\xDE00"),  // a lone high half before a pair
        std::u16string(u"\0\uFFFF", 2),
    };
    for (const auto& text : texts) {
        EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
    }
}

TEST(Utf16, WritesStandardUtf8AndLoneSurrogatesInThreeBytes) {
    EXPECT_EQ(utf16ToUtf8(u"é€😀"), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xD83D')), "\xed\xa0\xbd");
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters) {
    struct {
        const char* utf8;
        std::u16string text;
    } const cases[] = {
        {"a\xff"
         "b",
         u"a\uFFFD"
         u"b"},
        {"\xc0\xaf", u"\uFFFD\uFFFD"},  // an over-long form
        {"\xe2\x82", u"\uFFFD"},        // cut off: one replacement for the whole start
        {"\xe2\x82z",
         u"\uFFFD"
         u"z"},
        {"\x80\xbf", u"\uFFFD\uFFFD"},                      // stray continuation bytes
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xf0\x9f\x98\x80", u"😀"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.text) << c.utf8;
    }
}

}  // namespace
