#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Keeps, of a CSV text that arrives in pieces, only the end that `CSVBackWards` reads, so a
// history of any length is held in memory bounded by its last records, not by its length:
// CSVBackWards(tail.text(), maxRecords) equals CSVBackWards(whole text, maxRecords) for every
// text and every way of cutting it into pieces.
//
// What the reader needs depends on the quotes after each line feed, and the quotes still to come
// are unknown while the text streams in. So every line feed is noted under the one parity of the
// whole text's quote count for which it would end a record (that is the parity of the quotes in
// front of it), and the text in front of a line feed is dropped only when, under both parities,
// the reader would stop at or behind it. Texts of up to `keepWhole` bytes are kept whole.
class CsvTail {
  public:
    static constexpr std::size_t kKeepWhole = 1 << 20;

    explicit CsvTail(std::size_t maxRecords = 14, std::size_t keepWhole = kKeepWhole);

    void append(std::string_view piece);
    const std::string& text() const { return kept_; }
    std::string take();

  private:
    // The line feeds that end records under one parity of the whole text's quote count.
    struct Ends {
        std::vector<std::uint64_t> last;  // ring of the latest maxRecords positions
        std::size_t next = 0;             // the ring's oldest slot, written next
        std::uint64_t count = 0;
        std::uint64_t first = 0;
    };
    void scan(std::string_view piece);
    void scanBlock(std::uint64_t quotes, std::uint64_t feeds, std::size_t at);
    void noteLineFeeds(Ends& ends, std::uint64_t feeds, std::uint64_t blockAt);
    std::uint64_t needed(
        const Ends& ends) const;  // where the reader would stop; UINT64_MAX: nowhere
    std::uint64_t firstNeeded() const;
    void trim();

    std::size_t maxRecords_;
    std::size_t keepWhole_;
    std::size_t trimAbove_;
    std::string kept_;
    std::uint64_t keptFrom_ = 0;  // position of kept_[0] in the whole text
    std::uint64_t seen_ = 0;      // bytes appended so far
    bool oddQuotes_ = false;      // parity of the quotes appended so far
    std::array<Ends, 2> ends_;    // [0]: the whole text holds an even number of quotes
};
