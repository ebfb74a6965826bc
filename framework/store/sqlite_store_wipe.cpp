// Wiping old values from the store's files: the log copied into the store and emptied, synced.
#include "framework/store/sqlite_calls.h"
#include "framework/store/sqlite_store.h"

namespace fw {

using namespace sqlite;

// The old values' pages are in the log, and zeroed (secure delete) only in the pages that
// replaced them: once the log is copied into the store and emptied, no file holds them.
void SqliteStore::forgetOldValues() {
    live();
    if (isMemory() || depth_ > 0) return;
    finishSync();
    checkFiles();
    refuseWritesWhenStopped();
    readLogAfresh();
    std::string why;
    if (!emptyLog(&why)) throw StoreError("The property store failed: " + why, why);
    prepareForWrites();
}

// SQLite cuts the log without a sync, and a power cut could bring its old pages back: the log is
// synced through the connection's own file once it is cut.
bool SqliteStore::emptyLog(std::string* why) {
    const auto failed = [&](std::string reason) {
        if (why) *why = std::move(reason);
        noteFiles();
        return false;
    };
    int frames = -1, copied = -1;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &frames, &copied) !=
        SQLITE_OK)
        return failed(reasonOf(db_));
    if (folder_->sizeOf(name_ + "-wal") > 0) return failed("the log could not be emptied");
    sqlite3_file* log = logFile(db_);
    if (const int error = log ? sqlite::sync(log) : 0; error != 0)
        return failed(reasonOfWriteError(error));
    framesInLog_ = 0;
    logStarted_ = false;
    noteFiles();
    return true;
}

}  // namespace fw
