/*
 * Keeps explorer block summaries and a remembered chain tip in an SQLite file in the config
 * folder, opened lazily by every public call through open(). Opening checks that the schema can be
 * read and that tables have the expected shape; a damaged file is moved aside once and replaced by
 * a fresh one, and if that fails the cache falls back to an in-memory database for the rest of the
 * run. Damage met by later statements is recorded by noteFailure and acted on by DamageWatch once
 * the statement is finalised. A legacy JSON cache is imported once per file, marked by the
 * json_migrated meta row, and checkTip with resolveTipCheck clear the blocks when the remembered
 * tip no longer matches the chain.
 */
#include "explorer/explorer_block_cache.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <stdio.h>

#include "util/bounded_json.h"
#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/private_file.h"
#include "util/sqlite_db.h"
#include "util/store_file.h"

namespace quorvex::ui {

namespace {

using json = nlohmann::json;

// A legacy file of 100,000 summaries is about 15 MiB; anything far beyond is
// not ours.
constexpr std::size_t kLegacyFileCap = 64 * util::kMiB;

// Run in order by createSchema on every open; the IF NOT EXISTS and OR IGNORE forms make that
// repeatable, so an existing schema_version row is never overwritten.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS explorer_blocks (height INTEGER PRIMARY KEY,hash TEXT NOT NULL,tx_count INTEGER NOT "
    "NULL,size INTEGER NOT NULL,time INTEGER NOT NULL,difficulty REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS explorer_cache_meta (key TEXT PRIMARY KEY,value TEXT NOT NULL)",
    "INSERT OR IGNORE INTO explorer_cache_meta (key, value) VALUES ('schema_version', '1')",
};

// Ends with a space so a WHERE clause can be appended directly; the column order is the one
// readBlock reads by index.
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

// Rows read back with a negative height or an empty hash are dropped by loadRange and search, and
// upsert refuses to store them.
bool storable(const ExplorerCachedBlock& b) { return b.height >= 0 && !b.hash.empty(); }

// SQLite's name for a database that lives in memory only (no file).
bool isMemoryPath(const std::string& path) { return path == ":memory:"; }

// The columns every statement relies on, table by table: a table of another
// shape fails to prepare here.
constexpr const char* kShapeChecks[] = {
    "SELECT height, hash, tx_count, size, time, difficulty FROM explorer_blocks LIMIT 0",
    "SELECT key, value FROM explorer_cache_meta LIMIT 0",
};

// Whether the table a shape check reads exists (a missing one is created).
bool tableExists(sqlite3* db, const char* shapeCheck) {
    const std::string sql = shapeCheck;
    // Takes the word after " FROM " up to the next space, e.g. "explorer_blocks" from the first
    // shape check; both checks have " LIMIT 0" after the table name.
    const auto from = sql.find(" FROM ") + 6;
    const std::string table = sql.substr(from, sql.find(' ', from) - from);
    util::SqliteStatement st(db, "SELECT 1 FROM sqlite_master WHERE name = ?");
    // A lookup that cannot be prepared or bound counts as no table, so that shape check is
    // skipped.
    return st && st.text(1, table) && st.step() == SQLITE_ROW;
}

// Moves the damaged file, and its -wal and -shm files with it, out of the
// way under a dated name; keptAs gets that name.
bool setAsideDamaged(const std::string& path, std::string& keptAs, std::string& error) {
    // Cleared first so the caller never sees a name left from an earlier attempt.
    keptAs.clear();
    return util::setAsideDatabase(path, &keptAs, &error);
}

// A numeric member of the legacy file: the default when absent, a boolean as
// 0 or 1; any other kind, or a value beyond [lo, hi], fails the import.
std::int64_t legacyInteger(const json& obj, const char* key, std::int64_t fallback, std::int64_t lo, std::int64_t hi) {
    const auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (!it->is_number()) {
        throw std::runtime_error(std::string("member '") + key + "' must be a number, but is " + it->type_name());
    }
    bool inRange = false;
    std::int64_t value = 0;
    // Unsigned JSON numbers are never negative, so only the upper bound is checked.
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(hi);
        value = inRange ? static_cast<std::int64_t>(u) : 0;
    } else if (it->is_number_integer()) {
        value = it->get<std::int64_t>();
        inRange = value >= lo && value <= hi;
    } else {
        // Fractions are truncated toward zero, e.g. 12.9 becomes 12 and -3.7 becomes -3; a
        // non-finite value fails the range check.
        const double d = std::trunc(it->get<double>());
        inRange = std::isfinite(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
        value = inRange ? static_cast<std::int64_t>(d) : 0;
    }
    // out_of_range and runtime_error both derive from std::exception, so migrateLegacyJson's catch
    // handles range and type errors alike.
    if (!inRange) throw std::out_of_range(std::string("member '") + key + "' is out of range");
    return value;
}

int legacyInt(const json& obj, const char* key) {
    // Full int range with a default of 0, so a missing member reads as 0.
    return static_cast<int>(legacyInteger(obj, key, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double legacyDouble(const json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) return 0.0;
    // Unlike legacyInteger, no range is enforced; only the kind is checked.
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    if (!it->is_number()) {
        throw std::runtime_error(std::string("member '") + key + "' must be a number, but is " + it->type_name());
    }
    return it->get<double>();
}

std::string legacyString(const json& obj, const char* key) {
    const auto it = obj.find(key);
    // A missing member reads as empty, which storable then rejects when it is a hash.
    if (it == obj.end()) return {};
    if (!it->is_string()) {
        throw std::runtime_error(std::string("member '") + key + "' must be a string, but is " + it->type_name());
    }
    return it->get<std::string>();
}

}  // namespace

// Declared before a statement, so it ends after the statement is finalised:
// damage the statement met is dealt with then, with no statement left open.
class DamageWatch {
public:
    explicit DamageWatch(ExplorerBlockCache& cache) : cache_(cache) {}
    // A statement declared after the watch is destroyed first, so settleDamage never closes a
    // connection that still has that statement open.
    ~DamageWatch() { cache_.settleDamage(); }
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

private:
    ExplorerBlockCache& cache_;
};

// Both default paths are taken from the config folder when the cache is built.
ExplorerBlockCache::ExplorerBlockCache() : ExplorerBlockCache(defaultDbPath(), defaultLegacyJsonPath()) {}

ExplorerBlockCache::ExplorerBlockCache(std::string dbPath, std::string legacyJsonPath)
    : dbPath_(std::move(dbPath)), legacyJsonPath_(std::move(legacyJsonPath)) {}

ExplorerBlockCache::~ExplorerBlockCache() { close(); }

std::string ExplorerBlockCache::defaultDbPath() { return inConfigDir("explorer_blocks.sqlite"); }

std::string ExplorerBlockCache::defaultLegacyJsonPath() { return inConfigDir("explorer_blocks_cache.json"); }

// ---- The file ----

bool ExplorerBlockCache::open() {
    // Every public call goes through here. After a success it returns at once; after a failure db_
    // stays null, so the next call tries again.
    if (db_) return true;
    // After replaceDamaged has fallen back to memory, the file is not tried again this run.
    if (inMemory_) return openInMemory();
    const std::string parent = std::filesystem::path(dbPath_).parent_path().string();
    // A bare file name has an empty parent, so no folder is created.
    if (!parent.empty()) {
        std::string error;
        if (!util::Platform::ensureDirectory(parent, &error)) {
            logOpenFailure("Failed to create explorer cache directory: %s\n", error);
            return false;
        }
    }
    // Owner-only before SQLite touches it: the -wal and -shm files take its
    // mode; ones an older run left wider are tightened.
    if (!isMemoryPath(dbPath_)) {
        // If the file cannot be made private, the open is refused rather than letting SQLite use
        // the file with the mode it has.
        if (!util::makeFilePrivate(dbPath_)) {
            logOpenFailure("Failed to open explorer block cache: %s\n", "cannot make the file private");
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            // Their result is not checked; only the main file must succeed.
            if (util::pathExists(dbPath_ + suffix)) util::makeFilePrivate(dbPath_ + suffix);
        }
    }
    sqlite3* db = nullptr;
    // SQLite may hand back a handle even when opening fails, and that handle still has to be
    // closed.
    if (sqlite3_open(dbPath_.c_str(), &db) != SQLITE_OK) {
        logOpenFailure("Failed to open explorer block cache: %s\n", db ? sqlite3_errmsg(db) : "unknown error");
        if (db) sqlite3_close(db);
        return false;
    }
    db_ = db;
    // Waits up to 2000 ms for a lock held by another connection before a statement gives up.
    sqlite3_busy_timeout(db_, 2000);
    std::string damage;
    if (!prepareFile(damage)) {
        // Damage on a real file leads to the replacement attempt, whose result becomes open()'s
        // result; any other failure closes the handle so a later call retries.
        if (!damage.empty() && !isMemoryPath(dbPath_)) return replaceDamaged(damage);
        close();
        return false;
    }
    // Clears the repeat key so that a later failure with the same message is logged again.
    lastOpenFailure_.clear();
    // Runs on every successful open but returns at once when the json_migrated row is "1".
    migrateLegacyJson();
    return true;
}

bool ExplorerBlockCache::prepareFile(std::string& damage) {
    // Checked before anything is written or logged: a file of random bytes,
    // a cut one (shorter than its header says) or tables of another shape is
    // damage, set aside at once. Reading the schema costs the same for any
    // size; damage deeper inside shows when a statement meets it.
    {
        util::SqliteStatement check(db_, "SELECT COUNT(*) FROM sqlite_master");
        // A statement that fails to prepare reports the connection's error code instead, so both
        // paths feed the same check.
        const int rc = check ? check.step() : sqlite3_errcode(db_);
        if (rc != SQLITE_ROW) {
            // Only codes that isDamagedDatabaseCode accepts count as damage; any other code just
            // fails this open and is logged.
            if (util::isDamagedDatabaseCode(rc)) {
                damage = sqlite3_errmsg(db_);
            } else {
                logOpenFailure("Failed to open explorer block cache: %s\n", sqlite3_errmsg(db_));
            }
            return false;
        }
    }
    // Tables that are there must hold the columns every statement uses.
    for (const char* sql : kShapeChecks) {
        // A missing table passes here and is created by createSchema below.
        if (!tableExists(db_, sql)) continue;
        util::SqliteStatement shape(db_, sql);
        // A table with this name that lacks these columns fails to prepare, which counts as
        // damage, so the file is set aside.
        if (!shape) {
            damage = std::string("unexpected tables: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // When this fails, damage stays empty, so open() closes the handle instead of replacing the
    // file; exec may still have recorded damage, which a later DamageWatch acts on.
    return createSchema();
}

bool ExplorerBlockCache::openInMemory() {
    // The open writes straight into db_; on failure, any handle returned is closed and db_ is
    // cleared.
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    if (!createSchema()) {
        close();
        return false;
    }
    return true;
}

void ExplorerBlockCache::noteFailure(int code) {
    // Keeps only the first damage message, and only for a file on disk, since a memory database
    // cannot be set aside. The message is read now, before later calls replace the connection's
    // error.
    if (db_ && !inMemory_ && !isMemoryPath(dbPath_) && damageSeen_.empty() && util::isDamagedDatabaseCode(code)) {
        damageSeen_ = sqlite3_errmsg(db_);
    }
}

void ExplorerBlockCache::settleDamage() {
    // While replacing_ is set, the watches nested inside replaceDamaged (getMeta and setMeta
    // during the import) cannot start a second replacement.
    if (damageSeen_.empty() || replacing_) return;
    // The message is taken and cleared first, so damage recorded during the replacement is kept
    // for the next watch.
    replaceDamaged(std::exchange(damageSeen_, {}));
}

bool ExplorerBlockCache::replaceDamaged(const std::string& reason) {
    // The handle is closed before the file and its -wal and -shm files are moved.
    close();
    replacing_ = true;
    // Resets replacing_ on every return path.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{replacing_};
    // Only the first damage of a run moves the file; any later damage goes straight to memory, so
    // a file that keeps failing is not set aside again and again.
    const bool firstTime = !replaced_;
    replaced_ = true;
    std::string keptAs;
    std::string error;
    if (firstTime && setAsideDamaged(dbPath_, keptAs, error)) {
        std::string freshDamage;
        sqlite3* db = nullptr;
        // The fresh file gets the same owner-only mode as in open() before SQLite creates it.
        if (util::makeFilePrivate(dbPath_) && sqlite3_open(dbPath_.c_str(), &db) == SQLITE_OK) {
            db_ = db;
            sqlite3_busy_timeout(db_, 2000);
            if (prepareFile(freshDamage)) {
                QLOG("[WARN] Explorer block cache was damaged (%s); kept it as %s and started a fresh one\n",
                     reason.c_str(), keptAs.c_str());
                replacedNotice_ = keptAs;
                lastOpenFailure_.clear();
                migrateLegacyJson();
                return true;
            }
            close();
        } else if (db) {
            sqlite3_close(db);
        }
        // freshDamage is set only when prepareFile found damage in the new file; any other failure
        // counts as being unable to open it. When the move itself failed, error keeps the reason
        // setAsideDamaged gave.
        error = freshDamage.empty() ? "the fresh file cannot be opened" : "the fresh file is damaged too";
    } else if (!firstTime) {
        error = "damaged again";
    }
    // From here on the run uses memory only, and open() goes to memory too.
    inMemory_ = true;
    QLOG("[WARN] Explorer block cache was damaged (%s) and cannot be replaced (%s); it is kept in memory for this run\n",
         reason.c_str(), error.c_str());
    // On the first damage, the notice is raised even though the file could not be replaced; it
    // holds the kept name, or is empty when the move failed.
    if (firstTime) replacedNotice_ = std::string(keptAs);
    return openInMemory();
}

// Each notice is returned at most once, because it is reset to nullopt as it is taken.
std::optional<std::string> ExplorerBlockCache::takeReplacedNotice() { return std::exchange(replacedNotice_, std::nullopt); }

void ExplorerBlockCache::logOpenFailure(const char* format, const std::string& reason) {
    // The key joins format and reason, so only a direct repeat of the same failure is kept quiet,
    // e.g. the same unusable folder on each retry of open().
    const std::string key = std::string(format) + reason;
    if (key == lastOpenFailure_) return;
    lastOpenFailure_ = key;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    QLOG(format, reason.c_str());
#pragma GCC diagnostic pop
}

bool ExplorerBlockCache::exec(const char* sql) {
    // execLogged does the logging; the error code is then checked for damage while the connection
    // still holds it.
    if (util::execLogged(db_, sql, "Explorer block cache")) return true;
    if (db_) noteFailure(sqlite3_errcode(db_));
    return false;
}

bool ExplorerBlockCache::createSchema() {
    for (const char* sql : kSchema) {
        if (!exec(sql)) return false;
    }
    return true;
}

void ExplorerBlockCache::close() {
    // Does nothing when no handle is open, so the destructor can call it after a failed open.
    if (!db_) return;
    sqlite3_close(db_);
    db_ = nullptr;
}

void ExplorerBlockCache::migrateLegacyJson() {
    // The marker is written at the end even when the import fails, so a broken JSON file is not
    // read again on every open.
    if (!db_ || getMeta("json_migrated") == "1") return;
    try {
        std::string text;
        std::string error;
        const util::ReadStatus read =
            legacyJsonPath_.empty() ? util::ReadStatus::Missing
                                    : util::readFileBounded(legacyJsonPath_, kLegacyFileCap, text, &error);
        // A file over the 64 MiB cap, or one that cannot be read, is reported through the catch
        // below, which still sets the marker.
        if (read != util::ReadStatus::Ok && read != util::ReadStatus::Missing) throw std::runtime_error(error);
        if (read == util::ReadStatus::Ok) {
            // One JSON value; whatever follows it is ignored.
            const json doc = util::parseFirstJsonValueBounded(text);
            // Only version 1 is imported; any other document is skipped without an error and still
            // marked done.
            if (doc.is_object() && doc.contains("version") && legacyInt(doc, "version") == 1) {
                // One transaction covers all the upserts; their calls to open() return at once
                // because db_ is set.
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
                        // A missing height reads as 0: the old file never held the genesis block.
                        if (b.height > 0 && storable(b)) upsert(b);
                    }
                }
                // A member of the wrong kind throws inside the loop and skips this COMMIT, so the
                // catch rolls back every row from the file.
                exec("COMMIT");
                // The tip is read after the commit, so a bad tip member leaves the imported blocks
                // in place, and the ROLLBACK then has no transaction to undo.
                const int tipHeight = legacyInt(doc, "tip_height");
                const std::string tipHash = legacyString(doc, "tip_hash");
                if (tipHeight > 0 && !tipHash.empty()) setTip(tipHeight, tipHash);
            }
        }
    } catch (const std::exception& e) {
        // When the failure came before BEGIN or after COMMIT there is nothing to undo, and exec
        // only logs the error.
        exec("ROLLBACK");
        QLOG("Failed to migrate explorer JSON cache: %s\n", e.what());
    }
    setMeta("json_migrated", "1");
}

// ---- Blocks ----

std::map<int, ExplorerCachedBlock> ExplorerBlockCache::loadRange(int a, int b) {
    std::map<int, ExplorerCachedBlock> out;
    // Bounds may come in either order, e.g. (120, 100) reads 100 to 120; a negative bound returns
    // nothing.
    if (b < a) std::swap(a, b);
    if (a < 0 || b < 0 || !open()) return out;
    const DamageWatch watch(*this);
    util::SqliteStatement st(db_, (std::string(kSelectColumns) + "WHERE height BETWEEN ? AND ? ORDER BY height DESC").c_str());
    if (!st) noteFailure(sqlite3_errcode(db_));
    if (!st || !st.int32(1, a) || !st.int32(2, b)) return out;
    int rc = SQLITE_DONE;
    while ((rc = st.step()) == SQLITE_ROW) {
        ExplorerCachedBlock block = readBlock(st);
        // The map is keyed by height, so callers see ascending order whatever order the query
        // used.
        if (storable(block)) out.emplace(block.height, std::move(block));
    }
    // An error in the middle of the scan still returns the rows read before it.
    if (rc != SQLITE_DONE) noteFailure(rc);
    return out;
}

std::vector<ExplorerCachedBlock> ExplorerBlockCache::search(const std::string& text, int limit) {
    std::vector<ExplorerCachedBlock> out;
    if (text.empty() || limit <= 0 || !open()) return out;
    // Escapes LIKE's wildcards and the escape character itself so the text matches literally, e.g.
    // "a_b" becomes "%a\_b%".
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    const DamageWatch watch(*this);
    // ?1 is used twice, so the text can match anywhere in the decimal height or in the hash;
    // SQLite's LIKE ignores ASCII case by default.
    util::SqliteStatement st(db_, (std::string(kSelectColumns) +
                  "WHERE CAST(height AS TEXT) LIKE ?1 ESCAPE '\\' OR hash LIKE ?1 ESCAPE '\\' ORDER BY height DESC "
                  "LIMIT ?2")
                     .c_str());
    if (!st) noteFailure(sqlite3_errcode(db_));
    if (!st || !st.text(1, pattern) || !st.int32(2, limit)) return out;
    int rc = SQLITE_DONE;
    while ((rc = st.step()) == SQLITE_ROW) {
        ExplorerCachedBlock block = readBlock(st);
        if (storable(block)) out.push_back(std::move(block));
    }
    if (rc != SQLITE_DONE) noteFailure(rc);
    return out;
}

bool ExplorerBlockCache::upsert(const ExplorerCachedBlock& block) {
    if (!storable(block) || !open()) return false;
    const DamageWatch watch(*this);
    // OR REPLACE makes the height the key: a newer summary for the same height replaces the old
    // row.
    util::SqliteStatement st(db_,
            "INSERT OR REPLACE INTO explorer_blocks (height, hash, tx_count, size, time, difficulty) VALUES (?, ?, ?, "
            "?, ?, ?)");
    if (!st) noteFailure(sqlite3_errcode(db_));
    if (!st || !st.int32(1, block.height) || !st.text(2, block.hash)) return false;
    if (!st.int32(3, block.tx_count) || !st.int32(4, block.size) || !st.int64(5, block.time) ||
        !st.real(6, block.difficulty)) {
        return false;
    }
    const int rc = st.step();
    if (rc != SQLITE_DONE) noteFailure(rc);
    return rc == SQLITE_DONE;
}

int ExplorerBlockCache::count() {
    if (!open()) return 0;
    const DamageWatch watch(*this);
    util::SqliteStatement st(db_, "SELECT COUNT(*) FROM explorer_blocks");
    // A failed prepare feeds its error code into the same damage check as a failed step.
    const int rc = st ? st.step() : sqlite3_errcode(db_);
    if (rc != SQLITE_ROW) {
        noteFailure(rc);
        return 0;
    }
    // Returns 0 both for an empty table and after any failure.
    return sqlite3_column_int(st.get(), 0);
}

bool ExplorerBlockCache::clear() {
    if (!open()) return false;
    const DamageWatch watch(*this);
    // exec records any damage, and the watch acts on it once this returns.
    return exec("DELETE FROM explorer_blocks");
}

// ---- Meta rows and the tip ----

std::string ExplorerBlockCache::getMeta(const std::string& key) {
    if (!open()) return {};
    const DamageWatch watch(*this);
    util::SqliteStatement st(db_, "SELECT value FROM explorer_cache_meta WHERE key = ?");
    if (!st) noteFailure(sqlite3_errcode(db_));
    if (!st || !st.text(1, key)) return {};
    const int rc = st.step();
    // SQLITE_DONE means there is no such key, which is not a failure; both cases return empty, as
    // does a stored empty value.
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) noteFailure(rc);
        return {};
    }
    return st.textColumn(0);
}

void ExplorerBlockCache::setMeta(const std::string& key, const std::string& value) {
    if (!open()) return;
    const DamageWatch watch(*this);
    util::SqliteStatement st(db_, "INSERT OR REPLACE INTO explorer_cache_meta (key, value) VALUES (?, ?)");
    if (!st) noteFailure(sqlite3_errcode(db_));
    // Failures are recorded for the damage check but not reported to the caller.
    if (st && st.text(1, key) && st.text(2, value)) {
        const int rc = st.step();
        if (rc != SQLITE_DONE) noteFailure(rc);
    }
}

int ExplorerBlockCache::getMetaInt(const std::string& key, int defaultValue) {
    const std::string value = getMeta(key);
    if (value.empty()) return defaultValue;
    // A value like "12abc" reads as 12; a non-numeric or oversized value throws invalid_argument
    // or out_of_range, which checkTip catches as logic_error.
    return std::stoi(value);
}

void ExplorerBlockCache::setTip(int height, const std::string& hash) {
    setMeta("tip_height", std::to_string(height));
    setMeta("tip_hash", hash);
}

ExplorerBlockCache::TipCheck ExplorerBlockCache::checkTip(int chainHeight, const std::string& chainHash) {
    TipCheck result;
    // A non-positive chain height, or a cache that cannot be opened, yields the default TipCheck.
    if (chainHeight <= 0 || !open()) return result;
    const DamageWatch watch(*this);
    int height = 0;
    try {
        height = getMetaInt("tip_height", 0);
    } catch (const std::logic_error&) {
        height = 0;  // a damaged value: as if nothing were remembered
    }
    const std::string hash = getMeta("tip_hash");
    // When nothing is remembered, the blocks are kept and the chain's tip becomes the remembered
    // one.
    if (height <= 0 || hash.empty()) {
        if (!chainHash.empty()) setTip(chainHeight, chainHash);
        return result;
    }
    // The chain is shorter than the remembered tip, e.g. 500 remembered and 480 now, so the cached
    // blocks may come from a dropped branch and are all deleted.
    if (chainHeight < height) {
        exec("DELETE FROM explorer_blocks");
        // Height 0 with an empty hash is what the next call reads as nothing remembered.
        if (chainHash.empty()) setTip(0, "");
        else setTip(chainHeight, chainHash);
        return result;
    }
    if (chainHeight == height) {
        // The same tip is not written again: the page compares every frame.
        if (chainHash.empty() || chainHash == hash) return result;
        // The same height with another hash means a different branch, so the blocks are cleared
        // and the new hash is remembered.
        exec("DELETE FROM explorer_blocks");
        setTip(height, chainHash);
        return result;
    }
    // Without the chain hash, nothing can be compared, so no check is requested.
    if (chainHash.empty()) return result;
    // The chain has grown past the remembered tip, e.g. from 500 to 510. The caller fetches the
    // chain's hash at height 500 and passes it to resolveTipCheck.
    return {true, height, hash};
}

void ExplorerBlockCache::resolveTipCheck(const TipCheck& check, const std::string& hashAtCachedHeight,
                                         int newTipHeight, const std::string& newTipHash) {
    // An empty hash means the caller could not look it up, so nothing changes and the next
    // checkTip asks again.
    if (!check.needsCheck || !open() || hashAtCachedHeight.empty()) return;
    const DamageWatch watch(*this);
    // A different hash at the old tip height means the chain changed at or below it, so all cached
    // blocks go; a match keeps them.
    if (hashAtCachedHeight != check.cachedHash) exec("DELETE FROM explorer_blocks");
    // The new tip is remembered in either case, so the next checkTip compares against it.
    if (newTipHeight > 0 && !newTipHash.empty()) setTip(newTipHeight, newTipHash);
}

// One cache is shared by the whole program; its destructor closes the file when the program ends.
ExplorerBlockCache& explorerBlockCache() {
    // Built on the first call, after main has set the program's folders up.
    static ExplorerBlockCache cache;
    return cache;
}

}  // namespace quorvex::ui
