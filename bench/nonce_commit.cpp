// What a signed request's nonce costs to make durable, against the floor of any durable write:
// one fdatasync of a few rewritten bytes of a small file, on the same disk, in the same run.
// Prints the ratio at the end; the store keeps it at 2 or below (docs/performance.md).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "bench/temp_dir.h"
#include "framework/store/sqlite_store.h"

namespace {

constexpr const char* kFloor = "BM_FdatasyncSmallFile";
constexpr const char* kNonce = "BM_NonceCommit";

void BM_FdatasyncSmallFile(benchmark::State& state) {
    TempDir dir;
    const std::string path = (dir.path() / "nonce").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    char text[] = "00000000000000000000";
    for (auto _ : state) {
        ++text[19];
        if (::pwrite(fd, text, sizeof text - 1, 0) != static_cast<ssize_t>(sizeof text - 1) ||
            ::fdatasync(fd) != 0)
            state.SkipWithError("write or fdatasync failed");
    }
    ::close(fd);
    state.SetLabel(dir.path().parent_path().string());
}
BENCHMARK(BM_FdatasyncSmallFile)->UseRealTime();

// The counter as the app draws it: read, add one, store, durable when set() returns; in a store
// that holds a profile besides.
void BM_NonceCommit(benchmark::State& state) {
    TempDir dir;
    fw::SqliteStore store((dir.path() / "quenlio.db").string());
    store.transaction([&] {
        store.set("api", std::string(36, 'k'));
        store.set("secret", std::string(120, 's'));
        store.set("alice.api", std::string(36, 'k'));
        store.set("alice.secret", std::string(120, 's'));
    });
    unsigned long long nonce = 1;
    for (auto _ : state) {
        nonce = std::stoull(store.get("nonce").value_or("0")) + 1;
        store.set("nonce", std::to_string(nonce));
    }
    state.SetLabel(dir.path().parent_path().string());
}
BENCHMARK(BM_NonceCommit)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name.empty() || run.aggregate_name == "mean")
                realTime_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = realTime_.find(kFloor), nonce = realTime_.find(kNonce);
        if (floor == realTime_.end() || nonce == realTime_.end() || floor->second <= 0) return;
        std::printf("nonce commit / fdatasync of a small file: %.2f\n",
                    nonce->second / floor->second);
    }

  private:
    std::map<std::string, double> realTime_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
