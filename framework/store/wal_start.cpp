#include <sqlite3.h>

#include <string>

#include "framework/store/sqlite_store.h"

namespace fw {

// The first commit of a run on this connection makes the write-ahead log (closing the store had
// removed it), syncs its header, syncs the folder and then syncs its frames: three syncs, one of
// a new file, where every later commit pays one. Writing the schema version back unchanged (one
// frame, the header page) pays them here, while the app waits for its user, so that the first
// nonce of a login is on disk after one sync. A failure is left for the next real write to meet
// and report.
void SqliteStore::prepareForWrites() {
    if (logStarted_ || depth_ > 0) return;
    logStarted_ = true;
    sqlite3_stmt* s = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    if (version >= 0)
        sqlite3_exec(db_, ("PRAGMA user_version=" + std::to_string(version)).c_str(), nullptr,
                     nullptr, nullptr);
}

}  // namespace fw
