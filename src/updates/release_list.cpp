/*
 * Turns the release server's JSON answers and Markdown notes into Release records and checksum
 * maps, and picks assets out of a release by name. parseRelease is the shared core.
 * parseReleaseJson wraps it and puts the parse error into the record, while parseReleaseList
 * discards bad input and invalid or draft elements without a word. The local helpers (lower,
 * endsWith, line and token splitting, digest check) serve the asset and checksum matching, which
 * compares names case-insensitively where the header says so.
 */
#include "updates/release_list.h"

#include "util/bounded_json.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <exception>
#include <limits>

namespace quorvex::util {

namespace {

using json = nlohmann::json;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void takeString(const json& object, const char* key, std::string& field) {
    auto it = object.find(key);
    if (it != object.end() && it->is_string()) field = it->get<std::string>();
}

ReleaseAsset parseAsset(const json& object) {
    ReleaseAsset asset;
    takeString(object, "name", asset.name);
    takeString(object, "browser_download_url", asset.downloadUrl);
    auto size = object.find("size");
    if (size != object.end()) {
        // The unsigned branch comes first so that a value above the int64 maximum leaves size at 0
        // instead of wrapping. Negative integers fall to the second branch and are kept as they
        // are.
        if (size->is_number_unsigned()) {
            const auto value = size->get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                asset.size = static_cast<std::int64_t>(value);
        } else if (size->is_number_integer()) {
            asset.size = size->get<std::int64_t>();
        }
    }
    return asset;
}

bool isHexDigest(std::string_view token) {
    // Mixed-case hex is accepted here; the callers lower-case the digest they store.
    if (token.size() != 64) return false;
    for (char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Calls f(line) for every line of text (split at line feeds).
template <typename F>
void forEachLine(std::string_view text, F f) {
    std::size_t start = 0;
    // The test uses `<=`, so text ending in a line feed gives one more, empty line, and empty text
    // gives a single empty line.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        f(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// Whitespace-separated tokens of one line.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

Release parseRelease(const json& value) {
    Release release;
    if (!value.is_object()) return release;
    takeString(value, "tag_name", release.tagName);
    takeString(value, "name", release.name);
    takeString(value, "body", release.body);
    takeString(value, "published_at", release.publishedAt);
    auto pre = value.find("prerelease");
    if (pre != value.end() && pre->is_boolean()) release.prerelease = pre->get<bool>();
    auto assets = value.find("assets");
    if (assets != value.end() && assets->is_array()) {
        for (const json& element : *assets) {
            if (!element.is_object()) continue;
            ReleaseAsset asset = parseAsset(element);
            // Assets without a name or URL are dropped, so the indexes returned by the pickers
            // refer to this filtered list.
            if (!asset.name.empty() && !asset.downloadUrl.empty()) release.assets.push_back(std::move(asset));
        }
    }
    release.valid = !release.tagName.empty();
    return release;
}

Release parseReleaseJson(std::string_view text) {
    json doc;
    try {
        // Only this reader turns a parse failure into an error text; the list reader below gets an
        // empty document and returns no releases.
        doc = parseJsonBounded(text);
    } catch (const std::exception& e) {
        Release failed;
        failed.error = std::string("failed to parse release JSON: ") + e.what();
        return failed;
    }
    Release release = parseRelease(doc);
    if (!release.valid) release.error = "release JSON has no tag_name";
    return release;
}

std::vector<Release> parseReleaseList(std::string_view text) {
    std::vector<Release> list;
    const json doc = parseJsonBoundedOrDiscarded(text);
    if (!doc.is_array()) return list;
    for (const json& element : doc) {
        if (element.is_object()) {
            auto draft = element.find("draft");
            // Elements that are not objects are not skipped here. parseRelease returns an invalid
            // record for them, and that record is left out below.
            if (draft != element.end() && draft->is_boolean() && draft->get<bool>()) continue;
        }
        Release release = parseRelease(element);
        if (release.valid) list.push_back(std::move(release));
    }
    return list;
}

std::string normalizeVersion(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && !std::isdigit(static_cast<unsigned char>(text[first]))) ++first;
    if (first == text.size()) return std::string(text);
    int dots = 0;
    std::size_t end = first;
    while (end < text.size()) {
        const char c = text[end];
        if (c == '.') {
            if (dots == 2) break;
            ++dots;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        ++end;
    }
    if (dots < 2) return std::string(text);
    std::string run(text.substr(first, end - first));
    // For "Release V1.2.3-rc", first points at '1' and the scan stops at '-' with two dots. The
    // 'V' before the digits is then added back as a lower-case 'v', giving "v1.2.3".
    if (first > 0 && (text[first - 1] == 'v' || text[first - 1] == 'V')) run.insert(run.begin(), 'v');
    return run;
}

std::string releaseApiPath(std::string_view repository, std::string_view tail) {
    std::string path = "/api/v1/repos/";
    path += kReleaseOwner;
    path += '/';
    path += repository;
    path += tail;
    return path;
}

std::string xmrigPlatformTag() { return "linux-x64"; }
std::string daemonPlatformTag() { return "linux64"; }

int pickPlatformAsset(const Release& release, std::string_view platformTag) {
    if (platformTag.empty()) return -1;
    // With tag "linux64" the suffix is "-linux64.zip". It matches "node-1.0-linux64.zip" but not
    // "node-1.0-linux-x64.zip", and the comparison ignores case.
    const std::string wanted = "-" + lower(platformTag) + ".zip";
    for (std::size_t i = 0; i < release.assets.size(); ++i) {
        if (endsWith(lower(release.assets[i].name), wanted)) return static_cast<int>(i);
    }
    return -1;
}

ChecksumList parseChecksumList(std::string_view notes) {
    ChecksumList list;
    forEachLine(notes, [&](std::string_view line) {
        const auto words = tokens(line);
        // The digest must be the first word and the name the second. Further words are ignored,
        // and a later line for the same name overwrites the earlier one.
        if (words.size() < 2 || !isHexDigest(words[0])) return;
        list[std::string(words[1])] = lower(words[0]);
    });
    return list;
}

ChecksumList parseDaemonChecksumList(std::string_view notes) {
    ChecksumList list;
    forEachLine(notes, [&](std::string_view raw) {
        std::string line(raw);
        for (char& c : line) {
            // Table bars, emphasis and code marks become blanks, so a row like "| `digest` |
            // **name.zip** |" splits into plain words.
            if (c == '|' || c == '*' || c == '_' || c == '`') c = ' ';
        }
        std::string digest, name;
        for (std::string_view word : tokens(line)) {
            // The first 64-hex word becomes the digest. Every other word is checked as a name, so
            // the name may stand before or after the digest. Only the first word ending in ".zip"
            // is kept.
            if (digest.empty()) {
                if (isHexDigest(word)) {
                    digest = lower(word);
                    continue;
                }
            }
            if (name.empty()) {
                const std::string lowered = lower(word);
                if (lowered.size() >= 4 && endsWith(lowered, ".zip")) name = lowered;
            }
        }
        if (!digest.empty() && !name.empty()) list[name] = digest;
    });
    return list;
}

int findSignatureAsset(const Release& release, const ReleaseAsset& archive) {
    if (archive.name.empty()) return -1;
    const std::string sig = archive.name + ".sig";
    const std::string minisig = archive.name + ".minisig";
    for (std::size_t i = 0; i < release.assets.size(); ++i) {
        const std::string& name = release.assets[i].name;
        // The match is exact and case-sensitive, unlike pickPlatformAsset.
        if (name == sig || name == minisig) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> xmrigFilesToInstall(std::string_view platformTag) {
    // The prefix test at position 0 picks the Windows file names for any tag starting with "win".
    if (platformTag.rfind("win", 0) == 0) return {"xmrig.exe", "WinRing0x64.sys"};
    return {"xmrig"};
}

std::vector<std::string> daemonFilesToInstall(std::string_view platformTag) {
    if (platformTag.rfind("win", 0) == 0) return {"quorvexd.exe", "quorvex-cli.exe", "quorvex-tx.exe"};
    return {"quorvexd", "quorvex-cli", "quorvex-tx"};
}

}  // namespace quorvex::util
