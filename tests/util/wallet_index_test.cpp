// Wallet index: equality rule, strict loading, file form, extra folders and
// the keeping of a file that could not be read.
#include "util/platform.h"
#include "util/wallet_index.h"

#include "log_capture.h"
#include "store_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using quorvex::WalletIndex;
using quorvex::WalletIndexEntry;
namespace qt = quorvex::test;

namespace {

WalletIndexEntry walletEntry(const std::string& file) {
    WalletIndexEntry e;
    e.file = file;
    e.name = file;
    return e;
}

class WalletIndexTest : public ::testing::Test {
protected:
    WalletIndexTest() : home_(tmp_.path()) {}

    std::string file() const { return WalletIndex::getDefaultPath(); }
    void writeIndex(const std::string& text) { qt::writeStore(file(), text); }
    bool loggedPrefix(const std::string& prefix) { return log_.hasPrefix(prefix); }
    void clearLog() { log_.clear(); }
    std::vector<std::string> corruptCopies() { return qt::corruptCopiesOf(file()); }

    qt::TempDir tmp_;
    qt::ScopedHome home_;
    qt::LogCapture log_;
};

} // namespace

TEST_F(WalletIndexTest, FreshEntryDefaults) {
    WalletIndexEntry e;
    EXPECT_EQ(e.balance, -1.0);
    EXPECT_EQ(e.addresses, -1);
    EXPECT_EQ(e.lastOpened, 0);
    EXPECT_EQ(e.size, 0);
    EXPECT_FALSE(e.syncedHere);
    EXPECT_EQ(file(), quorvex::util::Platform::getConfigDir() + "wallets.json");
}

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
    EXPECT_EQ(index.find("Second.dat"), nullptr);

    index.entries[0].balance = std::nan("");
    auto same = index.entries[0];
    EXPECT_TRUE(index.upsert(same));
    EXPECT_TRUE(index.upsert(same));
}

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
    EXPECT_TRUE(loggedPrefix("Wallet index loaded: 1 wallets, 1 extra folders\n"));
}

TEST_F(WalletIndexTest, EmptyIndexIsWrittenWithEmptyArrays) {
    WalletIndex index;
    ASSERT_TRUE(index.save());
    EXPECT_EQ(qt::readFile(file()), "{\n  \"entries\": [],\n  \"extraFolders\": []\n}");
}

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

TEST_F(WalletIndexTest, LoadingRules) {
    struct Case {
        std::string json;
        bool ok;
        std::size_t wallets;
        std::size_t folders;
    };
    const std::vector<Case> cases = {
        {R"({"entries":[{"file":""},{"name":"x"},{"file":"a.dat"}]})", true, 1, 0},
        {R"({"entries":[{"file":"a.dat"},"text",{"file":"b.dat"}],"extraFolders":["/x"]})", false, 1, 0},
        {R"({"entries":[{"file":"a.dat","syncedHere":1}]})", false, 0, 0},
        {R"({"entries":[{"file":"a.dat","name":null}]})", false, 0, 0},
        {R"({"entries":[{"file":"a.dat","size":"12"}]})", false, 0, 0},
        {R"({"extraFolders":["", 5, "/same", "/same"]})", true, 0, 2},
        {R"({"entries":[{"file":"a.dat"}]} and then some text)", true, 1, 0},
        {R"([{"file":"a.dat"}])", true, 0, 0},
        {"", false, 0, 0},
        {"{\"entries\": [", false, 0, 0},
    };
    for (const auto& c : cases) {
        writeIndex(c.json);
        clearLog();
        WalletIndex index;
        index.extraFolders.push_back("stale");
        EXPECT_EQ(index.load(), c.ok) << c.json;
        EXPECT_EQ(index.entries.size(), c.wallets) << c.json;
        EXPECT_EQ(index.extraFolders.size(), c.folders) << c.json;
        const std::string expected = c.ok ? "Wallet index loaded: " + std::to_string(c.wallets) + " wallets, " +
                                                std::to_string(c.folders) + " extra folders\n"
                                          : std::string("Error loading wallet index: ");
        EXPECT_TRUE(loggedPrefix(expected)) << c.json;
    }
}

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

TEST_F(WalletIndexTest, ExtraFolderRules) {
    WalletIndex index;
    EXPECT_FALSE(index.addExtraFolder(""));
    EXPECT_TRUE(index.addExtraFolder("/data/Wallets"));
    EXPECT_FALSE(index.addExtraFolder("/data/Wallets"));
    EXPECT_TRUE(index.addExtraFolder("/data/wallets"));
    EXPECT_TRUE(index.addExtraFolder("/data/Wallets/"));
    EXPECT_FALSE(index.removeExtraFolder("/nowhere"));

    index.extraFolders = {"/a", "/b", "/a"};
    EXPECT_TRUE(index.removeExtraFolder("/a"));
    EXPECT_EQ(index.extraFolders, (std::vector<std::string>{"/b", "/a"}));
}

TEST_F(WalletIndexTest, UnreadableFileIsKeptBeforeTheFirstSave) {
    const std::string content = R"({"entries":[{"file":"a.dat","scopeId":"w:00"},42,{"file":"b.dat"}]})";
    writeIndex(content);
    WalletIndex index;
    EXPECT_FALSE(index.load());
    EXPECT_EQ(index.entries.size(), 1u);
    EXPECT_TRUE(corruptCopies().empty());

    ASSERT_TRUE(index.save());
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(qt::readFile(copies[0]), content);
    EXPECT_TRUE(loggedPrefix("Wallet index: unreadable file kept as "));

    ASSERT_TRUE(index.save());
    EXPECT_EQ(corruptCopies().size(), 1u);
}

TEST_F(WalletIndexTest, FailedWriteIsLogged) {
    qt::writeFile(tmp_.path() / "occupied", "x");
    WalletIndex index;
    index.path = (tmp_.path() / "occupied" / "wallets.json").string();
    index.upsert(walletEntry("a.dat"));
    EXPECT_FALSE(index.save());
    EXPECT_EQ(index.entries.size(), 1u);
    EXPECT_TRUE(loggedPrefix("Could not write wallet index: " + index.path + "\n"));
}
