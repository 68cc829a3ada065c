// The wallets dialog's listing in scratch folders, the probe loop's read
// budget with stand-in readers, and the link that opens an outside wallet.
#include "ui/pages/wallets/wallets_listing.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex::ui::wallets {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

// Sorts the row names so the expectations below hold whatever order the listing functions append
// rows in.
std::vector<std::string> names(const std::vector<WalletRow>& rows) {
    std::vector<std::string> out;
    for (const WalletRow& r : rows) out.push_back(r.name);
    std::sort(out.begin(), out.end());
    return out;
}

// Of five files and one folder whose name ends in .dat, only the two plain wallet names pass the
// data-folder filter; the external-link name, the node file and the backup are dropped.
TEST(WalletsListing, DataFolderKeepsWalletFilesOnly) {
    qt::TempDir dir;
    for (const char* n : {"wallet.dat", "wallet-savings.dat", "wallet-ip-1a2b3c4d.dat", "peers.dat", "wallet.1700000000.bak"}) {
        qt::writeFile(dir / n, "x");
    }
    // A directory named like a wallet file must not become a row, so the listing has to check the
    // entry type as well as the name.
    fs::create_directories(dir / "walletdir.dat");
    std::vector<WalletRow> rows;
    // seen is shared by every listing call of one scan; the repeats test shows it keeps a path
    // from being listed twice.
    std::unordered_set<std::string> seen;
    listDataFolder(dir.str(), rows, seen);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"wallet-savings.dat", "wallet.dat"}));
    for (const WalletRow& r : rows) {
        EXPECT_TRUE(r.inDataDir);
        // One byte because each file was written with the single character "x".
        EXPECT_EQ(r.sizeBytes, 1u);
        // Compared against fs::canonical so the check holds even when the scratch folder sits
        // under a linked path.
        EXPECT_EQ(r.canonicalPath, fs::canonical(dir / r.name).string());
    }
}

TEST(WalletsListing, ExtraFolderWalksButSkipsNodeFilesAndFolders) {
    qt::TempDir dir;
    qt::writeFile(dir / "backup.dat", "x");
    qt::writeFile(dir / "my-wallet.dat", "x");
    qt::writeFile(dir / "mempool.dat", "x");
    qt::writeFile(dir / "blk00000.dat", "x");
    fs::create_directories(dir / "blocks");
    qt::writeFile(dir / "blocks" / "inblocks.dat", "x");
    fs::create_directories(dir / "chainstate");
    qt::writeFile(dir / "chainstate" / "instate.dat", "x");
    fs::create_directories(dir / "old" / "deeper");
    qt::writeFile(dir / "old" / "deeper" / "nested.dat", "x");
    // Depth 8 is never entered.
    fs::path deep = dir.path();
    // Nine folders d0 to d8 are nested; toodeep.dat is inside d8, the folder at depth 8 when the
    // top folder's children count as depth 0.
    for (int i = 0; i < 9; ++i) deep /= "d" + std::to_string(i);
    fs::create_directories(deep);
    qt::writeFile(deep / "toodeep.dat", "x");
    // A link to a folder is neither a file nor walked.
    qt::TempDir elsewhere;
    qt::writeFile(elsewhere / "linked.dat", "x");
    // The link is named link.dat so its name alone would pass the filter; neither it nor
    // linked.dat behind it may appear.
    fs::create_directory_symlink(elsewhere.path(), dir / "link.dat");

    std::vector<WalletRow> rows;
    std::unordered_set<std::string> seen;
    listExtraFolder(dir.str(), rows, seen);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"backup.dat", "my-wallet.dat", "nested.dat"}));
    for (const WalletRow& r : rows) EXPECT_FALSE(r.inDataDir);
}

// Folders are entered down to depth 7 (0 for the folder's own children): a
// wallet inside a folder at depth 6 or 7 is listed, one inside depth 8 not.
TEST(WalletsListing, FoldersAreEnteredDownToDepthSeven) {
    // entered is the expectation for both the predicate entersFolderAt and the actual walk, so the
    // two are held to agree.
    struct Case {
        int folderDepth;
        bool entered;
    };
    const Case cases[] = {{0, true}, {6, true}, {7, true}, {8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderDepth);
        EXPECT_EQ(entersFolderAt(c.folderDepth), c.entered);
        qt::TempDir dir;
        fs::path folder = dir.path();
        // The loop runs folderDepth + 1 times: for folderDepth 7 it makes d0 to d7, and inside.dat
        // lands in d7, the folder at depth 7.
        for (int depth = 0; depth <= c.folderDepth; ++depth) folder /= "d" + std::to_string(depth);
        fs::create_directories(folder);
        qt::writeFile(folder / "inside.dat", "x");
        std::vector<WalletRow> rows;
        std::unordered_set<std::string> seen;
        listExtraFolder(dir.str(), rows, seen);
        EXPECT_EQ(names(rows), c.entered ? std::vector<std::string>{"inside.dat"} : std::vector<std::string>{});
    }
}

// kMaxRows caps the total across all calls that share one rows vector, and the shared seen set
// drops a file already listed by an earlier call.
TEST(WalletsListing, RowsStopAtTwoHundredAndRepeatsShowOnce) {
    qt::TempDir data;
    qt::TempDir extra;
    qt::writeFile(data / "wallet.dat", "x");
    // 250 extra files plus the data-folder wallet give 251 candidates, more than the cap, so the
    // count must stop exactly at kMaxRows.
    for (int i = 0; i < 250; ++i) qt::writeFile(extra / ("w" + std::to_string(i) + ".dat"), "x");
    std::vector<WalletRow> rows;
    std::unordered_set<std::string> seen;
    listDataFolder(data.str(), rows, seen);
    // The data folder seen again through an extra folder: listed once, as the data-folder row.
    listExtraFolder(data.str(), rows, seen);
    // wallet.dat also passes the extra-folder filter, so only the seen set keeps the second pass
    // from adding it; the row that stays is the first one, still flagged inDataDir.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].inDataDir);
    listExtraFolder(extra.str(), rows, seen);
    EXPECT_EQ(rows.size(), kMaxRows);
    // Missing or non-folder paths give nothing.
    listExtraFolder("", rows, seen);
    listExtraFolder((data / "wallet.dat").string(), rows, seen);
    // The count is unchanged, so an empty path and a path to a plain file add no rows.
    EXPECT_EQ(rows.size(), kMaxRows);
}

// The readers record every call's path and cap. With three 300 MiB files first, each read is
// limited to kPerFileCap, and the small fourth file is not read at all, so the shared budget is
// used up by the first three.
TEST(WalletsListing, ProbeLoopKeepsToItsBudget) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    // Three 300 MiB wallets and a small fourth file.
    const std::map<std::string, std::uint64_t> sizes = {
        {"a.dat", 300 * kMiB}, {"b.dat", 300 * kMiB}, {"c.dat", 300 * kMiB}, {"d.dat", kMiB}};
    std::vector<std::pair<std::string, std::uint64_t>> summaries, probes;
    Readers readers;
    // Reports min(size, cap) bytes read and marks the summary complete only when the whole file
    // fits under the cap; hd is set exactly when the file is larger than the cap.
    readers.summarize = [&](const std::string& path, std::uint64_t cap) {
        summaries.emplace_back(path, cap);
        Readers::Summary s;
        const std::uint64_t size = sizes.at(path);
        s.bytesRead = std::min(size, cap);
        s.ok = true;
        s.complete = size <= cap;
        // detailed and keyCount 4 are set here, yet the assertions expect neither on the large
        // files: their summaries are incomplete, so the loop uses the probe's result and keeps
        // only the summary's hd marker.
        s.result.isWallet = s.result.complete = s.result.detailed = true;
        s.result.keyCount = 4;
        s.result.hd = size > cap;
        return s;
    };
    readers.probe = [&](const std::string& path, std::uint64_t cap) {
        probes.emplace_back(path, cap);
        Readers::Probe p;
        p.isBerkeleyDb = true;
        p.bytesScanned = std::min(sizes.at(path), cap);
        return p;
    };
    ProbeBatch batch;
    // One slot per row index used in work; the loop writes each result into the slot named by its
    // index.
    batch.results.resize(4);
    const WorkList work = {{"a.dat", 0}, {"b.dat", 1}, {"c.dat", 2}, {"d.dat", 3}};
    runProbeLoop(work, batch, readers);
    const std::vector<std::pair<std::string, std::uint64_t>> capped = {
        {"a.dat", kPerFileCap}, {"b.dat", kPerFileCap}, {"c.dat", kPerFileCap}};
    // Summaries and probes happen in work-list order, once per large file, each capped at
    // kPerFileCap.
    EXPECT_EQ(summaries, capped);
    EXPECT_EQ(probes, capped);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(batch.results[i].isWallet);
        EXPECT_FALSE(batch.results[i].detailed) << "probed, not summarized";
        EXPECT_TRUE(batch.results[i].hd) << "the summary's marker carries over";
        EXPECT_EQ(batch.results[i].keyCount, 0);
    }
    EXPECT_FALSE(batch.results[3].isWallet) << "no budget left: an empty result";
    EXPECT_EQ(batch.results[3].keyCount, 0);

    // A cancelled batch reads nothing more; a result for a row beyond the batch is dropped.
    summaries.clear();
    ProbeBatch cancelled;
    cancelled.results.resize(1);
    // Cancel is set before the loop starts, so it must be checked before the first read.
    cancelled.cancel.store(true);
    runProbeLoop(work, cancelled, readers);
    EXPECT_TRUE(summaries.empty());
    ProbeBatch small;
    // Row index 5 with an empty results vector: the loop must check the index against the batch
    // and drop the result rather than write it.
    runProbeLoop({{"d.dat", 5}}, small, readers);
    EXPECT_TRUE(small.results.empty());
}

// SetUp creates one outside wallet and computes its canonical path and link name; run links it
// into data_/node with either the real file operations or a set with some replaced.
class WalletLinks : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(outside_.path());
        qt::writeFile(outside_ / "cold.dat", "wallet");
        source_ = (outside_ / "cold.dat").string();
        canonical_ = canonicalPathOf(source_);
        // The link name comes from the canonical path, so one outside file maps to one link name
        // on every run.
        link_ = externalLinkName(canonical_);
    }
    LinkOutcome run(const LinkOps& ops = realLinkOps()) {
        // The new-link test never creates data_/node first, so linkInPlace makes that folder
        // itself when it is missing.
        return linkInPlace((data_ / "node").string(), source_, canonical_, link_, ops);
    }
    fs::path linkPath() const { return data_ / "node" / link_; }

    qt::TempDir data_;
    qt::TempDir outside_;
    std::string source_, canonical_, link_;
};

TEST_F(WalletLinks, ANewLinkIsTheSameFile) {
    EXPECT_EQ(run(), LinkOutcome::Linked);
    EXPECT_TRUE(fs::equivalent(linkPath(), source_));
    // Link count 2 means the source and the new name share one file; this needs both scratch
    // folders on one file system.
    EXPECT_EQ(fs::hard_link_count(source_), 2u) << "a hard link on one file system";
    // Again: the existing link is kept.
    EXPECT_EQ(run(), LinkOutcome::Linked);
    // Still 2: the second run neither adds another link nor fails on the name being taken.
    EXPECT_EQ(fs::hard_link_count(source_), 2u);
}

TEST_F(WalletLinks, AForeignFileIsLeftAlone) {
    fs::create_directories(data_ / "node");
    qt::writeFile(linkPath(), "someone else's");
    // A regular file holding the link name but not the same file as the source makes the run fail,
    // and its content is left as it was.
    EXPECT_EQ(run(), LinkOutcome::Failed);
    EXPECT_EQ(qt::readFile(linkPath()), "someone else's");
}

TEST_F(WalletLinks, AStaleSymbolicLinkIsReplaced) {
    fs::create_directories(data_ / "node");
    // A dangling symbolic link at the link name, pointing to a file that never existed.
    fs::create_symlink(outside_ / "gone.dat", linkPath());
    EXPECT_EQ(run(), LinkOutcome::Linked);
    EXPECT_TRUE(fs::equivalent(linkPath(), source_));
}

TEST_F(WalletLinks, AFailingHardLinkFallsBackToASymbolicLink) {
    LinkOps ops = realLinkOps();
    // Forcing the hard link to fail makes linkInPlace fall back to a symbolic link whose target
    // text is the canonical path, not the path as given.
    ops.hardLink = [](const std::string&, const std::string&) { return false; };
    EXPECT_EQ(run(ops), LinkOutcome::Linked);
    EXPECT_TRUE(fs::is_symlink(linkPath()));
    EXPECT_EQ(fs::read_symlink(linkPath()).string(), canonical_);
    // The same failing function is now used for the symbolic link too, so both methods fail; the
    // earlier link is removed first, since an existing link to the source counts as Linked.
    ops.symbolicLink = ops.hardLink;
    fs::remove(linkPath());
    EXPECT_EQ(run(ops), LinkOutcome::Failed);
    // symlink_status does not follow links, so this checks that not even a dangling link was left
    // behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(linkPath())));
}

TEST_F(WalletLinks, AVanishedSourceAsksForARescan) {
    // With the source gone the outcome is SourceMissing, kept apart from Failed so the caller can
    // tell the listing is out of date.
    fs::remove(source_);
    EXPECT_EQ(run(), LinkOutcome::SourceMissing);
}

}  // namespace
}  // namespace quorvex::ui::wallets
