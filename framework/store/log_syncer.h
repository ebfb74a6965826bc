#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace fw {

// Syncs files on a worker thread of its own, so that a commit's sync overlaps what its caller does
// next. Whoever needs the result first runs the sync: the worker, or the caller of finish() when
// the worker has not begun it yet (a thread that wakes from idle can take a millisecond).
class LogSyncer {
  public:
    class Sync;

    LogSyncer();
    ~LogSyncer();  // after the sync in hand, if any; the others run on finish()
    LogSyncer(const LogSyncer&) = delete;
    LogSyncer& operator=(const LogSyncer&) = delete;

    // Starts syncing the data of `fd`, which the sync owns and closes.
    std::shared_ptr<Sync> start(int fd);
    // Once the sync has run: its errno, 0 when the data is on disk.
    static int finish(Sync& sync);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Sync>> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace fw
