// The file work of the wallet restore and rebuild in a scratch node folder,
// with the node stop (and where a failure is needed, a rename or the copy)
// replaced. The active wallet is wallet2.dat throughout; the rebuild runs the
// real rebuild tool, or a stand-in that claims success without writing a
// wallet.
#include "app/wallet_recovery_tasks.h"

#include "test_support.h"
#include "wallet_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using wallet_recovery::FileOps;
using wallet_recovery::TaskOutcome;

// The active wallet's file name. Every set-aside name in these tests starts from it or from the
// stamp.
const std::string kWallet = "wallet2.dat";
// The stamp is put into each set-aside name, e.g. kWallet + ".salvaged-" + kStamp + ".dat".
const std::string kStamp = "20260102-030405";

class RecoveryFiles : public ::testing::Test {
public:
    void SetUp() override {
        // The salvaged wallet is small; the node's backup of the original larger.
        qt::writeBdbFile(dir_ / kWallet, qt::sampleWalletRecords(5));
        // Two node backups are written, and the one with 400 records is the larger. Restore and
        // rebuild are expected to choose it over the 40-record one and over the 5-record active
        // file.
        qt::writeBdbFile(dir_ / "wallet.1700000000.bak", qt::sampleWalletRecords(400));
        qt::writeBdbFile(dir_ / "wallet.1600000000.bak", qt::sampleWalletRecords(40));
        // The database folder and the __db.* files form the environment that a successful
        // operation moves away and a refused or failed one leaves in place.
        fs::create_directories(dir_ / "database");
        qt::writeFile(dir_ / "database" / "log.0000000001", "log");
        qt::writeFile(dir_ / "__db.001", "region");
        qt::writeFile(dir_ / "__db.002", "region");
        // The bytes are kept so later checks can tell which file ended up where.
        salvaged_ = qt::readFile(dir_ / kWallet);
        original_ = qt::readFile(dir_ / "wallet.1700000000.bak");
    }

    // The real file operations are used, but the node stop is replaced by a callback. It counts
    // its calls in stops_ and returns stopWorks_, so a test can make the stop fail and check
    // whether a stop was tried. Tests may then replace copy or rename on the returned struct.
    FileOps ops() {
        FileOps o = wallet_recovery::realFileOps([this] {
            ++stops_;
            return stopWorks_;
        });
        return o;
    }

    // The folder is passed with a trailing slash.
    std::string folder() const { return dir_.str() + "/"; }
    fs::path at(const std::string& name) const { return dir_ / name; }
    bool exists(const std::string& name) const { return fs::exists(at(name)); }
    std::string read(const std::string& name) const { return qt::readFile(at(name)); }

    // After a success, the __db files and the database folder are gone from the node folder. The
    // old log is found under the given set-aside name with its content intact.
    void expectEnvironmentCleared(const std::string& databaseAside) {
        EXPECT_FALSE(exists("__db.001"));
        EXPECT_FALSE(exists("__db.002"));
        EXPECT_FALSE(exists("database"));
        EXPECT_EQ(qt::readFile(at(databaseAside) / "log.0000000001"), "log");
    }

    void expectEnvironmentKept() {
        EXPECT_TRUE(exists("__db.001"));
        EXPECT_TRUE(exists("database"));
    }

    // Every file in the folder but the database environment's, by name.
    std::size_t fileCount() const {
        std::size_t n = 0;
        // Only regular files are counted, so a directory such as database never adds to n.
        for (const auto& e : fs::directory_iterator(dir_.path())) n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    qt::TempDir dir_;
    std::string salvaged_, original_;
    int stops_ = 0;
    bool stopWorks_ = true;
};

// ---- Restore ----

TEST_F(RecoveryFiles, RestorePutsTheLargestBackupBackAndSetsTheSalvagedFileAside) {
    // The active file exists, so it is set aside and the 400-record backup is copied in.
    const TaskOutcome out = wallet_recovery::restoreFiles(folder(), kWallet, kStamp, ops());
    EXPECT_FALSE(out.failed()) << out.errorKey << out.errorText;
    EXPECT_TRUE(out.installed);
    EXPECT_EQ(out.source, "wallet.1700000000.bak");
    // The node is stopped exactly once before any file is touched.
    EXPECT_EQ(stops_, 1);
    EXPECT_EQ(read(kWallet), original_);
    EXPECT_EQ(read("wallet.1700000000.bak"), original_) << "the backup itself stays";
    EXPECT_EQ(read("wallet2.dat.salvaged-20260102-030405.dat"), salvaged_);
    struct stat st {};
    ASSERT_EQ(::stat(at(kWallet).c_str(), &st), 0);
    // The installed wallet gets mode 0600: owner read and write, no access for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No kWallet + ".tmp" file remains after the install.
    EXPECT_FALSE(exists(kWallet + ".tmp"));
    expectEnvironmentCleared("database.pre-restore-20260102-030405.bak");
}

TEST_F(RecoveryFiles, RestoreWithoutAnActiveFileOnlyCopiesTheBackupIn) {
    fs::remove(at(kWallet));
    const TaskOutcome out = wallet_recovery::restoreFiles(folder(), kWallet, kStamp, ops());
    EXPECT_TRUE(out.installed);
    EXPECT_EQ(read(kWallet), original_);
    // With no active file there is nothing to set aside, so no salvaged name appears.
    EXPECT_FALSE(exists("wallet2.dat.salvaged-20260102-030405.dat"));
}

// The folder is not reset between the two passes. The true pass runs first with the active file,
// and the false pass then deletes it.
TEST_F(RecoveryFiles, AFailedCopyPutsTheSalvagedFileBack) {
    for (bool withActiveFile : {true, false}) {
        SCOPED_TRACE(withActiveFile ? "with an active file" : "without one");
        if (!withActiveFile) fs::remove(at(kWallet));
        FileOps o = ops();
        // Every copy fails. The result must be the same folder as before, with the salvaged file
        // back under the active name if there was one.
        o.copy = [](const std::string&, const std::string&) { return false; };
        const TaskOutcome out = wallet_recovery::restoreFiles(folder(), kWallet, kStamp, o);
        EXPECT_EQ(out.errorKey, "wallet_restore_copy_failed");
        EXPECT_FALSE(out.installed);
        if (withActiveFile) {
            EXPECT_EQ(read(kWallet), salvaged_);
        } else {
            EXPECT_FALSE(exists(kWallet));
        }
        EXPECT_FALSE(exists("wallet2.dat.salvaged-20260102-030405.dat"));
        expectEnvironmentKept();
    }
}

TEST_F(RecoveryFiles, RestoreRefusalsChangeNothing) {
    // Each case changes the folder or the FileOps through prepare. It states the error key and how
    // many stops are expected. Refusals found before the node is stopped expect 0 stops, and those
    // found after expect 1.
    struct Case {
        const char* what;
        void (*prepare)(RecoveryFiles&, FileOps&);
        const char* error;
        int stops;
    };
    const Case cases[] = {
        {"no node backup",
         [](RecoveryFiles& t, FileOps&) {
             fs::remove(t.at("wallet.1700000000.bak"));
             fs::remove(t.at("wallet.1600000000.bak"));
             // wallet-old.bak does not have the form of a node backup, so no backup is found at
             // all.
             qt::writeFile(t.at("wallet-old.bak"), "x");
         },
         "wallet_restore_no_backup", 0},
        {"an empty backup, the only one, is refused by the probe",
         [](RecoveryFiles& t, FileOps&) {
             fs::remove(t.at("wallet.1700000000.bak"));
             fs::remove(t.at("wallet.1600000000.bak"));
             // A 0-byte backup can still be picked when it is the only one, but the probe rejects
             // it, so the error is a bad backup rather than no backup.
             qt::writeFile(t.at("wallet.1800000000.bak"), "");
         },
         "wallet_restore_bad_backup", 0},
        {"the largest backup is unreadable",
         [](RecoveryFiles& t, FileOps&) { qt::writeFile(t.at("wallet.1900000000.bak"), std::string(1 << 20, 'x')); },
         "wallet_restore_bad_backup", 0},
        {"the node does not stop", [](RecoveryFiles& t, FileOps&) { t.stopWorks_ = false; }, "wallet_restore_stop_failed",
         1},
        {"the wallet cannot be set aside",
         [](RecoveryFiles&, FileOps& o) { o.rename = [](const std::string&, const std::string&) { return false; }; },
         "wallet_restore_move_failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same folder.
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
        SetUp();
        stops_ = 0;
        stopWorks_ = true;
        FileOps o = ops();
        c.prepare(*this, o);
        // The count is taken after prepare, so files a case adds are included. An equal count
        // afterwards shows the refusal created and removed nothing.
        const std::size_t files = fileCount();
        const TaskOutcome out = wallet_recovery::restoreFiles(folder(), kWallet, kStamp, o);
        EXPECT_EQ(out.errorKey, c.error);
        EXPECT_FALSE(out.installed);
        EXPECT_EQ(stops_, c.stops);
        EXPECT_EQ(read(kWallet), salvaged_);
        EXPECT_EQ(fileCount(), files);
        expectEnvironmentKept();
    }
}

// ---- Rebuild ----

TEST_F(RecoveryFiles, RebuildWithTheRealToolInstallsAFreshCopyOfTheBestSource) {
    // QUORVEX_REBUILD_TOOL_PATH names the rebuild tool, which runs for real.
    const TaskOutcome out = wallet_recovery::rebuildFiles(folder(), kWallet, QUORVEX_REBUILD_TOOL_PATH, kStamp, ops());
    EXPECT_FALSE(out.failed()) << out.errorKey << out.errorText;
    EXPECT_TRUE(out.installed);
    EXPECT_EQ(out.toolExitCode, 0);
    EXPECT_EQ(out.source, "wallet.1700000000.bak") << "the largest readable file";
    EXPECT_EQ(stops_, 1);
    // The rebuilt wallet is a fresh file, so records are compared rather than bytes.
    EXPECT_EQ(qt::readBdbFile(at(kWallet)), qt::readBdbFile(at("wallet.1700000000.bak")));
    // The wallet that was active before is kept under the prerebuild name.
    EXPECT_EQ(read("wallet2.dat.prerebuild-20260102-030405.dat"), salvaged_);
    EXPECT_EQ(read("wallet.1700000000.bak"), original_);
    EXPECT_FALSE(exists("wallet.rebuilt-20260102-030405.tmp"));
    expectEnvironmentCleared("database.prerebuild-20260102-030405.bak");
}

TEST_F(RecoveryFiles, AToolThatClaimsSuccessWithoutAWalletChangesNothing) {
    const fs::path stub = dir_ / "stub-tool.sh";
    // The script empties the file named by its second argument, prints an ok result and exits 0. A
    // zero exit code and success alone must therefore not get an empty output installed.
    qt::writeFile(stub, "#!/bin/sh\n: > \"$2\"\necho '{\"ok\":true}'\nexit 0\n");
    // owner_all makes the script executable for its owner.
    fs::permissions(stub, fs::perms::owner_all);
    const std::size_t files = fileCount();
    const TaskOutcome out = wallet_recovery::rebuildFiles(folder(), kWallet, stub.string(), kStamp, ops());
    EXPECT_EQ(out.errorKey, "wallet_rebuild_failed");
    EXPECT_EQ(out.toolExitCode, 0);
    EXPECT_FALSE(exists("wallet.rebuilt-20260102-030405.tmp")) << "the output is deleted";
    EXPECT_EQ(read(kWallet), salvaged_);
    EXPECT_EQ(fileCount(), files);
    expectEnvironmentKept();

    // A tool that cannot be started at all.
    const TaskOutcome missing =
        wallet_recovery::rebuildFiles(folder(), kWallet, (dir_ / "no-such-tool").string(), kStamp, ops());
    EXPECT_EQ(missing.errorKey, "wallet_rebuild_failed");
    // A tool that cannot be started is reported with exit code -1.
    EXPECT_EQ(missing.toolExitCode, -1);
    EXPECT_EQ(read(kWallet), salvaged_);
}

TEST_F(RecoveryFiles, AFailedInstallPutsTheOldWalletBack) {
    FileOps o = ops();
    const std::string walletPath = at(kWallet).string();
    // The real rename is captured and still used. Only the rename of a .tmp file onto the active
    // wallet's path fails.
    o.rename = [walletPath, real = o.rename](const std::string& from, const std::string& to) {
        // Only the rebuilt file's move into place fails.
        if (to == walletPath && from.ends_with(".tmp")) return false;
        return real(from, to);
    };
    const TaskOutcome out = wallet_recovery::rebuildFiles(folder(), kWallet, QUORVEX_REBUILD_TOOL_PATH, kStamp, o);
    EXPECT_EQ(out.errorKey, "wallet_rebuild_install_failed");
    EXPECT_FALSE(out.installed);
    EXPECT_EQ(read(kWallet), salvaged_);
    // The old wallet is moved back from its prerebuild name, so that name is left empty, and the
    // rebuilt .tmp output is deleted.
    EXPECT_FALSE(exists("wallet2.dat.prerebuild-20260102-030405.dat"));
    EXPECT_FALSE(exists("wallet.rebuilt-20260102-030405.tmp"));
    expectEnvironmentKept();
}

TEST_F(RecoveryFiles, RebuildRefusals) {
    // Nothing readable to rebuild from: the node is left alone.
    for (const char* name : {"wallet.1700000000.bak", "wallet.1600000000.bak"}) fs::remove(at(name));
    // The backups are removed and the active file gets 8192 bytes of filler that no probe accepts.
    // Nothing is left to rebuild from, and no stop is tried.
    qt::writeFile(at(kWallet), std::string(8192, 'x'));
    TaskOutcome out = wallet_recovery::rebuildFiles(folder(), kWallet, QUORVEX_REBUILD_TOOL_PATH, kStamp, ops());
    EXPECT_EQ(out.errorKey, "wallet_rebuild_no_source");
    EXPECT_EQ(stops_, 0);

    // The node does not stop: the tool never runs.
    qt::writeBdbFile(at("wallet.1700000000.bak"), qt::sampleWalletRecords(20));
    stopWorks_ = false;
    out = wallet_recovery::rebuildFiles(folder(), kWallet, QUORVEX_REBUILD_TOOL_PATH, kStamp, ops());
    // A failed stop during a rebuild reports the restore's stop error key, and the tool is never
    // started.
    EXPECT_EQ(out.errorKey, "wallet_restore_stop_failed");
    EXPECT_EQ(out.toolExitCode, -1);
    EXPECT_FALSE(exists("wallet.rebuilt-20260102-030405.tmp"));
    EXPECT_EQ(read(kWallet), std::string(8192, 'x'));
}

TEST_F(RecoveryFiles, NothingSetAsideEarlierIsOverwritten) {
    // An earlier operation in the same second left its file under the name.
    qt::writeFile(at("wallet2.dat.salvaged-20260102-030405.dat"), "earlier");
    const TaskOutcome out = wallet_recovery::restoreFiles(folder(), kWallet, kStamp, ops());
    EXPECT_EQ(out.errorKey, "wallet_restore_move_failed");
    EXPECT_EQ(read("wallet2.dat.salvaged-20260102-030405.dat"), "earlier");
    EXPECT_EQ(read(kWallet), salvaged_);
}

}  // namespace
}  // namespace quorvex
