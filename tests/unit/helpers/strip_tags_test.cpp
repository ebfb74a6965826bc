#include <gtest/gtest.h>

#include "include/strip_tags.h"

namespace {

TEST(StripTags, RemovesTagsAndLeavesEverythingElse) {
    struct {
        const char* message;
        const char* shown;
    } const cases[] = {
        {"", ""},
        {"<b>word</b>", "word"},
        {"Not enough <b>BTC</b>.", "Not enough BTC."},
        {"x <br> y <br> z", "x  y  z"},       // both occurrences go, the blanks stay
        {"<a\nhref='x'\n>link</a>", "link"},  // line breaks inside a tag
        {"1 < 2", "1 < 2"},                   // "<" and white space
        {"a <\nb>", "a <\nb>"},
        {"a <\xc2\xa0"
         "b>",
         "a <\xc2\xa0"
         "b>"},            // no-break space is white space too
        {"a <b", "a <b"},  // no ">" after it
        {"<>", "<>"},
        {"<>>x", "x"},  // the one character may itself be ">"
        {"</>>x", "x"},
        {"</ >x", "x"},
        {"<\xc3\xa9>x", "x"},
        {"<<b>>", ">"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strip_tags(c.message), c.shown) << c.message;
    }
}

// Tags are found in one scan first, then removed text by text in the order found; an
// occurrence that the scan never saw as a tag goes too.
TEST(StripTags, RemovesEachFoundTagTextEverywhereInOrder) {
    EXPECT_EQ(strip_tags("<a title=<b>>x<b>"), ">x");
    EXPECT_EQ(strip_tags("<b><a <b>>"), "<a >");
    EXPECT_EQ(strip_tags("see <i>this</i> and <i"), "see this and <i");
}

}  // namespace
