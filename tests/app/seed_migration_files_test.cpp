// The adoption of a new seed wallet in a scratch node folder, with the node
// stop and start (and where a failure is needed, the copy) replaced.
#include "app/seed_migration_rules.h"
#include "app/seed_migration_tasks.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace rules = seed_migration_rules;
using seed_migration::AdoptOps;
using seed_migration::AdoptOutcome;

const std::string kWallet = "wallet.dat";
const std::string kStamp = "20261214-093000";
// The expected name of the set-aside legacy wallet: the wallet name, ".legacy-migrated-", the
// stamp and ".bak".
const std::string kBackup = "wallet.dat.legacy-migrated-20261214-093000.bak";

// The node folder holds the current wallet with the text "legacy", and the scratch folder holds
// the new wallet with "seed". Reading a file's text afterwards tells which wallet ended up where.
class AdoptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(node_.path());
        fs::create_directories(temp_ / "QUORVEX");
        qt::writeFile(node_ / kWallet, "legacy");
        qt::writeFile(temp_ / "QUORVEX" / "wallet.dat", "seed");
    }

    AdoptOps ops() {
        // Each node hook bumps its counter and returns the matching flag through the comma
        // operator. The file steps stay as realAdoptOps builds them, and single tests swap members
        // of o.files to force a failure.
        return seed_migration::realAdoptOps([this] { return ++stops_, stopWorks_; }, [this] { ++rescans_; },
                                            [this] { return closing_; }, [this] { return ++starts_, startWorks_; });
    }

    AdoptOutcome adopt(const AdoptOps& o) { return seed_migration::adoptSeedWallet(node_.str(), kWallet, temp_.str(), kStamp, o); }
    AdoptOutcome adopt() { return adopt(ops()); }

    std::string read(const std::string& name) { return qt::readFile(node_ / name); }
    bool exists(const std::string& name) { return fs::exists(node_ / name); }

    qt::TempDir node_;
    qt::TempDir temp_;
    int stops_ = 0, starts_ = 0, rescans_ = 0;
    bool stopWorks_ = true, startWorks_ = true, closing_ = false;
};

TEST_F(AdoptFiles, TheOldWalletIsKeptAndTheNewOneInstalledWithARescan) {
    const AdoptOutcome r = adopt();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(read(kWallet), "seed");
    EXPECT_EQ(read(kBackup), "legacy");
    // The installed wallet must be readable and writable by its owner alone, with every group and
    // other bit clear.
    EXPECT_EQ(fs::status(node_ / kWallet).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(stops_, 1);
    EXPECT_EQ(rescans_, 1);
    EXPECT_EQ(starts_, 1);
}

TEST_F(AdoptFiles, WithoutACurrentFileTheNewWalletIsCopiedIn) {
    fs::remove(node_ / kWallet);
    const AdoptOutcome r = adopt();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(read(kWallet), "seed");
    EXPECT_FALSE(exists(kBackup));
    // With no current wallet there is nothing to set aside, so no backup name with any stamp may
    // appear in the folder.
    for (const auto& e : fs::directory_iterator(node_.path())) {
        EXPECT_EQ(e.path().filename().string().find(".legacy-migrated-"), std::string::npos) << e.path();
    }
}

TEST_F(AdoptFiles, AFailedCopyMovesTheOldWalletBack) {
    AdoptOps o = ops();
    // The copy fails after the old wallet was renamed aside. The checks below therefore prove that
    // it was renamed back and that the backup name is gone.
    o.files.copy = [](const std::string&, const std::string&) { return false; };
    const AdoptOutcome r = adopt(o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, rules::kInstallFailed);
    EXPECT_EQ(read(kWallet), "legacy");
    EXPECT_FALSE(exists(kBackup));
    EXPECT_EQ(rescans_, 0);
    EXPECT_EQ(starts_, 1) << "the node comes back on the old wallet";
}

TEST_F(AdoptFiles, FailuresBeforeTheSwapChangeNothing) {
    struct Case {
        const char* what;
        bool stopWorks;
        bool newFile;
        bool renameWorks;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"the node does not stop", false, true, true, rules::kStopTimeout},
        {"no new wallet file", true, false, true, rules::kNewFileMissing},
        {"the old wallet cannot be set aside", true, true, false, rules::kBackupFailed},
    };
    // The cases share one fixture. starts_ is reset per case and the new wallet is rewritten at
    // the end, but rescans_ is never reset, so it must stay zero across all three. stopWorks_ is
    // set anew each time.
    for (const Case& c : cases) {
        stopWorks_ = c.stopWorks;
        if (!c.newFile) fs::remove(temp_ / "QUORVEX" / "wallet.dat");
        AdoptOps o = ops();
        if (!c.renameWorks) o.files.rename = [](const std::string&, const std::string&) { return false; };
        starts_ = 0;
        const AdoptOutcome r = adopt(o);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(read(kWallet), "legacy") << c.what;
        EXPECT_FALSE(exists(kBackup)) << c.what;
        EXPECT_EQ(starts_, 1) << c.what;
        EXPECT_EQ(rescans_, 0) << c.what;
        qt::writeFile(temp_ / "QUORVEX" / "wallet.dat", "seed");
    }
}

// A failed start does not undo the swap: the outcome stays ok and carries kNoRestart as its
// message.
TEST_F(AdoptFiles, ANodeThatDoesNotRestartStillCountsAsAdopted) {
    startWorks_ = false;
    const AdoptOutcome r = adopt();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, rules::kNoRestart);
    EXPECT_EQ(read(kWallet), "seed");
}

// While the program closes, the node is not started again, and the adoption still succeeds.
TEST_F(AdoptFiles, NoStartWhileTheProgramCloses) {
    closing_ = true;
    EXPECT_TRUE(adopt().ok);
    EXPECT_EQ(starts_, 0);
}

// A std::exception's text is appended to "Migration failed: ". Any other thrown value gives
// kFailedUnexpected. Either way the legacy wallet stays in place.
TEST_F(AdoptFiles, AnExceptionFailsTheAdoption) {
    AdoptOps o = ops();
    o.files.stopNode = []() -> bool { throw std::runtime_error("disk gone"); };
    AdoptOutcome r = adopt(o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Migration failed: disk gone");
    o.files.stopNode = []() -> bool { throw 7; };
    r = adopt(o);
    EXPECT_EQ(r.message, rules::kFailedUnexpected);
    EXPECT_EQ(read(kWallet), "legacy");
}

}  // namespace
}  // namespace quorvex
