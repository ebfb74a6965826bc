// Opening and closing the store: the files made or checked inside the held folder, a file that is
// not our store refused, the schema made in a new one.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "framework/store/sqlite_calls.h"
#include "framework/store/sqlite_store.h"
#include "framework/store/store_schema.h"

namespace fw {

using namespace sqlite;

namespace {

// Only reads, so a file that turns out not to be a store is left exactly as it was.
bool holdsNothing(sqlite3* db) {
    return pragmaInt(db, "SELECT count(*) FROM sqlite_schema") == 0;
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
        schema::kCreate;
    if (!ourTable)
        return id == schema::kApplicationId ? "it is a Quenlio store whose table is damaged"
                                            : "it holds another program's data";
    if (id != schema::kApplicationId)
        return "it is a Quenlio store whose header is damaged (application id " + hex(id) +
               " instead of " + hex(schema::kApplicationId) + ")";
    if (version > schema::kVersion)
        return "it is a store of a newer Quenlio (store version " + std::to_string(version) +
               "), or one whose header is damaged";
    if (version != schema::kVersion)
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

void createSchema(sqlite3* db) {
    exec(db, "BEGIN IMMEDIATE");
    try {
        exec(db, schema::kCreate);
        exec(db, ("PRAGMA application_id=" + std::to_string(schema::kApplicationId)).c_str());
        exec(db, ("PRAGMA user_version=" + std::to_string(schema::kVersion)).c_str());
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
    if (path == ":memory:") {
        open();
        return;
    }
    const std::filesystem::path file(path);
    folderPath_ = file.has_parent_path() ? file.parent_path().string() : ".";
    name_ = file.filename().string();
    try {
        folder_ = std::make_unique<StoreFolder>(folderPath_);
    } catch (const StoreError& e) {
        throw StoreError("The property store \"" + path + "\" cannot be opened: " + e.what());
    }
    open();
}

SqliteStore::SqliteStore(int folder, const std::string& folderPath, const std::string& name)
    : folderPath_(folderPath),
      name_(name),
      folder_(std::make_unique<StoreFolder>(folder, folderPath)) {
    open();
}

std::string SqliteStore::describe(const std::string& reason) const {
    const std::string path = isMemory() ? ":memory:" : (std::filesystem::path(folderPath_) / name_);
    return "The property store \"" + path + "\" cannot be opened: " + reason;
}

// A store file that is empty or missing beside a log that holds data is one that lost its pages:
// SQLite would take it for a new store and delete the log, and with it everything stored.
void SqliteStore::refuseEmptiedStore() const {
    const off_t log = folder_->sizeOf(name_ + "-wal");
    if (log <= 0) return;
    const off_t store = folder_->sizeOf(name_);
    if (store > 0) return;
    throw StoreError(describe("the store file is damaged: it is " +
                              std::string(store < 0 ? "missing" : "empty") +
                              " while its log holds " + std::to_string(log) + " bytes"));
}

void SqliteStore::open() {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    std::string file = ":memory:";
    if (isMemory()) {
        flags |= SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    } else {
        refuseEmptiedStore();
        // Made owner-only before SQLite sees it (SQLite gives its journal files the same mode);
        // the journal files a crash may have left beside it must be owner-only too, and no links.
        if (const auto refused = folder_->makeOwnerOnly(name_))
            throw StoreError(describe(*refused));
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            if (const auto refused = folder_->checkOwnerOnly(name_ + suffix))
                throw StoreError(describe(*refused));
        // SQLite opens its files by name, and refuses a name with a symbolic link anywhere in it
        // (SQLITE_OPEN_NOFOLLOW, which we want for the store's own files): it gets the folder's
        // real name as it stands now.
        const std::string folder = folder_->realPath();
        if (folder.empty()) throw StoreError(describe("its folder was removed"));
        file = folder + "/" + name_;
    }
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(describe(reason));
    }

    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);
        bool empty = false;
        try {
            empty = holdsNothing(db_);
        } catch (const StoreError&) {
            if (!isDamage(db_)) throw StoreError(describe(reasonOf(db_)));  // a full disk, say
            throw StoreError(describe(std::string("it is not a readable database (") +
                                      sqlite3_errmsg(db_) + ")"));
        }
        if (!empty)
            if (const std::string reason = unusableBecause(db_); !reason.empty())
                throw StoreError(describe(reason));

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
        if (!isMemory() && journal != "wal")
            throw StoreError(describe("its journal mode cannot be set (" + journal + ")"));
        if (!isMemory()) keepLogAtClose(db_);
        if (empty) createSchema(db_);
        noteFiles();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

void SqliteStore::closeConnection() {
    dropStatements();
    closeWithoutCheckpoint(std::exchange(db_, nullptr));
    framesInLog_ = -1;
    logStarted_ = false;
}

bool SqliteStore::reopen() {
    if (filesReplaced()) {
        writeBack();
        return false;
    }
    closeConnection();
    open();
    return true;
}

SqliteStore::~SqliteStore() {
    finishSync();
    if (db_ && !isMemory() && !stopped_) {
        try {
            readLogAfresh();  // so that the close copies only what the log vouches for
        } catch (const StoreError&) {
        }
    }
    dropStatements();
    if (db_ && stopped_)
        closeWithoutCheckpoint(db_);  // its files are no longer the folder's
    else if (db_)
        sqlite3_close(db_);
}

}  // namespace fw
