#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/store/property_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fw {

// The property store on one SQLite file in WAL mode: created owner-only (0600), every write or
// transaction committed with a full sync before the call returns (transactionSyncedLater leaves
// its one sync for later); the log is kept at its size
// when the store closes. A store file or journal file
// that is a symbolic link is refused; one that others can read is made owner-only. A file that
// cannot be opened or is not a store raises StoreError and is never wiped. The path ":memory:"
// gives a store that lives in memory.
class SqliteStore final : public PropertyStore {
  public:
    explicit SqliteStore(const std::string& path);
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
    int logsLost() const override { return logsLost_; }

  private:
    void open();
    // Closes the connection without copying the log into the store and opens it again: SQLite
    // then reads the log afresh, as a restart would, and takes only what its checksums vouch for.
    void reopen();
    void commit();
    StoreError::Outcome settleFailedCommit();
    bool truncateLog();
    bool pendingInForce() const;
    void runTransaction(const std::function<void()>& writes);
    void readLogAfresh();
    // Fewer frames than `committed` in the log: writes lost.
    void checkpoint(int committed);
    void recoverFromDamage();
    struct Syncing;
    void startSync(std::map<std::string, std::optional<std::string>> writes);
    void finishSync();
    void settle(Syncing& sync);
    void live() const;
    std::string logMark() const;
    sqlite3_stmt* kept(const char* sql) const;
    void dropStatements();
    void noteLog();
    template <typename Read>
    auto readingOverDamage(Read read) const;
    static int onCommit(void* store, sqlite3* db, const char* name, int frames);

    std::string path_;
    sqlite3* db_ = nullptr;
    mutable std::unordered_map<const char*, sqlite3_stmt*> statements_;  // by their SQL text
    int depth_ = 0;  // transactions open, the outermost one included
    bool logStarted_ = false;
    // Frames in the log as the connection's last commit or reading of the log left it; -1 while
    // unknown.
    int framesInLog_ = -1;
    int logsLost_ = 0;
    // The log's size and header as this connection last left them.
    std::string logMark_;
    // The outermost transaction's writes, last one per key (none: removed).
    std::map<std::string, std::optional<std::string>> pending_;
    // The last commit's sync until it has run (transactionSyncedLater).
    std::shared_ptr<Syncing> syncing_;
};

}  // namespace fw
