// A verified update survives the extraction of the carried programs that
// every start runs, while a damaged copy, a half-done install and the
// reinstall actions bring the carried programs back. The updates come from
// quorvex-sim-web's release server into the real daemon directory.
#include "daemon/embedded_daemon.h"
#include "daemon/embedded_resources.h"

#include "sim_web_harness.h"
#include "test_support.h"
#include "updates/installed_updates.h"
#include "util/platform.h"
#include "util/outside_url.h"
#include "updates/updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace quorvex;
using quorvex::test::readFile;
using quorvex::test::ScopedHome;
using quorvex::test::TempDir;
using quorvex::test::writeFile;
using quorvex::test::simweb::SimWeb;
namespace fs = std::filesystem;
namespace er = quorvex::EmbeddedResources;
namespace iu = quorvex::util::installed_updates;

namespace {

// The folder holding the test's carried programs, set by the build.
const fs::path kTestData = QUORVEX_EMBED_TEST_DIR;

// The bytes of the carried copy of a program, which every restore is compared with.
std::string carried(const std::string& name) { return readFile(kTestData / "core" / name); }

class UpdateExtraction : public ::testing::Test {
protected:
    // Points the updaters at this test's release server and extracts the carried programs, so each
    // test starts from them.
    void SetUp() override {
        util::setSimWebBaseForTesting(web.base());
        ASSERT_TRUE(er::extractEmbeddedResources());
    }
    // Clears the server base so no later test reaches this test's server.
    void TearDown() override { util::setSimWebBaseForTesting(""); }

    fs::path target(const std::string& name) const { return fs::path(er::getDaemonDirectory()) / name; }

    // Lists the releases, then starts an install for each release with the tag; if none matches,
    // nothing is installed and the status after the listing is returned.
    util::UpdaterStatus install(util::ReleaseUpdater& u, const std::string& tag) {
        u.startListReleases();
        waitIdle(u);
        for (const auto& r : u.getReleases()) {
            if (r.tagName == tag) u.startInstallRelease(er::getDaemonDirectory(), r);
        }
        waitIdle(u);
        return u.getStatus();
    }
    // Polls every 5 ms for up to 60 seconds; an updater still busy after that fails the test.
    static void waitIdle(util::ReleaseUpdater& u) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (u.isBusy() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(u.isBusy());
    }
    // Changes one bit of the middle byte and keeps the size, so only a content check can see the
    // change; 'a' becomes 'A'.
    void flipAByte(const std::string& name) {
        std::string bytes = readFile(target(name));
        bytes[bytes.size() / 2] ^= 0x20;
        writeFile(target(name), bytes);
    }

    // home is built before scoped, so the home exists when it is switched.
    TempDir home;
    ScopedHome scoped{home.path()};
    SimWeb web;
};

}  // namespace

TEST_F(UpdateExtraction, NodeUpdateIsKeptUntilItIsDamaged) {
    util::DaemonUpdater node(web.releaseKey());
    ASSERT_EQ(install(node, "v1.0.5").state, util::UpdaterState::Installed) << node.getStatus().errorText;
    const std::string updated = readFile(target("quorvexd"));
    EXPECT_EQ(er::getInstalledDaemonInfo().version, "v1.0.5-0123abcd");
    EXPECT_TRUE(er::installedDaemonIsRecordedUpdate());

    // The next start: nothing to extract, and an extraction keeps it.
    EXPECT_FALSE(er::needsResourceExtraction());
    EXPECT_FALSE(er::needsExtraction(er::getEmbeddedResource("quorvexd"), target("quorvexd").string()));
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_EQ(readFile(target("quorvexd")), updated);
    EXPECT_EQ(er::getInstalledDaemonInfo().version, "v1.0.5-0123abcd");
    // Three entries are recorded after the node install.
    EXPECT_EQ(iu::read(er::getDaemonDirectory()).size(), 3u);

    // One flipped byte: neither the update nor the carried node.
    flipAByte("quorvexd");
    EXPECT_FALSE(er::installedDaemonIsRecordedUpdate());
    EXPECT_TRUE(er::needsResourceExtraction());
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_EQ(readFile(target("quorvexd")), carried("quorvexd"));
    const iu::Record after = iu::read(er::getDaemonDirectory());
    // Only the damaged program loses its entry; the intact client keeps its update and its entry.
    EXPECT_EQ(after.count("quorvexd"), 0u) << "its entry is dropped";
    EXPECT_EQ(after.count("quorvex-cli"), 1u) << "the intact client stays an update";
    EXPECT_NE(readFile(target("quorvex-cli")).find("v1.0.5-0123abcd"), std::string::npos);

    // Install bundled: the carried programs, no entries left.
    EXPECT_TRUE(er::reextractBundledDaemon());
    for (const char* name : {"quorvexd", "quorvex-cli", "quorvex-tx"}) EXPECT_EQ(readFile(target(name)), carried(name));
    EXPECT_TRUE(iu::read(er::getDaemonDirectory()).empty());
    EXPECT_FALSE(fs::exists(target(iu::kFileName)));
}

TEST_F(UpdateExtraction, MinerUpdateOfAnotherSizeIsKept) {
    util::XmrigUpdater miner(web.releaseKey());
    ASSERT_EQ(install(miner, "v6.25.4").state, util::UpdaterState::Installed) << miner.getStatus().errorText;
    const std::string updated = readFile(target("xmrig"));
    // With equal sizes, keeping the update would prove nothing, since the size rule alone would
    // also keep it.
    ASSERT_NE(updated.size(), carried("xmrig").size()) << "the size rule alone would put the carried miner back";
    EXPECT_FALSE(er::needsResourceExtraction());
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_EQ(readFile(target("xmrig")), updated);

    flipAByte("xmrig");
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_EQ(readFile(target("xmrig")), carried("xmrig"));
    EXPECT_TRUE(iu::read(er::getDaemonDirectory()).empty());

    // The miner's reinstall drops its entry too.
    ASSERT_EQ(install(miner, "v6.25.4").state, util::UpdaterState::Installed);
    EXPECT_TRUE(er::forceExtractXmrig());
    EXPECT_EQ(readFile(target("xmrig")), carried("xmrig"));
    EXPECT_TRUE(iu::read(er::getDaemonDirectory()).empty());
}

TEST_F(UpdateExtraction, AHalfDoneInstallIsUndoneByTheNextExtraction) {
    // The steered release lacks the node program, so the install fails after the client is already
    // written.
    web.steerReleases("quorvex", "primary_missing");
    util::DaemonUpdater node(web.releaseKey());
    EXPECT_EQ(install(node, "v1.0.5").errorText, "Daemon binary not found in the archive.");
    EXPECT_NE(readFile(target("quorvex-cli")).find("v1.0.5-0123abcd"), std::string::npos);
    EXPECT_EQ(readFile(target("quorvexd")), carried("quorvexd"));
    EXPECT_FALSE(er::installedDaemonIsRecordedUpdate());

    // The next extraction undoes that half-done install and leaves no entries.
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_EQ(readFile(target("quorvex-cli")), carried("quorvex-cli"));
    EXPECT_EQ(readFile(target("quorvex-tx")), carried("quorvex-tx"));
    EXPECT_TRUE(iu::read(er::getDaemonDirectory()).empty());
}

// Test programs live beside quorvexd in the build's bin folder, as a node
// shipped with the wallet would: the installed update runs all the same.
TEST_F(UpdateExtraction, TheNodeStartFindsTheInstalledUpdateFirst) {
    // Precondition: a quorvexd lies beside the test program.
    ASSERT_TRUE(fs::exists(fs::path(util::Platform::getExecutableDir()) / "quorvexd"));
    const std::string beside = util::Platform::getExecutableDir() + "/quorvexd";
    EXPECT_EQ(daemon::EmbeddedDaemon::findDaemonBinary(), beside) << "the carried copy does not outrank it";

    util::DaemonUpdater node(web.releaseKey());
    ASSERT_EQ(install(node, "v1.0.5").state, util::UpdaterState::Installed);
    // Once installed, the update is found before the copy beside the program.
    EXPECT_EQ(daemon::EmbeddedDaemon::findDaemonBinary(), target("quorvexd").string());

    flipAByte("quorvexd");
    // After damage the finder goes back to the copy beside the program.
    EXPECT_EQ(daemon::EmbeddedDaemon::findDaemonBinary(), beside) << "a damaged update is not run";
}
