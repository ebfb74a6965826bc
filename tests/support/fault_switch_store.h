#pragma once

#include <optional>
#include <string>
#include <utility>

#include "framework/store/property_store.h"

namespace quenlio::testing {

// A property store whose writes can be made to fail, as a full disk or a read-only folder makes
// them fail: while failing, every set, remove and transaction throws StoreError with that
// reason and changes nothing. Reads always go through.
class FaultSwitchStore final : public fw::PropertyStore {
  public:
    explicit FaultSwitchStore(fw::PropertyStore& inner) : inner_(inner) {}

    void failWrites(std::string reason = "the disk is full") { reason_ = std::move(reason); }
    void allowWrites() { reason_.reset(); }

    std::optional<std::string> get(const std::string& key) const override {
        return inner_.get(key);
    }
    bool has(const std::string& key) const override { return inner_.has(key); }
    std::vector<std::string> keys() const override { return inner_.keys(); }
    void set(const std::string& key, const std::string& value) override {
        check();
        inner_.set(key, value);
    }
    void remove(const std::string& key) override {
        check();
        inner_.remove(key);
    }
    void transaction(const std::function<void()>& writes) override {
        check();
        inner_.transaction(writes);
    }
    void forgetOldValues() override {
        check();
        inner_.forgetOldValues();
    }
    int logsLost() const override { return inner_.logsLost(); }

  private:
    void check() const {
        if (reason_) throw fw::StoreError("The property store failed: " + *reason_, *reason_);
    }

    fw::PropertyStore& inner_;
    std::optional<std::string> reason_;
};

}  // namespace quenlio::testing
