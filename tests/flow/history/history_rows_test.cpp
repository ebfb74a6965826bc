/*
 * Tests the history screen's text functions directly, with no window or requests. rowsOf turns
 * exchange CSV text into display rows, newest first, bounded by a record count. descriptionText
 * builds a row's two-line description from the value, the info, the type and a currency symbol.
 * voucherCode picks a redeem code out of such a description. Each test feeds hand-made text and
 * compares the exact strings returned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/screens/history_rows.h"

namespace quenlio::history {
namespace {

// Symbol passed as the currency of the BTC cases, so the expected texts are built from the same
// string.
const std::string kBtc = "\u0E3F";

// Builds records first..last, each ending in a line feed, with the balance equal to the index.
// That way a row's balance tells which line it came from: lines(1, 2) gives "1,...,entry
// 1,1,1\n2,...,entry 2,1,2\n".
std::string lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i)
        text += std::to_string(i) + ",2013-03-14 09:26:37,in,entry " + std::to_string(i) + ",1," +
                std::to_string(i) + "\n";
    return text;
}

// The header is not counted as a record here. Header plus one entry without a line feed holds one
// record and makes no row. The final line feed adds an empty second record, which itself makes no
// row, so exactly one row appears.
TEST(HistoryRows, FewerThanTwoRecordsMakeNoRows) {
    const std::string header = "Index,Date,Type,Info,Value,Balance\n";
    const std::string entry = "1,2013-03-14,in,Deposit,1.5,2.5";
    EXPECT_EQ(rowsOf(header + entry + "\n", kBtc, 14).size(),
              1u);  // the final line feed makes the second record
    EXPECT_TRUE(rowsOf(header + entry, kBtc, 14).empty());
    // Empty text and a one-line error message also stay under two records.
    EXPECT_TRUE(rowsOf("", kBtc, 14).empty());
    EXPECT_TRUE(rowsOf("error: not allowed", kBtc, 14).empty());
}

TEST(HistoryRows, AFinalLineFeedLeavesRoomForThirteenRowsAndTheLastLineComesFirst) {
    const std::string text = "Index,Date,Type,Info,Value,Balance\n" + lines(1, 20);
    auto rows = rowsOf(text, kBtc, 14);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows.front().balance, "Balance: " + kBtc + "20");
    EXPECT_EQ(rows.back().balance, "Balance: " + kBtc + "8");

    rows = rowsOf(text.substr(0, text.size() - 1), kBtc, 14);
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows.front().balance, "Balance: " + kBtc + "20");
    EXPECT_EQ(rows.back().balance, "Balance: " + kBtc + "7");
}

// Columns are counted back from the line's end: balance last, then value, info, type and date. A
// two-column line therefore has no date column and is skipped, and the header "h" makes no row
// either.
TEST(HistoryRows, ColumnsAreTakenFromTheEndOfEachLine) {
    const std::string text =
        "h\r\n"
        "9,\"2011-06-28 08:03:37\",\"in\",Deposit,1.5,\"12.5\"\r\n"
        "short,line\r\n"
        "7,2011-06-29 10:00:00,out,Fee,0.1,12.4\r\n";
    const auto rows = rowsOf(text, "$", 14);
    ASSERT_EQ(rows.size(), 2u);  // the line of two columns makes no row
    // Dashes in the date become slashes and the date's quotes are dropped; the last line comes
    // first.
    EXPECT_EQ(rows[0].when, "2011/06/29 10:00:00");
    EXPECT_EQ(rows[0].balance, "Balance: $12.4\r");  // only a line feed ends a line
    EXPECT_EQ(rows[1].when, "2011/06/28 08:03:37");
    EXPECT_EQ(rows[1].balance, "Balance: $\"12.5\r");  // a quoted field keeps its opening quote
    EXPECT_EQ(rows[1].description, "in ($1.5)\n Deposit");  // the quote stood first, so no capital
}

// In the expected texts the type is capitalised and the value follows it in brackets, with the
// info below after one space. A "Bitcoin withdraw to" info becomes a Withdraw heading over the
// address indented by two spaces. An info with a colon gives its head as the heading. A bracketed
// group followed by a space drops out with that space, while "[z]w" stays. An info of 50
// characters replaces the whole description.
TEST(HistoryRows, DescriptionRules) {
    const std::string address = "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2";
    const std::string longInfo(50, 'x');
    // 49 characters of two bytes each: the length limit counts characters, so this info is kept
    // like the 49-character ASCII one.
    const std::string ninetyEightBytes = [] {
        std::string s;
        for (int i = 0; i < 49; ++i) s += "\u00E9";  // 49 characters, counted as characters
        return s;
    }();
    struct Case {
        std::string value, info, type, symbol, description;
    } const cases[] = {
        {"1.5", "Deposit from a friend", "in", kBtc,
         "In (" + kBtc + "1.5)\n Deposit from a friend"},
        {"1.5", std::string(49, 'x'), "in", kBtc, "In (" + kBtc + "1.5)\n " + std::string(49, 'x')},
        {"2", ninetyEightBytes, "out", "$", "Out ($2)\n " + ninetyEightBytes},
        {"0.5", "Bitcoin withdraw to " + address, "withdraw", kBtc,
         "Withdraw (" + kBtc + "0.5)\n  " + address},
        {"0.5", "Sent. Bitcoin withdraw to " + address, "out", kBtc,
         "Sent. Withdraw (" + kBtc + "0.5)\n  " + address},
        {"0.5", longInfo, "out", kBtc, longInfo},
        {"3", "BTC bought: [tid:1363253160] 1.00 BTC at $120.00", "spent", "$",
         "BTC bought ($3)\n 1.00 BTC at $120.00"},
        {"3", "Sold: x [oid:1] [tid:2] y [z]w [a\nb] end", "earned", "$",
         "Sold ($3)\n x y [z]w end"},
        {"3", "Fee: a [[n] b", "fee", "$", "Fee ($3)\n a b"},
        {"0.25", "\"Generate redeem code: ZVX-1", "withdraw", kBtc,
         "Generate redeem code (" + kBtc + "0.25)\n ZVX-1"},
        {"1", "a:b:c", "in", "$", "a ($1)\nb:c"},  // the rest keeps only its own leading space
    };
    for (const auto& c : cases)
        EXPECT_EQ(descriptionText(c.value, c.info, c.type, c.symbol), c.description) << c.info;
}

// The code is read after the phrase's first ")", which must be followed by a line break and
// exactly one space. It runs over letters, digits, "-" and the characters between "Z" and "a", and
// stops at anything else, such as "." or a space. If one occurrence of the phrase fails, a later
// one is still tried, as the "OK" case shows.
TEST(HistoryRows, VoucherCodeFollowsTheCreationPhrase) {
    const std::string head = "Generate redeem code (" + kBtc + "0.25)\n ";
    struct Case {
        std::string description;
        std::optional<std::string> code;
    } const cases[] = {
        {head + "ZVX-BTC-8KQ2-MW4T", "ZVX-BTC-8KQ2-MW4T"},
        {head + "ab_C-9 and more", "ab_C-9"},
        {head + "ABC.def", "ABC"},
        {head + "A[\\]^_`z0-", "A[\\]^_`z0-"},
        {"Generate redeem code ()\n Z", "Z"},
        {"Generate redeem code (x) no\nGenerate redeem code ($1)\n OK", "OK"},
        {head + " ZVX", std::nullopt},                        // a second space
        {head + ".ZVX", std::nullopt},                        // no code character
        {"Generate redeem code ($1) ZVX", std::nullopt},      // no line break
        {"Generate redeem code ($1)x)\n ZVX", std::nullopt},  // the first ")" must start the break
        {"In ($1)\n ZVX", std::nullopt},
        {"Generate redeem code (", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(voucherCode(c.description), c.code) << c.description;
}

}  // namespace
}  // namespace quenlio::history
