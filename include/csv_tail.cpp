#include "include/csv_tail.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

std::size_t quotesIn(const char* from, const char* to) {
    return static_cast<std::size_t>(std::count(from, to, '"'));
}

}  // namespace

CsvTail::CsvTail(std::size_t maxRecords, std::size_t keepWhole)
    : maxRecords_(maxRecords), trimAbove_(keepWhole) {
    for (Ends& ends : ends_) ends.last.resize(maxRecords_);
}

void CsvTail::append(std::string_view piece) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    while (at < end) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
        const char* const stop = feed ? feed : end;
        if (quotesIn(at, stop) % 2) oddQuotes_ = !oddQuotes_;
        if (feed) noteLineFeed(seen_ + static_cast<std::uint64_t>(feed - piece.data()));
        at = feed ? feed + 1 : end;
    }
    seen_ += piece.size();
    kept_.append(piece);
    if (kept_.size() > trimAbove_) trim();
}

void CsvTail::noteLineFeed(std::uint64_t at) {
    if (maxRecords_ == 0) return;
    // With an even number of quotes behind it this line feed ends a record exactly when the
    // whole text's count is as odd as the count in front of it.
    Ends& ends = ends_[oddQuotes_ ? 1 : 0];
    if (ends.count == 0) ends.first = at;
    ends.last[ends.count % maxRecords_] = at;
    ++ends.count;
}

std::uint64_t CsvTail::needed(const Ends& ends) const {
    if (maxRecords_ == 0) return seen_;    // the reader reads nothing
    if (ends.count == 0) return kNowhere;  // no record at all: nothing in front matters
    // The reader stops behind the line feed that completes its last record, or reads on to the
    // text's start, where everything in front of the first record's line feed is dropped.
    if (ends.count < maxRecords_) return ends.first;
    return ends.last[ends.count % maxRecords_];  // the maxRecords-th latest
}

void CsvTail::trim() {
    const std::uint64_t cut = std::min({needed(ends_[0]), needed(ends_[1]), seen_});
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
