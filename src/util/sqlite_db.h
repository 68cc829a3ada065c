#pragma once
// The program's own SQLite files: opening one owner-only, running a plain
// statement with its failure logged, and one prepared statement whose
// parameters are always bound, never written into the SQL text. Header only:
// the library that includes it links SQLite.
#include "util/logger.h"
#include "util/platform.h"
#include "util/private_file.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvex::util {

// Opens the database at path: missing folders made (0700), the file made
// owner-only before SQLite first touches it (its -wal and -shm files take
// its mode), a busy timeout of 2000 ms. Null on failure, logged as "Failed to
// create <what> directory: ..." or "Failed to open <what>: ...".
inline sqlite3* openPrivateDatabase(const std::string& path, const char* what) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::string error;
        if (!Platform::ensureDirectory(parent.string(), &error)) {
            QLOG("Failed to create %s directory: %s\n", what, error.c_str());
            return nullptr;
        }
    }
    if (!makeFilePrivate(path)) {
        QLOG("Failed to open %s: %s\n", what, "cannot make the file private");
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        QLOG("Failed to open %s: %s\n", what, db ? sqlite3_errmsg(db) : "unknown error");
        if (db) sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

// SQLite's result code for a file that is no database or a broken one (the
// extended codes included).
inline bool isDamagedDatabaseCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One statement without parameters; a failure is logged as "<label> SQL
// error: <SQLite's message>". False without a database.
inline bool execLogged(sqlite3* db, const char* sql, const char* label) {
    if (!db) return false;
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    QLOG("%s SQL error: %s\n", label, error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return false;
}

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        if (!db || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~SqliteStatement() { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    // Texts and blobs are copied by SQLite.
    bool text(int i, const std::string& s) {
        return sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool blob(int i, const std::vector<unsigned char>& b) {
        return sqlite3_bind_blob(stmt_, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool int32(int i, int v) { return sqlite3_bind_int(stmt_, i, v) == SQLITE_OK; }
    bool int64(int i, std::int64_t v) { return sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK; }
    bool real(int i, double v) { return sqlite3_bind_double(stmt_, i, v) == SQLITE_OK; }
    int step() { return sqlite3_step(stmt_); }

    // A text column; empty for NULL.
    std::string textColumn(int column) const {
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    }

    // A blob column's bytes; empty for NULL or an empty blob.
    std::vector<unsigned char> blobColumn(int column) const {
        const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        if (!data || size <= 0) return {};
        return std::vector<unsigned char>(data, data + size);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace quorvex::util
