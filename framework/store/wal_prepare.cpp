#include "framework/store/wal_prepare.h"

#include <sqlite3.h>

#include <string>

namespace fw {

namespace {

int schemaVersion(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return version;
}

void writeFirstFrame(const std::string& path) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        // Writing the version back rewrites the header page: one frame in the log, no change.
        // The store's connection keeps the log open, so closing this one leaves it in place.
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (const int version = schemaVersion(db); version >= 0)
            sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(version)).c_str(), nullptr,
                         nullptr, nullptr);
    }
    sqlite3_close(db);
}

}  // namespace

std::thread prepareWriteAheadLog(const std::string& path) {
    return std::thread(writeFirstFrame, path);
}

}  // namespace fw
