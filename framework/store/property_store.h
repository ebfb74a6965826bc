#pragma once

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
};

// A store that cannot be opened or read; the file is left as it is.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace fw
