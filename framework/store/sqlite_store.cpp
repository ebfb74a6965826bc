#include "framework/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace fw {

namespace {

// Marks the file as ours in the SQLite header, so another program's database is never taken for
// an empty store ("QNLO").
constexpr int kApplicationId = 0x514E4C4F;
constexpr int kSchemaVersion = 1;

// AUTOINCREMENT keeps sequence numbers from ever being reused, so the listing order is the order
// of first insertion even after the newest key is removed and another one added.
constexpr const char* kCreateSchema =
    "CREATE TABLE properties ("
    "seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "key TEXT NOT NULL UNIQUE, "
    "value BLOB NOT NULL)";

bool isMemory(const std::string& path) {
    return path == ":memory:";
}

// The cause of the last failure on `db`, in words a user can act on.
std::string reasonOf(sqlite3* db) {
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
        case SQLITE_IOERR: {
            const int e = sqlite3_system_errno(db);
            if (e == ENOSPC) return "the disk is full";
            if (e != 0) return std::string("the disk cannot be written (") + std::strerror(e) + ")";
            return "the disk cannot be written";
        }
        default:
            return sqlite3_errmsg(db);
    }
}

StoreError failure(sqlite3* db) {
    const std::string reason = reasonOf(db);
    return StoreError("The property store failed: " + reason, reason);
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("The property store cannot prepare a query: ") +
                             sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindText(int index, const std::string& text) {
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
    }
    void bindBlob(int index, const std::string& bytes) {
        // A zero-length blob needs a non-null pointer, or SQLite stores NULL.
        static const char empty = 0;
        check(sqlite3_bind_blob(stmt_, index, bytes.empty() ? &empty : bytes.data(),
                                static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    }
    // True while there is a row to read.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw failure(db_);
    }
    std::string column(int index) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
        const int size = sqlite3_column_bytes(stmt_, index);
        return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    }
    int columnInt(int index) const { return sqlite3_column_int(stmt_, index); }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("The property store cannot bind a value: ") +
                             sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::string describe(const std::string& path, const std::string& reason) {
    return "The property store \"" + path + "\" cannot be opened: " + reason;
}

// Creates the file owner-only before SQLite sees it (SQLite gives its journal files the same
// mode), and tightens an existing one that others could read. A symbolic link is refused: the
// store would be written wherever it points.
void createOwnerOnly(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == ELOOP) throw StoreError(describe(path, "it is a symbolic link"));
        throw StoreError(describe(path, std::strerror(errno)));
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool tightened = !regular || (info.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!regular) throw StoreError(describe(path, "it is not a regular file"));
    if (!tightened)
        throw StoreError(describe(path, "others can read it and it cannot be made private"));
}

// The journal files that a crash may have left beside the store: owner-only, and never links.
void checkJournals(const std::string& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string journal = path + suffix;
        struct stat info {};
        if (::lstat(journal.c_str(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode))
            throw StoreError(describe(path, journal + " is not a regular file"));
        if ((info.st_mode & 077) != 0 && ::chmod(journal.c_str(), 0600) != 0)
            throw StoreError(describe(path, journal + " cannot be made private"));
    }
}

int pragmaInt(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    return s.step() ? s.columnInt(0) : 0;
}

// Only reads, so a file that turns out not to be a store is left exactly as it was.
bool holdsNothing(sqlite3* db) {
    return pragmaInt(db, "SELECT count(*) FROM sqlite_schema") == 0;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw failure(db);
}

std::string pragmaText(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    return s.step() ? s.column(0) : std::string();
}

std::string hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Why a readable database is not a store this version can use; empty when it is one. Our table,
// word for word as we create it, tells our own store from another program's data, so a store
// whose header marks are damaged is named as such rather than taken for someone else's file.
std::string unusableBecause(sqlite3* db) {
    const int id = pragmaInt(db, "PRAGMA application_id");
    const int version = pragmaInt(db, "PRAGMA user_version");
    const bool ourTable =
        pragmaText(db,
                   "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'properties'") ==
        kCreateSchema;
    if (!ourTable)
        return id == kApplicationId ? "it is a Quenlio store whose table is damaged"
                                    : "it holds another program's data";
    if (id != kApplicationId)
        return "it is a Quenlio store whose header is damaged (application id " + hex(id) +
               " instead of " + hex(kApplicationId) + ")";
    if (version > kSchemaVersion)
        return "it is a store of a newer Quenlio (store version " + std::to_string(version) +
               "), or one whose header is damaged";
    if (version != kSchemaVersion)
        return "it is a Quenlio store whose header is damaged (store version " +
               std::to_string(version) + ")";
    return {};
}

// The log keeps its size from one run to the next: a clean close checkpoints it but neither
// deletes nor truncates it, so the first commits of the next run rewrite the log in place, as
// every later one does, instead of growing a new file (a sync of a file whose size changed also
// writes its metadata: several times the cost of one that did not).
void keepLogAtClose(sqlite3* db) {
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
    const bool memory = isMemory(path);
    if (!memory) {
        createOwnerOnly(path);
        checkJournals(path);
    }

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (memory) flags |= SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(describe(path, reason));
    }

    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);
        bool empty = false;
        try {
            empty = holdsNothing(db_);
        } catch (const StoreError&) {
            const int code = sqlite3_extended_errcode(db_) & 0xff;
            if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT)
                throw StoreError(describe(path, reasonOf(db_)));  // a full disk, say
            throw StoreError(describe(
                path, std::string("it is not a readable database (") + sqlite3_errmsg(db_) + ")"));
        }
        if (!empty)
            if (const std::string reason = unusableBecause(db_); !reason.empty())
                throw StoreError(describe(path, reason));

        // Every commit is on disk before it returns, at the cost of one sync: in WAL mode a
        // commit appends its pages to the log and, with synchronous=FULL, syncs the log once
        // (the folder once more when the log is first made). A rollback journal needs four
        // syncs and a folder sync per commit. Checkpoints copy the log into the store now and
        // then. SQLite makes the log and its index with the store's own mode.
        exec(db_, "PRAGMA secure_delete=ON");
        const std::string journal = pragmaText(db_, "PRAGMA journal_mode=WAL");
        exec(db_, "PRAGMA synchronous=FULL");
        exec(db_, "PRAGMA wal_autocheckpoint=32");
        if (!memory && journal != "wal")
            throw StoreError(describe(path, "its journal mode cannot be set (" + journal + ")"));
        if (!memory) keepLogAtClose(db_);

        if (empty) {
            exec(db_, "BEGIN IMMEDIATE");
            try {
                exec(db_, kCreateSchema);
                exec(db_, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
                exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
                exec(db_, "COMMIT");
            } catch (...) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

void SqliteStore::transaction(const std::function<void()>& writes) {
    if (depth_ > 0) return writes();
    exec(db_, "BEGIN IMMEDIATE");
    ++depth_;
    try {
        writes();
        exec(db_, "COMMIT");
        depth_ = 0;
    } catch (...) {
        depth_ = 0;
        // A failed commit may have rolled back already.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The first commit of a run on this connection starts the write-ahead log again from its
// beginning (its pages kept from the last run copied into the store first), syncs its header,
// syncs the folder and then syncs its frames: three syncs where every later commit pays one.
// Writing the schema version back unchanged (one frame, the header page) pays them here, while
// the app waits for its user, so that the first nonce of a login is on disk after one sync of a
// log that does not grow. A failure is left for the next real write to meet and report.
void SqliteStore::prepareForWrites() {
    if (logStarted_ || depth_ > 0) return;
    logStarted_ = true;
    try {
        // A log kept from the last run is taken as not yet copied into the store: copying it now
        // lets the write below start the log again from its beginning.
        exec(db_, "PRAGMA wal_checkpoint(PASSIVE)");
        const int version = pragmaInt(db_, "PRAGMA user_version");
        exec(db_, ("PRAGMA user_version=" + std::to_string(version)).c_str());
    } catch (const StoreError&) {
    }
}

SqliteStore::~SqliteStore() {
    sqlite3_close(db_);
}

std::optional<std::string> SqliteStore::get(const std::string& key) const {
    Statement s(db_, "SELECT value FROM properties WHERE key = ?1");
    s.bindText(1, key);
    if (!s.step()) return std::nullopt;
    return s.column(0);
}

// Outside transaction() each statement runs in its own autocommit transaction: with
// synchronous=FULL it is durable when sqlite3_step returns. An update keeps the row, and so the
// key's place in the listing.
void SqliteStore::set(const std::string& key, const std::string& value) {
    Statement s(db_,
                "INSERT INTO properties (key, value) VALUES (?1, ?2) "
                "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    s.bindText(1, key);
    s.bindBlob(2, value);
    s.step();
}

bool SqliteStore::has(const std::string& key) const {
    Statement s(db_, "SELECT 1 FROM properties WHERE key = ?1");
    s.bindText(1, key);
    return s.step();
}

void SqliteStore::remove(const std::string& key) {
    Statement s(db_, "DELETE FROM properties WHERE key = ?1");
    s.bindText(1, key);
    s.step();
}

std::vector<std::string> SqliteStore::keys() const {
    Statement s(db_, "SELECT key FROM properties ORDER BY seq");
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.column(0));
    return out;
}

}  // namespace fw
