// Tag stripping of alert messages on any text: it only ever removes, and text without "<"
// passes unchanged.
#include "include/strip_tags.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message = fuzz::text(data, size);
    const std::string stripped = strip_tags(message);
    FUZZ_CHECK(stripped.size() <= message.size());
    if (message.find('<') == std::string_view::npos) FUZZ_CHECK(stripped == message);
    return 0;
}
