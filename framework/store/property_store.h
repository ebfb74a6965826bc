#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fw {

// The sync of a commit that was left for later (PropertyStore::transactionSyncedLater).
class PendingSync {
  public:
    PendingSync() = default;  // nothing to wait for: the writes are on disk
    explicit PendingSync(std::function<void()> wait) : wait_(std::move(wait)) {}
    // Returns once the writes are on disk; throws StoreError when they could not be put there
    // (its outcome tells what the store holds now). Only the first call does anything.
    void wait() {
        if (auto waiting = std::exchange(wait_, nullptr)) waiting();
    }

  private:
    std::function<void()> wait_;
};

// Persistent string values by key. keys() lists each key once, in the order of its first
// insertion (a key removed and set again counts as newly inserted).
class PropertyStore {
  public:
    virtual ~PropertyStore() = default;
    virtual std::optional<std::string> get(const std::string& key) const = 0;
    // Durable before it returns.
    virtual void set(const std::string& key, const std::string& value) = 0;
    virtual bool has(const std::string& key) const = 0;
    virtual void remove(const std::string& key) = 0;
    virtual std::vector<std::string> keys() const = 0;
    // Runs `writes` as one transaction: the set and remove calls made inside it land together,
    // durable before this returns, or (when `writes` throws or the commit fails) none of them
    // does and the exception goes on. A transaction inside another one joins it.
    virtual void transaction(const std::function<void()>& writes) = 0;
    // As transaction(), but returns as soon as the writes are in force, before they are on disk:
    // the returned object's wait() puts them there, so the caller can first set going what does
    // not depend on them. Anything that must not happen before they are durable waits for it
    // first. The next write syncs them first too, so writes reach the disk in order.
    virtual PendingSync transactionSyncedLater(const std::function<void()>& writes) {
        transaction(writes);
        return {};
    }
    // Called once the app is up and waiting for its user: a store may do here, off the path of
    // any request, what its first write would otherwise pay for.
    virtual void prepareForWrites() {}
    // Leaves no copy of a removed or replaced value in the store's files (a secret taken away):
    // what the store holds is unchanged. Throws StoreError when the files cannot be cleaned.
    virtual void forgetOldValues() {}
    // How many times this store has found its write-ahead log damaged from outside and gone back
    // to the last state it could read whole: the writes after that state are lost, so a counter
    // read from the store may be behind the counts already used.
    virtual int logsLost() const { return 0; }
    // Reads the store's files afresh, as the next start will read them, so that damage from
    // outside is counted in logsLost() now, before the last writes of the run, rather than met
    // only as the store closes. Throws StoreError when the files cannot be read.
    virtual void readFilesAfresh() {}
    // What the store met and mended that the user should know (its files removed from outside
    // and written back from what it held, its folder moved), each as a sentence, returned once.
    virtual std::vector<std::string> takeNotices() { return {}; }
};

// A store that cannot be opened, read or written; the file is left as it is. what() reads as a
// sentence about the store; reason() is the cause alone ("the disk is full"), for messages that
// name the action themselves. outcome() tells what became of the writes that failed.
class StoreError : public std::runtime_error {
  public:
    enum class Outcome {
        NotWritten,       // none of the writes is in the store's files: a restart finds none
        ReopenedWithout,  // the commit's fate was unknown; the store was opened again as a restart
                          // opens it, and it holds none of the writes
        ReopenedWith,     // the same, and it holds all of them: they are in force
    };
    explicit StoreError(const std::string& message, std::string reason = {},
                        Outcome outcome = Outcome::NotWritten)
        : std::runtime_error(message),
          reason_(reason.empty() ? message : std::move(reason)),
          outcome_(outcome) {}
    const std::string& reason() const { return reason_; }
    Outcome outcome() const { return outcome_; }

  private:
    std::string reason_;
    Outcome outcome_;
};

}  // namespace fw
