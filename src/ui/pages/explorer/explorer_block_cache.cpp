/*
 * Keeps block summaries and meta values in a SQLite file that block and meta calls open on first
 * use. Opening creates the schema and imports an older JSON cache once per file. Rows are keyed by
 * height, and only summaries with a positive height and a hash are stored or returned. The tip
 * meta rows record the chain tip the rows came from; checkTip drops every row when the node's
 * chain shrank or changed at that height, and when the chain grew it asks the caller to fetch the
 * hash at the cached height for resolveTipCheck.
 */
#include "ui/pages/explorer/explorer_block_cache.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

#include "util/bounded_json.h"
#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/sqlite_db.h"

namespace quorvex::ui {

namespace {

using json = nlohmann::json;

// A legacy file of 100,000 summaries is about 15 MiB; anything far beyond is
// not ours.
constexpr std::size_t kLegacyFileCap = 64 * util::kMiB;

// Each statement can run on every new connection without harm, and OR IGNORE keeps any
// schema_version already stored.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS explorer_blocks (height INTEGER PRIMARY KEY,hash TEXT NOT NULL,tx_count INTEGER NOT "
    "NULL,size INTEGER NOT NULL,time INTEGER NOT NULL,difficulty REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS explorer_cache_meta (key TEXT PRIMARY KEY,value TEXT NOT NULL)",
    "INSERT OR IGNORE INTO explorer_cache_meta (key, value) VALUES ('schema_version', '1')",
};

// The trailing space lets a WHERE clause be appended directly; readBlock depends on this column
// order.
constexpr const char* kSelectColumns = "SELECT height, hash, tx_count, size, time, difficulty FROM explorer_blocks ";

std::string inConfigDir(const char* name) {
    return (std::filesystem::path(util::Platform::getConfigDir()) / name).string();
}

// The six summary columns of kSelectColumns.
ExplorerCachedBlock readBlock(const util::SqliteStatement& st) {
    sqlite3_stmt* row = st.get();
    ExplorerCachedBlock b;
    b.height = sqlite3_column_int(row, 0);
    b.hash = st.textColumn(1);
    b.tx_count = sqlite3_column_int(row, 2);
    b.size = sqlite3_column_int(row, 3);
    b.time = sqlite3_column_int64(row, 4);
    b.difficulty = sqlite3_column_double(row, 5);
    return b;
}

// Height 0 and an empty hash are never written, and readers drop any such row found in the file.
bool storable(const ExplorerCachedBlock& b) { return b.height > 0 && !b.hash.empty(); }

// A numeric member of the legacy file: the default when absent, a boolean as
// 0 or 1; any other kind, or a value beyond [lo, hi], fails the import.
std::int64_t legacyInteger(const json& obj, const char* key, std::int64_t fallback, std::int64_t lo, std::int64_t hi) {
    const auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (!it->is_number()) {
        throw std::runtime_error(std::string("member '") + key + "' must be a number, but is " + it->type_name());
    }
    // Unsigned values are checked against hi only and signed integers against both bounds, while
    // floats are truncated toward zero first; e.g. 12.9 gives 12 and 1e30 fails.
    bool inRange = false;
    std::int64_t value = 0;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(hi);
        value = inRange ? static_cast<std::int64_t>(u) : 0;
    } else if (it->is_number_integer()) {
        value = it->get<std::int64_t>();
        inRange = value >= lo && value <= hi;
    } else {
        const double d = std::trunc(it->get<double>());
        inRange = std::isfinite(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
        value = inRange ? static_cast<std::int64_t>(d) : 0;
    }
    if (!inRange) throw std::out_of_range(std::string("member '") + key + "' is out of range");
    return value;
}

// An absent member gives 0; the range is int's, so a larger value throws instead of wrapping.
int legacyInt(const json& obj, const char* key) {
    return static_cast<int>(legacyInteger(obj, key, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Doubles are taken as they are, with no range check.
double legacyDouble(const json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) return 0.0;
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    if (!it->is_number()) {
        throw std::runtime_error(std::string("member '") + key + "' must be a number, but is " + it->type_name());
    }
    return it->get<double>();
}

std::string legacyString(const json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) return {};
    if (!it->is_string()) {
        throw std::runtime_error(std::string("member '") + key + "' must be a string, but is " + it->type_name());
    }
    return it->get<std::string>();
}

}  // namespace

// Uses the two files in the config directory; explorerBlockCache() builds its instance this way.
ExplorerBlockCache::ExplorerBlockCache() : ExplorerBlockCache(defaultDbPath(), defaultLegacyJsonPath()) {}

ExplorerBlockCache::ExplorerBlockCache(std::string dbPath, std::string legacyJsonPath)
    : dbPath_(std::move(dbPath)), legacyJsonPath_(std::move(legacyJsonPath)) {}

ExplorerBlockCache::~ExplorerBlockCache() { close(); }

std::string ExplorerBlockCache::defaultDbPath() { return inConfigDir("explorer_blocks.sqlite"); }

std::string ExplorerBlockCache::defaultLegacyJsonPath() { return inConfigDir("explorer_blocks_cache.json"); }

// ---- The file ----

bool ExplorerBlockCache::open() {
    // An open handle returns at once, which lets createSchema, migrateLegacyJson and upsert call
    // back into open() once db_ is set below.
    if (db_) return true;
    const std::string parent = std::filesystem::path(dbPath_).parent_path().string();
    // A bare file name has an empty parent, and directory creation is skipped.
    if (!parent.empty()) {
        std::string error;
        if (!util::Platform::ensureDirectory(parent, &error)) {
            logOpenFailure("Failed to create explorer cache directory: %s\n", error);
            return false;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath_.c_str(), &db) != SQLITE_OK) {
        logOpenFailure("Failed to open explorer block cache: %s\n", db ? sqlite3_errmsg(db) : "unknown error");
        // sqlite3_open can return a handle even on failure, and that handle still has to be
        // closed.
        if (db) sqlite3_close(db);
        return false;
    }
    // Success forgets the last failure, so a later one is logged again.
    lastOpenFailure_.clear();
    db_ = db;
    sqlite3_busy_timeout(db_, 2000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // A schema failure closes the handle, so the next call tries to open again.
    if (!createSchema()) {
        close();
        return false;
    }
    migrateLegacyJson();
    return true;
}

void ExplorerBlockCache::logOpenFailure(const char* format, const std::string& reason) {
    // The same failure repeated on every call is logged once; the key joins the format and the
    // reason.
    const std::string key = std::string(format) + reason;
    if (key == lastOpenFailure_) return;
    lastOpenFailure_ = key;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    QLOG(format, reason.c_str());
#pragma GCC diagnostic pop
}

bool ExplorerBlockCache::exec(const char* sql) { return util::execLogged(db_, sql, "Explorer block cache"); }

bool ExplorerBlockCache::createSchema() {
    for (const char* sql : kSchema) {
        if (!exec(sql)) return false;
    }
    return true;
}

void ExplorerBlockCache::close() {
    if (!db_) return;
    sqlite3_close(db_);
    db_ = nullptr;
}

void ExplorerBlockCache::migrateLegacyJson() {
    // The meta flag limits the import to once per database file, even after a failure, because it
    // is written after the catch.
    if (!db_ || getMeta("json_migrated") == "1") return;
    try {
        std::string text;
        std::string error;
        const util::ReadStatus read =
            legacyJsonPath_.empty() ? util::ReadStatus::Missing
                                    : util::readFileBounded(legacyJsonPath_, kLegacyFileCap, text, &error);
        // A missing file or an empty path is not an error; it simply marks the import done.
        if (read != util::ReadStatus::Ok && read != util::ReadStatus::Missing) throw std::runtime_error(error);
        if (read == util::ReadStatus::Ok) {
            // One JSON value; whatever follows it is ignored.
            const json doc = util::parseFirstJsonValueBounded(text);
            // Only a version 1 object is imported, and any other document is skipped without
            // error.
            if (doc.is_object() && doc.contains("version") && legacyInt(doc, "version") == 1) {
                // One transaction wraps all upserts; a member of the wrong type or out of range
                // throws out of the loop, and the catch rolls the whole import back.
                exec("BEGIN IMMEDIATE TRANSACTION");
                const auto blocks = doc.find("blocks");
                if (blocks != doc.end() && blocks->is_array()) {
                    for (const json& item : *blocks) {
                        if (!item.is_object()) continue;
                        ExplorerCachedBlock b;
                        b.height = legacyInt(item, "height");
                        b.hash = legacyString(item, "hash");
                        b.tx_count = legacyInt(item, "tx_count");
                        b.size = legacyInt(item, "size");
                        b.time = legacyInteger(item, "time", 0, std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max());
                        b.difficulty = legacyDouble(item, "difficulty");
                        if (storable(b)) upsert(b);
                    }
                }
                exec("COMMIT");
                const int tipHeight = legacyInt(doc, "tip_height");
                const std::string tipHash = legacyString(doc, "tip_hash");
                // The tip is written after the commit, and only when both tip members are usable.
                if (tipHeight > 0 && !tipHash.empty()) setTip(tipHeight, tipHash);
            }
        }
    } catch (const std::exception& e) {
        exec("ROLLBACK");
        QLOG("Failed to migrate explorer JSON cache: %s\n", e.what());
    }
    setMeta("json_migrated", "1");
}

// ---- Blocks ----

std::map<int, ExplorerCachedBlock> ExplorerBlockCache::loadRange(int a, int b) {
    std::map<int, ExplorerCachedBlock> out;
    // The bounds may come in either order, e.g. (10, 5) reads 5 through 10; a bound of 0 or less
    // returns nothing.
    if (b < a) std::swap(a, b);
    if (a <= 0 || b <= 0 || !open()) return out;
    util::SqliteStatement st(db_, (std::string(kSelectColumns) + "WHERE height BETWEEN ? AND ? ORDER BY height DESC").c_str());
    if (!st || !st.int32(1, a) || !st.int32(2, b)) return out;
    while (st.step() == SQLITE_ROW) {
        ExplorerCachedBlock block = readBlock(st);
        if (storable(block)) out.emplace(block.height, std::move(block));
    }
    // The map orders entries by ascending height, whatever order the query returned them in.
    return out;
}

std::vector<ExplorerCachedBlock> ExplorerBlockCache::search(const std::string& text, int limit) {
    std::vector<ExplorerCachedBlock> out;
    if (text.empty() || limit <= 0 || !open()) return out;
    // LIKE's wildcards and the escape character are escaped, so "12_3" becomes "%12\_3%" and
    // matches those characters literally, in the height read as text or in the hash.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    util::SqliteStatement st(db_, (std::string(kSelectColumns) +
                  "WHERE CAST(height AS TEXT) LIKE ?1 ESCAPE '\\' OR hash LIKE ?1 ESCAPE '\\' ORDER BY height DESC "
                  "LIMIT ?2")
                     .c_str());
    if (!st || !st.text(1, pattern) || !st.int32(2, limit)) return out;
    while (st.step() == SQLITE_ROW) {
        ExplorerCachedBlock block = readBlock(st);
        if (storable(block)) out.push_back(std::move(block));
    }
    return out;
}

bool ExplorerBlockCache::upsert(const ExplorerCachedBlock& block) {
    if (!storable(block) || !open()) return false;
    util::SqliteStatement st(db_,
            "INSERT OR REPLACE INTO explorer_blocks (height, hash, tx_count, size, time, difficulty) VALUES (?, ?, ?, "
            "?, ?, ?)");
    if (!st || !st.int32(1, block.height) || !st.text(2, block.hash)) return false;
    if (!st.int32(3, block.tx_count) || !st.int32(4, block.size) || !st.int64(5, block.time) ||
        !st.real(6, block.difficulty)) {
        return false;
    }
    // INSERT OR REPLACE overwrites the row at the same height, so a newer hash for a height
    // replaces the older one.
    return st.step() == SQLITE_DONE;
}

int ExplorerBlockCache::count() {
    if (!open()) return 0;
    util::SqliteStatement st(db_, "SELECT COUNT(*) FROM explorer_blocks");
    if (!st || st.step() != SQLITE_ROW) return 0;
    return sqlite3_column_int(st.get(), 0);
}

// Meta rows, the tip included, survive a clear.
bool ExplorerBlockCache::clear() { return open() && exec("DELETE FROM explorer_blocks"); }

// ---- Meta rows and the tip ----

std::string ExplorerBlockCache::getMeta(const std::string& key) {
    if (!open()) return {};
    util::SqliteStatement st(db_, "SELECT value FROM explorer_cache_meta WHERE key = ?");
    if (!st || !st.text(1, key) || st.step() != SQLITE_ROW) return {};
    return st.textColumn(0);
}

void ExplorerBlockCache::setMeta(const std::string& key, const std::string& value) {
    if (!open()) return;
    util::SqliteStatement st(db_, "INSERT OR REPLACE INTO explorer_cache_meta (key, value) VALUES (?, ?)");
    if (st && st.text(1, key) && st.text(2, value)) st.step();
}

int ExplorerBlockCache::getMetaInt(const std::string& key, int defaultValue) {
    const std::string value = getMeta(key);
    if (value.empty()) return defaultValue;
    // std::stoi throws for a non-number or an overflow; checkTip catches both as logic_error.
    return std::stoi(value);
}

void ExplorerBlockCache::setTip(int height, const std::string& hash) {
    setMeta("tip_height", std::to_string(height));
    setMeta("tip_hash", hash);
}

ExplorerBlockCache::TipCheck ExplorerBlockCache::checkTip(int chainHeight, const std::string& chainHash) {
    TipCheck result;
    if (chainHeight <= 0 || !open()) return result;
    int height = 0;
    try {
        height = getMetaInt("tip_height", 0);
    } catch (const std::logic_error&) {
        height = 0;  // a damaged value: as if nothing were remembered
    }
    const std::string hash = getMeta("tip_hash");
    // Nothing remembered: the node's tip is recorded when it came with a hash, and there is
    // nothing to check.
    if (height <= 0 || hash.empty()) {
        if (!chainHash.empty()) setTip(chainHeight, chainHash);
        return result;
    }
    // The chain got shorter, so every cached row may be stale; all are dropped, and the tip
    // follows the node or is reset to 0 with no hash.
    if (chainHeight < height) {
        exec("DELETE FROM explorer_blocks");
        if (chainHash.empty()) setTip(0, "");
        else setTip(chainHeight, chainHash);
        return result;
    }
    if (chainHeight == height) {
        // The same tip is not written again: the page compares every frame.
        if (chainHash.empty() || chainHash == hash) return result;
        // The same height with a different hash drops every row and records the new hash.
        exec("DELETE FROM explorer_blocks");
        setTip(height, chainHash);
        return result;
    }
    // The chain grew: when a hash was given, the caller must compare the hash at the cached
    // height, e.g. a cached tip 100 with the node at 105 returns needsCheck with 100 and its hash.
    if (chainHash.empty()) return result;
    return {true, height, hash};
}

void ExplorerBlockCache::resolveTipCheck(const TipCheck& check, const std::string& hashAtCachedHeight,
                                         int newTipHeight, const std::string& newTipHash) {
    // An empty fetched hash means the comparison could not run, so nothing changes and the next
    // checkTip asks again.
    if (!check.needsCheck || !open() || hashAtCachedHeight.empty()) return;
    // A different hash at the cached height drops every row; a match keeps them.
    if (hashAtCachedHeight != check.cachedHash) exec("DELETE FROM explorer_blocks");
    if (newTipHeight > 0 && !newTipHash.empty()) setTip(newTipHeight, newTipHash);
}

ExplorerBlockCache& explorerBlockCache() {
    // Built on the first call, after main has set the program's folders up.
    static ExplorerBlockCache cache;
    return cache;
}

}  // namespace quorvex::ui
