/*
 * Holds a store's folder by a descriptor of its own and does every file operation relative to it
 * (openat, fstatat, unlinkat, renameat), so names resolve inside the folder held, not through the
 * path first given. File identity is read with statx asking only for the inode, and sizes come
 * from lseek. realPath turns the descriptor back into a path, accepted only when reachedBy finds
 * that path leads to the stored folder identity. Apart from the constructors, which throw,
 * failures come back as an errno or a reason string.
 */
#include "framework/store/store_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/store/property_store.h"

namespace fw {

namespace {

// With an empty name and AT_EMPTY_PATH this reads the descriptor itself; any statx failure gives
// no identity, and the device is rebuilt from major and minor numbers.
std::optional<FileId> idAt(int folder, const char* name, int flags) {
    struct statx info {};
    if (::statx(folder, name, flags, STATX_INO, &info) != 0) return {};
    return FileId{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
}

std::string cannotUse(const std::string& name, int error) {
    return name + " cannot be used (" + std::strerror(error) + ")";
}

}  // namespace

StoreFolder::StoreFolder(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw StoreError(std::strerror(errno));
    // A folder whose identity cannot be read keeps a default FileId.
    id_ = idAt(fd_, "", AT_EMPTY_PATH).value_or(FileId{});
}

StoreFolder::StoreFolder(int folder, const std::string& path) : path_(path) {
    // The caller keeps its own descriptor; this duplicate is closed by the destructor and is not
    // inherited across exec.
    fd_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) throw StoreError(std::strerror(errno));
    id_ = idAt(fd_, "", AT_EMPTY_PATH).value_or(FileId{});
}

StoreFolder::~StoreFolder() {
    ::close(fd_);
}

// The kernel names the folder a descriptor holds, as it stands now (" (deleted)" follows the
// name of one that was removed); without /proc, the path the folder was reached by is resolved.
// Either is trusted only when it leads back to this folder.
std::string StoreFolder::realPath() const {
    char target[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    // readlink writes no terminating NUL, so its returned length bounds the string; a removed
    // folder's name, with " (deleted)" appended, no longer reaches this folder and falls through
    // to realpath.
    if (const ssize_t got = ::readlink(link.c_str(), target, PATH_MAX); got > 0) {
        const std::string path(target, static_cast<std::size_t>(got));
        if (path.front() == '/' && reachedBy(path)) return path;
    }
    // realpath may write up to PATH_MAX bytes plus its NUL, which is why target holds PATH_MAX +
    // 1.
    if (::realpath(path_.c_str(), target) && reachedBy(target)) return target;
    return {};
}

bool StoreFolder::reachedBy(const std::string& path) const {
    const auto there = idAt(AT_FDCWD, path.c_str(), 0);  // through any links
    return there && *there == id();
}

std::optional<FileId> StoreFolder::idOf(const std::string& name) const {
    // A symbolic link yields its own identity, not that of the file it points to.
    return idAt(fd_, name.c_str(), AT_SYMLINK_NOFOLLOW);
}

off_t StoreFolder::sizeOf(const std::string& name) const {
    // A symbolic link fails to open under O_NOFOLLOW and so reports -1, like a missing file.
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return size;
}

LogMark StoreFolder::logMark(const std::string& name) const {
    LogMark mark;
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return mark;
    mark.id = idAt(fd, "", AT_EMPTY_PATH);
    mark.size = ::lseek(fd, 0, SEEK_END);
    // Only the first 32 bytes are compared; a shorter file gives fewer, and a failed or empty read
    // leaves the head empty.
    mark.head.resize(32);
    const ssize_t got = mark.size >= 0 ? ::pread(fd, mark.head.data(), mark.head.size(), 0) : -1;
    ::close(fd);
    mark.head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return mark;
}

std::optional<std::string> StoreFolder::makeOwnerOnly(const std::string& name) const {
    // The 0600 mode applies only when the file is created; ELOOP under O_NOFOLLOW means the name
    // is a symbolic link.
    const int fd = ::openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == ELOOP) return "it is a symbolic link";
        return std::string(std::strerror(errno));
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Short-circuits in order: a non-regular file and an already private one skip fchmod; mode
    // 0644 has 044 in its group and other bits, so it is changed to 0600.
    const bool tightened = !regular || (info.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!regular) return "it is not a regular file";
    if (!tightened) return "others can read it and it cannot be made private";
    return {};
}

std::optional<std::string> StoreFolder::checkOwnerOnly(const std::string& name) const {
    struct stat info {};
    // A missing file is no refusal, since this only checks files that may be absent.
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(cannotUse(name, errno));
    if (!S_ISREG(info.st_mode)) return name + " is not a regular file";
    if ((info.st_mode & 077) != 0 && ::fchmodat(fd_, name.c_str(), 0600, 0) != 0)
        return name + " cannot be made private";
    return {};
}

int StoreFolder::remove(const std::string& name) const {
    // A name already gone counts as removed.
    if (::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) return 0;
    return errno;
}

int StoreFolder::rename(const std::string& from, const std::string& to) const {
    return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 ? 0 : errno;
}

int StoreFolder::sync() const {
    // Syncing the folder descriptor puts its entries (made, renamed or removed names) on disk.
    return ::fsync(fd_) == 0 ? 0 : errno;
}

}  // namespace fw
