#pragma once
// The explorer page's cache of block summaries in a small SQLite database in
// the program data folder. One instance exists for the whole run, built
// before main: construction only works out the two file paths and touches
// nothing on disk; the database opens on first use.
#include <string>

struct sqlite3;

namespace quorvex::ui {

class ExplorerBlockCache {
public:
    // explorer_blocks.sqlite and explorer_blocks_cache.json in the program
    // data folder.
    ExplorerBlockCache();
    ExplorerBlockCache(std::string dbPath, std::string legacyJsonPath);
    ExplorerBlockCache(const ExplorerBlockCache&) = delete;
    ExplorerBlockCache& operator=(const ExplorerBlockCache&) = delete;

    static std::string defaultDbPath();
    static std::string defaultLegacyJsonPath();

    const std::string& dbPath() const { return dbPath_; }
    const std::string& legacyJsonPath() const { return legacyJsonPath_; }
    bool isOpen() const { return db_ != nullptr; }

private:
    sqlite3* db_ = nullptr;
    std::string dbPath_;
    std::string legacyJsonPath_;
};

// The process-wide cache of the explorer page.
ExplorerBlockCache& explorerBlockCache();

}  // namespace quorvex::ui
