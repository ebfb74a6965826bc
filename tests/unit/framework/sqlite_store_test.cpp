#include "framework/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fw {
namespace {

using Keys = std::vector<std::string>;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

unsigned permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Another program's SQLite file.
void rawSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class SqliteStoreTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::string path = dir.filePath("store.db").toStdString();
};

TEST_F(SqliteStoreTest, KeysKeepTheirFirstInsertionOrderAcrossUpdatesAndReopen) {
    {
        SqliteStore store(path);
        store.set("nonce", "1");
        store.set("api", "key");
        store.set("secret", "s");
        store.set("nonce", "2");  // an update keeps its place
        EXPECT_EQ(store.keys(), (Keys{"nonce", "api", "secret"}));
    }
    SqliteStore reopened(path);
    EXPECT_EQ(reopened.keys(), (Keys{"nonce", "api", "secret"}));
    EXPECT_EQ(reopened.get("nonce"), "2");
}

TEST_F(SqliteStoreTest, RemovedKeyComesBackAtTheEnd) {
    SqliteStore store(path);
    for (const char* key : {"a", "b", "c"}) store.set(key, key);
    store.remove("a");
    EXPECT_FALSE(store.has("a"));
    EXPECT_EQ(store.get("a"), std::nullopt);
    store.set("a", "again");
    store.remove("c");  // the newest key: its sequence number is still never reused
    store.set("d", "d");
    EXPECT_EQ(store.keys(), (Keys{"b", "a", "d"}));
    store.remove("missing");
    EXPECT_EQ(store.keys().size(), 3u);
}

TEST_F(SqliteStoreTest, WritesSurviveReopenWithExactBytes) {
    const std::string binary("\0\xff\x01 value \xc3\xa9", 12);
    {
        SqliteStore writer(path);
        writer.set("binary", binary);
        writer.set("empty", "");
        writer.set("quote'); DROP TABLE properties; --", "x");
        // Committed at once, not held in an open transaction until the store closes.
        EXPECT_EQ(SqliteStore(path).get("binary"), binary);
    }
    SqliteStore store(path);
    EXPECT_EQ(store.get("binary"), binary);
    EXPECT_EQ(store.get("empty"), "");
    EXPECT_TRUE(store.has("empty"));
    EXPECT_EQ(store.get("quote'); DROP TABLE properties; --"), "x");
}

// The log is started while the app waits (so that the first nonce's commit syncs once) without
// touching what the store holds or the marks by which it is known as ours at the next open. The
// log keeps its size from one run to the next, so a run's first commits rewrite it in place
// rather than grow it (a sync of a file that grew costs several of one that did not).
TEST_F(SqliteStoreTest, PreparingForWritesStartsTheLogInPlaceAndChangesNothing) {
    {
        SqliteStore store(path);
        for (int i = 1; i <= 41; ++i) store.set("nonce", std::to_string(i));
    }
    const auto size = std::filesystem::file_size(path + "-wal");
    ASSERT_GT(size, 32u * 4096) << "a clean close keeps the log at its size";
    {
        SqliteStore store(path);
        EXPECT_EQ(store.get("nonce"), "41");
        store.prepareForWrites();
        store.prepareForWrites();  // once is enough
        store.set("nonce", "42");
        store.set("nonce", "43");
        EXPECT_EQ(std::filesystem::file_size(path + "-wal"), size) << "the log grew";
    }
    SqliteStore reopened(path);
    EXPECT_EQ(reopened.keys(), Keys{"nonce"});
    EXPECT_EQ(reopened.get("nonce"), "43");
}

TEST_F(SqliteStoreTest, FileAndLogAreOwnerOnly) {
    const mode_t old = ::umask(0);  // even with a permissive umask
    {
        SqliteStore store(path);
        store.set("k", "v");
        EXPECT_EQ(permissions(path + "-wal"), 0600u);
        EXPECT_EQ(permissions(path + "-shm"), 0600u);
    }
    ::umask(old);
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST_F(SqliteStoreTest, FileThatIsNotAStoreIsRefusedAndLeftUntouched) {
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());

    const std::string other = dir.filePath("other.db").toStdString();
    rawSql(other,
           "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); "
           "INSERT INTO notes (body) VALUES ('keep me');");
    const std::string lookalike = dir.filePath("lookalike.db").toStdString();
    rawSql(lookalike, "CREATE TABLE properties (key TEXT, value TEXT);");
    const std::string header = dir.filePath("header.db").toStdString();
    writeBytes(header, readBytes(other).substr(0, 100) + noise);

    for (const std::string& file : {path, other, lookalike, header}) {
        if (file == path) writeBytes(path, noise);
        SCOPED_TRACE(file);
        const std::string before = readBytes(file);
        try {
            SqliteStore store(file);
            ADD_FAILURE() << "opened a file that is not a store";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
        EXPECT_EQ(readBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
        EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    }
}

TEST_F(SqliteStoreTest, PathThatCannotBeAFileIsAStoreError) {
    EXPECT_THROW(SqliteStore(dir.path().toStdString()), StoreError);
    EXPECT_THROW(SqliteStore(dir.filePath("missing/store.db").toStdString()), StoreError);
}

TEST(SqliteStoreMemory, WorksWithoutAFile) {
    SqliteStore store(":memory:");
    store.set("b", "1");
    store.set("a", "2");
    EXPECT_EQ(store.keys(), (Keys{"b", "a"}));
    EXPECT_EQ(store.get("a"), "2");
    EXPECT_FALSE(std::filesystem::exists(":memory:"));
}

}  // namespace
}  // namespace fw
