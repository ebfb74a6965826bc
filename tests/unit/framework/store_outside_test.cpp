// The data folder as users' machines have it and treat it: reached through symbolic links, its
// files removed or replaced and the folder itself moved or removed while the store is open, a
// store file emptied beside its log between two runs.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "framework/store/data_folder.h"
#include "framework/store/sqlite_store.h"
#include "store_test_files.h"

namespace fw {
namespace {

using testing::messageOf;
using testing::readBytes;

namespace fs = std::filesystem;

class StoreOutside : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    fs::path dir = temp.path().toStdString();

    // A data folder holding a store with a key, a container and a counter.
    std::unique_ptr<PropertyStore> storeIn(const fs::path& folder) {
        auto store = openDataFolderStore(folder.string());
        store->set("api", "key");
        store->set("secret", "container");
        for (int n = 1; n <= 5; ++n) store->set("nonce", std::to_string(n));
        return store;
    }

    // What a restart finds in `folder` if the process were killed now: its files copied.
    std::map<std::string, std::string> afterKill(const fs::path& folder) {
        const fs::path copy = dir / ("killed" + std::to_string(++kills));
        fs::create_directory(copy);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("quenlio.db"))
                fs::copy_file(entry.path(), copy / entry.path().filename());
        return valuesIn(copy);
    }

    std::map<std::string, std::string> valuesIn(const fs::path& folder) {
        const auto store = openDataFolderStore(folder.string());
        std::map<std::string, std::string> values;
        for (const auto& key : store->keys()) values[key] = *store->get(key);
        return values;
    }

    int kills = 0;
};

const std::map<std::string, std::string> kHeld = {
    {"api", "key"}, {"secret", "container"}, {"nonce", "6"}};

// "/home" -> "/var/home" on some systems, or a data folder given as a link: the store opens in
// the folder reached, and keeps its data from one run to the next.
TEST_F(StoreOutside, FolderBehindSymbolicLinksOpensAndKeepsItsData) {
    const fs::path real = dir / "var" / "home" / "user" / "data";
    fs::create_directories(real);
    fs::create_symlink(dir / "var" / "home", dir / "home");
    fs::create_symlink(real, dir / "link");
    for (const fs::path& given : {dir / "home" / "user" / "data", dir / "link"}) {
        SCOPED_TRACE(given.string());
        openDataFolderStore(given.string())->set("api", given.string());
        EXPECT_EQ(openDataFolderStore(given.string())->get("api"), given.string());
        EXPECT_EQ(SqliteStore((given / "quenlio.db").string()).get("api"), given.string());
    }
    EXPECT_EQ(valuesIn(real).at("api"), (dir / "link").string());

    // A link in place of the store's own file is still refused, behind a linked folder too.
    for (const char* name : {"quenlio.db", "quenlio.db-wal", "quenlio.db-shm"})
        fs::remove(real / name);
    std::ofstream(dir / "elsewhere.db").put('\0');
    fs::create_symlink(dir / "elsewhere.db", real / "quenlio.db");
    const std::string message = messageOf([&] { openDataFolderStore((dir / "link").string()); });
    EXPECT_NE(message.find("it is a symbolic link"), std::string::npos) << message;
    EXPECT_EQ(readBytes(dir / "elsewhere.db"), std::string(1, '\0'));
}

// The connection still reads the files it opened: removed or replaced from outside, they are
// written back into the folder from what it reads, the user is told once, and a kill afterwards
// or a close finds everything, the last commit's deferred sync included.
TEST_F(StoreOutside, FilesRemovedOrReplacedUnderTheOpenStoreAreWrittenBack) {
    const auto removeAll = [](const fs::path& f) {
        for (const char* name : {"quenlio.db", "quenlio.db-wal", "quenlio.db-shm"})
            fs::remove(f / name);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> harm;
    };
    const std::vector<Case> cases = {
        {"every file removed", removeAll},
        {"the store file removed", [](const fs::path& f) { fs::remove(f / "quenlio.db"); }},
        {"the log removed", [](const fs::path& f) { fs::remove(f / "quenlio.db-wal"); }},
        {"replaced by another store's files",
         [&](const fs::path& f) {
             const fs::path other = dir / "other";
             fs::create_directory(other);
             SqliteStore((other / "quenlio.db").string()).set("api", "another key");
             for (const char* name : {"quenlio.db", "quenlio.db-wal"})
                 fs::rename(other / name, f / name);
             fs::remove_all(other);
         }},
    };
    for (const Case& c : cases) {
        for (const bool readFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (readFirst ? ", then read" : ", then closed"));
            const fs::path folder = dir / (std::string(c.name) + (readFirst ? " read" : ""));
            fs::create_directory(folder);
            auto store = storeIn(folder);
            PendingSync durable = store->transactionSyncedLater([&] { store->set("nonce", "6"); });
            c.harm(folder);
            if (readFirst) {
                EXPECT_EQ(store->get("nonce"), "6");
                const auto notices = store->takeNotices();
                ASSERT_EQ(notices.size(), 1u);
                EXPECT_NE(notices[0].find("written back"), std::string::npos) << notices[0];
                EXPECT_NO_THROW(durable.wait());
                EXPECT_EQ(afterKill(folder), kHeld);
                store->set("api", "key");
                EXPECT_EQ(store->takeNotices(), std::vector<std::string>{}) << "told once";
                EXPECT_EQ(store->logsLost(), 0);
            }
            store.reset();
            EXPECT_EQ(valuesIn(folder), kHeld);
        }
    }
}

// The folder is held, not its path: moved while the store is open, it keeps every write, and a
// second store made on the old path shares nothing with it. The user is told where the data is.
TEST_F(StoreOutside, FolderMovedUnderTheOpenStoreKeepsItsWrites) {
    const fs::path old = dir / "data", moved = dir / "moved";
    fs::create_directory(old);
    auto store = storeIn(old);
    fs::rename(old, moved);
    auto second = openDataFolderStore(old.string());
    second->set("api", "another key");

    store->set("nonce", "6");
    const auto notices = store->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("\"" + moved.string() + "\""), std::string::npos) << notices[0];
    store->set("nonce", "6");
    EXPECT_EQ(store->takeNotices(), std::vector<std::string>{}) << "told once";
    EXPECT_EQ(afterKill(moved), kHeld);
    EXPECT_EQ(store->logsLost(), 0);

    store.reset();
    second.reset();
    EXPECT_EQ(valuesIn(moved), kHeld);
    EXPECT_EQ(valuesIn(old), (std::map<std::string, std::string>{{"api", "another key"}}));
}

// With the folder gone there is nowhere to write back to: writes stop and say why, reads go on
// from what the connection holds, and nothing is made at the old path.
TEST_F(StoreOutside, FolderRemovedStopsWritesAndSaysWhy) {
    const fs::path folder = dir / "data";
    fs::create_directory(folder);
    auto store = storeIn(folder);
    fs::remove_all(folder);
    EXPECT_EQ(store->get("api"), "key");
    EXPECT_EQ(messageOf([&] { store->set("nonce", "6"); }),
              "The property store failed: the store's files were removed from outside and cannot "
              "be written back (the data folder was removed)");
    EXPECT_EQ(store->get("nonce"), "5");
    store.reset();
    EXPECT_FALSE(fs::exists(folder));
}

// A store file cut to nothing (or removed) beside its log is damage, refused like any other
// damage at rest: SQLite would take it for a new store and delete the log.
TEST_F(StoreOutside, EmptiedStoreBesideItsLogIsRefusedAndLeftAlone) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "emptied");
        const fs::path folder = dir / (removed ? "removed" : "emptied");
        fs::create_directory(folder);
        storeIn(folder).reset();
        const fs::path store = folder / "quenlio.db", log = folder / "quenlio.db-wal";
        if (removed)
            fs::remove(store);
        else
            fs::resize_file(store, 0);
        const std::string logBytes = readBytes(log);
        ASSERT_FALSE(logBytes.empty());
        EXPECT_EQ(messageOf([&] { openDataFolderStore(folder.string()); }),
                  "The property store \"" + store.string() +
                      "\" cannot be opened: the store file is damaged: it is " +
                      (removed ? "missing" : "empty") + " while its log holds " +
                      std::to_string(logBytes.size()) + " bytes");
        EXPECT_EQ(fs::exists(store), !removed);
        if (!removed) {
            EXPECT_EQ(fs::file_size(store), 0u);
        }
        EXPECT_EQ(readBytes(log), logBytes);
    }
}

}  // namespace
}  // namespace fw
