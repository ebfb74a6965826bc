#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "include/csv_tail.h"
#include "include/csvtoarray.h"

namespace {

// The text cut into pieces of random sizes (up to `most` bytes), fed to a tail that trims as
// eagerly as it can.
std::string tailOf(const std::string& text, std::size_t maxRecords, std::mt19937& rng,
                   std::size_t most, std::size_t keepWhole = 0) {
    CsvTail tail(maxRecords, keepWhole);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, most)(rng);
        tail.append(std::string_view(text).substr(at, n));
        at += n;
    }
    return tail.take();
}

// Random texts over the characters the reader treats apart, quotes included at any place, so
// that quote parity flips mid-line, across lines, across pieces and across 64-byte blocks.
TEST(CsvTail, ReaderSeesTheSameRecordsAsInTheWholeText) {
    std::mt19937 rng(1117);
    const std::string alphabet = "ab,,\"\n\n\n\r";
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 700)(rng);
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text +=
                alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        const std::size_t maxRecords = std::uniform_int_distribution<std::size_t>(0, 16)(rng);
        const std::size_t most = std::array<std::size_t, 3>{1, 64, 1000}[round % 3];
        const std::string kept = tailOf(text, maxRecords, rng, most);
        ASSERT_EQ(CSVBackWards(kept, maxRecords), CSVBackWards(text, maxRecords))
            << "text: " << text << "\nmaxRecords: " << maxRecords;
        ASSERT_LE(kept.size(), text.size());
    }
}

TEST(CsvTail, KeepsShortTextsWhole) {
    std::mt19937 rng(7);
    const std::string text = "Index,Date,Type,Info,Value,Balance\n1,\"2013-03-14\",in,x,1,1\n";
    EXPECT_EQ(tailOf(text, 14, rng, 5, CsvTail::kKeepWhole), text);
}

// A long history, with quoted dates as the exchange writes them, is held in memory bounded by
// its last lines, not by its length.
TEST(CsvTail, KeepsALongHistoryInBoundedMemory) {
    std::string line = "1,\"2013-03-14 09:26:37\",out,\"Bitcoin withdraw to 1Abc\",0.1,12.5\n";
    std::string history = "Index,Date,Type,Info,Value,Balance\n";
    while (history.size() < 24u << 20) history += line;
    history += "9,\"2013-03-15 10:00:00\",in,last entry,2,14.5\n";
    CsvTail tail;
    std::size_t most = 0;
    for (std::size_t at = 0; at < history.size(); at += 16384) {
        tail.append(std::string_view(history).substr(at, 16384));
        most = std::max(most, tail.text().size());
    }
    EXPECT_LE(most, 2 * CsvTail::kKeepWhole + 16384);
    const std::string kept = tail.take();
    EXPECT_LT(kept.size(), 2 * CsvTail::kKeepWhole);
    EXPECT_EQ(CSVBackWards(kept), CSVBackWards(history));
    EXPECT_EQ(CSVBackWards(kept).at(1).at(2),
              "last entry");  // after the final line feed's empty record
}

}  // namespace
