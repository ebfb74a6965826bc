#include "framework/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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

// The statements the store keeps prepared (see SqliteStore::kept).
constexpr const char* kGetValue = "SELECT value FROM properties WHERE key = ?1";
constexpr const char* kUpdateValue = "UPDATE properties SET value = ?2 WHERE key = ?1";
constexpr const char* kInsertValue = "INSERT INTO properties (key, value) VALUES (?1, ?2)";
constexpr const char* kHasKey = "SELECT 1 FROM properties WHERE key = ?1";
constexpr const char* kRemoveKey = "DELETE FROM properties WHERE key = ?1";
constexpr const char* kListKeys = "SELECT key FROM properties ORDER BY seq";

bool isMemory(const std::string& path) {
    return path == ":memory:";
}

// A failed write or sync's errno, in words a user can act on.
std::string reasonOfWriteError(int e) {
    if (e == ENOSPC) return "the disk is full";
    if (e != 0) return std::string("the disk cannot be written (") + std::strerror(e) + ")";
    return "the disk cannot be written";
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
        case SQLITE_IOERR:
            return reasonOfWriteError(sqlite3_system_errno(db));
        default:
            return sqlite3_errmsg(db);
    }
}

// A failure that says the pages read are not what was written: the store file, or a log that
// something outside the app cut short or wrote over.
class DamagedStore : public StoreError {
  public:
    using StoreError::StoreError;
};

bool isDamage(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB ||
           code == SQLITE_IOERR_SHORT_READ;
}

[[noreturn]] void fail(sqlite3* db) {
    const std::string reason = reasonOf(db);
    if (isDamage(db)) throw DamagedStore("The property store failed: " + reason, reason);
    throw StoreError("The property store failed: " + reason, reason);
}

[[noreturn]] void cannotPrepare(sqlite3* db) {
    throw StoreError(std::string("The property store cannot prepare a query: ") +
                     sqlite3_errmsg(db));
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) cannotPrepare(db);
    }
    // One the store keeps prepared: reset and cleared when done, not finalized.
    Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept), kept_(true) {}
    ~Statement() {
        if (!kept_) {
            sqlite3_finalize(stmt_);
            return;
        }
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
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
        fail(db_);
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
    bool kept_ = false;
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
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db);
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

namespace {

// Copied into the store file whenever the log holds this many frames, as SQLite's own automatic
// checkpoint would.
constexpr int kCheckpointFrames = 32;

// The connection is closed as it stands: the log is left for the next reading of it.
void closeWithoutCheckpoint(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
    open();
}

void SqliteStore::open() {
    const std::string& path = path_;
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
        // Takes the place of SQLite's automatic checkpoint (see onCommit).
        sqlite3_wal_hook(db_, &SqliteStore::onCommit, this);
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
        noteLog();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

int SqliteStore::onCommit(void* store, sqlite3*, const char*, int frames) {
    static_cast<SqliteStore*>(store)->framesInLog_ = frames;
    return SQLITE_OK;
}

void SqliteStore::live() const {
    if (!db_)
        throw StoreError("The property store failed: it cannot be opened again",
                         "it cannot be opened again");
}

// A store whose log was damaged since its last write, or that reads damaged pages, goes back to
// what a fresh reading of its log vouches for (and tries once more): the writes after the damage
// are lost, and counted as such. The pages this connection holds in memory would hide the damage
// from reads until the next checkpoint copied it into the store file.
template <typename Read>
auto SqliteStore::readingOverDamage(Read read) const {
    live();
    auto* self = const_cast<SqliteStore*>(this);
    if (!isMemory(path_) && depth_ == 0 && logMark() != logMark_) self->recoverFromDamage();
    try {
        return read();
    } catch (const DamagedStore&) {
        if (isMemory(path_) || depth_ > 0) throw;
    }
    self->recoverFromDamage();
    return read();
}

// The log's size and header, or nothing when there is no log: SQLite never cuts the log short
// and rewrites its header only when it starts it again, both within calls of ours.
//
// The size comes from lseek, not fstat: a file whose times were read gets finer ones at its next
// write, and on ext4 a sync then writes the inode as well as the data, which nearly doubles what
// each commit's sync costs.
std::string SqliteStore::logMark() const {
    const int fd = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    std::string mark(32, '\0');
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const ssize_t got = size >= 0 ? ::pread(fd, mark.data(), mark.size(), 0) : -1;
    ::close(fd);
    mark.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return std::to_string(size) + ":" + mark;
}

void SqliteStore::noteLog() {
    if (!isMemory(path_)) logMark_ = logMark();
}

void SqliteStore::recoverFromDamage() {
    finishSync();
    ++logsLost_;
    reopen();
}

// Preparing a statement costs more than running most of them, so the store's own are prepared
// once per connection.
sqlite3_stmt* SqliteStore::kept(const char* sql) const {
    if (const auto found = statements_.find(sql); found != statements_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        cannotPrepare(db_);
    statements_.emplace(sql, stmt);
    return stmt;
}

void SqliteStore::dropStatements() {
    for (const auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
}

void SqliteStore::reopen() {
    dropStatements();
    closeWithoutCheckpoint(std::exchange(db_, nullptr));
    framesInLog_ = -1;
    logStarted_ = false;
    open();
}

void SqliteStore::transaction(const std::function<void()>& writes) {
    live();
    if (depth_ > 0) return writes();
    finishSync();
    // A log that something outside cut short or wrote over since the last write.
    if (!isMemory(path_) && logMark() != logMark_) recoverFromDamage();
    try {
        runTransaction(writes);
    } catch (const DamagedStore&) {
        if (isMemory(path_)) throw;
        recoverFromDamage();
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
    int log = -1;   // a descriptor of the log, until its sync has run
    int error = 0;  // why the log could not be opened or synced; 0 once the writes are on disk
    std::map<std::string, std::optional<std::string>> writes;
    bool settled = false;
    std::optional<StoreError> failure;  // when settled: the writes could not be put on disk

    ~Syncing() {
        if (log >= 0) ::close(log);
    }
};

namespace {

void setSynchronous(sqlite3* db, const char* pragma) {
    if (db) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
}

}  // namespace

// The commit appends its frames to the log without a sync (synchronous=NORMAL); the sync runs
// when the caller waits for it, or at the next write, so that the caller can first set going what
// does not depend on it (a connection's handshake, say) and sync while that waits.
PendingSync SqliteStore::transactionSyncedLater(const std::function<void()>& writes) {
    live();
    if (isMemory(path_) || depth_ > 0) {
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

// Any descriptor of the log syncs it; SQLite's own is out of reach.
void SqliteStore::startSync(std::map<std::string, std::optional<std::string>> writes) {
    auto sync = std::make_shared<Syncing>();
    sync->writes = std::move(writes);
    sync->log = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (sync->log < 0) sync->error = errno;
    syncing_ = std::move(sync);
}

void SqliteStore::finishSync() {
    if (const std::shared_ptr<Syncing> sync = syncing_) settle(*sync);
}

// A failed sync says nothing of what reached the file, while the commit is in force on this
// connection. Copying the log into the store, synced, and emptying it puts the writes on disk
// after all; when that fails too, the store is opened again as a restart would open it.
void SqliteStore::settle(Syncing& sync) {
    if (sync.log >= 0) {
        if (::fdatasync(sync.log) != 0) sync.error = errno;
        ::close(std::exchange(sync.log, -1));
    }
    sync.settled = true;
    if (syncing_.get() == &sync) syncing_.reset();
    if (sync.error == 0 || truncateLog()) return;
    const std::string reason = reasonOfWriteError(sync.error);
    bool held = false;
    try {
        reopen();
        pending_ = sync.writes;
        held = pendingInForce();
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
        if (db_) noteLog();  // a transaction too large for memory may have written to the log
        throw;
    }
    pending_.clear();
    noteLog();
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
    if (isMemory(path_) || truncateLog()) return StoreError::Outcome::NotWritten;
    reopen();
    return pendingInForce() ? StoreError::Outcome::ReopenedWith
                            : StoreError::Outcome::ReopenedWithout;
}

bool SqliteStore::pendingInForce() const {
    for (const auto& [key, value] : pending_)
        if (get(key) != value) return false;
    return !pending_.empty();
}

// Copies the log into the store and empties it, synced: SQLite cuts the log without a sync, and
// a power cut could bring its old pages back.
bool SqliteStore::truncateLog() {
    int frames = -1, copied = -1;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &frames, &copied) !=
        SQLITE_OK)
        return false;
    const std::string log = path_ + "-wal";
    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT;
    const bool emptied = ::lseek(fd, 0, SEEK_END) == 0 && ::fdatasync(fd) == 0;  // see logMark
    ::close(fd);
    if (emptied) {
        framesInLog_ = 0;
        logStarted_ = false;
    }
    noteLog();
    return emptied;
}

// Copies the log into the store file only as a fresh reading of it finds it. The connection's
// own view of a log that something outside cut short or wrote over still lists the lost frames,
// and a checkpoint from it would copy zeros or foreign bytes into the store, which would then no
// longer open; a fresh reading stops at the last commit whose checksums hold. Fewer frames than
// this connection committed mean writes lost.
void SqliteStore::readLogAfresh() {
    const int committed = framesInLog_;
    reopen();
    checkpoint(committed);
}

// A checkpoint from this connection's view of the log. Between two of its writes the store checks
// the log's size and header (logMark), which a log cut short or written over from outside
// changes; reading the whole log afresh each time would cost more than the commits themselves.
void SqliteStore::checkpoint(int committed) {
    int frames = -1, copied = -1;
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (committed > 0 && frames >= 0 && frames < committed) ++logsLost_;
    framesInLog_ = frames;
    noteLog();
    if (rc != SQLITE_OK) fail(db_);
}

// The old values' pages are in the log, and zeroed (secure delete) only in the pages that
// replaced them: once the log is copied into the store and emptied, no file holds them.
void SqliteStore::forgetOldValues() {
    live();
    if (isMemory(path_) || depth_ > 0) return;
    finishSync();
    readLogAfresh();
    if (!truncateLog()) fail(db_);
    prepareForWrites();
}

// The first commit of a run on this connection starts the write-ahead log again from its
// beginning (its pages kept from the last run copied into the store first), syncs its header,
// syncs the folder and then syncs its frames: three syncs where every later commit pays one.
// Writing the schema version back unchanged (one frame, the header page) pays them here, while
// the app waits for its user, so that the first nonce of a login is on disk after one sync of a
// log that does not grow. A failure is left for the next real write to meet and report.
void SqliteStore::prepareForWrites() {
    if (logStarted_ || depth_ > 0) return;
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
        for (const char* sql : {kGetValue, kUpdateValue, kInsertValue}) kept(sql);
        Statement all(db_, kept(kListKeys));
        while (all.step()) {
        }
    } catch (const StoreError&) {
    }
    noteLog();
}

SqliteStore::~SqliteStore() {
    finishSync();
    if (db_ && !isMemory(path_)) {
        try {
            readLogAfresh();  // so that the close copies only what the log vouches for
        } catch (const StoreError&) {
        }
    }
    dropStatements();
    if (db_) sqlite3_close(db_);
}

std::optional<std::string> SqliteStore::get(const std::string& key) const {
    return readingOverDamage([&]() -> std::optional<std::string> {
        Statement s(db_, kept(kGetValue));
        s.bindText(1, key);
        if (!s.step()) return std::nullopt;
        return s.column(0);
    });
}

// Outside transaction() each write is a transaction of its own, durable when it returns. An
// update keeps the row, and so the key's place in the listing. A plain UPDATE first: any INSERT,
// even one that turns into an update, also rewrites the AUTOINCREMENT counter's page, which would
// double what a commit writes and syncs.
void SqliteStore::set(const std::string& key, const std::string& value) {
    transaction([&] {
        Statement update(db_, kept(kUpdateValue));
        update.bindText(1, key);
        update.bindBlob(2, value);
        update.step();
        if (sqlite3_changes(db_) == 0) {
            Statement insert(db_, kept(kInsertValue));
            insert.bindText(1, key);
            insert.bindBlob(2, value);
            insert.step();
        }
        pending_[key] = value;
    });
}

bool SqliteStore::has(const std::string& key) const {
    return readingOverDamage([&] {
        Statement s(db_, kept(kHasKey));
        s.bindText(1, key);
        return s.step();
    });
}

void SqliteStore::remove(const std::string& key) {
    transaction([&] {
        Statement s(db_, kept(kRemoveKey));
        s.bindText(1, key);
        s.step();
        pending_[key] = std::nullopt;
    });
}

std::vector<std::string> SqliteStore::keys() const {
    return readingOverDamage([&] {
        Statement s(db_, kept(kListKeys));
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.column(0));
        return out;
    });
}

}  // namespace fw
