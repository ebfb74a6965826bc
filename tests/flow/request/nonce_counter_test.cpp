// The request counter drawn by two processes from one store file at once, as two copies of the
// app would if the data folder's lock were ever bypassed: no value comes twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "app/nonce_counter.h"
#include "framework/store/sqlite_store.h"

namespace quenlio::testing {
namespace {

constexpr int kDraws = 150;  // by each process

// `syncedLater`: each value is returned before its sync, as the app draws them, and the next
// draw waits for it.
std::vector<unsigned long long> draw(const std::string& path, bool syncedLater) {
    fw::SqliteStore store(path);
    std::vector<unsigned long long> drawn;
    fw::PendingSync durable;
    for (int i = 0; i < kDraws; ++i)
        drawn.push_back(std::stoull(takeNextNonce(store, {}, syncedLater ? &durable : nullptr)));
    durable.wait();
    return drawn;
}

TEST(NonceCounter, TwoProcessesDrawingFromOneStoreNeverGetTheSameValue) {
    std::string folder = (std::filesystem::temp_directory_path() / "quenlio-nonce-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/quenlio.db";
    { fw::SqliteStore(path).set("nonce", "1000"); }

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::ostringstream out;
        try {
            for (const auto value : draw(path, true)) out << value << '\n';
        } catch (const std::exception& e) {
            out << "failed: " << e.what() << '\n';
        }
        const std::string text = out.str();
        ::_exit(::write(ends[1], text.data(), text.size()) < 0 ? 1 : 0);
    }
    ::close(ends[1]);
    const std::vector<unsigned long long> ours = draw(path, false);
    std::string theirs;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        theirs.append(buffer, got);
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);

    std::multiset<unsigned long long> all(ours.begin(), ours.end());
    std::istringstream lines(theirs);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line.find("failed"), std::string::npos) << line;
        all.insert(std::stoull(line));
    }
    ASSERT_EQ(all.size(), 2u * kDraws);
    EXPECT_EQ(std::set<unsigned long long>(all.begin(), all.end()).size(), all.size())
        << "a value was drawn twice";
    EXPECT_EQ(*all.begin(), 1001u);
    EXPECT_EQ(*all.rbegin(), 1000u + 2 * kDraws);
    EXPECT_EQ(fw::SqliteStore(path).get("nonce"), std::to_string(1000 + 2 * kDraws));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quenlio::testing
