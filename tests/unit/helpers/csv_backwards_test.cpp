#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/csvtoarray.h"

namespace {

using Records = std::vector<std::vector<std::string>>;
using ::testing::ElementsAre;

std::string entries(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        text += "2011-06-2" + std::to_string(i % 10) + ",in,entry " + std::to_string(i) + ",1," +
                std::to_string(i) + "\n";
    }
    return text;
}

TEST(CSVBackWards, ReturnsLastLineFirstAndLastColumnFirst) {
    EXPECT_EQ(CSVBackWards("Date,Type\na,b,c\nd,e,f"), (Records{{"f", "e", "d"}, {"c", "b", "a"}}));
}

TEST(CSVBackWards, NeedsALineFeedInFrontOfARecord) {
    struct {
        const char* text;
        Records records;
    } const cases[] = {
        {"", {}},
        {"only,one,line", {}},  // the first line is never returned
        {"header\nentry", {{"entry"}}},
        {"header\nentry\n", {{""}, {"entry"}}},  // a final line feed makes an empty record
        {"header\n\nentry", {{"entry"}, {""}}},  // so does an empty line
        {"header\r\na,b\r\nc,d", {{"d", "c"}, {"b\r", "a"}}},  // only a line feed ends a record
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSVBackWards(c.text), c.records) << c.text;
    }
}

TEST(CSVBackWards, StopsAtTheBoundCountingTheEmptyLastRecord) {
    const std::string withFinalLineFeed = "Date,Type,Info,Value,Balance\n" + entries(1, 20);
    const Records records = CSVBackWards(withFinalLineFeed);
    ASSERT_EQ(records.size(), 14u);
    EXPECT_EQ(records[0], std::vector<std::string>{""});
    EXPECT_EQ(records[1][0], "20");
    EXPECT_EQ(records[13][0], "8");

    std::string withoutFinalLineFeed = withFinalLineFeed;
    withoutFinalLineFeed.pop_back();
    const Records last14 = CSVBackWards(withoutFinalLineFeed);
    ASSERT_EQ(last14.size(), 14u);
    EXPECT_THAT(last14.front(), ElementsAre("20", "1", "entry 20", "in", "2011-06-20"));
    EXPECT_EQ(last14.back()[0], "7");

    EXPECT_EQ(CSVBackWards(withoutFinalLineFeed, 3).size(), 3u);
    EXPECT_TRUE(CSVBackWards(withoutFinalLineFeed, 0).empty());
}

TEST(CSVBackWards, QuotedFieldsKeepTheirOpeningQuote) {
    struct {
        const char* text;
        Records records;
    } const cases[] = {
        {"h\n\"2011-06-28 08:03:37\",in,\"a, b\",1,\"2.5\"",
         {{"\"2.5", "1", "\"a, b", "in", "\"2011-06-28 08:03:37"}}},
        {"h\nx,\"two\nlines\"", {{"\"two\nlines", "x"}}},      // a quoted line feed ends nothing
        {"h\nx,\"say \"\"hi\"\"\"", {{"\"say \"hi\"", "x"}}},  // a doubled quote is one
        {"h\n\"\",y", {{"y", "\""}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSVBackWards(c.text), c.records) << c.text;
    }
}

// Quotes pair up from the end; an unpaired one, the first in text order, keeps quote mode on
// to the start of the text, so its record and all before it are lost.
TEST(CSVBackWards, AnUnpairedQuoteHidesItsRecordAndAllBefore) {
    EXPECT_EQ(CSVBackWards("h\na,b\nc,5\" wide\ne,f\ng,h"), (Records{{"h", "g"}, {"f", "e"}}));
}

// The reader must not look in front of the line feed that completes its last record: the text
// is laid out so that everything in front of that line feed sits on a page that cannot be read,
// and any access there ends the test with a fault.
TEST(CSVBackWards, ReadsNothingBeforeTheLineFeedOfTheLastRecord) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    char* base = static_cast<char*>(mapping);
    std::memset(base, '"', page);  // an odd quote there would change the result if it were read

    std::string tail = "\n" + entries(1, 16);
    tail.pop_back();  // 16 records' worth, each completed by the line feed in front of it
    const std::size_t start = tail.find('\n', 1 + tail.find('\n', 1));  // two lines in
    std::memcpy(base + page, tail.data() + start, tail.size() - start);
    ASSERT_EQ(mprotect(base, page, PROT_NONE), 0);

    const std::string_view text(base + page - 100, 100 + tail.size() - start);
    const Records records = CSVBackWards(text);
    ASSERT_EQ(records.size(), 14u);
    EXPECT_EQ(records.front()[0], "16");
    EXPECT_EQ(records.back()[0], "3");
    munmap(mapping, 2 * page);
}

}  // namespace
