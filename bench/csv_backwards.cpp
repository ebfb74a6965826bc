// The history reader on a short and on a very long history. It reads from the end and stops
// after NUM_ROWS records, so both sizes must take the same time.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "include/csvtoarray.h"

namespace {

constexpr std::size_t kNumRows = 14;

// A history of about `bytes` bytes in the exchange's CSV layout, quoted fields included.
const std::string& history(std::size_t bytes) {
    static std::map<std::size_t, std::string> made;
    auto [it, fresh] = made.try_emplace(bytes);
    if (fresh) {
        std::string& text = it->second;
        text.reserve(bytes + 200);
        text = "Index,Date,Type,Info,Value,Balance\n";
        for (long i = 1; text.size() < bytes; ++i) {
            text += std::to_string(i) + ",\"2011-06-28 08:03:37\",in,\"BTC deposit: " +
                    "1Hz96kJKF2HLPGY15JWLB5m9qGNxvt8tHJ\",1.5," + std::to_string(i) + ".5\n";
        }
    }
    return it->second;
}

void BM_CSVBackWards(benchmark::State& state) {
    const std::string& text = history(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto records = CSVBackWards(text, kNumRows);
        benchmark::DoNotOptimize(records);
    }
    state.counters["history_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CSVBackWards)->Arg(10 << 10)->Arg(100 << 20);

// The floor: finding where the last NUM_ROWS + 1 lines start and touching their bytes once, the
// least any reader of the tail has to do.
void BM_TailScanFloor(benchmark::State& state) {
    const std::string& text = history(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t start = text.size();
        for (std::size_t lines = 0; lines <= kNumRows && start > 0; ++lines) {
            start = text.rfind('\n', start - 1);
            if (start == std::string::npos) start = 0;
        }
        unsigned sum = 0;
        for (std::size_t i = start; i < text.size(); ++i)
            sum += static_cast<unsigned char>(text[i]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TailScanFloor)->Arg(10 << 10)->Arg(100 << 20);

}  // namespace
