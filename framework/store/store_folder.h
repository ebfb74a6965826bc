#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace fw {

// Which file a name stands for: a file removed and made again under the same name is another one.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The log's size and first bytes: a log cut short or written over from outside changes them.
struct LogMark {
    std::optional<FileId> id;  // none: there is no log
    off_t size = -1;
    std::string head;
    friend bool operator==(const LogMark&, const LogMark&) = default;
};

// The folder of a store's files, held by a descriptor of its own: the files are made, checked and
// opened inside the folder so held, wherever it is moved to while it is held, and never again by
// the path it was first reached by. Names are plain file names inside the folder.
//
// What reads a file's identity asks for the inode number alone (statx with STATX_INO): a file
// whose times were read gets finer ones at its next write, and on ext4 a sync then writes the
// inode as well as the data, which nearly doubles what each commit's sync costs. Sizes come from
// lseek for the same reason.
class StoreFolder {
  public:
    // The folder reached by `path`, through any symbolic links on the way. Throws StoreError
    // whose text is the cause.
    explicit StoreFolder(const std::string& path);
    // The folder held by the descriptor `folder` (duplicated here), reached by `path`.
    StoreFolder(int folder, const std::string& path);
    ~StoreFolder();
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;

    FileId id() const { return id_; }
    // Where the folder is now, with no symbolic link in it; empty when it has been removed or
    // cannot be told. SQLite opens its files by name, so it is given this one.
    std::string realPath() const;
    // Whether `path` reaches this folder.
    bool reachedBy(const std::string& path) const;

    std::optional<FileId> idOf(const std::string& name) const;
    // -1 when there is no such file.
    off_t sizeOf(const std::string& name) const;
    LogMark logMark(const std::string& name) const;

    // Opens `name` for reading and writing, made owner-only (0600) when it is new and tightened
    // when others could read it; a symbolic link, or anything but a regular file, is refused:
    // the store would be written wherever it points. Returns the reason of a refusal, or
    // nothing; the descriptor is closed again (see SqliteStore::open).
    std::optional<std::string> makeOwnerOnly(const std::string& name) const;
    // The same checks on a file that may be there or not, never made: the reason of a refusal.
    std::optional<std::string> checkOwnerOnly(const std::string& name) const;

    // Each returns 0 or the errno of its failure.
    int remove(const std::string& name) const;  // a missing file is no failure
    int rename(const std::string& from, const std::string& to) const;
    int sync() const;

  private:
    int fd_ = -1;
    FileId id_;
    std::string path_;  // the folder was reached by
};

}  // namespace fw
