#pragma once
// Chain bootstrap: downloads the chain snapshot "QUORVEX.zip" (resuming a
// partial download), checks it against the checksum files published beside
// it, waits until the node has let go of its RPC port, replaces the old chain
// data and unpacks the snapshot without touching the wallet. One worker
// thread per run; the interface thread starts it, reads a progress snapshot
// each frame and may cancel it. An instance runs once: use a fresh one for
// every attempt.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorvex::util {

class Bootstrap {
public:
    enum class State : int {
        Idle = 0,
        Downloading = 1,
        Verifying = 2,
        Extracting = 3,
        Completed = 4,  // final
        Failed = 5,     // final
    };

    struct Progress {
        State state = State::Idle;
        double downloaded = 0.0;  // bytes on disk; entries processed while unpacking
        double total = 0.0;       // archive size (0: unknown); entry count while unpacking
        float percent = 0.0f;     // 0..100
        std::string status;
        std::string error;  // empty until the run fails, then the status text
    };

    // The partial download in the data folder.
    static constexpr const char* kArchiveName = "bootstrap_tmp.zip";

    Bootstrap();
    // Cancels and waits for the worker.
    ~Bootstrap();
    Bootstrap(const Bootstrap&) = delete;
    Bootstrap& operator=(const Bootstrap&) = delete;

    // Starts a run into dataDir from the archive at url; ignored while running.
    // Creates dataDir first and throws std::filesystem::filesystem_error when
    // that fails (the instance then stays marked running).
    void start(const std::string& dataDir, const std::string& url);
    void cancel();
    Progress getProgress() const;
    bool isDone() const;

    // "%.0f B" below 1024, else "%.2f KB|MB|GB|TB" (binary units).
    static std::string formatBytes(double bytes);
    // First whitespace-separated word in lower case; empty when none.
    static std::string parseChecksumFile(const std::string& text);

    // Test seams, set before start: the probe of the node's RPC port (empty:
    // keep the real one) and how many seconds to wait for it to close; every
    // progress change as it happens, on the worker thread.
    void setPortProbeForTesting(std::function<bool()> portInUse, int waitSeconds);
    void setProgressObserverForTesting(std::function<void(const Progress&)> observer);
    // Puts the instance in the given progress as if its worker had reported
    // it (an instance that was never started).
    void setProgressForTesting(const Progress& progress);

private:
    void run(std::string dataDir, std::string url);
    void setProgress(State state, const std::string& status, double downloaded, double total);
    void fail(const std::string& text);
    // Hashing reports keep the counts the last status change set.
    void reportHashing(const std::string& status, float percent);
    // Applies a change under the lock unless the run has ended, then tells the observer.
    template <typename Change>
    void update(Change change);

    std::int64_t fetchRemoteSize(const std::string& url);
    bool downloadWithResume(const std::string& url, const std::string& archivePath);
    std::string fetchText(const std::string& url);
    bool verifyArchive(const std::string& archivePath, const std::string& baseUrl);
    // A published checksum file against the archive's digest; a failure is recorded.
    bool checkDigest(const char* label, const std::string& published, const std::string& actual, bool shortDigests);
    std::string sha256File(const std::string& archivePath, float basePercent, float span);
    std::string md5File(const std::string& archivePath, float basePercent, float span);
    bool waitForDaemon();
    void removeOldChainData(const std::string& dataDir);
    bool extractArchive(const std::string& archivePath, const std::string& dataDir);

    // libcurl's callbacks of the archive download.
    struct Transfer;
    friend struct Transfer;

    mutable std::mutex lock_;
    State state_ = State::Idle;
    double downloaded_ = 0.0;
    double total_ = 0.0;
    float percent_ = 0.0f;
    std::string status_;
    std::string error_;

    std::atomic<bool> cancel_{false};
    std::thread worker_;
    std::atomic<bool> running_{false};
    double resumeOffset_ = 0.0;  // worker only

    std::function<bool()> portInUse_;
    int portWaitSeconds_ = 60;
    std::function<void(const Progress&)> observer_;
};

}  // namespace quorvex::util
