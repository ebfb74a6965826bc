#pragma once

// The SQLite calls the parts of SqliteStore share: statements, a failure in words a user can act
// on, and the connection's own files.

#include <sqlite3.h>

#include <string>

#include "framework/store/property_store.h"

namespace fw::sqlite {

// A failed write or sync's errno, in words a user can act on.
std::string reasonOfWriteError(int error);
// The cause of the last failure on `db`, in words a user can act on.
std::string reasonOf(sqlite3* db);

// A failure that says the pages read are not what was written: the store file, or a log that
// something outside the app cut short or wrote over.
class DamagedStore : public StoreError {
  public:
    using StoreError::StoreError;
};

bool isDamage(sqlite3* db);
// "The property store failed: <reason>", a DamagedStore when it is damage.
[[noreturn]] void fail(sqlite3* db);
[[noreturn]] void cannotPrepare(sqlite3* db);

class Statement {
  public:
    Statement(sqlite3* db, const char* sql);
    // One the store keeps prepared: reset and cleared when done, not finalized.
    Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept), kept_(true) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindText(int index, const std::string& text);
    void bindBlob(int index, const std::string& bytes);
    // True while there is a row to read.
    bool step();
    std::string column(int index) const;
    int columnInt(int index) const { return sqlite3_column_int(stmt_, index); }

  private:
    void check(int rc);

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

void exec(sqlite3* db, const char* sql);
int pragmaInt(sqlite3* db, const char* sql);
std::string pragmaText(sqlite3* db, const char* sql);

// The connection is closed as it stands: the log is left for the next reading of it.
void closeWithoutCheckpoint(sqlite3* db);

// The store file as the connection holds it open; null while it has none.
sqlite3_file* storeFile(sqlite3* db);
// The log as the connection holds it open; null while it has none.
sqlite3_file* logFile(sqlite3* db);
// Syncs a file the connection holds, through SQLite's file layer: 0, or the errno of the failed
// sync (-1 when the file layer does not tell it).
int sync(sqlite3_file* file);

}  // namespace fw::sqlite
