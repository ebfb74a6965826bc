#pragma once

#include <memory>
#include <string>

#include "framework/store/property_store.h"

struct sqlite3;

namespace fw {

// The property store on one SQLite file in WAL mode: created owner-only (0600), every write or
// transaction committed with a full sync before the call returns; the log is kept at its size
// when the store closes. A store file or journal file
// that is a symbolic link is refused; one that others can read is made owner-only. A file that
// cannot be opened or is not a store raises StoreError and is never wiped. The path ":memory:"
// gives a store that lives in memory.
class SqliteStore final : public PropertyStore {
public:
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    bool has(const std::string& key) const override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    void transaction(const std::function<void()>& writes) override;
    // Starts the write-ahead log again from its beginning; later commits sync once each.
    void prepareForWrites() override;

  private:
    sqlite3* db_ = nullptr;
    int depth_ = 0;  // transactions open, the outermost one included
    bool logStarted_ = false;
};

}  // namespace fw
