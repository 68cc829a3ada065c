#pragma once
// The explorer page's cache of block summaries in a small SQLite database in
// the program data folder (explorer_blocks.sqlite, owner-only like its -wal
// and -shm files), with the chain tip it last agreed with. One instance serves
// the whole run, built on first use: building it only works out the two file
// paths and touches nothing on disk; the database opens with the first
// operation that needs it, and a failed open is tried again by the next one.
// A damaged file (not a database, malformed, or tables of another shape) is
// set aside under a dated name and a fresh cache started, once per run, with
// one log line; damage again, or a file that cannot be moved, leaves a cache
// in memory for the rest of the run. Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace quorvex::ui {

// One block summary. Storable only with a height of 0 (the genesis block) or
// more and a hash.
struct ExplorerCachedBlock {
    int height = 0;
    std::string hash;
    int tx_count = 0;
    int size = 0;              // bytes
    std::int64_t time = 0;     // Unix seconds
    double difficulty = 0.0;

    bool operator==(const ExplorerCachedBlock&) const = default;
};

class ExplorerBlockCache {
public:
    // The outcome of comparing the remembered tip with the node's.
    struct TipCheck {
        bool needsCheck = false;  // ask the node for the hash at cachedHeight
        int cachedHeight = 0;
        std::string cachedHash;
    };

    // explorer_blocks.sqlite and explorer_blocks_cache.json in the program
    // data folder of this moment.
    ExplorerBlockCache();
    ExplorerBlockCache(std::string dbPath, std::string legacyJsonPath);
    ~ExplorerBlockCache();
    ExplorerBlockCache(const ExplorerBlockCache&) = delete;
    ExplorerBlockCache& operator=(const ExplorerBlockCache&) = delete;

    static std::string defaultDbPath();
    static std::string defaultLegacyJsonPath();

    const std::string& dbPath() const { return dbPath_; }
    const std::string& legacyJsonPath() const { return legacyJsonPath_; }
    bool isOpen() const { return db_ != nullptr; }

    // Creates the folder, opens the file (WAL, synchronous NORMAL, 2 s busy
    // wait), creates the schema and imports the legacy file once. True when
    // open; a failure leaves it closed.
    bool open();
    // One statement through SQLite's executor; failures are logged.
    bool exec(const char* sql);
    bool createSchema();
    void close();
    // The one-time import of explorer_blocks_cache.json (version 1); the file
    // is only read. Marks the database as done whatever happens.
    void migrateLegacyJson();

    // Cached blocks between the two heights (either order); empty when a
    // bound is below 0.
    std::map<int, ExplorerCachedBlock> loadRange(int a, int b);
    // Up to limit blocks whose decimal height or hash holds the text (no
    // wildcards; letters in any case), highest first.
    std::vector<ExplorerCachedBlock> search(const std::string& text, int limit);
    // Inserts or replaces the block at its height; false for a height below
    // 0, an empty hash or a failed write.
    bool upsert(const ExplorerCachedBlock& block);
    int count();
    bool clear();

    std::string getMeta(const std::string& key);
    void setMeta(const std::string& key, const std::string& value);
    // The value as a decimal int; defaultValue when empty. Text without a
    // leading number throws std::invalid_argument, a value beyond int
    // std::out_of_range.
    int getMetaInt(const std::string& key, int defaultValue);
    void setTip(int height, const std::string& hash);

    // Compares the remembered tip with the node's (chain height, best hash):
    // a shorter chain or another hash at the same height empties the cache; a
    // longer chain asks the caller to fetch the node's hash at the remembered
    // height and call resolveTipCheck with it. An unreadable remembered
    // height counts as nothing remembered.
    TipCheck checkTip(int chainHeight, const std::string& chainHash);
    // Empties the cache when the node's hash at the remembered height differs
    // from the remembered one, then remembers the new tip. An empty answer
    // (the node gave none) changes nothing.
    void resolveTipCheck(const TipCheck& check, const std::string& hashAtCachedHeight, int newTipHeight,
                         const std::string& newTipHash);

    // The name the damaged file was kept under (empty when it could not be
    // moved) once a damaged cache was replaced; the caller tells the user,
    // once. Nothing after the first call.
    std::optional<std::string> takeReplacedNotice();
    // The cache lives in memory for the rest of the run.
    bool inMemory() const { return inMemory_; }

private:
    friend class DamageWatch;

    // Logs an opening failure unless it repeats the last one: the page asks
    // every frame, and a folder that stays broken must not flood the log.
    void logOpenFailure(const char* format, const std::string& reason);
    // The opening steps on an open connection; false with damage set when
    // the file is damaged, false alone for any other failure.
    bool prepareFile(std::string& damage);
    // A failed statement's code: damage is dealt with once no statement of
    // the connection is left (DamageWatch).
    void noteFailure(int code);
    void settleDamage();
    // Closes, sets the damaged file aside and opens a fresh one (once per
    // run; else, or when it cannot be moved, a cache in memory).
    bool replaceDamaged(const std::string& reason);
    bool openInMemory();

    sqlite3* db_ = nullptr;
    std::string lastOpenFailure_;
    std::string damageSeen_;
    bool replaced_ = false;
    bool replacing_ = false;
    bool inMemory_ = false;
    std::optional<std::string> replacedNotice_;
    std::string dbPath_;
    std::string legacyJsonPath_;
};

// The process-wide cache of the explorer page, built on its first use.
ExplorerBlockCache& explorerBlockCache();

}  // namespace quorvex::ui
