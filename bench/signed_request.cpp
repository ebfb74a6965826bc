// One signed account request made ready to leave, as every account screen makes it: the nonce
// drawn and stored durably in a real SQLite store, the form body, the HMAC-SHA-512 signature
// and the headers, then handed to the transport. The app runs on a minimal platform (scripted
// transport, manual clock) with its store in a temporary folder; the parts are timed on their own
// too, beside the fsync floor of bench_fsync.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "bench/temp_dir.h"
#include "framework/runtime/in_process_platform.h"

namespace {

// A well-formed API secret (Base64 of the bytes 1..64) and its key.
const std::string kSecret =
    "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/QA==";
const std::string kApiKey = "11111111-2222-3333-4444-555555555555";

class LoggedInApp {
  public:
    LoggedInApp() {
        world.settings.dataDir = dir.path().string();
        app = std::make_unique<quenlio::App>(world.platform);
        app->api = kApiKey;
        app->secret = kSecret;
        app->makeSigningKey();
    }

    quenlio::Request buyOrder() const {
        return {.busy = "Buying Bitcoins",
                .url = app->sites.buyBTC,
                .fields = {{"nonce", ""},
                           {"price", "120.50001"},
                           {"Currency", "USD"},
                           {"amount", "0.5"}},
                .sign = true,
                .onAnswer = [](const quenlio::json&) {}};
    }

    TempDir dir;
    fw::InProcessPlatform world{(dir.path() / "quenlio.sqlite").string()};
    std::unique_ptr<quenlio::App> app;
};

void BM_SignedRequest(benchmark::State& state) {
    LoggedInApp logged;
    for (auto _ : state) {
        auto client = logged.app->request(logged.buyOrder());
        benchmark::DoNotOptimize(client);
        state.PauseTiming();
        logged.world.transport.respond(200, "{}");
        state.ResumeTiming();
    }
    state.SetLabel("store in " + logged.dir.path().parent_path().string());
}
BENCHMARK(BM_SignedRequest)->UseRealTime();

void BM_Nonce(benchmark::State& state) {
    LoggedInApp logged;
    for (auto _ : state) benchmark::DoNotOptimize(logged.app->nonce());
}
BENCHMARK(BM_Nonce)->UseRealTime();

void BM_FormBody(benchmark::State& state) {
    LoggedInApp logged;
    auto fields = logged.buyOrder().fields;
    fields[0].second = "1234567";
    for (auto _ : state) benchmark::DoNotOptimize(quenlio::formBody(fields));
}
BENCHMARK(BM_FormBody);

void BM_SignData(benchmark::State& state) {
    LoggedInApp logged;
    const std::string body = "nonce=1234567&price=120.50001&Currency=USD&amount=0.5";
    for (auto _ : state) benchmark::DoNotOptimize(logged.app->signData(body));
}
BENCHMARK(BM_SignData);

}  // namespace
