// The answer reader on any bytes. Besides memory safety it checks what the transport relies on:
// the outcome does not depend on how the bytes were cut into pieces by the network, and the
// body never holds more than came in.
#include "framework/net/http_wire.h"
#include "fuzz/fuzz_check.h"

#include <string>

namespace {

struct Outcome {
    fw::AnswerReader::Progress progress;
    fw::AnswerReader::Fault fault;
    int status;
    std::string body;
    std::size_t consumed;
    bool reusable;
    bool operator==(const Outcome&) const = default;
};

// Feeds `input` in pieces of `piece` bytes (0: all at once), then closes the connection.
Outcome read(std::string_view input, std::size_t piece, std::size_t maxHeadBytes, bool head) {
    fw::AnswerReader reader(maxHeadBytes, head);
    std::string body;
    const auto sink = [&](std::string_view bytes) {
        FUZZ_CHECK(!bytes.empty());
        body.append(bytes);
    };
    if (piece == 0) piece = input.size() + 1;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        reader.feed(input.substr(at, piece), sink);
    }
    reader.close();
    FUZZ_CHECK(reader.progress() != fw::AnswerReader::Progress::More);
    FUZZ_CHECK((reader.fault() == fw::AnswerReader::Fault::None) ==
               (reader.progress() == fw::AnswerReader::Progress::Done));
    FUZZ_CHECK(reader.consumed() <= input.size());
    FUZZ_CHECK(body.size() <= reader.consumed());
    FUZZ_CHECK(!reader.reusable() || reader.consumed() == input.size());
    return {reader.progress(), reader.fault(),   reader.status(), body,
            reader.consumed(), reader.reusable()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    // A roomy bound and a tight one (which the seeds' heads pass), as a GET and as a HEAD.
    for (const auto& [maxHeadBytes, head] :
         {std::pair{std::size_t{4096}, false}, std::pair{std::size_t{80}, true}}) {
        const Outcome whole = read(input, 0, maxHeadBytes, head);
        FUZZ_CHECK(read(input, 1, maxHeadBytes, head) == whole);
        FUZZ_CHECK(read(input, 7, maxHeadBytes, head) == whole);
    }
    return 0;
}
