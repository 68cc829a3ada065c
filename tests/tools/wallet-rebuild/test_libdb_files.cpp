// The reader on files written by libdb 5.3 itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "rebuild_reader.h"
#include "test_support.h"
#include "wallet_fixtures.h"

namespace quorvex::test {
namespace {

using wallet::WalletReadResult;

Records sorted(Records r) {
    std::sort(r.begin(), r.end());
    return r;
}

struct FileKind {
    const char* name;
    BdbFileOptions options;
};

const FileKind kKinds[] = {
    {"named main, little-endian", {"main", 1234, 0}},
    {"named main, big-endian", {"main", 4321, 0}},
    {"unnamed, little-endian", {"", 1234, 0}},
    {"unnamed, big-endian", {"", 4321, 0}},
    {"named main, 512-byte pages", {"main", 1234, 512}},
    {"named main, 64 KiB pages, big-endian", {"main", 4321, 65536}},
};

TEST(WalletRebuildLibdbFiles, EveryInlineRecordIsCopied) {
    Records records = sampleWalletRecords(3000);
    const std::string bigKey = walletKey("tx", "big");
    records.emplace_back(bigKey, std::string(20000, 'o')); // stored on overflow pages
    const int keyRecords = 600 + 600 + 1; // ckey, sapzkey, hdseed

    Records expected;
    for (const auto& r : records)
        if (r.first != bigKey) expected.push_back(r);
    expected = sorted(expected);

    TempDir dir;
    std::vector<Records> inWalkOrder;
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto path = dir / (std::string("w") + std::to_string(inWalkOrder.size()) + ".dat");
        writeBdbFile(path, records, kind.options);
        ASSERT_EQ(readBdbFile(path, kind.options.database).size(), records.size());

        WalletReadResult r = wallet::readSourceWallet(path.string(), wallet::kRebuildReadCap);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.skippedOverflow, 1);
        EXPECT_EQ(r.keyRecords, keyRecords);
        EXPECT_EQ(sorted(toRecords(r.records)), expected);
        inWalkOrder.push_back(toRecords(r.records));
    }
    // Same records, same tree shape: the byte order changes nothing, not even the order.
    EXPECT_EQ(inWalkOrder[0], inWalkOrder[1]);
    EXPECT_EQ(inWalkOrder[2], inWalkOrder[3]);
}

TEST(WalletRebuildLibdbFiles, WalkOrderIsLastChildFirst) {
    // Keys written in order fill leaves left to right; the walk reads the
    // rightmost leaf first, each leaf in key order.
    Records records;
    for (int i = 0; i < 400; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", i);
        records.emplace_back(key, std::string(30, 'v'));
    }
    TempDir dir;
    writeBdbFile(dir / "w.dat", records, {"main", 1234, 512});
    WalletReadResult r = wallet::readSourceWallet((dir / "w.dat").string(), wallet::kRebuildReadCap);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), records.size());
    const Records got = toRecords(r.records);
    // The leftmost leaf comes last: from "k00000" on, the records run to the end in order.
    auto first = std::find_if(got.begin(), got.end(), [](const Record& x) { return x.first == "k00000"; });
    ASSERT_NE(first, got.end());
    EXPECT_NE(first, got.begin());
    EXPECT_TRUE(std::is_sorted(first, got.end()));
    EXPECT_GT(got.front().first, got.back().first);
    EXPECT_LT(got[0].first, got[1].first);
}

TEST(WalletRebuildLibdbFiles, CapCutsALargeFile) {
    Records records = sampleWalletRecords(2000);
    TempDir dir;
    writeBdbFile(dir / "w.dat", records);
    WalletReadResult whole = wallet::readSourceWallet((dir / "w.dat").string(), wallet::kRebuildReadCap);
    ASSERT_TRUE(whole.ok);
    // Half the file: the meta page and part of the tree remain.
    std::uint64_t size = std::filesystem::file_size(dir / "w.dat");
    WalletReadResult half = wallet::readSourceWallet((dir / "w.dat").string(), size / 2);
    ASSERT_TRUE(half.ok);
    EXPECT_FALSE(half.complete);
    EXPECT_LT(half.records.size(), whole.records.size());
}

} // namespace
} // namespace quorvex::test
