#pragma once
// The miner's and the node's updaters: check for a newer release, list the
// releases and install one into the folder of the extracted programs, each
// job on the updater's own worker thread. Callers start a job and read a
// status snapshot every frame; a start while a job runs does nothing.
//
// Nothing is installed unless the archive matches the checksum its release
// notes publish and carries a valid signature by the pinned key; the files
// are unpacked from the verified bytes and recorded (installed_updates.h) so
// the carried programs do not replace them at the next start. What refuses
// an install whatever the archive holds (no key, no published checksum or
// signature, files not offered over https) refuses it before the download.
#include "util/release_list.h"
#include "util/release_verify.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvex::util {

enum class UpdaterState : int {
    Idle = 0,
    Checking = 1,
    UpToDate = 2,
    UpdateAvailable = 3,
    NoBuildForPlatform = 4,
    LoadingReleases = 5,
    ReleasesLoaded = 6,
    Downloading = 7,
    Verifying = 8,
    Installing = 9,
    Installed = 10,
    Failed = 11,
};

struct UpdaterStatus {
    UpdaterState state = UpdaterState::Idle;
    double downloadedBytes = 0.0;
    double totalBytes = 0.0;  // 0: unknown
    float percent = 0.0f;
    std::string statusText;
    std::string errorText;      // the last failure
    std::string latestVersion;  // the latest release a check found, or the release being installed
    std::string currentVersion;
    bool updateAvailable = false;
    // The last install was refused because no signing key is pinned.
    bool signingKeyMissing = false;
};

// Where a release file may come from: an https URL; a plain-http loopback
// address only while the stand-in switch (outside_url.h) is in force.
bool isReleaseAssetUrl(std::string_view url);

// Everything in which the miner's updater and the node's differ.
struct UpdaterProfile {
    const char* logTag = "";
    std::string_view repository;
    std::string platformTag;
    std::vector<std::string> files;  // the first is the primary file
    const char* downloadName = "";   // in the install folder
    std::int64_t downloadCap = 0;
    std::uint64_t perFileCap = 0;
    bool markdownChecksums = false;  // the node's tolerant reader, names in lower case
    bool normalizedVersions = false;  // the node compares normalised versions
    PlaceMethod method = PlaceMethod::Replace;
    // The texts that name what is updated.
    const char* checkingText = "";
    const char* availablePrefix = "";
    const char* upToDatePrefix = "";
    const char* noBuildPrefix = "";
    const char* installingText = "";
    const char* installedPrefix = "";
    const char* unpackFailedText = "";
    const char* primaryMissingText = "";
};

// The shared machine; use XmrigUpdater or DaemonUpdater.
class ReleaseUpdater {
public:
    using State = UpdaterState;
    using Status = UpdaterStatus;

    // signingKey: the pinned public key (Base64); empty refuses every install.
    ReleaseUpdater(UpdaterProfile profile, std::string signingKey);
    // Cancels and waits for the worker (a release or signature fetch in
    // progress ends by its own time limits).
    ~ReleaseUpdater();
    ReleaseUpdater(const ReleaseUpdater&) = delete;
    ReleaseUpdater& operator=(const ReleaseUpdater&) = delete;

    void startCheck(const std::string& installedVersion);
    void startListReleases();
    void startInstallRelease(const std::string& installDir, Release release);
    // Fetches the latest release, then installs it.
    void startInstall(const std::string& installDir);

    Status getStatus() const;
    std::vector<Release> getReleases() const;
    void cancel();
    // NoBuildForPlatform, Installed or Failed.
    bool isFinished() const;
    // A job is running.
    bool isBusy() const { return busy_.load(); }

    const UpdaterProfile& profile() const { return profile_; }

    // Test seam, set before a start: called on the worker with "download"
    // right before an install checks for cancel and fetches the archive, and
    // with "downloaded" right after the transfer.
    void setStepHookForTesting(std::function<void(const char* step)> hook) { stepHook_ = std::move(hook); }

private:
    template <typename Job>
    bool begin(Job&& job);
    void runCheck(std::string installedVersion);
    void runList();
    void runInstall(const std::string& installDir, const Release& release);
    // The latest release; false (state Failed) when it cannot be had.
    bool fetchLatest(Release& release);
    // Unpacks the verified archive and keeps the record of what it put in place.
    void installFiles(const std::string& installDir, const Release& release, const std::vector<unsigned char>& bytes);

    std::string httpGet(const std::string& url) const;
    bool downloadToFile(const std::string& url, const std::string& path);
    void setStatus(State state, const std::string& text, double total = 0.0);
    void setProgress(State state, const std::string& text, double downloaded, double total);
    bool onDownloadProgress(double downloaded, double total);
    void fail(const std::string& text) { setStatus(State::Failed, text); }
    void recomputePercent();  // under lock_
    std::string noBuildText() const;

    const UpdaterProfile profile_;
    const std::string signingKey_;

    mutable std::mutex lock_;
    Status status_;
    std::vector<Release> releases_;

    std::atomic<bool> cancel_{false};
    std::atomic<bool> busy_{false};
    std::thread worker_;
    std::function<void(const char*)> stepHook_;
};

class XmrigUpdater : public ReleaseUpdater {
public:
    explicit XmrigUpdater(std::string signingKey);
    static UpdaterProfile makeProfile();
};

class DaemonUpdater : public ReleaseUpdater {
public:
    explicit DaemonUpdater(std::string signingKey);
    static UpdaterProfile makeProfile();
};

}  // namespace quorvex::util
