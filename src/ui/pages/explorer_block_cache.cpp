/*
 * Builds the explorer's block cache object with its two default file paths, both joined onto the
 * platform configuration folder, and hands out the one namespace-scope instance. The constructors
 * only store the paths, and the database handle stays null here.
 */
#include "ui/pages/explorer_block_cache.h"

#include <filesystem>
#include <utility>

#include "util/platform.h"

namespace quorvex::ui {

namespace {

std::string inConfigDir(const char* name) {
    return (std::filesystem::path(util::Platform::getConfigDir()) / name).string();
}

// Built during static initialisation, before main.
ExplorerBlockCache g_cache;

}  // namespace

ExplorerBlockCache::ExplorerBlockCache() : ExplorerBlockCache(defaultDbPath(), defaultLegacyJsonPath()) {}

ExplorerBlockCache::ExplorerBlockCache(std::string dbPath, std::string legacyJsonPath)
    : dbPath_(std::move(dbPath)), legacyJsonPath_(std::move(legacyJsonPath)) {}

std::string ExplorerBlockCache::defaultDbPath() { return inConfigDir("explorer_blocks.sqlite"); }

std::string ExplorerBlockCache::defaultLegacyJsonPath() { return inConfigDir("explorer_blocks_cache.json"); }

ExplorerBlockCache& explorerBlockCache() { return g_cache; }

}  // namespace quorvex::ui
