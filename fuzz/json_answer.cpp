// Reading an exchange answer of any text the way every request does: parseAnswer, then the
// members the handlers look up through member() and textOf(), on every level of the answer.
// Numbers shown as text must read back to the same number.
#include "app/exchange_request.h"
#include "app/formatting.h"
#include "fuzz/fuzz_check.h"

#include <string>

namespace {

using nlohmann::json;
using quenlio::member;
using quenlio::parseAnswer;
using quenlio::textOf;

// Member names the handlers ask for, present or not.
const char* const kMembers[] = {"error",    "result", "return", "value",    "orders",
                                "Rest-Key", "Secret", "Rights", "status",   "btcs",
                                "usds",     "bids",   "asks",   "oid",      "amount",
                                "price",    "date",   "type",   "currency", ""};

void visit(const json& j, int depth, std::size_t& budget) {
    if (budget == 0) return;
    --budget;
    const std::string text = textOf(j);
    if (j.is_number()) {
        const std::optional<double> back = readNumber(text);
        FUZZ_CHECK(back && *back == j.get<double>());
    }
    if (j.is_string()) FUZZ_CHECK(text == j.get<std::string>());
    if (j.is_null()) FUZZ_CHECK(text.empty());
    for (const char* name : kMembers) {
        const json& m = member(j, name);
        if (!j.is_object()) FUZZ_CHECK(m.is_null());
        textOf(m);
    }
    if (j.is_structured() && depth < 300) {
        for (const auto& [key, value] : j.items()) {
            if (j.is_object()) FUZZ_CHECK(&member(j, key) == &value);
            visit(value, depth + 1, budget);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<json> answer = parseAnswer(std::string(fuzz::text(data, size)));
    if (!answer) return 0;
    std::size_t budget = 10000;
    visit(*answer, 0, budget);
    return 0;
}
