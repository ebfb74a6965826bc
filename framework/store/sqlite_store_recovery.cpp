// Recovery from what was done to the store's files from outside while the store is open: a log
// cut short or written over is read afresh, and the loss counted; files removed or replaced are
// written back (sqlite_store_write_back.cpp); a folder moved elsewhere is told of.
#include "framework/store/sqlite_calls.h"
#include "framework/store/sqlite_store.h"

namespace fw {

using namespace sqlite;

SqliteStore::Files SqliteStore::filesNow() const {
    return {folder_->idOf(name_), folder_->logMark(name_ + "-wal")};
}

// The files as this connection leaves them: SQLite never cuts the log short and rewrites its
// header only when it starts it again, both within calls of ours, so a change between two calls
// came from outside. Reading the whole log afresh each time would cost more than the commits.
void SqliteStore::noteFiles() {
    if (!isMemory()) files_ = filesNow();
}

bool SqliteStore::Files::sameFilesAs(const Files& other) const {
    return store == other.store && log.id == other.log.id;
}

bool SqliteStore::filesReplaced() const {
    return !isMemory() && !filesNow().sameFilesAs(files_);
}

void SqliteStore::checkFiles() {
    if (isMemory() || depth_ > 0 || !db_) return;
    noteFolderMoved();
    const Files now = filesNow();
    if (stopped_ || !now.sameFilesAs(files_)) return writeBack();
    if (now.log != files_.log) recoverFromDamage();
}

// The folder is held wherever it goes, so nothing is lost when it moves; but the next start looks
// for it where it was, so the user is told where it is now, once per place it moves to.
void SqliteStore::noteFolderMoved() {
    if (folder_->reachedBy(folderPath_)) {
        folderToldAt_.clear();
        return;
    }
    const std::string now = folder_->realPath();
    if (now.empty() || now == folderToldAt_) return;  // removed: the writes will say so
    folderToldAt_ = now;
    notices_.push_back("The data folder \"" + folderPath_ +
                       "\" was moved or replaced while the app ran: the app keeps the stored data "
                       "in \"" +
                       now + "\" until it quits, and its next start opens \"" + folderPath_ +
                       "\".");
}

// A store whose log was damaged since its last write, or that reads damaged pages, goes back to
// what a fresh reading of its log vouches for (and tries once more): the writes after the damage
// are lost, and counted as such. The pages this connection holds in memory would hide the damage
// from reads until the next checkpoint copied it into the store file.
void SqliteStore::readingOverDamage(const std::function<void()>& read) const {
    live();
    auto* self = const_cast<SqliteStore*>(this);
    self->checkFiles();
    live();
    try {
        return read();
    } catch (const DamagedStore&) {
        if (isMemory() || depth_ > 0) throw;
    }
    self->recoverFromDamage();
    live();
    read();
}

void SqliteStore::recoverFromDamage() {
    finishSync();
    if (filesReplaced()) return writeBack();
    ++logsLost_;
    reopen();
}

// Copies the log into the store file only as a fresh reading of it finds it. The connection's
// own view of a log that something outside cut short or wrote over still lists the lost frames,
// and a checkpoint from it would copy zeros or foreign bytes into the store, which would then no
// longer open; a fresh reading stops at the last commit whose checksums hold. Fewer frames than
// this connection committed mean writes lost.
void SqliteStore::readLogAfresh() {
    const int committed = framesInLog_;
    if (reopen()) checkpoint(committed);
}

// A checkpoint from this connection's view of the log. Between two of its writes the store checks
// the log's size and header (noteFiles), which a log cut short or written over from outside
// changes.
void SqliteStore::checkpoint(int committed) {
    int frames = -1, copied = -1;
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (committed > 0 && frames >= 0 && frames < committed) ++logsLost_;
    framesInLog_ = frames;
    noteFiles();
    if (rc != SQLITE_OK) fail(db_);
}

void SqliteStore::readFilesAfresh() {
    live();
    if (isMemory() || depth_ > 0) return;
    finishSync();
    checkFiles();
    live();
    if (!stopped_) readLogAfresh();
}

std::vector<std::string> SqliteStore::takeNotices() {
    return std::exchange(notices_, {});
}

}  // namespace fw
