// Release records from the release server's JSON, the version normaliser,
// this platform's archive, both checksum-list readers, the signature asset
// and the file lists: pure functions, by tables.
#include "updates/release_list.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace quorvex::util;
using json = nlohmann::json;

namespace {

// A 64-character lower-case hexadecimal digest, the form the checksum readers store; kUpper is the
// same digest in capitals, used to show that the readers lower the case.
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kUpper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// Sets each field the reader takes to the expected JSON type and adds a single asset, so a test
// can change one field and see only that field change.
json releaseObject(const std::string& tag) {
    return {{"tag_name", tag},
            {"name", "Release " + tag},
            {"body", "notes"},
            {"prerelease", false},
            {"published_at", "2026-11-20T10:30:00Z"},
            {"assets", json::array({{{"name", "a-linux64.zip"}, {"browser_download_url", "http://x/a"}, {"size", 42}}})}};
}

Release withAssets(const std::vector<std::string>& names) {
    Release r;
    r.valid = true;
    r.tagName = "v1";
    for (const auto& n : names) r.assets.push_back({n, "http://x/" + n, 1});
    return r;
}

}  // namespace

// The expected values keep only the first run of three dot-separated numbers, with a directly
// preceding v or V written as "v", and drop the text around it. Without such a run the input comes
// back unchanged, so "V2.0.1-beta" gives "v2.0.1" while "1.2." and "version 1.2" stay as they are.
TEST(ReleaseVersion, NormalizeTakesThreeParts) {
    const std::pair<std::string, std::string> cases[] = {
        {"v1.3.0", "v1.3.0"},
        {"V2.0.1-beta", "v2.0.1"},
        {"1.3.0.50", "1.3.0"},
        {"release-1.3.0", "1.3.0"},
        {"version 1.2", "version 1.2"},
        {"abc", "abc"},
        {"1.2.", "1.2."},
        {"", ""},
        {"v1.3.0-4f9c2e1", "v1.3.0"},
        {"Quorvex v10.20.30 build", "v10.20.30"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalizeVersion(in), out) << "'" << in << "'";
}

TEST(ReleaseReader, OneObjectTakesEveryFieldOfTheRightType) {
    Release r = parseRelease(releaseObject("v1.0.5"));
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.tagName, "v1.0.5");
    EXPECT_EQ(r.name, "Release v1.0.5");
    EXPECT_EQ(r.body, "notes");
    EXPECT_EQ(r.publishedAt, "2026-11-20T10:30:00Z");
    ASSERT_EQ(r.assets.size(), 1u);
    EXPECT_EQ(r.assets[0].name, "a-linux64.zip");
    EXPECT_EQ(r.assets[0].downloadUrl, "http://x/a");
    EXPECT_EQ(r.assets[0].size, 42);

    // Wrong types are not taken; the rest is.
    json odd = releaseObject("v2");
    // Three fields get a value of the wrong JSON type; each falls back to its default while the
    // release stays valid.
    odd["name"] = 7;
    odd["prerelease"] = "true";
    odd["body"] = json::array();
    r = parseRelease(odd);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.name, "");
    EXPECT_FALSE(r.prerelease);
    EXPECT_EQ(r.body, "");

    EXPECT_FALSE(parseRelease(json::array()).valid);
    EXPECT_FALSE(parseRelease(json("v1")).valid);
}

// Three of the six entries survive: one has an empty download address, one has no name, and one is
// no object, so those are dropped. A size reads as 0 unless it is an integer that fits a signed
// 64-bit value, so -3 is kept as is.
TEST(ReleaseReader, AssetsNeedANameAndAnAddress) {
    json r = releaseObject("v1");
    r["assets"] = json::array({
        {{"name", "keep.zip"}, {"browser_download_url", "http://x/k"}, {"size", 12.5}},
        {{"name", "no-url.zip"}, {"browser_download_url", ""}},
        {{"browser_download_url", "http://x/no-name"}},
        "not an object",
        {{"name", "big.zip"}, {"browser_download_url", "http://x/b"}, {"size", 18446744073709551615ull}},
        {{"name", "neg.zip"}, {"browser_download_url", "http://x/n"}, {"size", -3}},
    });
    Release rel = parseRelease(r);
    ASSERT_EQ(rel.assets.size(), 3u);
    EXPECT_EQ(rel.assets[0].name, "keep.zip");
    EXPECT_EQ(rel.assets[0].size, 0) << "a size with a fraction is not taken";
    EXPECT_EQ(rel.assets[1].name, "big.zip");
    EXPECT_EQ(rel.assets[1].size, 0) << "beyond a signed 64-bit size";
    EXPECT_EQ(rel.assets[2].size, -3);
}

// Only the boolean true marks a draft, not the text "true". A release with an empty tag is
// dropped, and the rest keep the server's order.
TEST(ReleaseReader, ListSkipsDraftsAndReleasesWithoutTag) {
    struct Case {
        const char* what;
        json list;
        std::vector<std::string> tags;
    };
    json draft = releaseObject("v3");
    draft["draft"] = true;
    json draftText = releaseObject("v2");
    draftText["draft"] = "true";
    json noTag = releaseObject("");
    const Case cases[] = {
        {"draft, empty tag, normal", json::array({draft, noTag, releaseObject("v1")}), {"v1"}},
        {"a draft given as text is listed", json::array({draftText, releaseObject("v1")}), {"v2", "v1"}},
        {"server order kept", json::array({releaseObject("b"), releaseObject("a"), releaseObject("c")}),
         {"b", "a", "c"}},
        {"an object instead of an array", json{{"message", "not found"}}, {}},
        {"elements that are no objects", json::array({1, "x", nullptr, releaseObject("v1")}), {"v1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& r : parseReleaseList(c.list.dump())) got.push_back(r.tagName);
        EXPECT_EQ(got, c.tags) << c.what;
    }
    // Text that is not JSON, and arrays nested 200 deep, both give an empty list instead of an
    // error.
    EXPECT_TRUE(parseReleaseList("not json").empty());
    EXPECT_TRUE(parseReleaseList(std::string(200, '[') + std::string(200, ']')).empty()) << "too deep";
    EXPECT_TRUE(parseDaemonReleaseList("[]").empty());
}

// The single-release readers explain a failure in error: a fixed prefix for unparsable text, a set
// message for a missing tag_name, and an empty error for a valid release.
TEST(ReleaseReader, ReleaseTextSaysWhyItIsNotValid) {
    Release r = parseXmrigReleaseJson("<html>502</html>");
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.error.rfind("failed to parse release JSON: ", 0), 0u) << r.error;

    r = parseDaemonReleaseJson("{}");
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.error, "release JSON has no tag_name");

    r = parseDaemonReleaseJson(releaseObject("v1.0.5").dump());
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.error, "");
}

// index is the expected position, or -1 for none. In every case a match is a name that, ignoring
// case, ends in a dash, the tag and ".zip". The second case's signature, tar archive and dashless
// name all miss, the first match wins, and an empty tag matches nothing.
TEST(ReleaseAssets, PlatformArchiveIsTheFirstMatchingZip) {
    struct Case {
        std::vector<std::string> names;
        std::string tag;
        int index;
    };
    const Case cases[] = {
        {{"Miner-6.25.3-LINUX-X64.ZIP"}, "linux-x64", 0},
        {{"xmrig-linux-x64.zip.sig", "xmrig-linux-x64.tar.gz", "xmriglinux-x64.zip"}, "linux-x64", -1},
        {{"notes.txt", "a-linux-x64.zip", "b-linux-x64.zip"}, "linux-x64", 1},
        {{"quorvex-1.0.5-win64.zip", "quorvex-1.0.5-linux64.zip"}, "linux64", 1},
        {{"quorvex-1.0.5-linux64.zip"}, "", -1},
        {{}, "linux64", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(pickPlatformAsset(withAssets(c.names), c.tag), c.index) << c.names.size();
    // The two repositories use different tag styles on this platform, so each must be searched
    // with its own tag.
    EXPECT_EQ(xmrigPlatformTag(), "linux-x64");
    EXPECT_EQ(daemonPlatformTag(), "linux64");
    EXPECT_EQ(pickDaemonPlatformAsset(withAssets({"q-linux64.zip"}), daemonPlatformTag()), 0);
}

// Index 1 ("a.zip.SIG") is passed over and index 2 ("a.zip.minisig") is returned before the exact
// ".sig" at index 3. An asset with an empty name finds no signature.
TEST(ReleaseAssets, SignatureAssetIsNamedAfterTheArchive) {
    const Release r = withAssets({"a.zip", "a.zip.SIG", "a.zip.minisig", "a.zip.sig"});
    EXPECT_EQ(findSignatureAsset(r, r.assets[0]), 2) << "the first of .sig or .minisig; case counts";
    EXPECT_EQ(findDaemonSignatureAsset(withAssets({"a.zip", "a.zip.sig"}), ReleaseAsset{"a.zip", "u", 1}), 1);
    EXPECT_EQ(findSignatureAsset(withAssets({"a.zip", "b.zip.sig"}), ReleaseAsset{"a.zip", "u", 1}), -1);
    EXPECT_EQ(findSignatureAsset(withAssets({".sig"}), ReleaseAsset{"", "u", 1}), -1);
}

// Three lines add nothing: a table row, a 63-character digest and a bare digest with no name. The
// upper-case digest for Miner-linux-x64.zip is stored lowered. The two again.zip lines leave one
// entry, giving three names in all.
TEST(ReleaseChecksums, StrictListTakesDigestAndNameAsWritten) {
    const std::string notes = "## Checksums\n" + kUpper + "  Miner-linux-x64.zip\n" + kDigest + " *star-linux-x64.zip\n" +
                              "| " + kDigest + " | table-linux-x64.zip |\n" + kDigest.substr(1) + "  short.zip\n" +
                              kDigest + "\n" + kDigest + "  again.zip\r\n" + kUpper + "  again.zip\n";
    const ChecksumList list = parseChecksumList(notes);
    EXPECT_EQ(list.at("Miner-linux-x64.zip"), kDigest) << "stored in lower case";
    EXPECT_EQ(list.count("*star-linux-x64.zip"), 1u) << "the star stays part of the name";
    EXPECT_EQ(list.count("star-linux-x64.zip"), 0u);
    EXPECT_EQ(list.count("table-linux-x64.zip"), 0u) << "a table row is no checksum line";
    EXPECT_EQ(list.count("short.zip"), 0u);
    EXPECT_EQ(list.at("again.zip"), kDigest) << "a later line replaces an earlier one";
    EXPECT_EQ(list.size(), 3u);
}

// The daemon's reader finds a digest and a .zip name on a Markdown row in either column order.
// Backticks and bold marks are removed and the name is stored lower-cased. Rows with no .zip name
// or no digest store nothing.
TEST(ReleaseChecksums, TolerantListReadsMarkdown) {
    struct Case {
        std::string line;
        std::string name;  // empty: nothing stored
    };
    const Case cases[] = {
        {"| `quorvex-1.0.5-linux64.zip` | `" + kDigest + "` |", "quorvex-1.0.5-linux64.zip"},
        {"| " + kUpper + " | **Quorvex-1.0.5-LINUX64.zip** |", "quorvex-1.0.5-linux64.zip"},
        {kDigest + "  plain-linux64.zip", "plain-linux64.zip"},
        // Cut at the underscores: only the last piece is a name, so the asset never matches.
        {"| `quorvex_1.0.5_linux64.zip` | `" + kDigest + "` |", "linux64.zip"},
        {"| file.tar.gz | " + kDigest + " |", ""},
        {"| zip | " + kDigest + " |", ""},
        {"| a.zip | no digest |", ""},
    };
    for (const Case& c : cases) {
        const ChecksumList list = parseDaemonChecksumList("# Notes\n" + c.line + "\n");
        if (c.name.empty()) {
            EXPECT_TRUE(list.empty()) << c.line;
        } else {
            ASSERT_EQ(list.size(), 1u) << c.line;
            EXPECT_EQ(list.begin()->first, c.name) << c.line;
            EXPECT_EQ(list.begin()->second, kDigest) << c.line;
        }
    }
}

// The primary program heads each list. Windows names take ".exe", and the miner's Windows list
// adds a driver file.
TEST(ReleaseFiles, PrimaryFileComesFirst) {
    EXPECT_EQ(xmrigFilesToInstall("linux-x64"), (std::vector<std::string>{"xmrig"}));
    EXPECT_EQ(xmrigFilesToInstall("win-x64"), (std::vector<std::string>{"xmrig.exe", "WinRing0x64.sys"}));
    EXPECT_EQ(daemonFilesToInstall("linux64"), (std::vector<std::string>{"quorvexd", "quorvex-cli", "quorvex-tx"}));
    EXPECT_EQ(daemonFilesToInstall("win64"),
              (std::vector<std::string>{"quorvexd.exe", "quorvex-cli.exe", "quorvex-tx.exe"}));
}

// Each repository has two requests: the latest release, and a list limited to 50 by the query
// string.
TEST(ReleaseServer, PathsOfTheFourRequests) {
    EXPECT_EQ(releaseApiPath(kXmrigRepository, kLatestReleaseTail), "/api/v1/repos/Quorvex/qrv-xmrig/releases/latest");
    EXPECT_EQ(releaseApiPath(kXmrigRepository, kReleaseListTail), "/api/v1/repos/Quorvex/qrv-xmrig/releases?limit=50");
    EXPECT_EQ(releaseApiPath(kDaemonRepository, kLatestReleaseTail), "/api/v1/repos/Quorvex/quorvex/releases/latest");
    EXPECT_EQ(releaseApiPath(kDaemonRepository, kReleaseListTail), "/api/v1/repos/Quorvex/quorvex/releases?limit=50");
}
