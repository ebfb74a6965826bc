#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw {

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
    // Called once the app is up and waiting for its user: a store may do here, off the path of
    // any request, what its first write would otherwise pay for.
    virtual void prepareForWrites() {}
};

// A store that cannot be opened, read or written; the file is left as it is. what() reads as a
// sentence about the store; reason() is the cause alone ("the disk is full"), for messages that
// name the action themselves.
class StoreError : public std::runtime_error {
public:
  explicit StoreError(const std::string& message, std::string reason = {})
      : std::runtime_error(message), reason_(reason.empty() ? message : std::move(reason)) {}
  const std::string& reason() const { return reason_; }

private:
  std::string reason_;
};

}  // namespace fw
