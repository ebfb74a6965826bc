// What keeps the stored state whole and private: transactions, the files the store refuses or
// tightens, the data folder's checks and the lock that keeps a second copy of the app out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "framework/store/data_folder.h"
#include "framework/store/sqlite_store.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs `body` under `mask` and puts the old umask back.
template <typename Body>
void underUmask(mode_t mask, Body body) {
    const mode_t old = ::umask(mask);
    try {
        body();
    } catch (...) {
        ::umask(old);
        throw;
    }
    ::umask(old);
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const StoreError& e) {
        return e.what();
    }
    return "no error";
}

class StoreSafety : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    fs::path dir = temp.path().toStdString();
};

TEST_F(StoreSafety, TransactionLandsWholeOrNotAtAll) {
    const std::string path = dir / "store.db";
    for (const char* store : {":memory:", "file"}) {
        SCOPED_TRACE(store);
        SqliteStore s(store == std::string("file") ? path : store);
        s.set("api", "old key");
        EXPECT_THROW(s.transaction([&] {
            s.set("api", "new key");
            s.set("secret", "new container");
            throw std::runtime_error("stopped half way");
        }),
                     std::runtime_error);
        EXPECT_EQ(s.get("api"), "old key");
        EXPECT_FALSE(s.has("secret"));

        s.transaction([&] {
            s.set("api", "new key");
            s.transaction([&] { s.set("secret", "new container"); });  // joins the outer one
            s.remove("nonce");
        });
        EXPECT_EQ(s.get("api"), "new key");
        EXPECT_EQ(s.get("secret"), "new container");
    }
    SqliteStore reopened(path);
    EXPECT_EQ(reopened.get("secret"), "new container");
}

TEST_F(StoreSafety, StoreFileOrLogThatIsALinkIsRefused) {
    const fs::path target = dir / "elsewhere.db";
    std::ofstream(target).put('\0');
    fs::create_symlink(target, dir / "link.db");
    EXPECT_NE(messageOf([&] { SqliteStore((dir / "link.db").string()); }).find("symbolic link"),
              std::string::npos);

    { SqliteStore((dir / "store.db").string()).set("k", "v"); }
    fs::create_symlink(target, dir / "store.db-wal");
    EXPECT_NE(messageOf([&] { SqliteStore((dir / "store.db").string()); }).find("store.db-wal"),
              std::string::npos);
}

TEST_F(StoreSafety, StoreAndLogThatOthersCanReadAreMadeOwnerOnly) {
    const fs::path path = dir / "store.db";
    { SqliteStore(path.string()).set("k", "v"); }
    std::ofstream(path.string() + "-wal").close();  // as a crash leaves it
    ::chmod(path.c_str(), 0644);
    ::chmod((path.string() + "-wal").c_str(), 0664);
    SqliteStore store(path.string());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(path.string() + "-wal"), 0600u);
    EXPECT_EQ(store.get("k"), "v");
}

TEST_F(StoreSafety, MissingFoldersAreMadePrivateWhateverTheUmask) {
    for (const mode_t mask : {0000, 0022, 0277}) {
        SCOPED_TRACE(mask);
        const fs::path top = dir / ("m" + std::to_string(mask));
        underUmask(mask, [&] { prepareDataFolder((top / "a" / "b").string()); });
        for (const fs::path& made : {top, top / "a", top / "a" / "b"})
            EXPECT_EQ(modeOf(made), 0700u) << made;
    }
}

TEST_F(StoreSafety, FolderThatOthersCanWriteIsRefusedAndLeftAlone) {
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    fs::create_symlink(shared, dir / "through-link");
    for (const fs::path& given : {shared, dir / "through-link"}) {
        SCOPED_TRACE(given);
        const std::string message = messageOf([&] { openDataFolderStore(given.string()); });
        EXPECT_NE(message.find(given.string()), std::string::npos) << message;
        EXPECT_NE(message.find("can be written by other users"), std::string::npos) << message;
        EXPECT_EQ(modeOf(shared), 01777u);
        EXPECT_TRUE(fs::is_empty(shared)) << "nothing was written into it";
    }

    const fs::path own = dir / "own";
    fs::create_directory(own);
    ::chmod(own.c_str(), 0750);
    openDataFolderStore(own.string())->set("k", "v");
    EXPECT_EQ(modeOf(own), 0750u) << "an existing private folder is not changed";
}

TEST_F(StoreSafety, SecondStoreOnOneFolderIsRefusedUntilTheFirstCloses) {
    auto first = openDataFolderStore(dir.string());
    first->set("nonce", "7");
    EXPECT_EQ(messageOf([&] { openDataFolderStore(dir.string()); }),
              "The data folder \"" + dir.string() + "\" is in use by another copy of Quenlio.");
    EXPECT_EQ(first->get("nonce"), "7");
    first.reset();
    EXPECT_EQ(openDataFolderStore(dir.string())->get("nonce"), "7");
}

}  // namespace
}  // namespace fw
