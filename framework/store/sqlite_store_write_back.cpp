// Writing the store back into its folder when its files were removed or replaced from outside
// while it was open. The connection still reads the files it opened, removed or not, so what it
// holds is copied (SQLite's backup) into a new file of the folder, synced, and put in their place.
// When that cannot be done, writes stop and say why rather than go on into files that no restart
// will find.
#include "framework/store/sqlite_calls.h"
#include "framework/store/sqlite_store.h"

namespace fw {

using namespace sqlite;

void SqliteStore::refuseWritesWhenStopped() const {
    if (stopped_) throw *stopped_;
}

// A copy of what the connection reads, in the new file `name` of the folder, synced: the reason
// it could not be made, or none.
std::optional<std::string> SqliteStore::copyInto(const std::string& name) {
    const std::string folder = folder_->realPath();
    if (folder.empty()) return "the data folder was removed";
    if (const int error = folder_->remove(name)) return reasonOfWriteError(error);
    if (const auto refused = folder_->makeOwnerOnly(name)) return *refused;
    sqlite3* copy = nullptr;
    std::string why;
    if (sqlite3_open_v2((folder + "/" + name).c_str(), &copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        why = copy ? reasonOf(copy) : "out of memory";
    } else {
        sqlite3_extended_result_codes(copy, 1);
        // No journal and no sync of SQLite's own: the file is new, and takes the store's place
        // only once it is whole and synced.
        sqlite3_exec(copy, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
        const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            why = reasonOf(copy);
        } else {
            sqlite3_file* file = storeFile(copy);
            if (const int error = file ? sync(file) : -1) why = reasonOfWriteError(error);
        }
    }
    sqlite3_close(copy);
    if (why.empty()) return {};
    folder_->remove(name);
    return why;
}

void SqliteStore::writeBack() {
    finishSync();                               // on the files the last commit went to
    if (!stopped_ && !filesReplaced()) return;  // written back while that was settled
    // A transaction left open by a failed commit is not copied.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    const std::string copy = name_ + "-restore";
    std::optional<std::string> why = copyInto(copy);
    // The log and index left under the store's name are not this copy's.
    for (const std::string& name : {name_ + "-wal", name_ + "-shm"})
        if (!why)
            if (const int error = folder_->remove(name)) why = reasonOfWriteError(error);
    if (!why)
        if (const int error = folder_->rename(copy, name_)) why = reasonOfWriteError(error);
    if (!why)
        if (const int error = folder_->sync()) why = reasonOfWriteError(error);
    if (why) {
        const std::string reason =
            "the store's files were removed from outside and cannot be written back (" + *why + ")";
        stopped_ = StoreError("The property store failed: " + reason, reason);
        return;
    }
    stopped_.reset();
    notices_.push_back(
        "The store's files were removed or replaced from outside while the app ran: what the app "
        "held has been written back into the data folder, and nothing is lost.");
    closeConnection();
    open();
}

}  // namespace fw
