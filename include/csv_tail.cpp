#include "include/csv_tail.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kBlock = 64;

// Bit i set where byte i of a 64-byte block is a quote, resp. a line feed.
struct Marks {
    std::uint64_t quotes = 0;
    std::uint64_t feeds = 0;
};

Marks marksOf(const char* block) {
    Marks marks;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i feed = _mm_set1_epi8('\n');
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const auto bitsOf = [](__m128i equal) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(equal))};
        };
        marks.quotes |= bitsOf(_mm_cmpeq_epi8(bytes, quote)) << (16 * i);
        marks.feeds |= bitsOf(_mm_cmpeq_epi8(bytes, feed)) << (16 * i);
    }
#else
    for (std::size_t i = 0; i < kBlock; ++i) {
        marks.quotes |= std::uint64_t{block[i] == '"'} << i;
        marks.feeds |= std::uint64_t{block[i] == '\n'} << i;
    }
#endif
    return marks;
}

// Bit i: whether bits 0 to i of `bits` hold an odd number of ones.
std::uint64_t prefixParity(std::uint64_t bits) {
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    return bits ^ bits << 32;
}

}  // namespace

CsvTail::CsvTail(std::size_t maxRecords, std::size_t keepWhole)
    : maxRecords_(maxRecords), keepWhole_(keepWhole), trimAbove_(keepWhole) {
    for (Ends& ends : ends_) ends.last.resize(maxRecords_);
}

void CsvTail::append(std::string_view piece) {
    const std::uint64_t from = seen_;
    scan(piece);
    seen_ += piece.size();
    if (seen_ > keepWhole_) {
        const std::uint64_t cut = firstNeeded();
        if (cut >= from) {
            // Nothing in front of this piece is read any more: the usual case in a long text,
            // where the last records lie in the newest piece, so most bytes are never copied.
            kept_.assign(piece.substr(static_cast<std::size_t>(cut - from)));
            keptFrom_ = cut;
            return;
        }
    }
    kept_.append(piece);
    if (kept_.size() > trimAbove_) trim();
}

// Notes every line feed of the piece under the parity of the quotes in front of it, 64 bytes at
// a time: a line feed's parity is the running parity XOR the quotes before it in its block.
void CsvTail::scan(std::string_view piece) {
    std::size_t at = 0;
    for (; piece.size() - at >= kBlock; at += kBlock) {
        const Marks marks = marksOf(piece.data() + at);
        scanBlock(marks.quotes, marks.feeds, at);
    }
    if (at < piece.size()) {
        char last[kBlock] = {};  // zeros are neither quotes nor line feeds
        std::memcpy(last, piece.data() + at, piece.size() - at);
        const Marks marks = marksOf(last);
        scanBlock(marks.quotes, marks.feeds, at);
    }
}

void CsvTail::scanBlock(std::uint64_t quotes, std::uint64_t feeds, std::size_t at) {
    if (feeds != 0 && maxRecords_ != 0) {
        const std::uint64_t odd = prefixParity(quotes) ^ (oddQuotes_ ? ~std::uint64_t{0} : 0);
        noteLineFeeds(ends_[0], feeds & ~odd, seen_ + at);
        noteLineFeeds(ends_[1], feeds & odd, seen_ + at);
    }
    oddQuotes_ ^= std::popcount(quotes) % 2 != 0;
}

// With an even number of quotes behind it, a line feed ends a record exactly when the whole
// text's count is as odd as the count in front of it.
void CsvTail::noteLineFeeds(Ends& ends, std::uint64_t feeds, std::uint64_t blockAt) {
    for (; feeds != 0; feeds &= feeds - 1) {
        const std::uint64_t at = blockAt + static_cast<unsigned>(std::countr_zero(feeds));
        if (ends.count == 0) ends.first = at;
        ends.last[ends.next] = at;
        if (++ends.next == maxRecords_) ends.next = 0;
        ++ends.count;
    }
}

std::uint64_t CsvTail::needed(const Ends& ends) const {
    if (maxRecords_ == 0) return seen_;    // the reader reads nothing
    if (ends.count == 0) return kNowhere;  // no record at all: nothing in front matters
    // The reader stops behind the line feed that completes its last record, or reads on to the
    // text's start, where everything in front of the first record's line feed is dropped.
    if (ends.count < maxRecords_) return ends.first;
    return ends.last[ends.next];  // the maxRecords-th latest, to be overwritten next
}

// Where the reader would stop under either parity: nothing in front of it is read.
std::uint64_t CsvTail::firstNeeded() const {
    return std::min({needed(ends_[0]), needed(ends_[1]), seen_});
}

void CsvTail::trim() {
    const std::uint64_t cut = firstNeeded();
    if (cut > keptFrom_) {
        kept_.erase(0, static_cast<std::size_t>(cut - keptFrom_));
        keptFrom_ = cut;
    }
    // Each trim moves at most what stays, and the next comes only after as much again arrived.
    trimAbove_ = std::max(trimAbove_, 2 * kept_.size());
}

std::string CsvTail::take() {
    std::string out = std::move(kept_);
    kept_.clear();
    return out;
}
