// The wallet's release readers and checks on quorvex-sim-web's release
// server: both repositories parse, every Linux archive matches its published
// checksum and verifies with the server's key, and each steered fault shows
// where the install gate will catch it.
#include "updates/release_list.h"
#include "updates/release_verify.h"

#include "sim_web_harness.h"
#include "util/http.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"
#include "util/sha256_hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::util;
using quorvex::test::simweb::SimWeb;

namespace {

const std::string kOtherKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// SetUp points the release host at the harness's server and TearDown resets it, so the override
// does not outlast the test. The helpers fetch through outsideUrl and httpGet as the wallet does.
class ReleaseServer : public ::testing::Test {
protected:
    void SetUp() override { setSimWebBaseForTesting(web.base()); }
    void TearDown() override { setSimWebBaseForTesting(""); }

    std::string get(std::string_view repository, std::string_view tail) {
        return httpGet(outsideUrl(hosts::kReleaseHost, releaseApiPath(repository, tail)), "[test]");
    }
    std::vector<Release> list(std::string_view repository) { return parseReleaseList(get(repository, kReleaseListTail)); }

    // Whether the release's archive for the platform passes the checksum and signature checks.
    bool archivePasses(const Release& r, const std::string& platform, bool tolerant, const std::string& key) {
        // The checks run in order, and the first failure returns false. There must be a platform
        // archive and its bytes, and a checksum entry under its name must equal their SHA-256. A
        // signature asset must sit beside it, and that signature must verify with key.
        const int index = pickPlatformAsset(r, platform);
        if (index < 0) return false;
        const ReleaseAsset& asset = r.assets[static_cast<std::size_t>(index)];
        const std::string bytes = httpGet(asset.downloadUrl, "[test]");
        const ChecksumList sums = tolerant ? parseDaemonChecksumList(r.body) : parseChecksumList(r.body);
        // The tolerant reader stores names lower-cased, so the lookup lowers the asset name too.
        auto sum = sums.find(tolerant ? lower(asset.name) : asset.name);
        if (bytes.empty() || sum == sums.end() || sum->second != sha256FileHex(bytes.data(), bytes.size())) return false;
        const int sig = findSignatureAsset(r, asset);
        if (sig < 0) return false;
        const std::string signature = httpGet(r.assets[static_cast<std::size_t>(sig)].downloadUrl, "[test]");
        return verifyEd25519Signature(bytes.data(), bytes.size(), signature, key);
    }
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    static std::string lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    SimWeb web;
};

}  // namespace

// The list must drop drafts and keep the server's order, and the newest entry is a prerelease. The
// latest request names releases[1]'s tag. The first three archives pass, the fourth has only a
// Windows build, and an otherwise passing archive fails under another key.
TEST_F(ReleaseServer, BothRepositoriesParseAndVerify) {
    const std::string key = web.releaseKey();
    struct Repo {
        std::string_view name;
        std::string platform;
        bool tolerant;
        std::vector<std::string> tags;
        std::string latest;
    };
    const Repo repos[] = {
        {kDaemonRepository, daemonPlatformTag(), true, {"v1.1.0-rc1", "v1.0.5", "v1.0.4", "v1.0.3"}, "v1.0.5"},
        {kXmrigRepository, xmrigPlatformTag(), false, {"v6.26.0-beta", "v6.25.4", "v6.25.3", "v6.25.2"}, "v6.25.4"},
    };
    for (const Repo& repo : repos) {
        SCOPED_TRACE(std::string(repo.name));
        const std::vector<Release> releases = list(repo.name);
        std::vector<std::string> tags;
        for (const auto& r : releases) tags.push_back(r.tagName);
        EXPECT_EQ(tags, repo.tags) << "drafts left out, the server's order kept";
        ASSERT_EQ(releases.size(), 4u);
        EXPECT_TRUE(releases[0].prerelease);
        EXPECT_EQ(releases[1].publishedAt.size(), 20u);
        EXPECT_EQ(parseReleaseJson(get(repo.name, kLatestReleaseTail)).tagName, repo.latest);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(archivePasses(releases[i], repo.platform, repo.tolerant, key)) << releases[i].tagName;
        }
        EXPECT_EQ(pickPlatformAsset(releases[3], repo.platform), -1) << "the release without a Linux build";
        EXPECT_GE(pickPlatformAsset(releases[3], repo.platform == "linux64" ? "win64" : "win-x64"), 0);
        EXPECT_FALSE(archivePasses(releases[1], repo.platform, repo.tolerant, kOtherKey)) << "another key";
    }
}

// Faults are steered into the daemon repository alone. An error status and an empty list both come
// back as no releases, and only "none" lets the second release pass.
TEST_F(ReleaseServer, SteeredFaultsAreWhereTheChecksLookForThem) {
    const std::string key = web.releaseKey();
    struct Case {
        const char* fault;
        bool listEmpty;
        bool passes;
    };
    const Case cases[] = {
        {"wrong_digest", false, false},   {"no_checksum", false, false}, {"no_signature", false, false},
        {"bad_signature", false, false},  {"no_linux_build", false, false}, {"empty_list", true, false},
        {"http_500", true, false},        {"none", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        web.steerReleases("quorvex", c.fault);
        const std::vector<Release> releases = list(kDaemonRepository);
        EXPECT_EQ(releases.empty(), c.listEmpty);
        if (!releases.empty()) {
            EXPECT_EQ(archivePasses(releases[1], daemonPlatformTag(), true, key), c.passes);
        }
        EXPECT_EQ(list(kXmrigRepository).size(), 4u) << "the other repository is untouched";
    }
    EXPECT_EQ(get(kDaemonRepository, kLatestReleaseTail).empty(), false);
    web.steerReleases("quorvex", "http_500");
    EXPECT_EQ(get(kDaemonRepository, kLatestReleaseTail), "") << "an error answer reads as unreachable";
}
