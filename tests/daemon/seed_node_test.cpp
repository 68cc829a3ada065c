// The isolated seed node and the program's seed-creation self-test, run
// against the simulated node. They share the ports 21770..21899: CTest runs
// them one at a time.
#include "daemon/isolated_seed.h"
#include "node_test_support.h"
#include "util/platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using quorvex::daemon::createSeedWalletViaIsolatedNode;
using quorvex::daemon::IsolatedSeedWalletResult;
namespace fs = std::filesystem;
namespace qt = quorvex::test;

namespace {

// The exact error the seed creation must give when the node answers the mnemonic export with
// "Method not found"; the export-failure case table compares it word for word.
const char* kTooOld =
    "This Quorvex daemon is too old to create a seed wallet \xE2\x80\x94 it lacks mnemonic support (the "
    "z_exportmnemonic RPC). Update to the latest Quorvex daemon (Settings -> NODE & SECURITY -> Check for updates, "
    "or Install bundled), then try again.";

// Each test gets a fresh temporary home, so the app data path and the seed-migrate folder under it
// start out absent for every test.
class SeedNode : public ::testing::Test {
protected:
    // Called before each test, so core files stay off even in the cases where the simulated node
    // ends at once.
    void SetUp() override { qt::disableCoreFiles(); }

    // Clears progress_ first, so after a call it holds exactly the messages of that one run, in
    // the order they were reported.
    IsolatedSeedWalletResult run(bool keep) {
        progress_.clear();
        return createSeedWalletViaIsolatedNode(keep, [this](const std::string& p) { progress_.push_back(p); });
    }

    // The work folder of the isolated run. It lies under the app data path, which follows the
    // scoped home, so no test sees another test's folder.
    fs::path tempFolder() const { return fs::path(quorvex::util::Platform::getAppDataPath()) / "seed-migrate"; }

    // home_ is declared before scopedHome_ so it is built first and its path exists when the home
    // is switched; members are destroyed in reverse, so the home is restored before the folder is
    // removed.
    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    std::vector<std::string> progress_;
};

// Counts runs of characters other than the space; "a  b" gives 2 and "" gives 0. Only ' '
// separates words, so a tab or newline counts as part of a word.
int countWords(const std::string& s) {
    int n = 0;
    bool in = false;
    for (char c : s) {
        if (c == ' ') in = false;
        else if (!in) {
            in = true;
            ++n;
        }
    }
    return n;
}

} // namespace

TEST_F(SeedNode, CreatesASeedWalletAndCleansUp) {
    // The default warm-up of the node makes the first attempts fail.
    auto r = run(false);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(countWords(r.mnemonic), 24);
    EXPECT_EQ(r.address.rfind("zs", 0), 0u) << r.address;
    EXPECT_TRUE(r.error.empty());
    // Without keep, a success reports no folder and removes the whole work folder.
    EXPECT_TRUE(r.tempFolder.empty());
    EXPECT_FALSE(fs::exists(tempFolder()));
    // Exactly these two messages, in this order, even though the warm-up made earlier attempts
    // fail.
    EXPECT_EQ(progress_, (std::vector<std::string>{"Starting an isolated node\xE2\x80\xA6",
                                                   "Creating your new seed wallet\xE2\x80\xA6"}));
}

TEST_F(SeedNode, KeptWalletBlocksTheNextRun) {
    // With keep the work folder stays, and its path is reported in the result.
    auto r = run(true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.tempFolder, tempFolder().string());
    const fs::path dataDir = tempFolder() / "QUORVEX";
    EXPECT_TRUE(fs::exists(dataDir / "wallet.dat"));

    const fs::path conf = dataDir / "QUORVEX.conf";
    struct stat st{};
    // The config holds the RPC password, so it must be readable and writable by its owner only.
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = qt::readFile(conf);
    std::smatch m;
    // The whole file must be these four lines, each ending in a newline: a 16-character user, a
    // 32-character password, a port and server=1.
    ASSERT_TRUE(std::regex_match(text, m,
                                 std::regex("rpcuser=([A-Za-z0-9]{16})\nrpcpassword=([A-Za-z0-9]{32})\n"
                                            "rpcport=(\\d+)\nserver=1\n")))
        << text;
    int port = std::stoi(m[3].str());
    // The port must lie in the range these tests share.
    EXPECT_GE(port, 21770);
    EXPECT_LE(port, 21899);

    // A second run with the kept wallet still there must refuse before it reports any progress,
    // leaving the wallet and config unchanged.
    auto again = run(true);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, "A previous seed migration looks unfinished \xE2\x80\x94 its temporary wallet is still at\n" +
                               tempFolder().string() +
                               "\nResume or cancel it first. If you are certain its funds are already in your main "
                               "wallet, delete that folder and try again.");
    EXPECT_TRUE(progress_.empty());
    EXPECT_TRUE(fs::exists(dataDir / "wallet.dat"));
    EXPECT_EQ(qt::readFile(conf), text);  // nothing touched
}

TEST_F(SeedNode, ExportFailuresAreExplainedAndCleanedUp) {
    struct Case {
        const char* fail;
        const char* malformed;
        std::string error;  // exact, or a prefix when it ends with "*"
    };
    // fail makes the named call answer with the given code and message; malformed makes the named
    // call answer null.
    const std::vector<Case> cases = {
        {"z_exportmnemonic:-32601:Method not found", nullptr, kTooOld},
        {"z_exportmnemonic:-4:Wallet is locked", nullptr, "Seed export failed: Wallet is locked*"},
        {nullptr, "z_exportmnemonic:null", "The isolated node returned an empty seed or address."},
        {nullptr, "z_getnewaddress:null", "Seed export failed: *"},
    };
    for (const auto& c : cases) {
        // Each variable is set for one pass of the loop only, and zero warm-up lets the node
        // answer at once.
        qt::ScopedEnv fail("QUORVEX_SIM_FAIL", c.fail);
        qt::ScopedEnv malformed("QUORVEX_SIM_MALFORMED", c.malformed);
        qt::ScopedEnv warmup("QUORVEX_SIM_WARMUP_MS", "0");
        auto r = run(true);
        EXPECT_FALSE(r.ok);
        // A trailing "*" marks a prefix: for "Seed export failed: *", the error must start with
        // "Seed export failed: ".
        if (!c.error.empty() && c.error.back() == '*')
            EXPECT_EQ(r.error.rfind(c.error.substr(0, c.error.size() - 1), 0), 0u) << r.error;
        else
            EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.mnemonic.empty());
        EXPECT_TRUE(r.tempFolder.empty());
        // Even with keep set, a failed run must remove the work folder.
        EXPECT_FALSE(fs::exists(tempFolder())) << c.error;
    }
}

TEST_F(SeedNode, NoFreePortLaunchesNothing) {
    // Holds a listener on every port of the isolated range, so none is free.
    std::vector<std::unique_ptr<qt::Listener>> busy;
    for (int p = quorvex::daemon::kIsolatedPortFirst; p <= quorvex::daemon::kIsolatedPortLast; ++p) {
        busy.push_back(std::make_unique<qt::Listener>(AF_INET, p));
        ASSERT_TRUE(busy.back()->ok()) << p;
    }
    // The captured log shows whether a node start was ever attempted.
    qt::LogCapture log;
    auto r = run(false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "No free local port for the isolated node.");
    EXPECT_TRUE(progress_.empty());
    EXPECT_FALSE(log.contains("Starting quorvexd from"));
    // The folders are made before the port search and stay after it fails.
    EXPECT_TRUE(fs::is_directory(tempFolder() / "QUORVEX"));  // the empty folders stay
}

TEST_F(SeedNode, NodeThatEndsAtOnceIsReported) {
    // The simulated node exits with code 7 right after it starts; the error must begin with that
    // code.
    qt::ScopedEnv crash("QUORVEX_SIM_CRASH_MS", "0");
    qt::ScopedEnv code("QUORVEX_SIM_CRASH_CODE", "7");
    auto r = run(true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("Could not start the isolated node: quorvexd exited unexpectedly (exit code: 7)", 0), 0u)
        << r.error;
    EXPECT_FALSE(fs::exists(tempFolder()));
}

TEST_F(SeedNode, ProgramSelfTestPrintsItsResult) {
    const std::string program = (qt::binDir() / "corvalune").string();
    // The program sends its standard output to the stdout log in its data folder.
    const fs::path stdoutLog = fs::path(quorvex::util::Platform::getAppDataPath()) / "quorvex-stdout.log";
    // Returns what the command printed plus the stdout log, since the program writes its output to
    // that log.
    auto runProgram = [&](int& code) {
        std::string out = quorvex::util::Platform::runCommand(std::vector<std::string>{program}, false, &code);
        return out + qt::readFile(stdoutLog);
    };
    {
        // The value "1" selects the self-test: exit code 0, both progress lines and an ok line
        // with 24 words and a zs address.
        qt::ScopedEnv smoke("QUORVEX_SEED_CREATE_SMOKE", "1");
        int code = -1;
        std::string out = runProgram(code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("[seed-create-smoke] starting isolated create...\n"), std::string::npos) << out;
        EXPECT_NE(out.find("[seed-create-smoke] Starting an isolated node\xE2\x80\xA6\n"), std::string::npos);
        EXPECT_NE(out.find("[seed-create-smoke] Creating your new seed wallet\xE2\x80\xA6\n"), std::string::npos);
        EXPECT_TRUE(std::regex_search(out, std::regex("\\[seed-create-smoke\\] ok=1 words=24 addr=zs[a-z0-9]+ err=\n")))
            << out;
        EXPECT_FALSE(fs::exists(tempFolder()));
    }
    {
        // An unfinished earlier run: exit code 1 and the reason on the line.
        qt::writeFile(tempFolder() / "QUORVEX" / "wallet.dat", "funds");
        qt::ScopedEnv smoke("QUORVEX_SEED_CREATE_SMOKE", "1");
        int code = -1;
        std::string out = runProgram(code);
        // A leftover wallet file makes the self-test fail with exit code 1, and the file's content
        // must stay as written.
        EXPECT_EQ(code, 1);
        EXPECT_NE(out.find("[seed-create-smoke] ok=0 words=0 addr= err=A previous seed migration looks unfinished"),
                  std::string::npos)
            << out;
        EXPECT_EQ(qt::readFile(tempFolder() / "QUORVEX" / "wallet.dat"), "funds");
    }
    {
        // Any other value starts the program normally; without a display that
        // start ends at the window step, with no self-test line.
        qt::ScopedEnv smoke("QUORVEX_SEED_CREATE_SMOKE", "yes");
        // Both display variables are removed for this block only.
        qt::ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
        int code = -1;
        std::string out = runProgram(code);
        EXPECT_EQ(code, 1) << out;
        EXPECT_EQ(out.find("[seed-create-smoke]"), std::string::npos) << out;
    }
}
