/*
 * Runs release checks, release listings and verified installs for an updater whose differences are
 * all held in an UpdaterProfile. Each public start goes through begin, which refuses a second job
 * while busy_ is set, runs the job's first part on the caller's thread to set the opening status
 * under lock_, and runs the second part on worker_. The worker writes status_ and releases_ only
 * under lock_, through setStatus, setProgress and onDownloadProgress, and callers read copies
 * through getStatus and getReleases. Before downloading, an install checks for a published
 * checksum, a pinned key, a signature asset and https URLs. Afterwards it checks the checksum,
 * then the signature, and only then does installFiles unpack and record the files.
 */
#include "util/updater.h"

#include "util/http.h"
#include "util/installed_updates.h"
#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/outside_url.h"
#include "util/platform.h"
#include "util/sha256_hex.h"
#include "util/signal_stack.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace quorvex::util {

namespace {

// Fixed failure texts. fail passes each one to setStatus, which also stores it in errorText.
constexpr const char* kUnreachable = "Could not reach the update server.";
constexpr const char* kInvalidRelease = "Invalid release data.";
constexpr const char* kNoReleases = "No releases found.";
constexpr const char* kCancelled = "Cancelled.";
constexpr const char* kDownloadFailed = "Download failed.";
constexpr const char* kUnreadable = "Could not read the downloaded archive.";
constexpr const char* kCannotOpen = "Could not open the downloaded archive.";
constexpr const char* kChecksumMismatch = "Archive checksum mismatch — refusing to install (possible tampering).";
constexpr const char* kNoKey = "No signing key is pinned in this build — refusing to install.";
constexpr const char* kNoSignature = "No signature published for this release — refusing to install.";
constexpr const char* kBadSignature = "Signature verification failed — refusing to install.";
constexpr const char* kInsecureAsset = "The release's files are not offered over https — refusing to install.";

// Widens to unsigned char before std::tolower, because passing a negative char to it is undefined.
// Used to match the node's lower-cased checksum names.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The whole download, at most cap bytes; false when it cannot be read.
bool readWhole(const std::string& path, std::int64_t cap, std::vector<unsigned char>& out) {
    // The cap is checked before each chunk is appended, so out never holds more than cap bytes,
    // even when false is returned.
    out.clear();
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return false;
    std::vector<unsigned char> chunk(1 << 16);
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        // fread returns 0 both at end of file and on error; the ferror call below tells the two
        // apart.
        if (n == 0) break;
        if (static_cast<std::int64_t>(out.size() + n) > cap) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok;
}

}  // namespace

ReleaseUpdater::ReleaseUpdater(UpdaterProfile profile, std::string signingKey)
    : profile_(std::move(profile)), signingKey_(std::move(signingKey)) {}

ReleaseUpdater::~ReleaseUpdater() {
    // Setting cancel_ before the join lets a running job see the cancel at its next check of
    // cancel_.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

template <typename Job>
bool ReleaseUpdater::begin(Job&& job) {
    // exchange makes the claim and the test one atomic step, so only one of two concurrent starts
    // proceeds. The result is false while a job is running.
    if (busy_.exchange(true)) return false;
    cancel_ = false;
    // The earlier job has finished: its last act cleared the busy flag.
    if (worker_.joinable()) worker_.join();
    // The opening status is set on the caller's thread before the worker exists, so a getStatus
    // right after a successful start already shows the new state.
    job.first();
    worker_ = startThread([this, run = std::move(job.second)]() mutable {
        run();
        // Cleared only after run returns, so isBusy stays true until the job's last status write
        // is done.
        busy_ = false;
    });
    return true;
}

void ReleaseUpdater::startCheck(const std::string& installedVersion) {
    begin(std::make_pair(
        [this, installedVersion] {
            std::lock_guard<std::mutex> guard(lock_);
            // A check resets the whole status, including errorText and signingKeyMissing. The list
            // and install starts instead keep the versions found earlier.
            status_ = Status{};
            status_.currentVersion = installedVersion;
            status_.state = State::Checking;
            status_.statusText = profile_.checkingText;
        },
        [this, installedVersion] { runCheck(installedVersion); }));
}

void ReleaseUpdater::startListReleases() {
    begin(std::make_pair(
        [this] {
            std::lock_guard<std::mutex> guard(lock_);
            status_.errorText.clear();
            status_.downloadedBytes = status_.totalBytes = 0.0;
            status_.percent = 0.0f;
            status_.state = State::LoadingReleases;
            status_.statusText = "Loading releases…";
        },
        [this] { runList(); }));
}

namespace {

// The starting status of both install jobs.
void startInstallStatus(UpdaterStatus& s) {
    // Resets only the fields an install reports on; latestVersion, currentVersion and
    // updateAvailable from an earlier check survive.
    s.errorText.clear();
    s.signingKeyMissing = false;
    s.downloadedBytes = s.totalBytes = 0.0;
    s.percent = 0.0f;
    s.state = UpdaterState::Downloading;
    s.statusText = "Preparing…";
}

}  // namespace

void ReleaseUpdater::startInstallRelease(const std::string& installDir, Release release) {
    begin(std::make_pair(
        [this] {
            std::lock_guard<std::mutex> guard(lock_);
            startInstallStatus(status_);
        },
        [this, installDir, release = std::move(release)] { runInstall(installDir, release); }));
}

void ReleaseUpdater::startInstall(const std::string& installDir) {
    begin(std::make_pair(
        [this] {
            std::lock_guard<std::mutex> guard(lock_);
            startInstallStatus(status_);
        },
        [this, installDir] {
            // Shows Checking while fetchLatest runs. A failed fetch leaves state Failed with its
            // text, and no install is tried.
            setStatus(State::Checking, profile_.checkingText);
            Release latest;
            if (fetchLatest(latest)) runInstall(installDir, latest);
        }));
}

ReleaseUpdater::Status ReleaseUpdater::getStatus() const {
    std::lock_guard<std::mutex> guard(lock_);
    return status_;
}

std::vector<Release> ReleaseUpdater::getReleases() const {
    std::lock_guard<std::mutex> guard(lock_);
    return releases_;
}

// Only sets the flag. The job reads it at its own check points and in the download's progress
// callback.
void ReleaseUpdater::cancel() { cancel_ = true; }

bool ReleaseUpdater::isFinished() const {
    std::lock_guard<std::mutex> guard(lock_);
    // UpToDate, UpdateAvailable and ReleasesLoaded are not counted as finished even though their
    // jobs have ended; isBusy tells whether a job is still running.
    return status_.state == State::NoBuildForPlatform || status_.state == State::Installed ||
           status_.state == State::Failed;
}

// ---- status writers ----

void ReleaseUpdater::recomputePercent() {
    // Keeps the last percent while the total is unknown (0) instead of dividing by zero. Example:
    // 5e6 of 2e7 bytes gives 25.
    if (status_.totalBytes > 0.0)
        status_.percent = static_cast<float>(100.0 * status_.downloadedBytes / status_.totalBytes);
}

void ReleaseUpdater::setStatus(State state, const std::string& text, double total) {
    std::lock_guard<std::mutex> guard(lock_);
    status_.state = state;
    status_.statusText = text;
    // A total of 0 or less keeps the known total, so later state changes do not erase the size set
    // when the download began.
    if (total > 0.0) status_.totalBytes = total;
    recomputePercent();
    // errorText is written only on failure and never cleared here, so it holds the last failure
    // until a start resets it.
    if (state == State::Failed) status_.errorText = text;
}

void ReleaseUpdater::setProgress(State state, const std::string& text, double downloaded, double total) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Follows the same rule as the total: a downloaded count of 0 or less keeps the previous
        // count.
        if (downloaded > 0.0) status_.downloadedBytes = downloaded;
    }
    setStatus(state, text, total);
}

bool ReleaseUpdater::onDownloadProgress(double downloaded, double total) {
    std::lock_guard<std::mutex> guard(lock_);
    status_.downloadedBytes = downloaded;
    if (total > 0.0) status_.totalBytes = total;
    recomputePercent();
    // The result reports whether the job is still wanted; it turns false as soon as cancel_ is
    // set.
    return !cancel_.load();
}

std::string ReleaseUpdater::httpGet(const std::string& url) const { return util::httpGet(url, profile_.logTag); }

bool ReleaseUpdater::downloadToFile(const std::string& url, const std::string& path) {
    return httpDownloadToFile(url, path, profile_.logTag, profile_.downloadCap,
                              [this](double downloaded, double total) { return onDownloadProgress(downloaded, total); });
}

bool isReleaseAssetUrl(std::string_view url) {
    constexpr std::string_view kHttps = "https://";
    constexpr std::string_view kHttp = "http://";
    const auto startsWith = [url](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    if (startsWith(kHttps)) return true;
    // Plain http only to the loopback stand-in, and only while the switch
    // that names it is in force.
    if (!startsWith(kHttp) || simWebBase().empty()) return false;
    std::string_view authority = url.substr(kHttp.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    return isLoopbackHostPort(authority);
}

std::string ReleaseUpdater::noBuildText() const {
    // Each profile's prefix ends with an opening parenthesis that this closes; an empty platform
    // tag prints as unknown.
    return std::string(profile_.noBuildPrefix) + (profile_.platformTag.empty() ? "unknown" : profile_.platformTag) +
           ").";
}

// ---- jobs ----

bool ReleaseUpdater::fetchLatest(Release& release) {
    const std::string text =
        httpGet(outsideUrl(hosts::kReleaseHost, releaseApiPath(profile_.repository, kLatestReleaseTail)));
    // An empty body counts as no answer, whatever caused it.
    if (text.empty()) {
        fail(kUnreachable);
        return false;
    }
    release = parseReleaseJson(text);
    if (!release.valid) {
        // The parser's own error text is used when it gives one.
        fail(release.error.empty() ? kInvalidRelease : release.error);
        return false;
    }
    return true;
}

void ReleaseUpdater::runCheck(std::string installedVersion) {
    Release latest;
    if (!fetchLatest(latest)) return;
    const int asset = pickPlatformAsset(latest, profile_.platformTag);
    {
        std::lock_guard<std::mutex> guard(lock_);
        status_.latestVersion = latest.tagName;
        status_.currentVersion = installedVersion;
    }
    // A negative index means the release offers no asset for this platform; the versions above are
    // recorded before this check so the page can still show them.
    if (asset < 0) {
        setStatus(State::NoBuildForPlatform, noBuildText());
        return;
    }
    bool current = false;
    if (profile_.normalizedVersions) {
        const std::string installed = normalizeVersion(installedVersion);
        // An empty installed version, or one that normalises to empty, never counts as current, so
        // an update is offered.
        current = !installed.empty() && installed == normalizeVersion(latest.tagName);
    } else {
        current = !installedVersion.empty() && installedVersion == latest.tagName;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        status_.updateAvailable = !current;
    }
    if (current) {
        setStatus(State::UpToDate, std::string(profile_.upToDatePrefix) + latest.tagName + ").");
    } else {
        setStatus(State::UpdateAvailable, std::string(profile_.availablePrefix) + latest.tagName + ").");
    }
}

void ReleaseUpdater::runList() {
    const std::string text =
        httpGet(outsideUrl(hosts::kReleaseHost, releaseApiPath(profile_.repository, kReleaseListTail)));
    if (text.empty()) {
        fail(kUnreachable);
        return;
    }
    // releases_ is replaced even by an empty list, which clears the earlier list; an unreachable
    // server leaves the old list in place.
    std::vector<Release> list = parseReleaseList(text);
    const bool empty = list.empty();
    {
        std::lock_guard<std::mutex> guard(lock_);
        releases_ = std::move(list);
    }
    if (empty) {
        fail(kNoReleases);
    } else {
        setStatus(State::ReleasesLoaded, "Select a version to install.");
    }
}

void ReleaseUpdater::runInstall(const std::string& installDir, const Release& release) {
    const int index = pickPlatformAsset(release, profile_.platformTag);
    if (index < 0) {
        setStatus(State::NoBuildForPlatform, noBuildText());
        return;
    }
    const ReleaseAsset asset = release.assets[static_cast<std::size_t>(index)];
    // The node's releases use the tolerant reader with lower-cased names, which is why the lookup
    // below lowers the asset name.
    const ChecksumList sums =
        profile_.markdownChecksums ? parseDaemonChecksumList(release.body) : parseChecksumList(release.body);
    {
        std::lock_guard<std::mutex> guard(lock_);
        status_.latestVersion = release.tagName;
    }
    // Everything that would refuse the archive whatever its bytes is known
    // before the first byte is fetched: nothing is downloaded only to be
    // thrown away (and a retry after such a refusal fetches nothing either).
    const auto refuseEarly = [&](const std::string& text, bool keyMissing = false) {
        QLOG("%s %s\n", profile_.logTag, text.c_str());
        {
            std::lock_guard<std::mutex> guard(lock_);
            status_.signingKeyMissing = keyMissing;
        }
        fail(text);
    };
    const auto sum = sums.find(profile_.markdownChecksums ? lower(asset.name) : asset.name);
    // No file has been written yet, so these refusals leave nothing behind. signingKeyMissing is
    // set only for the missing key.
    if (sum == sums.end()) return refuseEarly("No published checksum for " + asset.name + " — refusing to install.");
    if (signingKey_.empty()) return refuseEarly(kNoKey, true);
    const int sigIndex = findSignatureAsset(release, asset);
    if (sigIndex < 0) return refuseEarly(kNoSignature);
    const ReleaseAsset& sigAsset = release.assets[static_cast<std::size_t>(sigIndex)];
    if (!isReleaseAssetUrl(asset.downloadUrl) || !isReleaseAssetUrl(sigAsset.downloadUrl))
        return refuseEarly(kInsecureAsset);
    // The hook runs before the cancel check, so a test can cancel at exactly this point and see
    // Cancelled with no transfer made.
    if (stepHook_) stepHook_("download");
    if (cancel_) {
        fail(kCancelled);
        return;
    }

    (void)Platform::ensureDirectory(installDir);
    const std::string download = installDir + "/" + profile_.downloadName;
    // The asset size from the release seeds totalBytes, so the percent can be computed before the
    // first progress callback.
    setStatus(State::Downloading, "Downloading " + asset.name + "…", static_cast<double>(asset.size));
    QLOG("%s Downloading %s (%s)\n", profile_.logTag, asset.name.c_str(), release.tagName.c_str());
    if (!downloadToFile(outsideUrl(asset.downloadUrl), download)) {
        fail(kDownloadFailed);
        return;
    }
    if (stepHook_) stepHook_("downloaded");
    // From here on every failure deletes the downloaded archive before reporting.
    auto refuse = [&](const std::string& text) {
        Platform::deleteFile(download);
        QLOG("%s %s\n", profile_.logTag, text.c_str());
        fail(text);
    };
    if (cancel_) return refuse(kCancelled);

    setStatus(State::Verifying, "Verifying download…");
    std::vector<unsigned char> bytes;
    // Read with the same cap as the download, so a file larger than the cap is refused as
    // unreadable.
    if (!readWhole(download, profile_.downloadCap, bytes)) return refuse(kUnreadable);

    // Both a matching published checksum and a valid signature: neither stands in for the other.
    if (sha256FileHex(bytes.data(), bytes.size()) != sum->second) return refuse(kChecksumMismatch);
    setStatus(State::Verifying, "Verifying signature…");
    // The signature is fetched only after the checksum has matched, and an empty answer counts as
    // a bad signature.
    const std::string signature = httpGet(outsideUrl(sigAsset.downloadUrl));
    if (signature.empty() || !verifyEd25519Signature(bytes.data(), bytes.size(), signature, signingKey_))
        return refuse(kBadSignature);

    setStatus(State::Installing, profile_.installingText);
    // installFiles reports either its own failure or Installed; the archive is deleted in both
    // cases.
    installFiles(installDir, release, bytes);
    Platform::deleteFile(download);
}

void ReleaseUpdater::installFiles(const std::string& installDir, const Release& release,
                                  const std::vector<unsigned char>& bytes) {
    namespace iu = installed_updates;
    // Pending before the first file is touched: whatever this install
    // leaves half done goes back to the carried programs.
    const iu::Record before = iu::read(installDir);
    iu::Record record = before;
    // Each profile file is given an entry with an empty first field, the release tag and true.
    // This record is written before anything is unpacked.
    for (const std::string& file : profile_.files) record[file] = iu::Entry{{}, release.tagName, true};
    // If even this record cannot be written, nothing is unpacked.
    if (!iu::write(installDir, record)) {
        fail(profile_.unpackFailedText);
        return;
    }

    UnpackPlan plan;
    plan.installDir = installDir;
    plan.files = profile_.files;
    plan.perFileCap = profile_.perFileCap;
    plan.method = profile_.method;
    plan.cancel = &cancel_;
    const UnpackResult result = unpackRelease(bytes, plan);
    const bool ok = result.outcome == UnpackResult::Outcome::Installed;

    for (const std::string& file : profile_.files) {
        const UnpackedFile* written = nullptr;
        // If a name appears more than once, the last matching entry wins.
        for (const UnpackedFile& w : result.written) {
            if (w.name == file) written = &w;
        }
        // Each file ends in one of three ways. A file written by a successful install gets its
        // digest, with the flag false. A file not written goes back to its earlier entry, or is
        // dropped if it had none. A file written by a failed install keeps the entry set above.
        if (written && ok) {
            record[file] = iu::Entry{written->sha256, release.tagName, false};
        } else if (!written) {
            // Untouched by this install: as it was.
            auto old = before.find(file);
            if (old == before.end()) record.erase(file);
            else record[file] = old->second;
        }
    }
    // Written whatever the outcome, so even a failed unpack leaves a record of what it touched.
    const bool recorded = iu::write(installDir, record);

    switch (result.outcome) {
    case UnpackResult::Outcome::OpenFailed: fail(kCannotOpen); return;
    case UnpackResult::Outcome::Stopped: fail(profile_.unpackFailedText); return;
    case UnpackResult::Outcome::PrimaryMissing: fail(profile_.primaryMissingText); return;
    case UnpackResult::Outcome::Installed: break;
    }
    if (!recorded) {
        // Unrecorded, the files would be put back at the next start: say so now.
        fail(profile_.unpackFailedText);
        return;
    }
    QLOG("%s Installed %s into %s\n", profile_.logTag, release.tagName.c_str(), installDir.c_str());
    setStatus(State::Installed, std::string(profile_.installedPrefix) + release.tagName + ").");
}

// ---- the two updaters ----

UpdaterProfile XmrigUpdater::makeProfile() {
    UpdaterProfile p;
    p.logTag = "[xmrig-updater]";
    p.repository = kXmrigRepository;
    p.platformTag = xmrigPlatformTag();
    p.files = xmrigFilesToInstall(p.platformTag);
    p.downloadName = ".qrv-xmrig-download.zip";
    // The miner's archive is limited to 64 MiB, and so is each file unpacked from it.
    p.downloadCap = 64LL * 1024 * 1024;
    p.perFileCap = 64ull * 1024 * 1024;
    p.markdownChecksums = false;
    p.normalizedVersions = false;
    p.method = PlaceMethod::Replace;
    p.checkingText = "Checking for the latest miner…";
    p.availablePrefix = "A new miner is available (";
    p.upToDatePrefix = "The miner is up to date (";
    p.noBuildPrefix = "No miner build is available for this platform (";
    p.installingText = "Installing miner…";
    p.installedPrefix = "Miner installed (";
    p.unpackFailedText = "Could not verify/install the miner binary.";
    p.primaryMissingText = "Miner binary not found in the archive.";
    return p;
}

XmrigUpdater::XmrigUpdater(std::string signingKey) : ReleaseUpdater(makeProfile(), std::move(signingKey)) {}

UpdaterProfile DaemonUpdater::makeProfile() {
    UpdaterProfile p;
    p.logTag = "[daemon-updater]";
    p.repository = kDaemonRepository;
    p.platformTag = daemonPlatformTag();
    p.files = daemonFilesToInstall(p.platformTag);
    p.downloadName = ".quorvex-daemon-download.zip";
    // The node allows a 256 MiB archive and 128 MiB per unpacked file.
    p.downloadCap = 256LL * 1024 * 1024;
    p.perFileCap = 128ull * 1024 * 1024;
    // Only the node reads checksums with the tolerant reader under lower-case names and compares
    // normalised versions.
    p.markdownChecksums = true;
    p.normalizedVersions = true;
    p.method = PlaceMethod::MoveAside;
    p.checkingText = "Checking for the latest node…";
    p.availablePrefix = "A new node version is available (";
    p.upToDatePrefix = "The node is up to date (";
    p.noBuildPrefix = "No node build is available for this platform (";
    p.installingText = "Installing node…";
    p.installedPrefix = "Node installed (";
    p.unpackFailedText = "Could not verify/install the node binaries.";
    p.primaryMissingText = "Daemon binary not found in the archive.";
    return p;
}

DaemonUpdater::DaemonUpdater(std::string signingKey) : ReleaseUpdater(makeProfile(), std::move(signingKey)) {}

}  // namespace quorvex::util
