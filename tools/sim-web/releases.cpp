/*
 * Serves a fixed catalogue of releases for two repositories: release lists and single releases as
 * JSON, plus zip archives and detached signatures for download. handle matches the request path
 * against each repository's API and download paths; releasesJson and releaseObject build the JSON,
 * and download returns an archive or its signature. Both call archive, so the sizes and checksums
 * in the release notes come from the same cached bytes a download serves. Archives are built on
 * first use from programBytes and zipBytes and kept in archives_ until setNodeDir or setMinerFile
 * empties it. Steering set by steer changes the answers per repository until reset, and every
 * private method expects lock_ to be held by its caller.
 */
#include "releases.h"

#include <openssl/evp.h>
#include <zip.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvex::simweb {

namespace {

using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The host name addReleaseHosts registers; it is also the first path segment of every URL in the
// release JSON.
constexpr const char* kHost = "releases.quorvex.example";
constexpr const char* kOwner = "Quorvex";
// The version text the simulated node's programs carry; the node archives
// hold copies with it replaced by a text of the same length.
constexpr std::string_view kCarriedNodeVersion = "v1.0.4-0123abcd";
// Used when a "slow" fault names no rate; at 16384 bytes per second a 1 MiB archive takes about 64
// seconds.
constexpr std::uint64_t kDefaultSlowRate = 16384;  // bytes per second

// One release of the fixed catalogue.
struct CatalogRelease {
    const char* tag;
    const char* title;
    // Draft and prerelease entries are listed but skipped by the latest lookup in releasesJson.
    bool draft;
    bool prerelease;
    // False means only the Windows archive is listed and downloadable for that release.
    bool linuxBuild;
    // Used for both created_at and published_at.
    const char* published;
    const char* notes;
    // Only read for the node; programBytes returns before using it for the miner, whose entries
    // leave it empty.
    const char* versionText;  // node: what replaces the carried version text
};

// Lowercase, high nibble first, two characters per byte: 0xa5 becomes "a5".
std::string hex(const unsigned char* bytes, std::size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

// Gives 64 hex characters, or an empty string when OpenSSL fails.
std::string sha256Hex(const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr) != 1) return {};
    return hex(out, len);
}

// EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a NUL, so the buffer is
// 4*ceil(n/3)+1; the resize drops the NUL. A 32-byte key gives 44 characters.
std::string base64(const unsigned char* bytes, std::size_t n) {
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(n));
    out.resize(static_cast<std::size_t>(len));
    return out;
}

// Returns empty when the file cannot be opened, the same as for an empty file; programBytes treats
// empty as "not there".
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The directory of the running executable, read through the Linux /proc link; empty when the link
// cannot be read.
std::string programFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

// "v1.0.5" -> "1.0.5"
std::string bareVersion(const std::string& tag) { return !tag.empty() && tag[0] == 'v' ? tag.substr(1) : tag; }

// One archive entry: its bytes, or `zeros` zero bytes written in pieces.
struct Entry {
    std::string name;
    std::string content;
    // Written after content, in 1 MiB pieces, so a huge entry never has to sit in memory.
    std::uint64_t zeros = 0;
};

// Writes the entries (deflated) into a scratch file and returns its bytes.
std::string zipBytes(const std::vector<Entry>& entries) {
    // A name of its own: servers in other PID namespaces share /tmp.
    std::string name = (fs::temp_directory_path() / "quorvex-sim-web-XXXXXX").string();
    // mkstemp fills in the X characters in place, so name holds the real path afterwards; the
    // descriptor is closed because minizip reopens the file by path.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("cannot make a scratch file in " + fs::temp_directory_path().string());
    ::close(fd);
    const fs::path path = name;
    // APPEND_STATUS_CREATE truncates and rewrites the empty scratch file.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot write " + path.string());
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        // Unix, regular file with mode 0755, as a release tool packs programs.
        info.external_fa = static_cast<uLong>(0100755) << 16;
        // Deflate at level 1, the fastest zlib level, as raw deflate; version-made-by 3<<8 marks
        // the host as Unix (spec version 3.0) so readers take external_fa as a Unix mode. The
        // final argument turns on Zip64 only when the zero run exceeds 4 GiB - 1.
        zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3u << 8) | 30u, 0,
                                e.zeros > 0xffffffffull ? 1 : 0);
        if (!e.content.empty()) zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size()));
        // For a node entry of 128 MiB + 1 zero bytes the loop makes 128 full 1048576-byte writes
        // and one 1-byte write.
        const std::string block(1 << 20, '\0');
        for (std::uint64_t left = e.zeros; left > 0;) {
            const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
            zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(n));
            left -= n;
        }
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    // Reads the finished archive back; if that read fails the caller gets an empty string. The
    // removal's error is ignored.
    std::string bytes = readFile(path.string());
    std::error_code ec;
    fs::remove(path, ec);
    return bytes;
}

}  // namespace

// One repository's fixed description; all are built by repos() and never change.
struct ReleaseService::Repo {
    std::string name;         // repository
    std::string assetPrefix;  // archive names begin with it
    // Platform tags: they appear in asset names and decide which archive is the Linux one.
    std::string linuxTag;
    std::string windowsTag;
    bool markdownTable;  // checksums as a Markdown table (node) or plain lines (miner)
    std::vector<std::string> files;  // what a Linux archive holds; the first is the primary file
    std::uint64_t perFileCap;        // the wallet's cap on one unpacked file
    std::vector<CatalogRelease> releases;  // newest first
};

namespace {

// Declared ahead so the methods below can use the catalogue, which is defined at the end.
const std::vector<ReleaseService::Repo>& repos();

}  // namespace

// Owns the key and frees it in its destructor; defined here so releases.h needs no OpenSSL types.
struct ReleaseService::KeyHolder {
    EVP_PKEY* key = nullptr;
    ~KeyHolder() { EVP_PKEY_free(key); }
};

// A new Ed25519 key pair is made on every construction, so signatures verify only against the
// publicKey_ of this instance.
ReleaseService::ReleaseService() : key_(std::make_unique<KeyHolder>()), nodeDir_(programFolder()) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key_->key) != 1) {
        EVP_PKEY_CTX_free(ctx);
        throw std::runtime_error("cannot make an Ed25519 key pair");
    }
    EVP_PKEY_CTX_free(ctx);
    // Raw Ed25519 public keys are 32 bytes; anything else is treated as failure.
    unsigned char raw[32];
    std::size_t len = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_->key, raw, &len) != 1 || len != sizeof raw)
        throw std::runtime_error("cannot read the public key");
    publicKey_ = base64(raw, len);
}

ReleaseService::~ReleaseService() = default;

// Clearing the cache makes every archive rebuild from the new folder on its next request.
void ReleaseService::setNodeDir(const std::string& dir) {
    std::lock_guard<std::mutex> guard(lock_);
    nodeDir_ = dir;
    archives_.clear();
}

void ReleaseService::setMinerFile(const std::string& file) {
    std::lock_guard<std::mutex> guard(lock_);
    minerFile_ = file;
    archives_.clear();
}

// Clears only the steering; cached archives, the node folder and the miner file stay.
void ReleaseService::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    steering_.clear();
}

// Applies node_dir and miner_file first, through setters that take lock_ themselves; lock_ is not
// recursive, so they must run before the guard below.
nlohmann::json ReleaseService::steer(const nlohmann::json& spec) {
    // "" stands for a spec without "fault" and "none" for switching a fault off; anything else
    // throws.
    static const std::vector<std::string> kFaults = {
        "",          "none",          "wrong_digest",    "no_checksum", "no_signature", "bad_signature",
        "no_linux_build", "primary_missing", "oversized_entry", "empty_list", "http_500",  "slow"};
    if (spec.contains("node_dir")) setNodeDir(spec["node_dir"].get<std::string>());
    if (spec.contains("miner_file")) setMinerFile(spec["miner_file"].get<std::string>());
    const std::string fault = spec.value("fault", "");
    if (std::find(kFaults.begin(), kFaults.end(), fault) == kFaults.end())
        throw std::runtime_error("unknown fault " + fault);
    // An empty repo steers both repositories; a name matching neither steers nothing and raises no
    // error.
    const std::string which = spec.value("repo", "");
    std::lock_guard<std::mutex> guard(lock_);
    for (const Repo& repo : repos()) {
        if (!which.empty() && which != repo.name) continue;
        // Without "fault" the steering is left alone, so a spec with only node_dir or miner_file
        // just swaps files.
        if (!spec.contains("fault")) continue;
        Steering s;
        s.fault = fault == "none" ? "" : fault;
        // Only "slow" keeps a rate; any other fault serves at full speed.
        s.rate = s.fault == "slow" ? spec.value("rate", kDefaultSlowRate) : 0;
        steering_[repo.name] = s;
    }
    return {{"public_key", publicKey_}};
}

// Returns a copy; a repository never steered gets no fault and rate 0.
ReleaseService::Steering ReleaseService::steering(const Repo& repo) const {
    auto it = steering_.find(repo.name);
    return it == steering_.end() ? Steering{} : it->second;
}

// Ed25519 signs the message itself, with no separate digest, so the digest argument is null. The
// 64-byte signature becomes 88 Base64 characters plus the newline, which is the 89 listed as the
// .sig asset size.
std::string ReleaseService::sign(const std::string& message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_->key) == 1 &&
                    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                                   message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) throw std::runtime_error("signing failed");
    return base64(sig, len) + "\n";
}

// The miner's archive holds the configured file or a small script naming the tag. The node's
// programs come from nodeDir_, or from a script that contains the carried version text, so the
// replacement below always finds it.
std::string ReleaseService::programBytes(const Repo& repo, std::size_t index, const std::string& file) {
    const CatalogRelease& r = repo.releases[index];
    if (repo.name == "qrv-xmrig") {
        if (!minerFile_.empty()) return readFile(minerFile_);
        return "#!/bin/sh\n# QRV-XMRig " + std::string(r.tag) + " (sim-web stand-in)\necho \"XMRig " +
               bareVersion(r.tag) + "\"\n";
    }
    std::string bytes = readFile(nodeDir_ + "/" + file);
    if (bytes.empty()) bytes = "#!/bin/sh\n# Velmora Quorvex " + file + " " + std::string(kCarriedNodeVersion) + "\n";
    const std::string_view wanted = r.versionText;
    // Replaces every occurrence, resuming after the inserted text so it is never scanned again;
    // equal lengths keep all other offsets in the file as they were.
    for (std::size_t at = bytes.find(kCarriedNodeVersion); at != std::string::npos;
         at = bytes.find(kCarriedNodeVersion, at + wanted.size())) {
        bytes.replace(at, kCarriedNodeVersion.size(), wanted);
    }
    return bytes;
}

// The variant is non-empty only for the Linux archive and only under the two faults that change
// its contents, so other faults reuse the plain cached archive. An example key is
// "quorvex|v1.0.5|linux64|primary_missing". The returned reference stays valid until archives_ is
// cleared, because std::map insertions keep existing elements in place.
const ReleaseService::Archive& ReleaseService::archive(const Repo& repo, std::size_t index,
                                                       const std::string& platform) {
    const CatalogRelease& r = repo.releases[index];
    const bool linux = platform == repo.linuxTag;
    const std::string fault = steering(repo).fault;
    const std::string variant = linux && (fault == "primary_missing" || fault == "oversized_entry") ? fault : "";
    const std::string key = repo.name + "|" + r.tag + "|" + platform + "|" + variant;
    auto found = archives_.find(key);
    if (found != archives_.end()) return found->second;

    // For example "quorvex-1.0.5/" or "qrv-xmrig-6.25.4/".
    const std::string folder = repo.assetPrefix + "-" + bareVersion(r.tag) + "/";
    std::vector<Entry> entries;
    if (linux) {
        // The node's programs sit in a bin folder, the miner's at the top.
        const std::string sub = repo.name == "quorvex" ? folder + "bin/" : folder;
        for (std::size_t i = 0; i < repo.files.size(); ++i) {
            const std::string& file = repo.files[i];
            // primary_missing drops the first file entirely.
            if (i == 0 && variant == "primary_missing") continue;
            // oversized_entry puts perFileCap + 1 zero bytes in place of the first file, one byte
            // over the cap: 134217729 for the node. Zeros deflate to a small archive.
            if (i == 0 && variant == "oversized_entry") {
                entries.push_back({sub + file, {}, repo.perFileCap + 1});
                continue;
            }
            entries.push_back({sub + file, programBytes(repo, index, file), 0});
        }
    } else {
        // Windows archives hold short text files with .exe names, never the Linux programs.
        for (const std::string& file : repo.files) {
            entries.push_back({folder + file + ".exe", "MZ stand-in for " + file + ".exe " + r.tag + "\n", 0});
        }
    }
    // Every archive ends with a README.md holding the release title.
    entries.push_back({folder + "README.md", std::string(r.title) + "\n", 0});
    Archive built;
    built.bytes = zipBytes(entries);
    // The digest covers the whole zip, which is the value the release notes list.
    built.sha256 = sha256Hex(built.bytes);
    return archives_.emplace(key, std::move(built)).first->second;
}

// Builds every archive of the release as a side effect, so listing all releases builds every
// archive in the catalogue.
ojson ReleaseService::releaseObject(const Repo& repo, std::size_t index, const std::string& base) {
    const CatalogRelease& r = repo.releases[index];
    const std::string fault = steering(repo).fault;
    // no_linux_build hides the Linux build even for releases that have one.
    const bool linux = r.linuxBuild && fault != "no_linux_build";
    std::vector<std::string> platforms;
    if (linux) platforms.push_back(repo.linuxTag);
    platforms.push_back(repo.windowsTag);

    ojson assets = ojson::array();
    // The node's notes get a Markdown table, and the miner's get plain "digest  name" lines in
    // sha256sum format.
    std::string table = repo.markdownTable ? "| File | SHA-256 |\n|------|---------|\n" : "";
    // Asset ids start at 10*index + 101: index 2 gets 101 to 104 plus 20, that is 121 to 124.
    int id = static_cast<int>(index) * 10 + 100;
    for (const std::string& platform : platforms) {
        const Archive& a = archive(repo, index, platform);
        const std::string name = repo.assetPrefix + "-" + bareVersion(r.tag) + "-" + platform + ".zip";
        const bool isLinux = platform == repo.linuxTag;
        // Built as base/host/path, matching the server's "/<host>/<rest>" routing, so the download
        // URLs lead back through handle.
        const std::string url = base + "/" + kHost + "/" + kOwner + "/" + repo.name + "/releases/download/" + r.tag + "/";
        assets.push_back({{"id", ++id},
                          {"name", name},
                          {"size", a.bytes.size()},
                          {"download_count", 0},
                          {"browser_download_url", url + name}});
        // no_signature removes only the Linux archive's .sig asset.
        if (!(isLinux && fault == "no_signature")) {
            assets.push_back({{"id", ++id},
                              {"name", name + ".sig"},
                              {"size", 89},
                              {"download_count", 0},
                              {"browser_download_url", url + name + ".sig"}});
        }
        // no_checksum drops only the Linux checksum line; the archive is still listed.
        if (isLinux && fault == "no_checksum") continue;
        // wrong_digest lists the digest of a fixed unrelated text, which never matches the
        // archive.
        const std::string digest = isLinux && fault == "wrong_digest" ? sha256Hex("not the archive") : a.sha256;
        table += repo.markdownTable ? "| `" + name + "` | `" + digest + "` |\n" : digest + "  " + name + "\n";
    }
    const std::string body = std::string(r.notes) + "\n\n## Checksums (SHA-256)\n\n" + table;
    // The release id is index + 1, so the newest entry in the catalogue has id 1.
    return {{"id", static_cast<int>(index) + 1},
            {"tag_name", r.tag},
            {"target_commitish", "main"},
            {"name", r.title},
            {"body", body},
            {"url", base + "/" + kHost + "/api/v1/repos/" + kOwner + "/" + repo.name + "/releases/" +
                        std::to_string(index + 1)},
            {"draft", r.draft},
            {"prerelease", r.prerelease},
            {"created_at", r.published},
            {"published_at", r.published},
            {"author", {{"login", "release-bot"}}},
            {"assets", assets}};
}

// http_500 answers both endpoints with 500. The latest lookup returns the first entry that is
// neither a draft nor a prerelease, in newest-first order: v1.0.5 for the node and v6.25.4 for the
// miner. empty_list makes it 404 and the list [].
std::string ReleaseService::releasesJson(const Repo& repo, const std::string& base, bool latestOnly, int& status) {
    const std::string fault = steering(repo).fault;
    status = 200;
    if (fault == "http_500") {
        status = 500;
        return R"({"message":"internal server error"})";
    }
    if (latestOnly) {
        for (std::size_t i = 0; i < repo.releases.size() && fault != "empty_list"; ++i) {
            if (!repo.releases[i].draft && !repo.releases[i].prerelease) return releaseObject(repo, i, base).dump();
        }
        status = 404;
        return R"({"message":"release does not exist"})";
    }
    ojson list = ojson::array();
    if (fault != "empty_list") {
        for (std::size_t i = 0; i < repo.releases.size(); ++i) list.push_back(releaseObject(repo, i, base));
    }
    return list.dump();
}

// The asset must equal the zip name or that name plus ".sig"; an unknown tag or asset gives
// nullopt. The Linux archive is skipped when it does not exist or is hidden, so its URL then goes
// unanswered.
std::optional<Answer> ReleaseService::download(const Repo& repo, const std::string& tag, const std::string& asset) {
    const Steering steer = steering(repo);
    for (std::size_t i = 0; i < repo.releases.size(); ++i) {
        const CatalogRelease& r = repo.releases[i];
        if (tag != r.tag) continue;
        for (const std::string& platform : {repo.linuxTag, repo.windowsTag}) {
            const std::string name = repo.assetPrefix + "-" + bareVersion(r.tag) + "-" + platform + ".zip";
            if (platform == repo.linuxTag && (!r.linuxBuild || steer.fault == "no_linux_build")) continue;
            if (asset != name && asset != name + ".sig") continue;
            const Archive& a = archive(repo, i, platform);
            Answer answer;
            // The steered rate paces both the archive and its signature.
            answer.rate = steer.rate;
            if (asset == name) {
                answer.body = a.bytes;
                answer.contentType = "application/zip";
            } else {
                const bool bad = platform == repo.linuxTag && steer.fault == "bad_signature";
                // bad_signature signs altered bytes, so the signature fails to verify against the
                // archive that is served.
                answer.body = sign(bad ? a.bytes + "tampered" : a.bytes);
                answer.contentType = "text/plain";
            }
            return answer;
        }
    }
    return std::nullopt;
}

// HEAD is treated as GET. The lock is held for the whole request, including any archive builds, so
// steering cannot change halfway through an answer.
std::optional<Answer> ReleaseService::handle(const HostRequest& req) {
    if (req.method != "GET" && req.method != "HEAD") return std::nullopt;
    std::lock_guard<std::mutex> guard(lock_);
    for (const Repo& repo : repos()) {
        const std::string api = std::string("/api/v1/repos/") + kOwner + "/" + repo.name + "/releases";
        int status = 200;
        if (req.path == api + "/latest") {
            std::string body = releasesJson(repo, req.base, true, status);
            // JSON answers carry rate 0, so only downloads are paced.
            return Answer{status, std::move(body), "application/json", 0};
        }
        if (req.path == api) {
            std::string body = releasesJson(repo, req.base, false, status);
            return Answer{status, std::move(body), "application/json", 0};
        }
        const std::string downloads = std::string("/") + kOwner + "/" + repo.name + "/releases/download/";
        // rfind at position 0 is a prefix test; the rest must be "<tag>/<asset>", or the request
        // goes unanswered.
        if (req.path.rfind(downloads, 0) == 0) {
            const std::string rest = req.path.substr(downloads.size());
            const auto slash = rest.find('/');
            if (slash == std::string::npos) return std::nullopt;
            return download(repo, rest.substr(0, slash), rest.substr(slash + 1));
        }
    }
    return std::nullopt;
}

namespace {

// Built once, on first call; newest-first order matters for the latest lookup. The caps are 128
// MiB for the node and 64 MiB for the miner.
const std::vector<ReleaseService::Repo>& repos() {
    static const std::vector<ReleaseService::Repo> list = {
        {"quorvex",
         "quorvex",
         "linux64",
         "win64",
         true,
         {"quorvexd", "quorvex-cli", "quorvex-tx"},
         128ull * 1024 * 1024,
         {
             {"v1.2.0", "Quorvex 1.2.0 (draft)", true, false, true, "2026-12-10T09:00:00Z",
              "## Draft\n- Not published yet", "v1.2.0-0123abcd"},
             {"v1.1.0-rc1", "Quorvex 1.1.0 release candidate 1", false, true, true, "2026-12-01T12:00:00Z",
              "## Testing build\n- Faster block index loading\n- **Pre-release**: use on test wallets first",
              "v1.1.0-0123abcd"},
             {"v1.0.5", "Quorvex 1.0.5", false, false, true, "2026-11-20T10:30:00Z",
              "## Changes\n- Peer handling fixes\n- `getinfo` reports the chain tip time\n\n### Upgrade notes\n"
              "Restart the node after installing.",
              "v1.0.5-0123abcd"},
             {"v1.0.4", "Quorvex 1.0.4", false, false, true, "2026-10-02T08:00:00Z",
              "## Changes\n- Shielded sync speed-ups", "v1.0.4-0123abcd"},
             {"v1.0.3", "Quorvex 1.0.3 (Windows hotfix)", false, false, false, "2026-08-15T16:45:00Z",
              "## Changes\n- Windows installer fix", "v1.0.3-0123abcd"},
         }},
        {"qrv-xmrig",
         "qrv-xmrig",
         "linux-x64",
         "win-x64",
         false,
         {"xmrig"},
         64ull * 1024 * 1024,
         {
             {"v6.26.0", "QRV-XMRig 6.26.0 (draft)", true, false, true, "2026-12-12T09:00:00Z",
              "## Draft\n- Not published yet", ""},
             {"v6.26.0-beta", "QRV-XMRig 6.26.0 beta", false, true, true, "2026-12-05T11:00:00Z",
              "## Beta\n- New RandomX JIT for newer CPUs", ""},
             {"v6.25.4", "QRV-XMRig 6.25.4", false, false, true, "2026-11-25T14:00:00Z",
              "## Changes\n- Huge pages are set up again after a resume\n- Lower idle CPU use", ""},
             {"v6.25.3", "QRV-XMRig 6.25.3", false, false, true, "2026-10-10T10:00:00Z",
              "## Changes\n- Pool reconnect fix", ""},
             {"v6.25.2", "QRV-XMRig 6.25.2 (Windows only)", false, false, false, "2026-09-01T09:00:00Z",
              "## Changes\n- WinRing0 driver update", ""},
         }},
    };
    return list;
}

}  // namespace

void addReleaseHosts(HostTable& hosts, ReleaseService& releases) {
    // Captures the service by reference, so it must outlive the host table.
    hosts[kHost] = [&releases](const HostRequest& req) { return releases.handle(req); };
}

}  // namespace quorvex::simweb
