// The write path: transactions committed with their sync, or with the sync left for later, and a
// commit whose sync failed settled so that the store says what a restart would find.
#include "framework/store/sqlite_calls.h"
#include "framework/store/sqlite_store.h"
#include "framework/store/store_schema.h"

namespace fw {

using namespace sqlite;

namespace {

// Copied into the store file whenever the log holds this many frames, as SQLite's own automatic
// checkpoint would.
constexpr int kCheckpointFrames = 32;

void setSynchronous(sqlite3* db, const char* pragma) {
    if (db) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
}

}  // namespace

int SqliteStore::onCommit(void* store, sqlite3*, const char*, int frames) {
    static_cast<SqliteStore*>(store)->framesInLog_ = frames;
    return SQLITE_OK;
}

void SqliteStore::transaction(const std::function<void()>& writes) {
    live();
    if (depth_ > 0) return writes();
    finishSync();
    checkFiles();
    refuseWritesWhenStopped();
    try {
        runTransaction(writes);
    } catch (const DamagedStore&) {
        if (isMemory()) throw;
        recoverFromDamage();
        refuseWritesWhenStopped();
        runTransaction(writes);
    }
    if (framesInLog_ >= kCheckpointFrames) {
        try {
            checkpoint(framesInLog_);
        } catch (const StoreError&) {
            // Left for the next write to meet and report.
        }
    }
}

struct SqliteStore::Syncing {
    std::map<std::string, std::optional<std::string>> writes;
    bool settled = false;
    std::optional<StoreError> failure;  // when settled: the writes could not be put on disk
};

// The commit appends its frames to the log without a sync (synchronous=NORMAL); the sync runs
// when the caller waits for it, or at the next write, so that the caller can first set going what
// does not depend on it (a connection's handshake, say) and sync while that waits.
PendingSync SqliteStore::transactionSyncedLater(const std::function<void()>& writes) {
    live();
    if (isMemory() || depth_ > 0) {
        transaction(writes);
        return {};
    }
    finishSync();
    std::map<std::string, std::optional<std::string>> written;
    setSynchronous(db_, "PRAGMA synchronous=NORMAL");
    try {
        transaction([&] {
            writes();
            written = pending_;
        });
    } catch (...) {
        setSynchronous(db_, "PRAGMA synchronous=FULL");
        throw;
    }
    setSynchronous(db_, "PRAGMA synchronous=FULL");
    startSync(std::move(written));
    // Settled here unless the store settled it first (a write after it, or the store closing).
    return PendingSync([this, sync = syncing_] {
        if (!sync->settled) settle(*sync);
        if (sync->failure) throw *sync->failure;
    });
}

void SqliteStore::startSync(std::map<std::string, std::optional<std::string>> writes) {
    auto sync = std::make_shared<Syncing>();
    sync->writes = std::move(writes);
    syncing_ = std::move(sync);
}

void SqliteStore::finishSync() {
    if (const std::shared_ptr<Syncing> sync = syncing_) settle(*sync);
}

// The log is synced through the connection's own file. A failed sync says nothing of what reached
// the file, while the commit is in force on this connection. Copying the log into the store,
// synced, and emptying it puts the writes on disk after all; when that fails too, the store is
// opened again as a restart would open it.
void SqliteStore::settle(Syncing& sync) {
    sync.settled = true;
    if (syncing_.get() == &sync) syncing_.reset();
    if (!db_) {
        sync.failure =
            StoreError("The property store failed: it cannot be opened again",
                       "it cannot be opened again", StoreError::Outcome::ReopenedWithout);
        return;
    }
    sqlite3_file* log = logFile(db_);
    const int error = log ? sqlite::sync(log) : 0;
    if (error == 0 || emptyLog()) return;
    const std::string reason = reasonOfWriteError(error);
    bool held = false;
    try {
        reopen();
        pending_ = sync.writes;
        held = !stopped_ && pendingInForce();
    } catch (const StoreError&) {
    }
    pending_.clear();
    sync.failure =
        StoreError("The property store failed: " + reason, reason,
                   held ? StoreError::Outcome::ReopenedWith : StoreError::Outcome::ReopenedWithout);
}

void SqliteStore::runTransaction(const std::function<void()>& writes) {
    pending_.clear();
    exec(db_, "BEGIN IMMEDIATE");
    ++depth_;
    try {
        writes();
        depth_ = 0;
        commit();
    } catch (...) {
        depth_ = 0;
        pending_.clear();
        // A failed commit has rolled back already, or opened the store again.
        if (db_ && !sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (db_) noteFiles();  // a transaction too large for memory may have written to the log
        throw;
    }
    pending_.clear();
    noteFiles();
}

void SqliteStore::commit() {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return;
    const std::string reason = reasonOf(db_);
    const StoreError::Outcome outcome = settleFailedCommit();
    throw StoreError("The property store failed: " + reason, reason, outcome);
}

// A failed commit may have left its frames whole in the log, checksums and commit mark included
// (a failed sync says nothing of what reached the file): this connection passes over them, but
// the next reading of the log, at a restart, would take them. Copying the log into the store up
// to the last good commit and emptying it makes them certainly gone. When that cannot be done,
// the store is opened again as a restart opens it, and holds the writes or not.
StoreError::Outcome SqliteStore::settleFailedCommit() {
    if (isMemory() || emptyLog()) return StoreError::Outcome::NotWritten;
    reopen();
    return !stopped_ && pendingInForce() ? StoreError::Outcome::ReopenedWith
                                         : StoreError::Outcome::ReopenedWithout;
}

bool SqliteStore::pendingInForce() const {
    for (const auto& [key, value] : pending_)
        if (get(key) != value) return false;
    return !pending_.empty();
}

// The first commit of a run on this connection starts the write-ahead log again from its
// beginning (its pages kept from the last run copied into the store first), syncs its header,
// syncs the folder and then syncs its frames: three syncs where every later commit pays one.
// Writing the schema version back unchanged (one frame, the header page) pays them here, while
// the app waits for its user, so that the first nonce of a login is on disk after one sync of a
// log that does not grow. A failure is left for the next real write to meet and report.
void SqliteStore::prepareForWrites() {
    if (logStarted_ || depth_ > 0 || !db_ || stopped_) return;
    finishSync();
    logStarted_ = true;
    try {
        // A log kept from the last run is taken as not yet copied into the store: copying it now
        // lets the write below start the log again from its beginning.
        exec(db_, "PRAGMA wal_checkpoint(PASSIVE)");
        const int version = pragmaInt(db_, "PRAGMA user_version");
        exec(db_, ("PRAGMA user_version=" + std::to_string(version)).c_str());
        // Likewise the statements a write runs are prepared and the table is read into the
        // page cache now, rather than by the first nonce.
        for (const char* sql : {schema::kGetValue, schema::kUpdateValue, schema::kInsertValue})
            kept(sql);
        Statement all(db_, kept(schema::kListKeys));
        while (all.step()) {
        }
    } catch (const StoreError&) {
    }
    noteFiles();
}

}  // namespace fw
