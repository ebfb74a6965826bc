#pragma once

// The store file's layout and the statements SqliteStore keeps prepared (SqliteStore::kept).

namespace fw::schema {

// Marks the file as ours in the SQLite header, so another program's database is never taken for
// an empty store ("QNLO").
constexpr int kApplicationId = 0x514E4C4F;
constexpr int kVersion = 1;

// AUTOINCREMENT keeps sequence numbers from ever being reused, so the listing order is the order
// of first insertion even after the newest key is removed and another one added.
constexpr const char* kCreate =
    "CREATE TABLE properties ("
    "seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "key TEXT NOT NULL UNIQUE, "
    "value BLOB NOT NULL)";

constexpr const char* kGetValue = "SELECT value FROM properties WHERE key = ?1";
constexpr const char* kUpdateValue = "UPDATE properties SET value = ?2 WHERE key = ?1";
constexpr const char* kInsertValue = "INSERT INTO properties (key, value) VALUES (?1, ?2)";
constexpr const char* kHasKey = "SELECT 1 FROM properties WHERE key = ?1";
constexpr const char* kRemoveKey = "DELETE FROM properties WHERE key = ?1";
constexpr const char* kListKeys = "SELECT key FROM properties ORDER BY seq";

}  // namespace fw::schema
