// What keeps the stored state whole and private: transactions, the files the store refuses or
// tightens, the data folder's checks and the lock that keeps a second copy of the app out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "framework/store/data_folder.h"
#include "framework/store/sqlite_store.h"
#include "store_test_files.h"

namespace fw {
namespace {

using testing::messageOf;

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

// Flips bits of one byte of a file in place.
void damageByte(const fs::path& path, long offset, char bits) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(offset);
    const char byte = static_cast<char>(file.get());
    file.seekp(offset);
    file.put(static_cast<char>(byte ^ bits));
}

// A store closed cleanly, so that its header is in the file itself.
void makeStore(const fs::path& path) {
    SqliteStore(path.string()).set("api", "key");
    fs::remove(path.string() + "-wal");
    fs::remove(path.string() + "-shm");
}

// The message of opening the data folder `folder` as a user without root's rights, since root
// may write any folder: as root, in a child process that has become "nobody" and owns `folder`.
std::string messageAsUser(const fs::path& folder) {
    const auto open = [&] { openDataFolderStore(folder.string()); };
    if (::geteuid() != 0) return messageOf(open);
    constexpr uid_t kNobody = 65534;
    if (::chown(folder.c_str(), kNobody, kNobody) != 0) return "chown failed";
    int ends[2];
    if (::pipe(ends) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const std::string message = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
                                        ? messageOf(open)
                                        : std::string("setuid failed");
        const ssize_t written = ::write(ends[1], message.data(), message.size());
        ::_exit(written < 0 ? 1 : 0);
    }
    ::close(ends[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, got);
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return message;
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
        // A second failure right after the first is rolled back as whole.
        EXPECT_THROW(s.transaction([&] {
            s.set("secret", "half");
            throw StoreError("stopped again");
        }),
                     StoreError);
        EXPECT_FALSE(s.has("secret")) << "the failed transaction left a write behind";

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
    fs::remove(dir / "store.db-wal");  // kept at close, its pages already in the store
    fs::create_symlink(target, dir / "store.db-wal");
    EXPECT_NE(messageOf([&] { SqliteStore((dir / "store.db").string()); }).find("store.db-wal"),
              std::string::npos);
}

TEST_F(StoreSafety, StoreAndLogThatOthersCanReadAreMadeOwnerOnly) {
    const fs::path path = dir / "store.db";
    { SqliteStore(path.string()).set("k", "v"); }
    for (const unsigned mode : {0644u, 0640u}) {  // the group alone is enough to tighten it
        SCOPED_TRACE(mode);
        std::ofstream(path.string() + "-wal").close();  // as a crash leaves it
        ::chmod(path.c_str(), mode);
        ::chmod((path.string() + "-wal").c_str(), mode | 0020);
        SqliteStore store(path.string());
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(path.string() + "-wal"), 0600u);
        EXPECT_EQ(store.get("k"), "v");
    }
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
    fs::create_symlink(shared, dir / "through-link");
    for (const unsigned mode : {01777u, 0770u, 0702u}) {
        ::chmod(shared.c_str(), mode);
        for (const fs::path& given : {shared, dir / "through-link"}) {
            SCOPED_TRACE(given.string() + " " + std::to_string(mode));
            const std::string message = messageOf([&] { openDataFolderStore(given.string()); });
            EXPECT_NE(message.find(given.string()), std::string::npos) << message;
            EXPECT_NE(message.find("can be written by other users"), std::string::npos) << message;
            EXPECT_EQ(modeOf(shared), mode);
            EXPECT_TRUE(fs::is_empty(shared)) << "nothing was written into it";
        }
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

// Held by someone else (here: by the test itself), the folder's lock keeps the app out before it
// makes or opens anything in the folder.
TEST_F(StoreSafety, FolderLockedElsewhereIsRefusedBeforeAnythingIsMadeInIt) {
    const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(messageOf([&] { openDataFolderStore(dir.string()); }),
              "The data folder \"" + dir.string() + "\" is in use by another copy of Quenlio.");
    EXPECT_TRUE(fs::is_empty(dir)) << "something was made in the folder before the lock";
    ::close(held);
    EXPECT_EQ(openDataFolderStore(dir.string())->keys(), std::vector<std::string>{});
}

// A store or folder that cannot be used says what is wrong with it: one damaged byte of our own
// header marks is our store damaged, not another program's data; a folder we may not write is
// named as such, not met later as a read-only store.
TEST_F(StoreSafety, UnusableStoreOrFolderNamesTheRealCause) {
    const auto storeMessage = [](const fs::path& path, const std::string& reason) {
        return "The property store \"" + path.string() + "\" cannot be opened: " + reason;
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"application id", [](const fs::path& p) { makeStore(p), damageByte(p, 71, 0x20); },
         "it is a Quenlio store whose header is damaged (application id 0x514E4C6F instead of "
         "0x514E4C4F)"},
        {"version, low byte", [](const fs::path& p) { makeStore(p), damageByte(p, 63, 0x01); },
         "it is a Quenlio store whose header is damaged (store version 0)"},
        {"version, high byte", [](const fs::path& p) { makeStore(p), damageByte(p, 60, 0x01); },
         "it is a store of a newer Quenlio (store version 16777217), or one whose header is "
         "damaged"},
        {"another program's",
         [](const fs::path& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "PRAGMA application_id=1; CREATE TABLE notes (body TEXT)", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         },
         "it holds another program's data"},
        {"link", [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere", p); },
         "it is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / (std::string(c.name) + ".db");
        c.make(path);
        EXPECT_EQ(messageOf([&] { SqliteStore(path.string()); }), storeMessage(path, c.reason));
    }

    ::chmod(dir.c_str(), 0711);  // the folders below are reached by another user
    const fs::path readOnly = dir / "read-only";
    fs::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0500);
    EXPECT_EQ(messageAsUser(readOnly),
              "The data folder \"" + readOnly.string() +
                  "\" cannot be written: its mode is 0500; make it writable (chmod 700) or "
                  "choose another one with --data-dir.");
    EXPECT_TRUE(fs::is_empty(readOnly));
}

}  // namespace
}  // namespace fw
