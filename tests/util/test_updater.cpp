// The miner and node updaters against quorvex-sim-web's release server, with
// the server's signing key pinned the way the dialogs pin it (from the
// setting) and a scratch install folder: the check, the list, an install
// with its record, every refusal of the install gate, cancel at each point
// and an archive without the node daemon.
#include "util/updater.h"

#include "sim_web_harness.h"
#include "test_support.h"
#include "util/installed_updates.h"
#include "util/outside_url.h"
#include "util/sha256_hex.h"

#include "test_wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace quorvex;
using namespace quorvex::util;
using quorvex::test::readFile;
using quorvex::test::TempDir;
using quorvex::test::writeFile;
using quorvex::test::simweb::SimWeb;
namespace fs = std::filesystem;
namespace iu = quorvex::util::installed_updates;
using json = nlohmann::json;
using State = UpdaterState;

namespace {

using quorvex::test::waitUntil;

// Requests for release files (archives and signatures) the stand-in has seen.
int downloadRequests(SimWeb& web) {
    int n = 0;
    for (const json& entry : web.requests()) {
        if (entry.value("path", "").find("/releases/download/") != std::string::npos) ++n;
    }
    return n;
}

UpdaterStatus finish(ReleaseUpdater& u) {
    EXPECT_TRUE(waitUntil([&] { return !u.isBusy(); }));
    return u.getStatus();
}

mode_t modeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

const std::vector<std::string> kNodeFiles = {"quorvexd", "quorvex-cli", "quorvex-tx"};

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        setSimWebBaseForTesting(web.base());
        key = web.releaseKey();
        ASSERT_EQ(key.size(), 44u);
        fs::create_directories(dir);
    }
    void TearDown() override { setSimWebBaseForTesting(""); }

    // The listed release with this tag.
    Release listed(ReleaseUpdater& u, const std::string& tag) {
        u.startListReleases();
        EXPECT_EQ(finish(u).state, State::ReleasesLoaded);
        for (const Release& r : u.getReleases()) {
            if (r.tagName == tag) return r;
        }
        ADD_FAILURE() << "no release " << tag;
        return {};
    }
    // Replaces the latest-release answer with a release of this tag that has a Linux build.
    void steerLatest(const std::string& repository, const std::string& tag, const std::string& asset) {
        const json release = {{"tag_name", tag},
                              {"name", tag},
                              {"assets", json::array({{{"name", asset}, {"browser_download_url", "http://127.0.0.1:9/x"}}})}};
        web.route("/releases.quorvex.example/api/v1/repos/Quorvex/" + repository + "/releases/latest",
                  {{"body", release.dump()}});
    }
    void seedOldPrograms() {
        for (const auto& f : kNodeFiles) writeFile(dir / f, "old " + f);
    }
    void expectOldPrograms() {
        for (const auto& f : kNodeFiles) EXPECT_EQ(readFile(dir / f), "old " + f) << f;
    }

    TempDir home;
    fs::path dir = home.path() / "quorvex";
    SimWeb web;
    std::string key;
};

}  // namespace

TEST_F(UpdaterTest, CheckComparesVersionsTheUpdatersWay) {
    struct Case {
        const char* what;
        bool node;
        std::string installed;
        std::string steeredTag;  // empty: the catalogue's latest
        State state;
        std::string text;
    };
    const Case cases[] = {
        {"node: fourth part dropped", true, "1.3.0.50", "1.3.0", State::UpToDate, "The node is up to date (1.3.0)."},
        {"node: v on one side only", true, "1.3.0.50", "v1.3.0", State::UpdateAvailable,
         "A new node version is available (v1.3.0)."},
        {"node: binary version text", true, "v1.0.5-0123abcd", "", State::UpToDate, "The node is up to date (v1.0.5)."},
        {"node: nothing installed", true, "", "", State::UpdateAvailable, "A new node version is available (v1.0.5)."},
        {"miner: exact text only", false, "v6.25.3", "6.25.3", State::UpdateAvailable,
         "A new miner is available (6.25.3)."},
        {"miner: same tag", false, "v6.25.4", "", State::UpToDate, "The miner is up to date (v6.25.4)."},
        {"miner: no v", false, "6.25.4", "", State::UpdateAvailable, "A new miner is available (v6.25.4)."},
        {"miner: nothing installed", false, "", "", State::UpdateAvailable, "A new miner is available (v6.25.4)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web.control("clear");
        if (!c.steeredTag.empty()) {
            steerLatest(c.node ? "quorvex" : "qrv-xmrig", c.steeredTag,
                        c.node ? "q-" + c.steeredTag + "-linux64.zip" : "m-" + c.steeredTag + "-linux-x64.zip");
        }
        std::unique_ptr<ReleaseUpdater> u;
        if (c.node) u = std::make_unique<DaemonUpdater>(key);
        else u = std::make_unique<XmrigUpdater>(key);
        u->startCheck(c.installed);
        const UpdaterStatus s = finish(*u);
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.statusText, c.text);
        EXPECT_EQ(s.updateAvailable, c.state == State::UpdateAvailable);
        EXPECT_EQ(s.currentVersion, c.installed);
        EXPECT_EQ(s.errorText, "");
    }

    web.control("clear");
    web.steerReleases("quorvex", "no_linux_build");
    DaemonUpdater node(key);
    node.startCheck("v1.0.4");
    UpdaterStatus s = finish(node);
    EXPECT_EQ(s.state, State::NoBuildForPlatform);
    EXPECT_EQ(s.statusText, "No node build is available for this platform (linux64).");
    EXPECT_FALSE(s.updateAvailable);
    EXPECT_EQ(s.latestVersion, "v1.0.5");
    EXPECT_EQ(s.errorText, "");

    web.steerReleases("qrv-xmrig", "http_500");
    XmrigUpdater miner(key);
    miner.startCheck("v6.25.3");
    s = finish(miner);
    EXPECT_EQ(s.state, State::Failed);
    EXPECT_EQ(s.statusText, "Could not reach the update server.");
    EXPECT_EQ(s.errorText, s.statusText);

    web.route("/releases.quorvex.example/api/v1/repos/Quorvex/qrv-xmrig/releases/latest", {{"body", "{}"}});
    miner.startCheck("v6.25.3");
    EXPECT_EQ(finish(miner).errorText, "release JSON has no tag_name");
}

TEST_F(UpdaterTest, ListLoadsOrSaysWhyNot) {
    DaemonUpdater u(key);
    EXPECT_EQ(u.getStatus().state, State::Idle);
    u.startListReleases();
    EXPECT_EQ(u.getStatus().state == State::LoadingReleases || !u.isBusy(), true) << "the start is written at once";
    UpdaterStatus s = finish(u);
    EXPECT_EQ(s.state, State::ReleasesLoaded);
    EXPECT_EQ(s.statusText, "Select a version to install.");
    EXPECT_EQ(u.getReleases().size(), 4u);

    const std::pair<const char*, const char*> faults[] = {{"empty_list", "No releases found."},
                                                          {"http_500", "Could not reach the update server."}};
    for (const auto& [fault, text] : faults) {
        SCOPED_TRACE(fault);
        web.steerReleases("quorvex", fault);
        DaemonUpdater fresh(key);
        fresh.startListReleases();
        s = finish(fresh);
        EXPECT_EQ(s.state, State::Failed);
        EXPECT_EQ(s.errorText, text);
        EXPECT_TRUE(fresh.getReleases().empty());
    }
    // An unreachable server keeps the list loaded before.
    u.startListReleases();
    EXPECT_EQ(finish(u).errorText, "Could not reach the update server.");
    EXPECT_EQ(u.getReleases().size(), 4u);
}

TEST_F(UpdaterTest, InstallPutsVerifiedFilesInPlaceAndRecordsThem) {
    DaemonUpdater node(key);
    const Release release = listed(node, "v1.0.5");
    node.startInstallRelease(dir.string(), release);
    UpdaterStatus s = node.getStatus();
    EXPECT_TRUE(s.state == State::Downloading || s.state == State::Verifying || s.state == State::Installing ||
                s.state == State::Installed);
    s = finish(node);
    ASSERT_EQ(s.state, State::Installed) << s.errorText;
    EXPECT_EQ(s.statusText, "Node installed (v1.0.5).");
    EXPECT_EQ(s.latestVersion, "v1.0.5");
    EXPECT_FLOAT_EQ(s.percent, 100.0f);
    EXPECT_NE(readFile(dir / "quorvexd").find("v1.0.5-0123abcd"), std::string::npos);
    EXPECT_EQ(readFile(dir / "quorvexd").find("v1.0.4-0123abcd"), std::string::npos);
    const iu::Record record = iu::read(dir.string());
    ASSERT_EQ(record.size(), 3u);
    for (const auto& f : kNodeFiles) {
        SCOPED_TRACE(f);
        EXPECT_EQ(modeOf(dir / f), 0755u);
        ASSERT_EQ(record.count(f), 1u);
        EXPECT_EQ(record.at(f), (iu::Entry{sha256OfFile((dir / f).string()), "v1.0.5", false}));
    }
    EXPECT_FALSE(fs::exists(dir / ".quorvex-daemon-download.zip"));
    EXPECT_TRUE(iu::holdsRecordedUpdate(dir.string(), "quorvexd"));

    XmrigUpdater miner(key);
    miner.startInstall(dir.string());
    s = finish(miner);
    ASSERT_EQ(s.state, State::Installed) << s.errorText;
    EXPECT_EQ(s.statusText, "Miner installed (v6.25.4).");
    EXPECT_NE(readFile(dir / "xmrig").find("QRV-XMRig v6.25.4"), std::string::npos);
    EXPECT_EQ(modeOf(dir / "xmrig"), 0755u);
    EXPECT_FALSE(fs::exists(dir / ".qrv-xmrig-download.zip"));
    EXPECT_EQ(iu::read(dir.string()).size(), 4u) << "the node's entries stay";
    EXPECT_EQ(iu::read(dir.string()).at("xmrig").tag, "v6.25.4");

    // A release without a build for this platform installs nothing.
    node.startInstallRelease(dir.string(), listed(node, "v1.0.3"));
    s = finish(node);
    EXPECT_EQ(s.state, State::NoBuildForPlatform);
    EXPECT_EQ(s.statusText, "No node build is available for this platform (linux64).");
}

TEST_F(UpdaterTest, GateRefusalsLeaveNothingBehind) {
    struct Case {
        const char* fault;
        bool pinKey;
        std::string text;
        bool downloads;  // only the archive's own bytes can refuse it after a download
    };
    const Case cases[] = {
        {"no_checksum", true, "No published checksum for quorvex-1.0.5-linux64.zip — refusing to install.", false},
        {"wrong_digest", true, "Archive checksum mismatch — refusing to install (possible tampering).", true},
        {"none", false, "No signing key is pinned in this build — refusing to install.", false},
        {"no_signature", true, "No signature published for this release — refusing to install.", false},
        {"bad_signature", true, "Signature verification failed — refusing to install.", true},
    };
    seedOldPrograms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        web.steerReleases("quorvex", c.fault);
        DaemonUpdater u(c.pinKey ? key : std::string());
        const Release release = listed(u, "v1.0.5");
        web.clearRequests();
        u.startInstallRelease(dir.string(), release);
        const UpdaterStatus s = finish(u);
        EXPECT_EQ(s.state, State::Failed);
        EXPECT_EQ(s.statusText, c.text);
        EXPECT_EQ(s.errorText, c.text);
        EXPECT_EQ(s.signingKeyMissing, !c.pinKey);
        if (c.downloads) {
            EXPECT_GE(downloadRequests(web), 1);
        } else {
            EXPECT_EQ(downloadRequests(web), 0) << "refused before any download";
            // A retry is refused the same way, again without a download.
            u.startInstallRelease(dir.string(), release);
            EXPECT_EQ(finish(u).errorText, c.text);
            EXPECT_EQ(downloadRequests(web), 0);
        }
        EXPECT_FALSE(fs::exists(dir / ".quorvex-daemon-download.zip"));
        EXPECT_FALSE(fs::exists(dir / iu::kFileName));
        expectOldPrograms();
    }
    // The miner's gate too: a signature by another key.
    web.steerReleases("qrv-xmrig", "none");
    XmrigUpdater other("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    other.startInstall(dir.string());
    EXPECT_EQ(finish(other).errorText, "Signature verification failed — refusing to install.");
    EXPECT_FALSE(fs::exists(dir / "xmrig"));
}

// Release files come over https only; plain http only to the loopback
// stand-in while its switch is in force.
TEST_F(UpdaterTest, ReleaseFilesOnlyOverHttps) {
    struct Case {
        const char* url;
        bool withSwitch;
        bool withoutSwitch;
    };
    const Case cases[] = {
        {"https://releases.quorvex.example/a.zip", true, true},
        {"HTTPS://releases.quorvex.example/a.zip", true, true},
        {"http://releases.quorvex.example/a.zip", false, false},
        {"http://127.0.0.1:18090/releases.quorvex.example/a.zip", true, false},
        {"http://localhost:9/a.zip", true, false},
        {"http://127.0.0.1/a.zip", false, false},
        {"http://127.0.0.1:18090@evil.example/a.zip", false, false},
        {"ftp://releases.quorvex.example/a.zip", false, false},
        {"file:///etc/passwd", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        setSimWebBaseForTesting(web.base());
        EXPECT_EQ(isReleaseAssetUrl(c.url), c.withSwitch) << c.url;
        setSimWebBaseForTesting("");
        EXPECT_EQ(isReleaseAssetUrl(c.url), c.withoutSwitch) << c.url;
    }
    setSimWebBaseForTesting(web.base());

    // A listed release whose files another host offers over plain http.
    DaemonUpdater u(key);
    Release release = listed(u, "v1.0.5");
    for (ReleaseAsset& a : release.assets) a.downloadUrl = "http://releases.quorvex.example/" + a.name;
    web.clearRequests();
    u.startInstallRelease(dir.string(), release);
    const UpdaterStatus s = finish(u);
    EXPECT_EQ(s.state, State::Failed);
    EXPECT_EQ(s.errorText, "The release's files are not offered over https — refusing to install.");
    EXPECT_TRUE(web.requests().empty()) << "nothing fetched";
    EXPECT_FALSE(fs::exists(dir / ".quorvex-daemon-download.zip"));
}

TEST_F(UpdaterTest, CancelBeforeDuringAndAfterTheDownload) {
    seedOldPrograms();
    for (const char* step : {"download", "downloaded"}) {
        SCOPED_TRACE(step);
        DaemonUpdater u(key);
        const Release r = listed(u, "v1.0.5");
        u.setStepHookForTesting([&u, step](const char* at) {
            if (std::string(at) == step) u.cancel();
        });
        u.startInstallRelease(dir.string(), r);
        const UpdaterStatus s = finish(u);
        EXPECT_EQ(s.state, State::Failed);
        EXPECT_EQ(s.errorText, "Cancelled.");
        EXPECT_FALSE(fs::exists(dir / ".quorvex-daemon-download.zip"));
        expectOldPrograms();
    }

    // During the transfer: the progress function ends it.
    web.steerReleases("quorvex", "slow", {{"rate", 20000}});
    DaemonUpdater u(key);
    const Release r = listed(u, "v1.0.5");
    u.startInstallRelease(dir.string(), r);
    ASSERT_TRUE(waitUntil([&] { return u.getStatus().downloadedBytes > 0; }));
    UpdaterStatus during = u.getStatus();
    EXPECT_EQ(during.state, State::Downloading);
    EXPECT_EQ(during.statusText, "Downloading quorvex-1.0.5-linux64.zip…");
    EXPECT_GT(during.totalBytes, 0.0);
    EXPECT_LT(during.percent, 100.0f);
    // A second start while the job runs changes nothing.
    u.startListReleases();
    EXPECT_EQ(u.getStatus().state, State::Downloading);
    u.cancel();
    const UpdaterStatus s = finish(u);
    EXPECT_EQ(s.errorText, "Download failed.");
    EXPECT_FALSE(fs::exists(dir / ".quorvex-daemon-download.zip"));
    expectOldPrograms();
}

TEST_F(UpdaterTest, ArchiveWithoutTheDaemonWritesTheOthersAndFails) {
    seedOldPrograms();
    web.steerReleases("quorvex", "primary_missing");
    DaemonUpdater u(key);
    u.startInstallRelease(dir.string(), listed(u, "v1.0.5"));
    const UpdaterStatus s = finish(u);
    EXPECT_EQ(s.state, State::Failed);
    EXPECT_EQ(s.errorText, "Daemon binary not found in the archive.");
    EXPECT_EQ(readFile(dir / "quorvexd"), "old quorvexd");
    EXPECT_NE(readFile(dir / "quorvex-cli").find("v1.0.5-0123abcd"), std::string::npos);
    EXPECT_NE(readFile(dir / "quorvex-tx").find("v1.0.5-0123abcd"), std::string::npos);
    // Recorded as left half done: the next extraction puts the carried ones back.
    const iu::Record record = iu::read(dir.string());
    EXPECT_EQ(record.count("quorvexd"), 0u);
    EXPECT_TRUE(record.at("quorvex-cli").pending);
    EXPECT_TRUE(record.at("quorvex-tx").pending);
    EXPECT_FALSE(fs::exists(dir / ".quorvex-daemon-download.zip"));

    web.steerReleases("quorvex", "oversized_entry");
    DaemonUpdater big(key);
    big.startInstallRelease(dir.string(), listed(big, "v1.0.5"));
    EXPECT_EQ(finish(big).errorText, "Could not verify/install the node binaries.");
    EXPECT_EQ(readFile(dir / "quorvexd"), "old quorvexd");
}
