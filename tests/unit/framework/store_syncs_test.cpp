// Every write the store reports done has been synced to the disk: a process kill cannot tell a
// commit that reached the disk from one that sits in the page cache, so the syncs themselves are
// counted, by a VFS that wraps SQLite's default one and counts its files' xSync calls (and the
// pages they write: what a sync has to carry to the disk).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <map>

#include "framework/store/sqlite_store.h"

namespace fw {
namespace {

int syncs = 0;
sqlite3_vfs* real = nullptr;
sqlite3_vfs counting;
// Each io-methods table of the real VFS, and its copy whose xSync counts.
std::map<const sqlite3_io_methods*, sqlite3_io_methods> wrapped;
std::map<const sqlite3_io_methods*, const sqlite3_io_methods*> original;

int pages = 0;

int countingSync(sqlite3_file* file, int flags) {
    ++syncs;
    return original.at(file->pMethods)->xSync(file, flags);
}

// A log frame is written as its 24-byte header and then its page.
int countingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (amount >= 512) ++pages;
    return original.at(file->pMethods)->xWrite(file, data, amount, offset);
}

// The file is the real VFS's own; only its methods table is swapped for the counting copy.
int countingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
    const int rc = real->xOpen(real, name, file, flags, out);
    if (rc != SQLITE_OK || !file->pMethods) return rc;
    const sqlite3_io_methods* methods = file->pMethods;
    auto [at, added] = wrapped.try_emplace(methods, *methods);
    if (added) {
        at->second.xSync = countingSync;
        at->second.xWrite = countingWrite;
        original[&at->second] = methods;
    }
    file->pMethods = &at->second;
    return rc;
}

class StoreSyncs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        real = sqlite3_vfs_find(nullptr);
        counting = *real;
        counting.zName = "counting-syncs";
        counting.xOpen = countingOpen;
        sqlite3_vfs_register(&counting, 1);
    }
    static void TearDownTestSuite() {
        sqlite3_vfs_unregister(&counting);
        sqlite3_vfs_register(real, 1);
    }

    // The syncs `write` made.
    template <typename Write>
    int syncsOf(Write write) {
        const int before = syncs;
        write();
        return syncs - before;
    }

    template <typename Write>
    int pagesOf(Write write) {
        const int before = pages;
        write();
        return pages - before;
    }

    QTemporaryDir dir;
    std::string path = dir.filePath("store.db").toStdString();
};

TEST_F(StoreSyncs, EveryWriteAndTransactionIsSyncedBeforeItReturns) {
    SqliteStore store(path);
    store.prepareForWrites();
    for (int i = 0; i < 40; ++i) {  // past a checkpoint or two
        SCOPED_TRACE(i);
        EXPECT_GE(syncsOf([&] { store.set("nonce", std::to_string(i)); }), 1);
        EXPECT_GE(syncsOf([&] {
                      store.transaction([&] {
                          store.set("api", "key " + std::to_string(i));
                          store.set("secret", "container " + std::to_string(i));
                      });
                  }),
                  1);
        EXPECT_GE(syncsOf([&] { store.remove("api"); }), 1);
    }
}

// A draw whose sync is left for later commits without one (synchronous=NORMAL) and syncs when
// waited for; every write after it is synced before it returns again.
TEST_F(StoreSyncs, WritesAfterADeferredSyncAreSyncedBeforeTheyReturn) {
    SqliteStore store(path);
    store.prepareForWrites();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PendingSync durable;
        EXPECT_EQ(syncsOf([&] {
                      durable = store.transactionSyncedLater([&] { store.set("nonce", "d"); });
                  }),
                  0);
        EXPECT_EQ(syncsOf([&] { durable.wait(); }), 1);
        EXPECT_GE(syncsOf([&] { store.set("nonce", std::to_string(i)); }), 1);
        EXPECT_GE(syncsOf([&] {
                      store.transaction([&] { store.set("api", "key " + std::to_string(i)); });
                  }),
                  1);
    }
}

// What a nonce draw costs is mostly its sync, and the sync's cost grows with what it carries: a
// changed value is its table page alone, not also the page of the key counter.
TEST_F(StoreSyncs, AChangedValueIsOnePageInTheLog) {
    SqliteStore store(path);
    store.set("api", "key");
    store.set("nonce", "1");
    store.prepareForWrites();
    EXPECT_EQ(pagesOf([&] { store.set("nonce", "2"); }), 1);
    EXPECT_EQ(pagesOf([&] {
                  store.transaction([&] {
                      store.set("nonce", "3");
                      store.set("api", "other key");
                  });
              }),
              1);
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"api", "nonce"}));
}

}  // namespace
}  // namespace fw
