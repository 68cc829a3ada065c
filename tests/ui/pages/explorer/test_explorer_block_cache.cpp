// The explorer's block cache on real SQLite files in scratch folders: the
// schema, the one-time import of the old JSON file, range reads, the literal
// free-text search, stores, the tip rules, a folder that cannot be made,
// damaged files set aside once and owner-only files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "test_support.h"
#include "ui/pages/explorer/explorer_block_cache.h"

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;

// Five distinct 64-character hashes, each one letter repeated, so the cases can tell blocks and
// tips apart by hash alone.
const std::string kX(64, 'a');
const std::string kY(64, 'b');
const std::string kZ(64, 'c');
const std::string kW(64, 'd');
const std::string kV(64, 'e');

// Size and time are derived from the height: height 7 gives size 1507 and time 1700000007.
// Difficulty is always 1.5, so two blocks at one height differ only in hash and transaction count.
ExplorerCachedBlock block(int height, std::string hash, int txs = 1) {
    return {height, std::move(hash), txs, 1500 + height, 1700000000 + height, 1.5};
}

// A second connection that reads the file as another program would.
class Peek {
public:
    // The test opens its own handle, separate from the cache's, so it sees only what the cache has
    // written to the file. The open result is not checked.
    explicit Peek(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
    ~Peek() { sqlite3_close(db_); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    std::string text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string out = "<none>";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = sqlite3_column_text(st, 0);
            out = p ? reinterpret_cast<const char*>(p) : "<null>";
        }
        sqlite3_finalize(st);
        return out;
    }
    // The key is spliced into the SQL text, so it must hold no single quote. The tests pass only
    // fixed names.
    std::string meta(const std::string& key) {
        return text("SELECT value FROM explorer_cache_meta WHERE key = '" + key + "'");
    }
    // Errors are ignored. Tests use this to change the file between two opens of the cache.
    void run(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

class BlockCache : public ::testing::Test {
protected:
    // Both paths sit in a cfg folder that the fixture never creates. The cache must make it on
    // first use, and the loops delete it so that each case starts empty.
    fs::path db() const { return dir.path() / "cfg" / "explorer_blocks.sqlite"; }
    fs::path legacy() const { return dir.path() / "cfg" / "explorer_blocks_cache.json"; }
    std::unique_ptr<ExplorerBlockCache> make() {
        return std::make_unique<ExplorerBlockCache>(db().string(), legacy().string());
    }
    void writeLegacy(const std::string& text) { test::writeFile(legacy(), text); }
    // Heights from 1 up come back in the order loadRange gives them, which the tests expect to be
    // ascending. Height 0 is outside this range.
    std::vector<int> heights(ExplorerBlockCache& c) {
        std::vector<int> out;
        for (const auto& [h, b] : c.loadRange(1, 1000000)) out.push_back(h);
        return out;
    }

    // Each test gets a fresh scratch folder and its own capture of log lines.
    test::TempDir dir;
    test::LogCapture log;
};

// Constructing the cache touches nothing. The first read creates the folder, the file, both tables
// and the marks, and sets json_migrated even though no old file exists.
TEST_F(BlockCache, AFreshFolderGetsTheSchemaAndNothingElse) {
    auto cache = make();
    EXPECT_FALSE(cache->isOpen());
    EXPECT_TRUE(cache->loadRange(1, 10).empty());
    EXPECT_TRUE(cache->isOpen());
    ASSERT_TRUE(fs::exists(db()));
    Peek peek(db());
    EXPECT_EQ(peek.text("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "2");
    EXPECT_EQ(peek.text("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                        "('explorer_blocks','explorer_cache_meta')"),
              "2");
    EXPECT_EQ(peek.meta("schema_version"), "1");
    EXPECT_EQ(peek.meta("json_migrated"), "1");
    EXPECT_EQ(peek.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(cache->count(), 0);
    EXPECT_FALSE(log.containsText("explorer")) << "a fresh folder logs nothing";
}

// One bad entry does not stop the import: a boolean transaction count is read as 1, absent fields
// become 0, and entries that are not objects are passed over. The tip pair is copied into the meta
// table.
TEST_F(BlockCache, LegacyVersionOneIsImportedOncePerDatabase) {
    writeLegacy(R"({"version": 1, "blocks": [
        {"height": 7, "hash": ")" + kX + R"(", "tx_count": 3, "size": 2048, "time": 1700000007, "difficulty": 2.5},
        {"height": 8, "hash": ")" + kY + R"(", "tx_count": true},
        {"height": 0, "hash": ")" + kZ + R"("},
        "not an object", 12],
        "tip_height": 100, "tip_hash": ")" + kW + R"("} trailing text is ignored)");
    {
        auto cache = make();
        const auto rows = cache->loadRange(1, 100);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.at(7), (ExplorerCachedBlock{7, kX, 3, 2048, 1700000007, 2.5}));
        EXPECT_EQ(rows.at(8), (ExplorerCachedBlock{8, kY, 1, 0, 0, 0.0})) << "a boolean reads as 1, absent as 0";
        EXPECT_EQ(cache->getMeta("tip_height"), "100");
        EXPECT_EQ(cache->getMeta("tip_hash"), kW);
        EXPECT_EQ(cache->getMeta("json_migrated"), "1");
    }
    EXPECT_TRUE(fs::exists(legacy())) << "the old file is only read";
    {
        Peek peek(db());
        // Only the rows are deleted and the json_migrated mark stays. This shows that the mark,
        // not the presence of rows, decides whether the import runs.
        peek.run("DELETE FROM explorer_blocks");
    }
    EXPECT_TRUE(heights(*make()).empty()) << "imported once: a second open does not import again";
    {
        Peek peek(db());
        peek.run("DELETE FROM explorer_cache_meta WHERE key = 'json_migrated'");
    }
    EXPECT_EQ(heights(*make()), (std::vector<int>{7, 8})) << "without the mark it imports again";
    EXPECT_FALSE(log.containsText("Failed")) << "a good file logs nothing";
}

// An unknown version, a missing version or a top-level value that is not an object imports nothing
// and logs nothing. A wrongly typed field in any block rolls back every block, including the good
// one before it.
TEST_F(BlockCache, LegacyFilesThatImportNothing) {
    struct Case {
        const char* what;
        std::string text;
        bool logsFailure;
        bool logsSqlError;
        std::vector<int> rows;
    };
    const std::string good = R"({"height": 5, "hash": ")" + kX + R"("})";
    const std::vector<Case> cases = {
        {"version 2", R"({"version": 2, "blocks": [)" + good + "]}", false, false, {}},
        {"no version", R"({"blocks": [)" + good + "]}", false, false, {}},
        {"not an object", "[1, 2, 3]", false, false, {}},
        {"a hash given as a number rolls back",
         R"({"version": 1, "blocks": [)" + good + R"(, {"height": 6, "hash": 12345}]})", true, false, {}},
        {"a height given as text rolls back", R"({"version": 1, "blocks": [{"height": "6", "hash": "h"}]})", true,
         false, {}},
        {"a height beyond int rolls back", R"({"version": 1, "blocks": [{"height": 99999999999, "hash": "h"}]})",
         true, false, {}},
        {"a syntax error", R"({"version": 1, "blocks": [)", true, true, {}},
        {"nested too deep", R"({"version": 1, "blocks": )" + std::string(100, '[') + std::string(100, ']') + "}", true,
         true, {}},
        {"a bad tip after the commit keeps the blocks",
         R"({"version": 1, "blocks": [)" + good + R"(], "tip_height": "high"})", true, true, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "cfg");
        log.clear();
        writeLegacy(c.text);
        auto cache = make();
        EXPECT_EQ(heights(*cache), c.rows);
        // Every case still sets the mark, so a file that failed to import is not read again on the
        // next open.
        EXPECT_EQ(cache->getMeta("json_migrated"), "1");
        // No case leaves a tip behind. Even the last case, which keeps its block, fails before any
        // tip_height is stored.
        EXPECT_EQ(cache->getMeta("tip_height"), "");
        EXPECT_EQ(log.containsText("Failed to migrate explorer JSON cache: "), c.logsFailure);
        // A rollback without a transaction is the executor's error line.
        EXPECT_EQ(log.containsText("Explorer block cache SQL error: "), c.logsSqlError);
    }
}

// Both bounds are inclusive and reversed bounds are swapped. For example, 105 down to 100 yields
// 100, 102 and 105, and leaves out 99 and 106.
TEST_F(BlockCache, RangesInEitherOrderAndBoundsBelowZero) {
    auto cache = make();
    for (int h : {99, 100, 102, 105, 106}) ASSERT_TRUE(cache->upsert(block(h, kX)));
    const auto down = cache->loadRange(105, 100);
    EXPECT_EQ(down, cache->loadRange(100, 105));
    std::vector<int> got;
    for (const auto& [h, b] : down) got.push_back(h);
    EXPECT_EQ(got, (std::vector<int>{100, 102, 105}));

    ASSERT_TRUE(cache->upsert(block(0, kY)));
    EXPECT_EQ(cache->loadRange(0, 0).size(), 1u) << "the genesis block";

    auto untouched = make();
    EXPECT_TRUE(untouched->loadRange(-1, 10).empty());
    EXPECT_TRUE(untouched->loadRange(10, -3).empty());
    // Reuses the same folder, but this second cache has not opened it yet.
    EXPECT_FALSE(untouched->isOpen()) << "a bound below 0 returns before opening";
}

// The text is matched as a plain substring of the decimal height or of the hash. Results come back
// highest height first and are cut at the limit.
TEST_F(BlockCache, SearchIsALiteralSubstringOfHeightOrHash) {
    auto cache = make();
    ASSERT_TRUE(cache->upsert(block(110, std::string(64, '1'))));
    ASSERT_TRUE(cache->upsert(block(1010, std::string(64, '2'))));
    ASSERT_TRUE(cache->upsert(block(7, "00x1_0yz")));
    ASSERT_TRUE(cache->upsert(block(8, "ffAB" + std::string(60, '3'))));
    ASSERT_TRUE(cache->upsert(block(9, "ffab" + std::string(60, '4'))));
    ASSERT_TRUE(cache->upsert(block(10, "50%off")));
    auto heightsOf = [&](const std::string& text, int limit = 100) {
        std::vector<int> out;
        for (const auto& b : cache->search(text, limit)) out.push_back(b.height);
        return out;
    };
    EXPECT_EQ(heightsOf("1_0"), (std::vector<int>{7})) << "the underscore is no wildcard";
    // "ab" finds both "ffAB…" and "ffab…", so letter case is ignored, and height 9 comes before
    // height 8.
    EXPECT_EQ(heightsOf("ab"), (std::vector<int>{9, 8})) << "letters in any case, highest first";
    EXPECT_EQ(heightsOf("%"), (std::vector<int>{10}));
    // "10" appears in height 1010, in 110 and in 10. Height 1010 contains "10" twice but is
    // returned once.
    EXPECT_EQ(heightsOf("10"), (std::vector<int>{1010, 110, 10}));
    EXPECT_EQ(heightsOf("10", 2), (std::vector<int>{1010, 110}));
    // Empty text and a limit of 0 both return nothing rather than every row.
    EXPECT_TRUE(heightsOf("").empty());
    EXPECT_TRUE(heightsOf("10", 0).empty());
}

// A negative height or an empty hash is refused with false and stores nothing. A second store at
// one height replaces the row, so the count stays 1.
TEST_F(BlockCache, StoresNeedAHeightAndAHashAndReplaceTheirHeight) {
    auto cache = make();
    EXPECT_FALSE(cache->upsert(block(5, "")));
    EXPECT_FALSE(cache->upsert(block(-2, kX)));
    EXPECT_EQ(cache->count(), 0);
    EXPECT_TRUE(cache->upsert(block(0, kX))) << "the genesis block";
    EXPECT_TRUE(cache->clear());
    ASSERT_TRUE(cache->upsert(block(5, kX, 2)));
    ASSERT_TRUE(cache->upsert(block(5, kY, 9)));
    EXPECT_EQ(cache->count(), 1);
    EXPECT_EQ(cache->loadRange(5, 5).at(5), block(5, kY, 9));
    EXPECT_TRUE(cache->clear());
    EXPECT_EQ(cache->count(), 0);
}

// Every case starts from one row at height 50 and a remembered tip of 100 with kX. Any case with a
// chain hash that shows another block at or below the tip clears the rows and records the new tip.
// Only a longer chain with a hash asks the node about the remembered tip.
TEST_F(BlockCache, TipComparisonTable) {
    struct Case {
        int chainHeight;
        std::string chainHash;
        ExplorerBlockCache::TipCheck expected;
        bool rowsKept;
        std::string tipHeight, tipHash;
    };
    const std::vector<Case> cases = {
        {90, kY, {}, false, "90", kY},           // a shorter chain
        {90, "", {}, false, "0", ""},            // a shorter chain without a hash
        {100, kX, {}, true, "100", kX},          // the same tip
        {100, kZ, {}, false, "100", kZ},         // another block at the tip height
        {100, "", {}, true, "100", kX},          // no hash yet: nothing happens
        {120, kW, {true, 100, kX}, true, "100", kX},  // longer: ask the node
        {120, "", {}, true, "100", kX},
        {0, kW, {}, true, "100", kX},
    };
    for (const Case& c : cases) {
        // The trace label is the height plus the first letter of the hash, or just the height when
        // there is no hash.
        SCOPED_TRACE(std::to_string(c.chainHeight) + " " + c.chainHash.substr(0, 1));
        fs::remove_all(dir.path() / "cfg");
        auto cache = make();
        ASSERT_TRUE(cache->upsert(block(50, kV)));
        cache->setTip(100, kX);
        const ExplorerBlockCache::TipCheck got = cache->checkTip(c.chainHeight, c.chainHash);
        EXPECT_EQ(got.needsCheck, c.expected.needsCheck);
        EXPECT_EQ(got.cachedHeight, c.expected.cachedHeight);
        EXPECT_EQ(got.cachedHash, c.expected.cachedHash);
        EXPECT_EQ(cache->count(), c.rowsKept ? 1 : 0);
        EXPECT_EQ(cache->getMeta("tip_height"), c.tipHeight);
        EXPECT_EQ(cache->getMeta("tip_hash"), c.tipHash);
    }
}

// When no tip is remembered, checkTip never asks the node. It records the chain's tip only when a
// hash is given.
TEST_F(BlockCache, NothingRememberedRemembersTheChain) {
    auto cache = make();
    EXPECT_FALSE(cache->checkTip(40, "").needsCheck);
    EXPECT_EQ(cache->getMeta("tip_height"), "") << "no hash: nothing to remember";
    EXPECT_FALSE(cache->checkTip(40, kX).needsCheck);
    EXPECT_EQ(cache->getMeta("tip_height"), "40");
    EXPECT_EQ(cache->getMeta("tip_hash"), kX);
}

// The answer is the node's hash at the remembered height. A match keeps the rows and moves the tip
// to 120 with kW. A different hash clears the rows and also moves the tip. An empty answer changes
// nothing, so the next check asks again.
TEST_F(BlockCache, ResolvingTheNodesAnswer) {
    struct Case {
        const char* what;
        std::string answer;
        bool rowsKept;
        std::string tipHeight, tipHash;
    };
    const std::vector<Case> cases = {
        {"the same block", kX, true, "120", kW},
        {"another block", kV, false, "120", kW},
        {"no answer", "", true, "100", kX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "cfg");
        auto cache = make();
        ASSERT_TRUE(cache->upsert(block(50, kV)));
        cache->setTip(100, kX);
        const auto check = cache->checkTip(120, kW);
        ASSERT_TRUE(check.needsCheck);
        cache->resolveTipCheck(check, c.answer, 120, kW);
        EXPECT_EQ(cache->count(), c.rowsKept ? 1 : 0);
        EXPECT_EQ(cache->getMeta("tip_height"), c.tipHeight);
        EXPECT_EQ(cache->getMeta("tip_hash"), c.tipHash);
    }
    // Reopens the folder the last case left, where the tip is still 100.
    auto cache = make();
    cache->resolveTipCheck({}, kV, 130, kW);
    EXPECT_EQ(cache->getMeta("tip_height"), "100") << "a comparison that asked nothing resolves nothing";
}

// Text that is not a number, or a value beyond int, makes getMetaInt throw. checkTip treats such a
// value as no tip: it records 120 with kW, keeps the row and does not ask.
TEST_F(BlockCache, ADamagedTipHeightCountsAsNothingRemembered) {
    for (const char* damaged : {"abc", "99999999999"}) {
        SCOPED_TRACE(damaged);
        fs::remove_all(dir.path() / "cfg");
        auto cache = make();
        ASSERT_TRUE(cache->upsert(block(50, kV)));
        cache->setMeta("tip_height", damaged);
        cache->setMeta("tip_hash", kX);
        EXPECT_ANY_THROW(cache->getMetaInt("tip_height", 0)) << "the reader keeps its contract";
        const auto check = cache->checkTip(120, kW);
        EXPECT_FALSE(check.needsCheck);
        EXPECT_EQ(cache->getMeta("tip_height"), "120");
        EXPECT_EQ(cache->getMeta("tip_hash"), kW);
        EXPECT_EQ(cache->count(), 1);
    }
    auto cache = make();
    // Parsing follows std::stoi: leading space and the sign are read, and reading stops at the
    // first non-digit, so " -42xyz" gives -42. A missing key gives the default.
    cache->setMeta("n", " -42xyz");
    EXPECT_EQ(cache->getMetaInt("n", 7), -42) << "space, sign and trailing text as stoi reads them";
    EXPECT_EQ(cache->getMetaInt("missing", 7), 7);
}

TEST_F(BlockCache, AFolderThatCannotBeMadeIsLoggedAndTriedAgain) {
    // A plain file named cfg blocks the folder from being made. Every operation then fails quietly
    // and leaves the cache closed.
    test::writeFile(dir.path() / "cfg", "a file where the folder should be");
    auto cache = make();
    EXPECT_FALSE(cache->upsert(block(5, kX)));
    EXPECT_TRUE(cache->loadRange(1, 9).empty());
    EXPECT_EQ(cache->getMeta("tip_hash"), "");
    EXPECT_FALSE(cache->isOpen());
    const auto failures = [&] {
        int n = 0;
        // Counts only lines that start with the message, so a repeated log line would be caught
        // here, where containsText would miss it.
        for (const std::string& line : log.lines()) n += line.find("Failed to create explorer cache directory: ") == 0;
        return n;
    };
    EXPECT_EQ(failures(), 1) << "logged once while it stays the same, though every call tries";
    fs::remove(dir.path() / "cfg");
    EXPECT_TRUE(cache->upsert(block(5, kX))) << "the next operation opens it";
    EXPECT_TRUE(cache->isOpen());
    EXPECT_EQ(cache->count(), 1);
}

TEST_F(BlockCache, AFileThatIsNoDatabaseIsLoggedAndTriedAgain) {
    // A folder where the file should be makes the open fail. count reports 0, and either the open
    // message or the SQL message may be logged.
    fs::create_directories(db());  // a folder where the file should be
    auto cache = make();
    EXPECT_EQ(cache->count(), 0);
    EXPECT_FALSE(cache->isOpen());
    EXPECT_TRUE(log.containsText("Failed to open explorer block cache: ") ||
                log.containsText("Explorer block cache SQL error: "));
    fs::remove_all(db());
    EXPECT_TRUE(cache->upsert(block(5, kX)));
}

// The damaged files a cache can meet, each made at the database's path.
struct Damage {
    const char* what;
    // Fills the database path with one kind of damage, creating the parent folder where the helper
    // needs one.
    void (*make)(const fs::path& db);
};

void randomBytes(const fs::path& db) {
    // The fixed seed makes the 8192 bytes the same on every run.
    std::mt19937 gen(7);
    std::string bytes(8192, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    test::writeFile(db, bytes);
}

// Builds a real cache of 3000 rows with no old JSON file, closes it, then cuts the file in half.
// Checking for the -wal file first ensures the data is in the main file before it is cut.
void truncated(const fs::path& db) {
    {
        ExplorerBlockCache full(db.string(), "");
        for (int h = 0; h < 3000; ++h) ASSERT_TRUE(full.upsert(block(h, std::string(64, static_cast<char>('a' + h % 6)))));
    }
    ASSERT_FALSE(fs::exists(db.string() + "-wal")) << "closed cleanly";
    fs::resize_file(db, fs::file_size(db) / 2);
}

// A valid SQLite file whose explorer_blocks table has other columns, so the file opens but does
// not match the cache's schema.
void wrongSchema(const fs::path& db) {
    fs::create_directories(db.parent_path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "CREATE TABLE explorer_blocks (id INTEGER PRIMARY KEY, payload BLOB)", nullptr, nullptr, nullptr);
    sqlite3_exec(other, "INSERT INTO explorer_blocks (payload) VALUES (x'00ff')", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

void wrongMetaSchema(const fs::path& db) {
    fs::create_directories(db.parent_path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "CREATE TABLE explorer_cache_meta (name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// Returns only the permission bits, or 0 when stat fails, so a missing file never passes as 0600.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
}

TEST_F(BlockCache, ADamagedFileIsSetAsideOnceAndAFreshCacheStarts) {
    const Damage cases[] = {
        {"random bytes", randomBytes},
        {"truncated", truncated},
        {"another table of that name", wrongSchema},
        {"another meta table", wrongMetaSchema},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "cfg");
        c.make(db());
        // A failed ASSERT inside a helper returns only from that helper, so the test checks here
        // and stops.
        if (::testing::Test::HasFatalFailure()) return;
        const std::string damagedBytes = test::readFile(db());
        log.clear();

        // Frame n stores height 50 - n % 10, which cycles through 50 down to 41. That gives 10
        // distinct rows, while checkTip and loadRange run alongside the writes on every frame.
        auto cache = make();
        // The page reads and writes every frame: a thousand frames of it.
        for (int frame = 0; frame < 1000; ++frame) {
            cache->checkTip(50, kX);
            cache->loadRange(41, 50);
            cache->upsert(block(50 - frame % 10, kY));
        }
        EXPECT_EQ(cache->count(), 10) << "rows fill in";
        // The replacement cache lives in a file on disk, not in memory.
        EXPECT_FALSE(cache->inMemory());
        EXPECT_EQ(log.lines().size(), 1u) << "one line, whatever was tried";
        ASSERT_TRUE(log.containsText("Explorer block cache was damaged (")) << c.what;

        std::vector<fs::path> kept;
        // Files whose names contain -wal or -shm are skipped, so exactly one set-aside database
        // must remain.
        for (const auto& entry : fs::directory_iterator(db().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("explorer_blocks.sqlite.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                kept.push_back(entry.path());
            }
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(test::readFile(kept.front()), damagedBytes) << "the damaged file is kept as it was";
        EXPECT_TRUE(log.containsText(kept.front().string()));
        // The notice carries the set-aside path, and once taken it is empty.
        const auto notice = cache->takeReplacedNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(*notice, kept.front().string());
        EXPECT_FALSE(cache->takeReplacedNotice()) << "told once";

        // The fresh file is an ordinary cache, owner-only with its log files.
        EXPECT_EQ(modeOf(db()), 0600u);
        EXPECT_EQ(modeOf(db().string() + "-wal"), 0600u);
        EXPECT_EQ(modeOf(db().string() + "-shm"), 0600u);
        // Closing and reopening the fresh file finds the 10 rows and adds no log line.
        cache.reset();
        auto again = make();
        EXPECT_EQ(again->count(), 10);
        EXPECT_EQ(log.lines().size(), 1u) << "reopening finds nothing wrong";
    }
}

// New files and their -wal and -shm companions are created with mode 0600.
TEST_F(BlockCache, TheFilesAreOwnerOnlyAndWiderOnesAreTightened) {
    {
        auto cache = make();
        ASSERT_TRUE(cache->upsert(block(3, kX)));
        EXPECT_EQ(modeOf(db()), 0600u);
        EXPECT_EQ(modeOf(db().string() + "-wal"), 0600u);
        EXPECT_EQ(modeOf(db().string() + "-shm"), 0600u);
    }
    // What an older build left: readable by everyone.
    fs::permissions(db(), fs::perms(0644));
    // An empty -shm file is made with wider permissions, and the reopen must tighten it too.
    test::writeFile(db().string() + "-shm", "");
    fs::permissions(db().string() + "-shm", fs::perms(0644));
    auto cache = make();
    EXPECT_EQ(cache->count(), 1);
    EXPECT_EQ(modeOf(db()), 0600u);
    EXPECT_EQ(modeOf(db().string() + "-shm"), 0600u);
    // Tightening permissions does not count as damage, so the file is not set aside.
    EXPECT_FALSE(log.containsText("damaged"));
}

}  // namespace
}  // namespace quorvex::ui
