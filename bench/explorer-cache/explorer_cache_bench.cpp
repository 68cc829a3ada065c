// The explorer's block cache with a long chain, on files in a scratch folder
// (the user's cache is never touched):
//   1. stores of N blocks, one statement each, as the page stores them;
//   2. reads of a 30-row page at random heights;
//   3. searches with limit 100 for a hash fragment and a height fragment;
//   4. tip comparisons as the page makes them every frame;
//   5. the import of an old JSON file with N blocks;
//   6. the size of the database with its write-ahead log;
//   7. opening the filled database again, its damage check included.
//   explorer_cache_bench [blocks=100000]
#include "ui/pages/explorer/explorer_block_cache.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using quorvex::ui::ExplorerBlockCache;
using quorvex::ui::ExplorerCachedBlock;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double sizeMiB(const fs::path& path) {
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A block hash as the node prints it: 64 lower-case hexadecimal digits.
std::string hashOf(std::mt19937_64& rng) {
    static const char* kHex = "0123456789abcdef";
    std::string s(64, '0');
    for (char& c : s) c = kHex[rng() & 15];
    return s;
}

ExplorerCachedBlock blockAt(int height, std::mt19937_64& rng) {
    return {height, hashOf(rng), 1 + static_cast<int>(rng() % 40), 1500 + static_cast<int>(rng() % 90000),
            1700000000 + 60LL * height, 1000.0 + static_cast<double>(rng() % 100000) / 7.0};
}

}  // namespace

int main(int argc, char** argv) {
    const int blocks = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const fs::path dir = fs::temp_directory_path() / ("explorer-cache-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937_64 rng(42);

    const fs::path db = dir / "explorer_blocks.sqlite";
    std::string sampleHash;
    double dbMiB = 0.0, walMiB = 0.0;  // measured while the database is open, printed last
    {
        ExplorerBlockCache cache(db.string(), "");
        cache.open();
        auto t0 = Clock::now();
        for (int h = 1; h <= blocks; ++h) {
            const ExplorerCachedBlock b = blockAt(h, rng);
            if (h == blocks / 2) sampleHash = b.hash;
            cache.upsert(b);
        }
        const double storeSeconds = secondsSince(t0);
        std::printf("1. upsert %d blocks, one statement each: %.0f rows/s (%.2f s)\n", blocks, blocks / storeSeconds,
                    storeSeconds);

        const int reads = 20000;
        std::uniform_int_distribution<int> top(30, blocks);
        std::size_t rows = 0;
        t0 = Clock::now();
        for (int i = 0; i < reads; ++i) {
            const int h = top(rng);
            rows += cache.loadRange(h - 29, h).size();
        }
        std::printf("2. loadRange of a 30-row page at random heights: %.1f us per call (%zu rows read)\n",
                    secondsSince(t0) * 1e6 / reads, rows);

        const int searches = 20;
        const std::string hashFragment = sampleHash.substr(20, 6);
        t0 = Clock::now();
        std::size_t found = 0;
        for (int i = 0; i < searches; ++i) found += cache.search(hashFragment, 100).size();
        const double hashMs = secondsSince(t0) * 1e3 / searches;
        t0 = Clock::now();
        for (int i = 0; i < searches; ++i) found += cache.search("4321", 100).size();
        const double heightMs = secondsSince(t0) * 1e3 / searches;
        std::printf("3. search, limit 100: hash fragment %.2f ms per call, height fragment %.2f ms per call (%zu hits)\n",
                    hashMs, heightMs, found);

        const int checks = 100000;
        cache.setTip(blocks, sampleHash);
        t0 = Clock::now();
        for (int i = 0; i < checks; ++i) (void)cache.checkTip(blocks, sampleHash);
        std::printf("4. checkTip at the remembered tip: %.1f us per call\n", secondsSince(t0) * 1e6 / checks);
        dbMiB = sizeMiB(db);
        walMiB = sizeMiB(fs::path(db.string() + "-wal"));
    }

    // The old JSON file with the same number of blocks, imported on open.
    const fs::path legacy = dir / "explorer_blocks_cache.json";
    {
        nlohmann::json doc = {{"version", 1}, {"tip_height", blocks}, {"tip_hash", sampleHash}};
        nlohmann::json& list = doc["blocks"];
        list = nlohmann::json::array();
        for (int h = 1; h <= blocks; ++h) {
            const ExplorerCachedBlock b = blockAt(h, rng);
            list.push_back({{"height", b.height}, {"hash", b.hash}, {"tx_count", b.tx_count}, {"size", b.size},
                            {"time", b.time}, {"difficulty", b.difficulty}});
        }
        std::ofstream(legacy) << doc.dump();
    }
    {
        ExplorerBlockCache cache((dir / "imported.sqlite").string(), legacy.string());
        const auto t0 = Clock::now();
        cache.open();
        const double importSeconds = secondsSince(t0);
        std::printf("5. legacy import of %d blocks (%.1f MB of JSON): %.2f s (%d rows)\n", blocks, sizeMiB(legacy),
                    importSeconds, cache.count());
    }
    std::printf("6. database %.2f MB + write-ahead log %.2f MB\n", dbMiB, walMiB);
    {
        ExplorerBlockCache cache(db.string(), "");
        const auto t0 = Clock::now();
        cache.open();
        const double openMs = secondsSince(t0) * 1e3;
        std::printf("7. opening the cache of %d blocks again (damage check included): %.1f ms\n", cache.count(),
                    openMs);
    }
    fs::remove_all(dir);
    return 0;
}
