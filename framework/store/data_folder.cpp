#include "framework/store/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "framework/store/sqlite_store.h"

namespace fw {

namespace {

constexpr const char* kStoreFile = "quenlio.db";
constexpr const char* kLockFile = "quenlio.lock";

std::string quoted(const std::string& folder) {
    return "\"" + folder + "\"";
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

// Held for the life of the process's store: flock, so the kernel lets it go when the process
// ends, killed or not. The lock file holds nothing.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) {
        const std::string path = (std::filesystem::path(folder) / kLockFile).string();
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

// The store of a locked folder; the lock is taken before the store is opened and let go after
// it is closed.
class LockedStore final : public PropertyStore {
  public:
    explicit LockedStore(const std::string& folder)
        : lock_(folder), store_((std::filesystem::path(folder) / kStoreFile).string()) {}

    std::optional<std::string> get(const std::string& key) const override {
        return store_.get(key);
    }
    void set(const std::string& key, const std::string& value) override { store_.set(key, value); }
    bool has(const std::string& key) const override { return store_.has(key); }
    void remove(const std::string& key) override { store_.remove(key); }
    std::vector<std::string> keys() const override { return store_.keys(); }
    void transaction(const std::function<void()>& writes) override { store_.transaction(writes); }
    void prepareForWrites() override { store_.prepareForWrites(); }
    void forgetOldValues() override { store_.forgetOldValues(); }
    int logsLost() const override { return store_.logsLost(); }

  private:
    FolderLock lock_;
    SqliteStore store_;
};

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
}

std::unique_ptr<PropertyStore> openDataFolderStore(const std::string& folder) {
    prepareDataFolder(folder);
    return std::make_unique<LockedStore>(folder);
}

}  // namespace fw
