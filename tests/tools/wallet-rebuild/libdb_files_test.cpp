// The reader on files written by libdb 5.3 itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <db.h>
#include <random>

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

// A database handle for edits the fixtures do not make: overwrites that
// change a value's size, deletes, and sorted duplicates.
class EditableDb {
public:
    EditableDb(const std::filesystem::path& path, std::uint32_t flags) {
        EXPECT_EQ(db_create(&db_, nullptr, 0), 0);
        db_->set_errfile(db_, nullptr);
        if (flags) db_->set_flags(db_, flags);
        db_->set_pagesize(db_, 512);
        EXPECT_EQ(db_->open(db_, nullptr, path.c_str(), "main", DB_BTREE, DB_CREATE, 0600), 0);
    }
    ~EditableDb() { db_->close(db_, 0); }
    void put(const std::string& k, const std::string& v) {
        DBT key = dbt(k), data = dbt(v);
        EXPECT_EQ(db_->put(db_, nullptr, &key, &data, 0), 0);
    }
    void erase(const std::string& k) {
        DBT key = dbt(k);
        EXPECT_EQ(db_->del(db_, nullptr, &key, 0), 0);
    }

private:
    static DBT dbt(const std::string& s) {
        DBT d;
        std::memset(&d, 0, sizeof d);
        d.data = const_cast<char*>(s.data());
        d.size = u_int32_t(s.size());
        return d;
    }
    DB* db_ = nullptr;
};

// Pages that went through splits, overwrites and deletes still pass the
// page checks whole: nothing libdb writes counts as damage.
TEST(WalletRebuildLibdbFiles, EditedPagesStayWhole) {
    std::map<std::string, std::string> live;
    std::mt19937 rng(99);
    TempDir dir;
    {
        EditableDb db(dir / "w.dat", 0);
        for (int round = 0; round < 6000; ++round) {
            std::string k = walletKey(round % 3 ? "ckey" : "tx", std::to_string(rng() % 1500));
            if (rng() % 4 == 0 && live.count(k)) {
                db.erase(k);
                live.erase(k);
            } else {
                std::string v(std::size_t(1 + rng() % 60), char('a' + rng() % 26));
                db.put(k, v);
                live[k] = v;
            }
        }
    }
    WalletReadResult r = wallet::readSourceWallet((dir / "w.dat").string(), wallet::kRebuildReadCap);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.skippedOverflow, 0);
    EXPECT_EQ(sorted(toRecords(r.records)), Records(live.begin(), live.end()));
}

TEST(WalletRebuildLibdbFiles, OnPageDuplicatesShareTheirKeyItem) {
    Records expected;
    TempDir dir;
    {
        EditableDb db(dir / "w.dat", DB_DUPSORT);
        for (int i = 0; i < 60; ++i) {
            std::string k = walletKey("name", std::to_string(i % 20)); // three each: few enough to stay on the page
            std::string v = "label " + std::to_string(i);
            db.put(k, v);
            expected.emplace_back(k, v);
        }
    }
    WalletReadResult r = wallet::readSourceWallet((dir / "w.dat").string(), wallet::kRebuildReadCap);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.skippedOverflow, 0);
    EXPECT_EQ(sorted(toRecords(r.records)), sorted(expected));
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
