#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/store/property_store.h"
#include "framework/store/store_folder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fw {

// The property store on one SQLite file in WAL mode: created owner-only (0600), every write or
// transaction committed with a full sync before the call returns (transactionSyncedLater leaves
// its one sync for later); the log is kept at its size when the store closes. A store file or
// journal file that is a symbolic link is refused; one that others can read is made owner-only.
// A file that cannot be opened or is not a store raises StoreError and is never wiped, and so
// does an empty store file beside a log that holds data. The path ":memory:" gives a store that
// lives in memory.
//
// The store's folder is held from the start (StoreFolder): the store is opened again only inside
// it, wherever it has been moved, and the folder may lie behind symbolic links. Files removed or
// replaced from outside while the store is open are written back into the folder from what the
// connection still reads; until that can be done, writes fail and say why.
//
// The store's work lies in one file per job: opening and closing (sqlite_store_open.cpp), the
// queries (sqlite_store.cpp), the write path (sqlite_store_writes.cpp), recovery from damage
// found in the log (sqlite_store_recovery.cpp), writing removed files back
// (sqlite_store_write_back.cpp) and wiping old values (sqlite_store_wipe.cpp).
class SqliteStore final : public PropertyStore {
  public:
    explicit SqliteStore(const std::string& path);
    // The store file `name` in the folder held by the descriptor `folder` (duplicated here),
    // which the user knows as `folderPath`.
    SqliteStore(int folder, const std::string& folderPath, const std::string& name);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    bool has(const std::string& key) const override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    void transaction(const std::function<void()>& writes) override;
    PendingSync transactionSyncedLater(const std::function<void()>& writes) override;
    // Starts the write-ahead log again from its beginning; later commits sync once each.
    void prepareForWrites() override;
    void forgetOldValues() override;
    void readFilesAfresh() override;
    int logsLost() const override { return logsLost_; }
    std::vector<std::string> takeNotices() override;

  private:
    // What the store's files were when this connection last left them.
    struct Files {
        std::optional<FileId> store;
        LogMark log;
        // The same files under the store's names, whatever was written to them.
        bool sameFilesAs(const Files& other) const;
    };
    struct Syncing;

    // Opening (sqlite_store_open.cpp).
    void open();
    // Closes the connection without copying the log into the store and opens it again: SQLite
    // then reads the log afresh, as a restart would, and takes only what its checksums vouch for.
    // Files removed or replaced from outside are written back instead: then false.
    bool reopen();
    void closeConnection();
    void refuseEmptiedStore() const;
    std::string describe(const std::string& reason) const;
    bool isMemory() const { return !folder_; }

    // The queries (sqlite_store.cpp).
    sqlite3_stmt* kept(const char* sql) const;
    void dropStatements();
    void live() const;

    // The write path (sqlite_store_writes.cpp).
    void runTransaction(const std::function<void()>& writes);
    void commit();
    StoreError::Outcome settleFailedCommit();
    bool pendingInForce() const;
    void startSync(std::map<std::string, std::optional<std::string>> writes);
    void finishSync();
    void settle(Syncing& sync);
    static int onCommit(void* store, sqlite3* db, const char* name, int frames);

    // Recovery from damage (sqlite_store_recovery.cpp).
    Files filesNow() const;
    void noteFiles();
    // Before a read or a write outside a transaction: files removed or replaced from outside are
    // written back, a log damaged from outside is read afresh.
    void checkFiles();
    bool filesReplaced() const;
    void noteFolderMoved();
    void recoverFromDamage();
    void readLogAfresh();
    // Fewer frames than `committed` in the log: writes lost.
    void checkpoint(int committed);
    void readingOverDamage(const std::function<void()>& read) const;

    // Writing removed files back (sqlite_store_write_back.cpp).
    void writeBack();
    std::optional<std::string> copyInto(const std::string& name);
    void refuseWritesWhenStopped() const;

    // Wiping (sqlite_store_wipe.cpp). True once the log is copied into the store and emptied,
    // synced; else `why` says what failed.
    bool emptyLog(std::string* why = nullptr);

    std::string folderPath_;               // as the user knows it
    std::string name_;                     // of the store file in its folder
    std::unique_ptr<StoreFolder> folder_;  // none for a store in memory
    sqlite3* db_ = nullptr;
    mutable std::unordered_map<const char*, sqlite3_stmt*> statements_;  // by their SQL text
    int depth_ = 0;  // transactions open, the outermost one included
    bool logStarted_ = false;
    // Frames in the log as the connection's last commit or reading of the log left it; -1 while
    // unknown.
    int framesInLog_ = -1;
    int logsLost_ = 0;
    Files files_;
    // Where the folder was when it was last told of (or opened): a move is told once.
    std::string folderToldAt_;
    // The store's files are gone and could not be written back: why, for every write until they
    // are.
    std::optional<StoreError> stopped_;
    std::vector<std::string> notices_;
    // The outermost transaction's writes, last one per key (none: removed).
    std::map<std::string, std::optional<std::string>> pending_;
    // The last commit's sync until it has run (transactionSyncedLater).
    std::shared_ptr<Syncing> syncing_;
};

}  // namespace fw
