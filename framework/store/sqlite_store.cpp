// The store's queries: values read, written and listed through statements kept prepared.
#include "framework/store/sqlite_store.h"

#include "framework/store/sqlite_calls.h"
#include "framework/store/store_schema.h"

namespace fw {

using namespace sqlite;

void SqliteStore::live() const {
    if (!db_)
        throw StoreError("The property store failed: it cannot be opened again",
                         "it cannot be opened again");
}

// Preparing a statement costs more than running most of them, so the store's own are prepared
// once per connection.
sqlite3_stmt* SqliteStore::kept(const char* sql) const {
    if (const auto found = statements_.find(sql); found != statements_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        cannotPrepare(db_);
    statements_.emplace(sql, stmt);
    return stmt;
}

void SqliteStore::dropStatements() {
    for (const auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
}

std::optional<std::string> SqliteStore::get(const std::string& key) const {
    std::optional<std::string> value;
    readingOverDamage([&] {
        Statement s(db_, kept(schema::kGetValue));
        s.bindText(1, key);
        value = s.step() ? std::optional(s.column(0)) : std::nullopt;
    });
    return value;
}

// Outside transaction() each write is a transaction of its own, durable when it returns. An
// update keeps the row, and so the key's place in the listing. A plain UPDATE first: any INSERT,
// even one that turns into an update, also rewrites the AUTOINCREMENT counter's page, which would
// double what a commit writes and syncs.
void SqliteStore::set(const std::string& key, const std::string& value) {
    transaction([&] {
        Statement update(db_, kept(schema::kUpdateValue));
        update.bindText(1, key);
        update.bindBlob(2, value);
        update.step();
        if (sqlite3_changes(db_) == 0) {
            Statement insert(db_, kept(schema::kInsertValue));
            insert.bindText(1, key);
            insert.bindBlob(2, value);
            insert.step();
        }
        pending_[key] = value;
    });
}

bool SqliteStore::has(const std::string& key) const {
    bool found = false;
    readingOverDamage([&] {
        Statement s(db_, kept(schema::kHasKey));
        s.bindText(1, key);
        found = s.step();
    });
    return found;
}

void SqliteStore::remove(const std::string& key) {
    transaction([&] {
        Statement s(db_, kept(schema::kRemoveKey));
        s.bindText(1, key);
        s.step();
        pending_[key] = std::nullopt;
    });
}

std::vector<std::string> SqliteStore::keys() const {
    std::vector<std::string> out;
    readingOverDamage([&] {
        out.clear();
        Statement s(db_, kept(schema::kListKeys));
        while (s.step()) out.push_back(s.column(0));
    });
    return out;
}

}  // namespace fw
