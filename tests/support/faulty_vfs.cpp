/*
 * Wraps SQLite's default VFS so that tests can make writes and syncs of write-ahead log files fail
 * when they choose. FaultyVfs copies the default VFS under the name "faulty", replaces its xOpen
 * and registers the copy as the default. xOpen puts a File header in front of the real file's
 * storage and points SQLite at a method table that forwards each call to the real file. Only
 * xWrite, xSync and xFileControl add behaviour. They are driven by file-scope fault records that
 * the FaultyVfs members set, so every open file and every FaultyVfs shares those records.
 */
#include "faulty_vfs.h"

#include <sqlite3.h>

#include <cerrno>

namespace fw::testing {

namespace {

// A countdown of calls: each next() counts one call and fails the call at which the countdown runs
// out.
struct Fault {
    int countdown = 0;  // 0: off
    int code = SQLITE_OK;
    bool andLater = false;
    int error = 0;

    // The code the call in hand fails with, or SQLITE_OK.
    int next() {
        if (countdown == 0) return SQLITE_OK;
        // With countdown 3, the first two calls pass (3 to 2, then 2 to 1) and the third fails.
        if (countdown > 1) {
            --countdown;
            return SQLITE_OK;
        }
        // A one-off fault turns itself off. With andLater the countdown stays at 1, so every later
        // call fails as well.
        if (!andLater) countdown = 0;
        return code;
    }
};

// Shared by all log files: the after-th log sync is counted across every log, not per file.
Fault syncFault, writeFault;
// Not a countdown: while code is set, every sync of an empty log fails.
struct {
    int code = SQLITE_OK;  // SQLITE_OK: off
    int error = 0;
} emptiedSyncFault;
sqlite3_vfs* real = nullptr;
sqlite3_vfs faulty{};

// SQLite hands the wrappers a pointer to base, so base must stay the first member for the casts
// back to File to hold. The real file's storage follows this header in the same block.
struct File {
    sqlite3_file base;
    sqlite3_file* inner;
    bool log;
    // Stays 0 until a fault hits; after that xFileControl reports it instead of asking the real
    // file.
    int lastError;  // of the last fault on this file
};

// A fault as the failing call leaves it: its errno set, and kept as the file's last one.
int failed(sqlite3_file* f, int code, int error) {
    reinterpret_cast<File*>(f)->lastError = error;
    errno = error;
    return code;
}

sqlite3_file* in(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->inner;
}
bool isLog(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->log;
}

int xClose(sqlite3_file* f) {
    return in(f)->pMethods->xClose(in(f));
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return in(f)->pMethods->xRead(in(f), b, n, o);
}
// Only log writes are counted. A failing write returns before the real file is touched, so nothing
// reaches disk.
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (isLog(f))
        if (const int code = writeFault.next(); code != SQLITE_OK)
            return failed(f, code, writeFault.error);
    return in(f)->pMethods->xWrite(in(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return in(f)->pMethods->xTruncate(in(f), size);
}
// Declared ahead of xSync because xSync reads the size of the log.
int xFileSize(sqlite3_file* f, sqlite3_int64* size);

int xSync(sqlite3_file* f, int flags) {
    if (!isLog(f)) return in(f)->pMethods->xSync(in(f), flags);
    // The emptied-log check comes first and does not use up the countdown. A sync of an empty log
    // fails through it whether or not syncFault would also have fired. A failing size query leaves
    // size at -1, and the sync goes on.
    sqlite3_int64 size = -1;
    if (emptiedSyncFault.code != SQLITE_OK && xFileSize(f, &size) == SQLITE_OK && size == 0)
        return failed(f, emptiedSyncFault.code, emptiedSyncFault.error);
    if (const int code = syncFault.next(); code != SQLITE_OK)
        return failed(f, code, syncFault.error);
    return in(f)->pMethods->xSync(in(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return in(f)->pMethods->xFileSize(in(f), size);
}
int xLock(sqlite3_file* f, int l) {
    return in(f)->pMethods->xLock(in(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return in(f)->pMethods->xUnlock(in(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return in(f)->pMethods->xCheckReservedLock(in(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    // Answers from its own record only after a fault, so SQLite reads the errno the injected fault
    // left. Otherwise the real file answers.
    if (op == SQLITE_FCNTL_LAST_ERRNO && reinterpret_cast<File*>(f)->lastError != 0) {
        *static_cast<int*>(arg) = reinterpret_cast<File*>(f)->lastError;
        return SQLITE_OK;
    }
    return in(f)->pMethods->xFileControl(in(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return in(f)->pMethods->xSectorSize(in(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return in(f)->pMethods->xDeviceCharacteristics(in(f));
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return in(f)->pMethods->xShmMap(in(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return in(f)->pMethods->xShmLock(in(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    in(f)->pMethods->xShmBarrier(in(f));
}
int xShmUnmap(sqlite3_file* f, int del) {
    return in(f)->pMethods->xShmUnmap(in(f), del);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    return in(f)->pMethods->xFetch(in(f), o, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return in(f)->pMethods->xUnfetch(in(f), o, p);
}

// Version 3 tells SQLite that the shared-memory and memory-map members are present, which the
// write-ahead log uses.
const sqlite3_io_methods methods = {3,
                                    xClose,
                                    xRead,
                                    xWrite,
                                    xTruncate,
                                    xSync,
                                    xFileSize,
                                    xLock,
                                    xUnlock,
                                    xCheckReservedLock,
                                    xFileControl,
                                    xSectorSize,
                                    xDeviceCharacteristics,
                                    xShmMap,
                                    xShmLock,
                                    xShmBarrier,
                                    xShmUnmap,
                                    xFetch,
                                    xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // The real file lives right after the header, in the extra bytes that szOsFile was grown by.
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    // Only files opened as write-ahead logs take faults.
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    file->lastError = 0;
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    // SQLite closes a file through pMethods even after a failed open when pMethods is set. Leaving
    // it null when the real open set none keeps xClose from forwarding to a file that never
    // opened.
    file->base.pMethods = file->inner->pMethods ? &methods : nullptr;
    return rc;
}

}  // namespace

FaultyVfs::FaultyVfs() {
    // The VFS that is the default at construction is the one wrapped here and made the default
    // again later.
    real = sqlite3_vfs_find(nullptr);
    faulty = *real;
    faulty.zName = "faulty";
    // Room for the File header and the real file's own storage in one block.
    faulty.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    faulty.xOpen = xOpen;
    faulty.pNext = nullptr;
    // Registered as the new default, so any connection opened without a named VFS goes through the
    // faults.
    sqlite3_vfs_register(&faulty, 1);
}

FaultyVfs::~FaultyVfs() {
    // Faults are cleared first so that later use of the shared records does not inherit them.
    heal();
    sqlite3_vfs_unregister(&faulty);
    // Makes the wrapped VFS the default again.
    sqlite3_vfs_register(real, 1);
}

void FaultyVfs::failLogSync(int after, int code, bool andLater, int error) {
    // Replaces any pending log-sync fault. Passing 0 for after turns it off, since next() only
    // counts while countdown is non-zero.
    syncFault = {after, code, andLater, error};
}

void FaultyVfs::failLogWrite(int after, int code, bool andLater, int error) {
    writeFault = {after, code, andLater, error};
}

void FaultyVfs::failEmptiedLogSync(int code, int error) {
    emptiedSyncFault = {code, error};
}

// Turns all three faults off. Files stay open and keep the lastError they already hold.
void FaultyVfs::heal() {
    syncFault = {};
    writeFault = {};
    emptiedSyncFault = {};
}

}  // namespace fw::testing
