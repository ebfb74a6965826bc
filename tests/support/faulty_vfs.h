#pragma once

#include <cerrno>

namespace fw::testing {

// SQLite's default file layer with faults to order on the write-ahead log ("-wal" files): the
// next syncs or writes fail with a given code and errno, as a failing disk makes them fail (the
// errno is what the failed call left, and what the file reports as its last one). Installed as
// the default for as long as the object lives; one at a time.
class FaultyVfs {
  public:
    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // The `after`-th log sync from now fails with `code`, and with `andLater` every one after it.
    void failLogSync(int after, int code, bool andLater = false, int error = EIO);
    // The same for writes to the log; a failing write writes nothing.
    void failLogWrite(int after, int code, bool andLater = false, int error = EIO);
    // Every sync of a log that is empty fails: the last step of emptying the log into the store,
    // which nothing else does.
    void failEmptiedLogSync(int code, int error = EIO);
    void heal();
};

}  // namespace fw::testing
