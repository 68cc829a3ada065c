#pragma once
// Releases of the miner and the node as the release server publishes them
// (a Gitea-style JSON interface): the records, their readers, the version
// normaliser, this platform's archive, the checksum lists in the release
// notes, the signature asset and the files an install takes. Pure functions;
// any thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvex::util {

struct ReleaseAsset {
    std::string name;
    std::string downloadUrl;
    std::int64_t size = 0;  // 0 when absent or not an integer
};

struct Release {
    bool valid = false;  // tagName is not empty
    std::string tagName;
    std::string name;
    std::string body;  // Markdown notes; the checksum list is read from them
    bool prerelease = false;
    std::string publishedAt;
    std::vector<ReleaseAsset> assets;  // in the server's order
    std::string error;                 // why the release text could not be read
};

// The miner's and the node's releases have the same form.
using XmrigReleaseAsset = ReleaseAsset;
using DaemonReleaseAsset = ReleaseAsset;
using XmrigRelease = Release;
using DaemonRelease = Release;

// One release object; an empty record for anything else.
Release parseRelease(const nlohmann::json& value);
// The latest-release answer; error says why it is not valid.
Release parseReleaseJson(std::string_view text);
// The list answer: valid releases that are not drafts, in the server's order.
std::vector<Release> parseReleaseList(std::string_view text);

inline XmrigRelease parseXmrigRelease(const nlohmann::json& value) { return parseRelease(value); }
inline XmrigRelease parseXmrigReleaseJson(std::string_view text) { return parseReleaseJson(text); }
inline std::vector<XmrigRelease> parseXmrigReleaseList(std::string_view text) { return parseReleaseList(text); }
inline DaemonRelease parseDaemonRelease(const nlohmann::json& value) { return parseRelease(value); }
inline DaemonRelease parseDaemonReleaseJson(std::string_view text) { return parseReleaseJson(text); }
inline std::vector<DaemonRelease> parseDaemonReleaseList(std::string_view text) { return parseReleaseList(text); }

// The first run of three dot-separated numbers ("v" kept, in lower case,
// when it stands right before them); the text unchanged when there is none.
std::string normalizeVersion(std::string_view text);

// ---- the release server ----

inline constexpr std::string_view kReleaseOwner = "Quorvex";
inline constexpr std::string_view kXmrigRepository = "qrv-xmrig";
inline constexpr std::string_view kDaemonRepository = "quorvex";
// "/api/v1/repos/Quorvex/<repository>" + tail: the paths the readers' answers come from.
std::string releaseApiPath(std::string_view repository, std::string_view tail);
inline constexpr std::string_view kLatestReleaseTail = "/releases/latest";
inline constexpr std::string_view kReleaseListTail = "/releases?limit=50";

// ---- this platform's archive and its checks ----

// Archives end in "-<tag>.zip".
std::string xmrigPlatformTag();   // "linux-x64"
std::string daemonPlatformTag();  // "linux64"

// Index of the first asset whose name ends, in lower case, with
// "-<tag in lower case>.zip"; -1 when none (or the tag is empty).
int pickPlatformAsset(const Release& release, std::string_view platformTag);
inline int pickDaemonPlatformAsset(const Release& release, std::string_view platformTag) {
    return pickPlatformAsset(release, platformTag);
}

// File name -> 64 lower-case hex digits; a later line replaces an earlier one.
using ChecksumList = std::map<std::string, std::string>;
// Lines "<digest> <name>"; the name as written.
ChecksumList parseChecksumList(std::string_view notes);
// Any line holding a digest and a name ending in ".zip" (Markdown table
// rows, emphasis and code marks read as blanks); names in lower case.
ChecksumList parseDaemonChecksumList(std::string_view notes);

// Index of the asset named exactly like the archive plus ".sig" or
// ".minisig"; -1 when none.
int findSignatureAsset(const Release& release, const ReleaseAsset& archive);
inline int findDaemonSignatureAsset(const Release& release, const ReleaseAsset& archive) {
    return findSignatureAsset(release, archive);
}

// The files an install takes from the archive; the first is the primary file.
std::vector<std::string> xmrigFilesToInstall(std::string_view platformTag);
std::vector<std::string> daemonFilesToInstall(std::string_view platformTag);

}  // namespace quorvex::util
