#pragma once

#include <optional>
#include <string>
#include <utility>

#include "framework/store/property_store.h"

namespace quenlio::testing {

// A property store whose writes can be made to fail, as a full disk or a read-only folder makes
// them fail. Reads always go through.
// - failWrites(): while failing, every set, remove and transaction throws StoreError with that
//   reason and changes nothing.
// - failWrite(n): the n-th set or remove from now (1 for the next one), inside a transaction or
//   not, throws once; the writes before it and after it go through. A transaction it falls in
//   must then leave nothing of itself behind.
// - failNextSync(): the next transactionSyncedLater commits, but its sync fails: wait() throws
//   StoreError with that reason, as a store opened again that does not hold the writes.
// - loseLog(): the store has found one more log damaged from outside (logsLost), with the writes
//   since its last good state gone; loseLogWhenReadAfresh(): it finds that at readFilesAfresh.
class FaultSwitchStore final : public fw::PropertyStore {
  public:
    explicit FaultSwitchStore(fw::PropertyStore& inner) : inner_(inner) {}

    void failWrites(std::string reason = "the disk is full") { reason_ = std::move(reason); }
    void failWrite(int n, std::string reason = "the disk is full") {
        countdown_ = n;
        reason_.reset();
        nthReason_ = std::move(reason);
    }
    void failNextSync(std::string reason = "the disk is full") { syncReason_ = std::move(reason); }
    void allowWrites() {
        reason_.reset();
        countdown_ = 0;
    }

    std::optional<std::string> get(const std::string& key) const override {
        return inner_.get(key);
    }
    bool has(const std::string& key) const override { return inner_.has(key); }
    std::vector<std::string> keys() const override { return inner_.keys(); }
    void set(const std::string& key, const std::string& value) override {
        checkWrite();
        inner_.set(key, value);
    }
    void remove(const std::string& key) override {
        checkWrite();
        inner_.remove(key);
    }
    void transaction(const std::function<void()>& writes) override {
        check();
        inner_.transaction(writes);
    }
    fw::PendingSync transactionSyncedLater(const std::function<void()>& writes) override {
        if (!syncReason_) return PropertyStore::transactionSyncedLater(writes);
        transaction(writes);
        return fw::PendingSync([reason = *std::exchange(syncReason_, std::nullopt)] {
            throw fw::StoreError("The property store failed: " + reason, reason,
                                 fw::StoreError::Outcome::ReopenedWithout);
        });
    }
    void forgetOldValues() override {
        check();
        inner_.forgetOldValues();
    }
    void loseLog() { ++logsLost_; }
    void loseLogWhenReadAfresh() { lostWhenReadAfresh_ = true; }

    int logsLost() const override { return inner_.logsLost() + logsLost_; }
    void readFilesAfresh() override {
        inner_.readFilesAfresh();
        if (std::exchange(lostWhenReadAfresh_, false)) loseLog();
    }
    std::vector<std::string> takeNotices() override { return inner_.takeNotices(); }

  private:
    void check() const {
        if (reason_) throw fw::StoreError("The property store failed: " + *reason_, *reason_);
    }
    void checkWrite() {
        check();
        if (countdown_ > 0 && --countdown_ == 0)
            throw fw::StoreError("The property store failed: " + nthReason_, nthReason_);
    }

    fw::PropertyStore& inner_;
    std::optional<std::string> reason_;
    int countdown_ = 0;
    std::string nthReason_;
    std::optional<std::string> syncReason_;
    int logsLost_ = 0;
    bool lostWhenReadAfresh_ = false;
};

}  // namespace quenlio::testing
