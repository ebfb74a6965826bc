/*
 * Turns SQLite failures into StoreError or DamagedStore with a short reason, wraps prepared
 * statements, and reaches the store and log files beneath a connection to sync them or read their
 * errno. For I/O errors the reason uses the errno found first on the connection, then on the log
 * file, then on the store file. Statement finalizes its query unless kept_ is set, in which case
 * it is only reset and its bindings cleared.
 */
#include "framework/store/sqlite_calls.h"

#include <cerrno>
#include <cstring>

namespace fw::sqlite {

namespace {

// What the file layer last met on `file`: 0 when it does not say.
int lastErrnoOf(sqlite3_file* file) {
    // Stays 0 when the file is not open or does not answer the file control.
    int error = 0;
    if (!file || !file->pMethods ||
        file->pMethods->xFileControl(file, SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK)
        return 0;
    return error;
}

// The errno of the last failure on `db`. SQLite keeps it from the failed call on, but only where
// the failure reached the connection's error state; the file layer keeps its own.
int errnoOf(sqlite3* db) {
    if (const int error = sqlite3_system_errno(db); error != 0) return error;
    if (const int error = lastErrnoOf(logFile(db)); error != 0) return error;
    return lastErrnoOf(storeFile(db));
}

}  // namespace

std::string reasonOfWriteError(int error) {
    if (error == ENOSPC) return "the disk is full";
    // A positive errno is named, as EIO gives the sentence plus strerror's text in brackets; 0, or
    // the -1 that sync() returns, gives the bare sentence.
    if (error > 0) return std::string("the disk cannot be written (") + std::strerror(error) + ")";
    return "the disk cannot be written";
}

std::string reasonOf(sqlite3* db) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_SHORT_READ (522) masks to
    // SQLITE_IOERR (10).
    switch (sqlite3_extended_errcode(db) & 0xff) {
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_READONLY:
            return "the store is read-only";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the store is in use by another program";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "permission denied";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "the store file is damaged";
        case SQLITE_IOERR:
            return reasonOfWriteError(errnoOf(db));
        default:
            return sqlite3_errmsg(db);
    }
}

bool isDamage(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    // A short read counts as damage, though other I/O errors do not: the file holds fewer bytes
    // than SQLite asked for.
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB ||
           code == SQLITE_IOERR_SHORT_READ;
}

void fail(sqlite3* db) {
    const std::string reason = reasonOf(db);
    // Damage throws DamagedStore with the same message and reason; every other failure throws a
    // plain StoreError.
    if (isDamage(db)) throw DamagedStore("The property store failed: " + reason, reason);
    throw StoreError("The property store failed: " + reason, reason);
}

void cannotPrepare(sqlite3* db) {
    throw StoreError(std::string("The property store cannot prepare a query: ") +
                     sqlite3_errmsg(db));
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) cannotPrepare(db);
}

Statement::~Statement() {
    if (!kept_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::bindText(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the binding.
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
}

void Statement::bindBlob(int index, const std::string& bytes) {
    // A zero-length blob needs a non-null pointer, or SQLite stores NULL.
    static const char empty = 0;
    check(sqlite3_bind_blob(stmt_, index, bytes.empty() ? &empty : bytes.data(),
                            static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_);
}

std::string Statement::column(int index) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
    const int size = sqlite3_column_bytes(stmt_, index);
    // A NULL column, or a zero-length blob, gives an empty string.
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

void Statement::check(int rc) {
    if (rc != SQLITE_OK)
        throw StoreError(std::string("The property store cannot bind a value: ") +
                         sqlite3_errmsg(db_));
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db);
}

int pragmaInt(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    return s.step() ? s.columnInt(0) : 0;
}

std::string pragmaText(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    return s.step() ? s.column(0) : std::string();
}

void closeWithoutCheckpoint(sqlite3* db) {
    // Asks SQLite not to checkpoint the write-ahead log while closing, so the close leaves the log
    // and store files as they are.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

namespace {

sqlite3_file* openFile(sqlite3* db, int which) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", which, &file) != SQLITE_OK) return nullptr;
    // A file control that succeeds for a file that is not open leaves pMethods null; such a file
    // counts as absent.
    return file && file->pMethods ? file : nullptr;
}

}  // namespace

sqlite3_file* storeFile(sqlite3* db) {
    return openFile(db, SQLITE_FCNTL_FILE_POINTER);
}

sqlite3_file* logFile(sqlite3* db) {
    return openFile(db, SQLITE_FCNTL_JOURNAL_POINTER);
}

int sync(sqlite3_file* file) {
    if (file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) == SQLITE_OK) return 0;
    const int error = lastErrnoOf(file);
    // -1 when the sync fails but the file layer gives no errno, so a failure is never reported as
    // 0.
    return error != 0 ? error : -1;
}

}  // namespace fw::sqlite
