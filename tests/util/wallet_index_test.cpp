// Wallet index: equality rule, loading member by member, file form, extra
// folders and the keeping of a file that could not be read.
#include "util/bounded_read.h"
#include "util/platform.h"
#include "util/store_file.h"
#include "util/wallet_index.h"

#include "log_capture.h"
#include "store_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using quorvex::WalletIndex;
using quorvex::WalletIndexEntry;
namespace qt = quorvex::test;

namespace {

// Builds the smallest entry the tests store: the file name doubles as the display name, and every
// other member keeps the defaults that FreshEntryDefaults pins down.
WalletIndexEntry walletEntry(const std::string& file) {
    WalletIndexEntry e;
    e.file = file;
    e.name = file;
    return e;
}

// Each test runs against a fresh temporary folder used as home, so the default index path and any
// copies set aside land inside it. The captured log lets the tests check the exact messages a load
// or save writes.
class WalletIndexTest : public ::testing::Test {
protected:
    // home_ is built from tmp_.path(), which works only because tmp_ is declared, and so
    // constructed, before home_.
    WalletIndexTest() : home_(tmp_.path()) {}

    std::string file() const { return WalletIndex::getDefaultPath(); }
    void writeIndex(const std::string& text) { qt::writeStore(file(), text); }
    bool loggedPrefix(const std::string& prefix) { return log_.hasPrefix(prefix); }
    void clearLog() { log_.clear(); }
    // Lists the copies a load has set aside next to the index file. Tests count them to tell
    // whether a load kept a copy, moved the file aside, or did neither.
    std::vector<std::string> corruptCopies() { return qt::corruptCopiesOf(file()); }

    qt::TempDir tmp_;
    qt::ScopedHome home_;
    qt::LogCapture log_;
};

} // namespace

TEST_F(WalletIndexTest, FreshEntryDefaults) {
    WalletIndexEntry e;
    // A balance and address count of -1 mean the wallet has never been seen; other tests expect
    // unreadable or non-finite balances to fall back to the same value.
    EXPECT_EQ(e.balance, -1.0);
    EXPECT_EQ(e.addresses, -1);
    EXPECT_EQ(e.lastOpened, 0);
    EXPECT_EQ(e.size, 0);
    EXPECT_FALSE(e.syncedHere);
    EXPECT_EQ(file(), quorvex::util::Platform::getConfigDir() + "wallets.json");
}

// upsert returns true only when the stored index actually changed: a new file is appended at the
// end, a known file is replaced in place, and an identical entry changes nothing.
TEST_F(WalletIndexTest, UpsertReportsOnlyRealChanges) {
    WalletIndex index;
    auto e = walletEntry("wallet.dat");
    e.balance = 12.5;
    EXPECT_TRUE(index.upsert(e));
    EXPECT_FALSE(index.upsert(e));

    e.lastOpened += 1;
    e.name = "Main";
    EXPECT_TRUE(index.upsert(e));
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].name, "Main");
    EXPECT_EQ(index.entries[0].lastOpened, 1);

    EXPECT_TRUE(index.upsert(walletEntry("second.dat")));
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[1].file, "second.dat");
    EXPECT_EQ(index.find("second.dat"), &index.entries[1]);
    // find matches the file name exactly, so a different letter case finds nothing.
    EXPECT_EQ(index.find("Second.dat"), nullptr);

    // NaN compares unequal to itself, so an entry holding it never equals its own copy, and each
    // upsert of that copy reports a change.
    index.entries[0].balance = std::nan("");
    auto same = index.entries[0];
    EXPECT_TRUE(index.upsert(same));
    EXPECT_TRUE(index.upsert(same));
}

// save writes the keys of each object in alphabetical order with a two-space indent and no
// trailing newline. -1.0 keeps its decimal point, and a size of 5368709120, beyond 32 bits, is
// written whole.
TEST_F(WalletIndexTest, SaveWritesAllKeysSortedAndLoadReadsThemBack) {
    WalletIndex index;
    auto e = walletEntry("wallet.dat");
    e.name = "Main wället";
    e.identity = std::string(64, 'a');
    e.scopeId = "w:0123456789abcdef0123456789abcdef";
    e.balance = -1.0;
    e.addresses = 3;
    e.lastOpened = 1700000000;
    e.size = 5368709120;
    e.syncedHere = true;
    index.upsert(e);
    index.addExtraFolder("/data/wallets");
    ASSERT_TRUE(index.save());
    const std::string expected =
        "{\n"
        "  \"entries\": [\n"
        "    {\n"
        "      \"addresses\": 3,\n"
        "      \"balance\": -1.0,\n"
        "      \"file\": \"wallet.dat\",\n"
        "      \"identity\": \"" + std::string(64, 'a') + "\",\n"
        "      \"lastOpened\": 1700000000,\n"
        "      \"name\": \"Main wället\",\n"
        "      \"scopeId\": \"w:0123456789abcdef0123456789abcdef\",\n"
        "      \"size\": 5368709120,\n"
        "      \"syncedHere\": true\n"
        "    }\n"
        "  ],\n"
        "  \"extraFolders\": [\n"
        "    \"/data/wallets\"\n"
        "  ]\n"
        "}";
    EXPECT_EQ(qt::readFile(file()), expected);
    EXPECT_FALSE(loggedPrefix("Wallet index"));  // a good save is silent

    WalletIndex again;
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.entries.size(), 1u);
    const auto& r = again.entries[0];
    EXPECT_EQ(r.name, e.name);
    EXPECT_EQ(r.identity, e.identity);
    EXPECT_EQ(r.scopeId, e.scopeId);
    EXPECT_EQ(r.size, e.size);
    EXPECT_TRUE(r.syncedHere);
    EXPECT_EQ(again.extraFolders, std::vector<std::string>{"/data/wallets"});
    // A successful load logs the wallet and extra-folder counts it ended with.
    EXPECT_TRUE(loggedPrefix("Wallet index loaded: 1 wallets, 1 extra folders\n"));
}

TEST_F(WalletIndexTest, EmptyIndexIsWrittenWithEmptyArrays) {
    WalletIndex index;
    ASSERT_TRUE(index.save());
    EXPECT_EQ(qt::readFile(file()), "{\n  \"entries\": [],\n  \"extraFolders\": []\n}");
}

// An infinite balance is written as -1.0 and reads back as never seen. The second entry shows that
// the rest of the file still loads after it.
TEST_F(WalletIndexTest, NonFiniteBalanceIsStoredAsNeverSeen) {
    WalletIndex index;
    auto e = walletEntry("wallet.dat");
    e.balance = std::numeric_limits<double>::infinity();
    index.upsert(e);
    index.upsert(walletEntry("after.dat"));
    ASSERT_TRUE(index.save());
    WalletIndex again;
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.entries.size(), 2u);
    EXPECT_EQ(again.entries[0].balance, -1.0);
}

// What a load keeps of each file: a member it cannot use costs that member
// (a copy of the file as it was is kept and the index saved without it); a
// file of another form, or one that is no JSON, is set aside whole.
TEST_F(WalletIndexTest, LoadingRules) {
    // Nothing: the file is left as written and no copy exists. Copy: the original is copied aside
    // and the index rewritten without the members it could not use. Whole: the file itself is
    // moved aside and the load fails.
    enum class Kept { Nothing, Copy, Whole };
    struct Case {
        std::string json;
        bool ok;
        std::size_t wallets;
        std::size_t folders;
        Kept kept;
    };
    // Entries with an empty or missing file name, trailing text after the JSON and members the
    // loader does not know are all dropped without keeping a copy. An entries member that is an
    // object rather than an array fails the load, yet the extra folders are still read.
    const std::vector<Case> cases = {
        {R"({"entries":[{"file":""},{"name":"x"},{"file":"a.dat"}]})", true, 1, 0, Kept::Nothing},
        {R"({"entries":[{"file":"a.dat"},"text",{"file":"b.dat"}],"extraFolders":["/x"]})", true, 2, 1, Kept::Copy},
        {R"({"entries":[{"file":"a.dat","syncedHere":1}]})", true, 1, 0, Kept::Copy},
        {R"({"entries":[{"file":"a.dat","name":null}]})", true, 1, 0, Kept::Copy},
        {R"({"entries":[{"file":"a.dat","size":"12"}]})", true, 1, 0, Kept::Copy},
        {R"({"entries":[{"file":"a.dat","balance":"1.5"},{"file":7},{"file":"b.dat","lastOpened":1e400}]})", true, 2,
         0, Kept::Copy},
        {R"({"entries":[{"file":"a.dat","name":[[[["deep"]]]]}]})", true, 1, 0, Kept::Copy},
        {R"({"extraFolders":["", 5, "/same", "/same"]})", true, 0, 2, Kept::Copy},
        {R"({"entries":[{"file":"a.dat"}],"extraFolders":{"a":"/x"}})", true, 1, 0, Kept::Copy},
        {"{\"entries\":[{\"file\":\"a.dat\",\"name\":\"Jos\xE9\"}]}", true, 1, 0, Kept::Copy},
        {R"({"entries":[{"file":"a.dat"}]} and then some text)", true, 1, 0, Kept::Nothing},
        {R"({"entries":[{"file":"a.dat","colour":{"of":"a newer version"}}],"sorted":"name"})", true, 1, 0,
         Kept::Nothing},
        {R"({})", true, 0, 0, Kept::Nothing},
        {R"([{"file":"a.dat"}])", false, 0, 0, Kept::Whole},
        {"null", false, 0, 0, Kept::Whole},
        {"12", false, 0, 0, Kept::Whole},
        {R"({"entries":{"a":{"file":"a.dat"}},"extraFolders":["/x"]})", false, 0, 1, Kept::Whole},
        {R"({"wallets":[{"file":"a.dat"}]})", false, 0, 0, Kept::Whole},
        {"", false, 0, 0, Kept::Whole},
        {"{\"entries\": [", false, 0, 0, Kept::Whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Copies left by the previous case are removed so that each case counts only its own.
        for (const auto& copy : corruptCopies()) std::filesystem::remove(copy);
        writeIndex(c.json);
        clearLog();
        WalletIndex index;
        // A stale folder is put in first; the expected counts leave it out, so load must replace
        // extraFolders rather than append to it.
        index.extraFolders.push_back("stale");
        EXPECT_EQ(index.load(), c.ok);
        EXPECT_EQ(index.entries.size(), c.wallets);
        EXPECT_EQ(index.extraFolders.size(), c.folders);
        EXPECT_TRUE(loggedPrefix(c.ok ? "Wallet index loaded: " + std::to_string(c.wallets) + " wallets, " +
                                            std::to_string(c.folders) + " extra folders\n"
                                      : std::string("Error loading wallet index: ")));

        bool whole = false;
        // takeKeptAside reports the kept path once and sets whole when the file itself was moved;
        // the next call returns nothing.
        const std::optional<std::string> told = index.takeKeptAside(&whole);
        EXPECT_FALSE(index.takeKeptAside().has_value()) << "told once";
        const auto copies = corruptCopies();
        if (c.kept == Kept::Nothing) {
            EXPECT_TRUE(copies.empty());
            EXPECT_FALSE(told.has_value());
            EXPECT_EQ(qt::readFile(file()), c.json) << "not written";
            continue;
        }
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(qt::readFile(copies[0]), c.json) << "the file as it was";
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(*told, copies[0]);
        EXPECT_EQ(whole, c.kept == Kept::Whole);
        if (c.kept == Kept::Whole) {
            EXPECT_FALSE(std::filesystem::exists(file())) << "moved aside";
            continue;
        }
        // Saved at once without what it could not read: the next load has
        // nothing more to keep and finds the same index.
        WalletIndex again;
        clearLog();
        EXPECT_TRUE(again.load());
        EXPECT_EQ(again.entries.size(), c.wallets);
        EXPECT_EQ(again.extraFolders, index.extraFolders);
        EXPECT_FALSE(again.takeKeptAside().has_value());
        EXPECT_EQ(corruptCopies().size(), 1u);
    }
}

// One wrongly typed member costs that member: the wallet keeps its name,
// scope key and every other member, and so do the other wallets.
TEST_F(WalletIndexTest, OneBadMemberCostsThatMemberOnly) {
    const std::string key = "w:0123456789abcdef0123456789abcdef";
    // Five members are unusable: the string balance, the addresses value of 1e400, the null name,
    // the numeric identity and the object in extraFolders. The log counts exactly those five.
    writeIndex(R"({"entries":[{"file":"wallet.dat","name":"Savings","scopeId":")" + key +
               R"(","balance":"1.5","addresses":1e400,"lastOpened":1700000000,"size":2048,"syncedHere":true},
                               {"file":"b.dat","name":null,"identity":5,"balance":2.5}],
               "extraFolders":["/data/wallets", {"path":"/elsewhere"}]})");
    WalletIndex index;
    ASSERT_TRUE(index.load());
    EXPECT_TRUE(loggedPrefix("Wallet index: left out 5 member(s) that could not be read\n"));
    ASSERT_EQ(index.entries.size(), 2u);
    const WalletIndexEntry& a = index.entries[0];
    EXPECT_EQ(a.file, "wallet.dat");
    EXPECT_EQ(a.name, "Savings");
    EXPECT_EQ(a.scopeId, key);
    EXPECT_EQ(a.balance, -1.0) << "never seen";
    EXPECT_EQ(a.addresses, -1);
    EXPECT_EQ(a.lastOpened, 1700000000);
    EXPECT_EQ(a.size, 2048);
    EXPECT_TRUE(a.syncedHere);
    const WalletIndexEntry& b = index.entries[1];
    EXPECT_EQ(b.name, "b.dat") << "the file name stands in";
    EXPECT_EQ(b.identity, "");
    EXPECT_EQ(b.balance, 2.5);
    EXPECT_EQ(index.extraFolders, std::vector<std::string>{"/data/wallets"});
}

// A whole-number balance reads as 3.0. Fractional size and lastOpened are truncated toward zero,
// so 1.9 becomes 1 and -2.7 becomes -2. Absent members take their defaults, and a missing name
// falls back to the file name.
TEST_F(WalletIndexTest, NumbersAndDefaultsOnLoad) {
    writeIndex(R"({"entries":[{"file":"a.dat","balance":3,"size":1.9,"lastOpened":-2.7},{"file":"b.dat"}]})");
    WalletIndex index;
    ASSERT_TRUE(index.load());
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[0].balance, 3.0);
    EXPECT_EQ(index.entries[0].size, 1);
    EXPECT_EQ(index.entries[0].lastOpened, -2);
    const auto& b = index.entries[1];
    EXPECT_EQ(b.name, "b.dat");
    EXPECT_TRUE(b.identity.empty());
    EXPECT_TRUE(b.scopeId.empty());
    EXPECT_EQ(b.balance, -1.0);
    EXPECT_EQ(b.addresses, -1);
    EXPECT_EQ(b.lastOpened, 0);
    EXPECT_EQ(b.size, 0);
    EXPECT_FALSE(b.syncedHere);
}

// An empty folder and an exact repeat are refused. The comparison is case-sensitive and treats a
// trailing slash as different, so three spellings of one path are all accepted.
TEST_F(WalletIndexTest, ExtraFolderRules) {
    WalletIndex index;
    EXPECT_FALSE(index.addExtraFolder(""));
    EXPECT_TRUE(index.addExtraFolder("/data/Wallets"));
    EXPECT_FALSE(index.addExtraFolder("/data/Wallets"));
    EXPECT_TRUE(index.addExtraFolder("/data/wallets"));
    EXPECT_TRUE(index.addExtraFolder("/data/Wallets/"));
    EXPECT_FALSE(index.removeExtraFolder("/nowhere"));

    // removeExtraFolder drops only the first match and returns false when nothing matches.
    index.extraFolders = {"/a", "/b", "/a"};
    EXPECT_TRUE(index.removeExtraFolder("/a"));
    EXPECT_EQ(index.extraFolders, (std::vector<std::string>{"/b", "/a"}));
}

// A file that is there but cannot be read is set aside whole at once; one
// that cannot even be moved is never saved over.
TEST_F(WalletIndexTest, UnreadableFileIsSetAsideAndNeverSavedOver) {
    const std::string content = R"({"entries":[{"file":"a.dat","scopeId":"w:00"}],"extraFolders":["/x"]})";
    // The destructor resets both testing hooks even when an ASSERT ends the test early, so later
    // tests read files normally.
    struct Restore {
        ~Restore() {
            quorvex::util::failSetAsideForTesting(0);
            quorvex::util::clearUnreadableForTesting();
        }
    } restore;

    writeIndex(content);
    // The file exists but reads as unreadable: load fails, keeps a byte-for-byte copy, reports it
    // as moved whole, and a later save writes a fresh index without making a second copy.
    quorvex::util::simulateUnreadableForTesting(file());
    WalletIndex index;
    EXPECT_FALSE(index.load());
    EXPECT_TRUE(index.entries.empty());
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(qt::readFile(copies[0]), content);
    EXPECT_TRUE(loggedPrefix("Wallet index: unreadable file kept as " + copies[0]));
    bool whole = false;
    EXPECT_EQ(index.takeKeptAside(&whole), std::optional<std::string>(copies[0]));
    EXPECT_TRUE(whole);
    ASSERT_TRUE(index.save());
    EXPECT_EQ(corruptCopies().size(), 1u);
    quorvex::util::clearUnreadableForTesting();
    for (const auto& copy : corruptCopies()) std::filesystem::remove(copy);

    writeIndex(content);
    quorvex::util::simulateUnreadableForTesting(file());
    // With the move also failing, takeKeptAside names the original path, and save refuses to write
    // over it, leaving the content intact and no copy behind.
    quorvex::util::failSetAsideForTesting(EPERM);
    WalletIndex stuck;
    EXPECT_FALSE(stuck.load());
    EXPECT_EQ(stuck.takeKeptAside(), std::optional<std::string>(file())) << "named where it stays";
    stuck.upsert(walletEntry("b.dat"));
    EXPECT_FALSE(stuck.save());
    EXPECT_EQ(qt::readFile(file()), content) << "never written over";
    EXPECT_TRUE(corruptCopies().empty());
}

TEST_F(WalletIndexTest, FailedWriteIsLogged) {
    // A plain file stands where the index expects a folder, so writing inside it fails. The
    // entries stay in memory and the failing path is logged.
    qt::writeFile(tmp_.path() / "occupied", "x");
    WalletIndex index;
    index.path = (tmp_.path() / "occupied" / "wallets.json").string();
    index.upsert(walletEntry("a.dat"));
    EXPECT_FALSE(index.save());
    EXPECT_EQ(index.entries.size(), 1u);
    EXPECT_TRUE(loggedPrefix("Could not write wallet index: " + index.path + "\n"));
}
