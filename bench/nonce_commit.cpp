// What a signed request's nonce costs to make durable, against the floor of any durable write:
// one fdatasync of a few rewritten bytes of a small file, on the same disk, in the same run. In
// the steady state, and as a login meets it: the first and the second draw after the store is
// opened (and its log started while the app waits for the PIN). Prints each one's ratio to the
// floor at the end; the store keeps them at 2 or below (docs/performance.md).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "app/nonce_counter.h"
#include "bench/temp_dir.h"
#include "framework/store/sqlite_store.h"

namespace {

constexpr const char* kFloor = "BM_FdatasyncSmallFile";
constexpr const char* kDraws[] = {"BM_NonceCommit", "BM_NonceFirstDrawAfterOpen",
                                  "BM_NonceSecondDrawAfterOpen"};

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

// A store as a login finds it: a profile, and a counter that has been drawn from for a while.
std::string usedStore(const TempDir& dir) {
    const std::string path = (dir.path() / "quenlio.db").string();
    fw::SqliteStore store(path);
    store.transaction([&] {
        store.set("api", std::string(36, 'k'));
        store.set("secret", std::string(120, 's'));
        store.set("alice.api", std::string(36, 'k'));
        store.set("alice.secret", std::string(120, 's'));
    });
    for (int i = 0; i < 100; ++i) quenlio::takeNextNonce(store);
    return path;
}

// The counter as the app draws it, durable when it returns, again and again on one open store.
void BM_NonceCommit(benchmark::State& state) {
    TempDir dir;
    fw::SqliteStore store(usedStore(dir));
    for (auto _ : state) quenlio::takeNextNonce(store);
    state.SetLabel(dir.path().parent_path().string());
}
BENCHMARK(BM_NonceCommit)->UseRealTime();

// The `draw`-th draw after the store is opened, as the app opens it: the log started while it
// waits for its user, then the login's request and the refresh chain's first ones.
void drawAfterOpen(benchmark::State& state, int draw) {
    TempDir dir;
    const std::string path = usedStore(dir);
    for (auto _ : state) {
        state.PauseTiming();
        {
            fw::SqliteStore store(path);
            store.prepareForWrites();
            for (int i = 1; i < draw; ++i) quenlio::takeNextNonce(store);
            state.ResumeTiming();
            quenlio::takeNextNonce(store);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetLabel(dir.path().parent_path().string());
}

void BM_NonceFirstDrawAfterOpen(benchmark::State& state) {
    drawAfterOpen(state, 1);
}
BENCHMARK(BM_NonceFirstDrawAfterOpen)->UseRealTime()->Iterations(200);

void BM_NonceSecondDrawAfterOpen(benchmark::State& state) {
    drawAfterOpen(state, 2);
}
BENCHMARK(BM_NonceSecondDrawAfterOpen)->UseRealTime()->Iterations(200);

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
        const auto floor = realTime_.find(kFloor);
        if (floor == realTime_.end() || floor->second <= 0) return;
        for (const char* draw : kDraws)
            if (const auto found = realTime_.find(draw); found != realTime_.end())
                std::printf("%s / fdatasync of a small file: %.2f\n", draw,
                            found->second / floor->second);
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
