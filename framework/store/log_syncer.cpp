/*
 * Each Sync owns one descriptor and moves from Queued to Running to Done under its own mutex;
 * whichever of the worker or finish() finds it Queued runs fdatasync and closes the descriptor,
 * and result() waits for Done. start() queues the Sync for the worker; the destructor stops the
 * worker, then runs on its own thread any Sync still queued.
 */
#include "framework/store/log_syncer.h"

#include <unistd.h>

#include <cerrno>

namespace fw {

class LogSyncer::Sync {
  public:
    explicit Sync(int fd) : fd_(fd) {}

    // Runs the sync unless someone else has begun it; true when this call ran it.
    bool runUnlessBegun() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Queued) return false;
            state_ = State::Running;
        }
        // The sync and close run outside the lock so waiters in result() are not blocked; errno is
        // taken before close can change it.
        const int error = ::fdatasync(fd_) == 0 ? 0 : errno;
        ::close(fd_);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            error_ = error;
            state_ = State::Done;
        }
        done_.notify_all();
        return true;
    }

    int result() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return state_ == State::Done; });
        return error_;
    }

  private:
    enum class State { Queued, Running, Done };

    const int fd_;
    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::Queued;
    int error_ = 0;
};

LogSyncer::LogSyncer() : worker_([this] { work(); }) {}

LogSyncer::~LogSyncer() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
    for (const std::shared_ptr<Sync>& left : queue_) left->runUnlessBegun();
}

std::shared_ptr<LogSyncer::Sync> LogSyncer::start(int fd) {
    auto sync = std::make_shared<Sync>(fd);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(sync);
    }
    wake_.notify_one();
    return sync;
}

int LogSyncer::finish(Sync& sync) {
    sync.runUnlessBegun();
    return sync.result();
}

void LogSyncer::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping wins over a non-empty queue: what is left there is run by the destructor after
        // join.
        if (stopping_) return;
        const std::shared_ptr<Sync> sync = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        sync->runUnlessBegun();
        lock.lock();
    }
}

}  // namespace fw
