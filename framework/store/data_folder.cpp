#include "framework/store/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "framework/store/sqlite_store.h"

namespace fw {

namespace {

constexpr const char* kStoreFile = "quenlio.db";

std::string quoted(const std::string& folder) {
    return "\"" + folder + "\"";
}

std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// mkdir applies the umask, which may take the owner's own rights away; the mode is set again.
void makeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        if (::chmod(folder.c_str(), 0700) != 0)
            throw StoreError("The data folder " + quoted(folder) +
                             " cannot be made private: " + std::strerror(errno));
        return;
    }
    if (errno != EEXIST)
        throw StoreError("The data folder " + quoted(folder) +
                         " cannot be created: " + std::strerror(errno));
}

// Held for the life of the process's store: flock on the data folder itself, so the kernel lets
// it go when the process ends, killed or not. Unlike a lock file, the folder cannot be removed
// from under us while the store is in it (a cleaner deleting lock files would let a second copy
// in). It is taken on the folder's own inode, which SQLite never locks: SQLite's POSIX locks on
// the store file, and the release of them that closing any descriptor of that file would cause,
// are left alone.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            throw StoreError("The data folder " + quoted(folder) +
                             " cannot be locked: " + std::strerror(errno));
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd_);
            if (error == EWOULDBLOCK)
                throw StoreError("The data folder " + quoted(folder) +
                                 " is in use by another copy of Quenlio.");
            throw StoreError("The data folder " + quoted(folder) +
                             " cannot be locked: " + std::strerror(error));
        }
    }
    ~FolderLock() { ::close(fd_); }
    int fd() const { return fd_; }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

// The store of a locked folder; the lock is taken before anything in the folder is made or opened,
// and let go after the store is closed. The store holds the very folder locked, by a descriptor
// of the lock's: its files are made and opened again only in there, wherever the folder goes.
class LockedStore final : public PropertyStore {
  public:
    explicit LockedStore(const std::string& folder)
        : lock_(folder), store_(lock_.fd(), folder, kStoreFile) {}

    std::optional<std::string> get(const std::string& key) const override {
        return store_.get(key);
    }
    void set(const std::string& key, const std::string& value) override { store_.set(key, value); }
    bool has(const std::string& key) const override { return store_.has(key); }
    void remove(const std::string& key) override { store_.remove(key); }
    std::vector<std::string> keys() const override { return store_.keys(); }
    void transaction(const std::function<void()>& writes) override { store_.transaction(writes); }
    PendingSync transactionSyncedLater(const std::function<void()>& writes) override {
        return store_.transactionSyncedLater(writes);
    }
    void prepareForWrites() override { store_.prepareForWrites(); }
    void forgetOldValues() override { store_.forgetOldValues(); }
    int logsLost() const override { return store_.logsLost(); }
    void readFilesAfresh() override { store_.readFilesAfresh(); }
    std::vector<std::string> takeNotices() override { return store_.takeNotices(); }

  private:
    FolderLock lock_;
    SqliteStore store_;
};

// The store and its log are made in the folder, so a folder we cannot write is named as the
// cause here rather than met later as a read-only store.
void checkWritable(const std::string& folder, const std::filesystem::path& path,
                   const struct stat& info) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    const int error = errno;
    const std::string elsewhere = "choose another one with --data-dir.";
    std::string why;
    if (error == EROFS)
        why = "it is on a read-only file system; " + elsewhere;
    else if (error != EACCES)
        why = std::string(std::strerror(error)) + ".";
    else if (info.st_uid != ::geteuid())
        why = "it belongs to another user; " + elsewhere;
    else
        why = "its mode is " + octal(info.st_mode & 07777) + "; make it writable (chmod 700) or " +
              elsewhere;
    throw StoreError("The data folder " + quoted(folder) + " cannot be written: " + why);
}

}  // namespace

void prepareDataFolder(const std::string& folder) {
    if (folder.empty()) throw StoreError("No data folder is set.");
    const std::filesystem::path path = std::filesystem::absolute(folder).lexically_normal();
    std::filesystem::path prefix;
    for (const auto& part : path) {
        prefix /= part;
        if (prefix == prefix.root_path() || part.empty()) continue;
        struct stat info {};
        if (::stat(prefix.c_str(), &info) == 0) continue;  // an existing folder is never changed
        makeFolder(prefix);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw StoreError("The data folder " + quoted(folder) + " is not a folder.");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw StoreError("The data folder " + quoted(folder) +
                         " can be written by other users; make it private (chmod 700) or choose "
                         "another one with --data-dir.");
    checkWritable(folder, path, info);
}

std::unique_ptr<PropertyStore> openDataFolderStore(const std::string& folder) {
    prepareDataFolder(folder);
    return std::make_unique<LockedStore>(folder);
}

}  // namespace fw
