// The history reader on any text. Besides memory safety it checks the promise that makes a long
// history cheap: only the text's tail is read, so whatever stands in front of the text cannot
// change the records read from it.
#include "fuzz/fuzz_check.h"
#include "include/csv_tail.h"
#include "include/csvtoarray.h"

#include <string>

namespace {

constexpr std::size_t kNumRows = 14;  // what the history screens ask for

void checkTailOnly(std::string_view text, std::string_view front) {
    const auto records = CSVBackWards(text, kNumRows);
    const auto longer = CSVBackWards(std::string(front) + std::string(text), kNumRows);
    FUZZ_CHECK(longer.size() >= records.size());
    for (std::size_t i = 0; i < records.size(); ++i) FUZZ_CHECK(longer[i] == records[i]);
}

// The streamed tail a history answer is cut down to gives the reader the same records, however
// the text arrives: in pieces of 1, 7 and 4096 bytes, trimming as eagerly as it can.
void checkStreamedTail(std::string_view text) {
    const auto records = CSVBackWards(text, kNumRows);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        CsvTail tail(kNumRows, 0);
        for (std::size_t at = 0; at < text.size(); at += piece) tail.append(text.substr(at, piece));
        FUZZ_CHECK(CSVBackWards(tail.take(), kNumRows) == records);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);

    const auto records = CSVBackWards(text, kNumRows);
    FUZZ_CHECK(records.size() <= kNumRows);
    std::size_t fieldBytes = 0;
    for (const auto& record : records) {
        FUZZ_CHECK(!record.empty());
        for (const auto& field : record) fieldBytes += field.size();
    }
    FUZZ_CHECK(fieldBytes <= text.size());

    FUZZ_CHECK(CSVBackWards(text, 0).empty());
    checkTailOnly(text, text);     // any front at all
    checkTailOnly(text, "\"\n,");  // one that opens a quote and ends a line
    checkStreamedTail(text);
    return 0;
}
