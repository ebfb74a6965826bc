// The store under a failing disk and a log damaged from outside. A restart is played by copying
// the store file and its log while the store is open, as a killed process leaves them, and
// opening the copy: SQLite then reads the log afresh, as it does after a crash.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>

#include "framework/store/sqlite_store.h"
#include "store_test_files.h"
#include "tests/support/faulty_vfs.h"

namespace fw {
namespace {

using testing::readBytes;

namespace fs = std::filesystem;
using Outcome = StoreError::Outcome;

class StoreFaults : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    fs::path dir = temp.path().toStdString();
    std::string path = (dir / "store.db").string();
    int restarts = 0;

    // What a restart finds under `key` if the process were killed now.
    std::optional<std::string> afterRestart(const std::string& key) {
        const fs::path copy = dir / ("restart" + std::to_string(++restarts));
        fs::create_directory(copy);
        for (const char* suffix : {"", "-wal"})
            if (fs::exists(path + suffix))
                fs::copy_file(path + suffix, copy / ("store.db" + std::string(suffix)));
        return SqliteStore((copy / "store.db").string()).get(key);
    }

    // Files of the data folder (the restart copies left out) that hold `bytes`.
    std::vector<std::string> filesHolding(const std::string& bytes) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && readBytes(entry.path()).find(bytes) != std::string::npos)
                found.push_back(entry.path().filename().string());
        return found;
    }
};

// What the store says became of a failed commit is what a restart finds, and the store goes on.
TEST_F(StoreFaults, FailedCommitIsWhatTheStoreSaysItIs) {
    struct Case {
        const char* name;
        bool sync;  // else the log write fails
        int code;
        bool andLater;  // the disk keeps failing: the log cannot be emptied either
        Outcome outcome;
    };
    const Case cases[] = {
        {"sync EIO once", true, SQLITE_IOERR_FSYNC, false, Outcome::NotWritten},
        {"write EIO once", false, SQLITE_IOERR_WRITE, false, Outcome::NotWritten},
        {"write, disk full", false, SQLITE_FULL, false, Outcome::NotWritten},
        {"sync EIO from now on", true, SQLITE_IOERR_FSYNC, true, Outcome::ReopenedWith},
        // Emptying the log writes only to the store file.
        {"write EIO from now on", false, SQLITE_IOERR_WRITE, true, Outcome::NotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        testing::FaultyVfs vfs;
        SqliteStore store(path);
        store.set("secret", "old");
        c.sync ? vfs.failLogSync(1, c.code, c.andLater) : vfs.failLogWrite(1, c.code, c.andLater);
        try {
            store.transaction([&] {
                store.set("secret", "new");
                store.set("bob.secret", "new");
            });
            ADD_FAILURE() << "the commit did not fail";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.outcome(), c.outcome) << e.what();
        }
        const char* held = c.outcome == Outcome::ReopenedWith ? "new" : "old";
        EXPECT_EQ(store.get("secret"), held);
        EXPECT_EQ(afterRestart("secret"), held);
        EXPECT_EQ(afterRestart("bob.secret").has_value(), held == std::string("new"));

        vfs.heal();
        store.set("nonce", "7");
        EXPECT_EQ(afterRestart("nonce"), "7");
        EXPECT_EQ(afterRestart("secret"), held);
    }
}

// A deferred sync that fails, and whose recovery (emptying the log into the store) fails too:
// the store is opened again as a restart opens it, and the waiting caller learns what it holds.
// The sync is the connection's own, through the file layer, so the failing layer reaches it.
TEST_F(StoreFaults, DeferredSyncThatCannotBeSettledFailsItsWait) {
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(error);
        fs::remove_all(dir);
        fs::create_directory(dir);
        testing::FaultyVfs vfs;
        SqliteStore store(path);
        store.set("nonce", "1");
        PendingSync durable = store.transactionSyncedLater([&] { store.set("nonce", "2"); });
        vfs.failLogSync(1, SQLITE_IOERR_FSYNC, true, error);
        try {
            durable.wait();
            ADD_FAILURE() << "the failed sync was not told to its caller";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.outcome(), Outcome::ReopenedWith);
            EXPECT_EQ(e.reason(), error == ENOSPC
                                      ? "the disk is full"
                                      : "the disk cannot be written (Input/output error)");
        }
        vfs.heal();
        EXPECT_EQ(store.get("nonce"), "2");
        EXPECT_EQ(afterRestart("nonce"), "2");
    }
}

// One flipped byte in a frame in the middle of the log keeps the log's size and header: found
// only by reading the log afresh, which the app has the store do before its last write at quit,
// so that the loss is counted while there is still time to step the counter ahead.
TEST_F(StoreFaults, DamageInTheMiddleOfTheLogIsCountedWhenTheFilesAreReadAfresh) {
    {
        SqliteStore first(path);
        first.set("api", "key");
        first.set("nonce", "0");
    }  // checkpointed at the close
    SqliteStore store(path);
    for (int n = 1; n <= 5; ++n) store.set("nonce", std::to_string(n));
    // Frames of 24 bytes of header and a 4096-byte page after the log's 32-byte header; each
    // commit changed one page, so the last five frames are the five commits.
    {
        constexpr long kFrame = 24 + 4096;
        const long frames = (static_cast<long>(fs::file_size(path + "-wal")) - 32) / kFrame;
        std::fstream log(path + "-wal", std::ios::in | std::ios::out | std::ios::binary);
        log.seekp(32 + (frames - 3) * kFrame + 24 + 4000);  // the third commit's page
        log.put('\x5a');
    }
    EXPECT_EQ(store.get("nonce"), "5") << "read from the connection's own pages";
    EXPECT_EQ(store.logsLost(), 0);
    store.readFilesAfresh();
    EXPECT_EQ(store.logsLost(), 1);
    EXPECT_EQ(store.get("nonce"), "2");
    store.set("nonce", "1000");
    EXPECT_EQ(afterRestart("nonce"), "1000");
}

// Two failing transactions in a row leave the store writable.
TEST_F(StoreFaults, StoreWritesAgainAfterFailedTransactions) {
    testing::FaultyVfs vfs;
    SqliteStore store(path);
    store.set("nonce", "1");
    vfs.failLogSync(1, SQLITE_IOERR_FSYNC);
    EXPECT_THROW(store.set("nonce", "2"), StoreError);
    EXPECT_THROW(store.transaction([] { throw StoreError("stopped"); }), StoreError);
    store.transaction([&] { store.set("nonce", "3"); });
    EXPECT_EQ(afterRestart("nonce"), "3");
}

TEST_F(StoreFaults, ForgottenValuesAreInNoFile) {
    const std::string oldKey = "KEY-0123456789abcdef", oldContainer = "CONTAINER-old-pin-4f1c9e";
    const std::string newContainer = "CONTAINER-new-pin-77d2aa";
    SqliteStore store(path);
    store.set("nonce", "1");
    store.transaction([&] {
        store.set("api", oldKey);
        store.set("secret", oldContainer);
        store.set("bob.api", oldKey);
        store.set("bob.secret", oldContainer);
    });
    for (int n = 2; n < 6; ++n) store.set("nonce", std::to_string(n));

    // A PIN change replaces the container.
    store.transaction([&] {
        store.set("secret", newContainer);
        store.set("bob.secret", newContainer);
    });
    ASSERT_FALSE(filesHolding(oldContainer).empty()) << "the fixture shows nothing";
    store.forgetOldValues();
    EXPECT_EQ(filesHolding(oldContainer), std::vector<std::string>{});
    EXPECT_EQ(store.get("secret"), newContainer);

    // Discard removes the key and the container.
    store.transaction([&] {
        for (const char* key : {"bob.api", "bob.secret", "api", "secret"}) store.remove(key);
    });
    store.forgetOldValues();
    EXPECT_EQ(filesHolding(oldKey), std::vector<std::string>{});
    EXPECT_EQ(filesHolding(newContainer), std::vector<std::string>{});
    store.set("nonce", "6");
    EXPECT_EQ(afterRestart("nonce"), "6");
}

// A log cut short or written over while the store is open: the store goes back to what it holds
// whole (the last checkpoint), counts the loss, and still opens after it is closed. Closed at
// once, it used to copy the zeros or the noise into the store file: "not a database".
TEST_F(StoreFaults, DamagedLogNeverMakesTheStoreUnreadable) {
    enum class Damage { Truncated, Overwritten };
    for (const Damage damage : {Damage::Truncated, Damage::Overwritten}) {
        for (const bool readFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << (damage == Damage::Truncated ? "cut" : "overwritten")
                         << (readFirst ? ", then written" : ", then closed"));
            fs::remove_all(dir);
            fs::create_directory(dir);
            { SqliteStore(path).set("api", "key"); }  // checkpointed at the close
            {
                SqliteStore store(path);
                for (int n = 1; n <= 5; ++n) store.set("nonce", std::to_string(n));
                const std::string log = path + "-wal";
                if (damage == Damage::Truncated) {
                    fs::resize_file(log, 0);
                } else {
                    std::mt19937 random(3);
                    std::string noise(fs::file_size(log), '\0');
                    for (char& c : noise) c = static_cast<char>(random());
                    std::ofstream(log, std::ios::binary | std::ios::in) << noise;
                }
                if (readFirst) {
                    EXPECT_EQ(store.get("api"), "key");
                    store.set("nonce", "6");  // the write finds the damage first
                    EXPECT_EQ(store.logsLost(), 1);
                    EXPECT_EQ(store.get("nonce"), "6");
                }
            }
            SqliteStore reopened(path);
            EXPECT_EQ(reopened.get("api"), "key");
            EXPECT_EQ(reopened.get("nonce"),
                      readFirst ? std::optional<std::string>("6") : std::nullopt);
        }
    }
}

// Only damage from outside counts as lost writes: the store's own checkpoints, log restarts,
// wipes and reopenings across many commits never do.
TEST_F(StoreFaults, OrdinaryUseLosesNothing) {
    for (int run = 0; run < 3; ++run) {
        SqliteStore store(path);
        store.prepareForWrites();
        for (int n = 1; n <= 100; ++n) {
            store.transaction([&] { store.set("nonce", std::to_string(run * 100 + n)); });
            if (n % 40 == 0) store.forgetOldValues();
        }
        EXPECT_EQ(store.get("nonce"), std::to_string(run * 100 + 100));
        EXPECT_EQ(store.logsLost(), 0) << "run " << run;
    }
}

}  // namespace
}  // namespace fw
