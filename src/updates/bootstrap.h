#pragma once
// Chain bootstrap: downloads the chain snapshot "QUORVEX.zip" (resuming a
// partial download only while the server's file is unchanged), checks it
// against the checksum files published beside it, reads the archive's whole
// directory (names, links, unpacked size against the free space), waits until
// the node has exited and let go of its RPC port, unpacks the snapshot beside
// the old chain data and swaps it in at the end, never touching the wallet.
// Until the swap the old chain data stays as it was, whatever fails. One
// worker thread per run; the interface thread starts it, reads a progress
// snapshot each frame and may cancel it. An instance runs once: use a fresh
// one for every attempt.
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

    // The partial download in the data folder, and beside it the server's
    // validator (ETag or Last-Modified) of the file it is a part of.
    static constexpr const char* kArchiveName = "bootstrap_tmp.zip";
    static constexpr const char* kValidatorName = "bootstrap_tmp.zip.validator";
    // Where the snapshot is unpacked before it is swapped in, and where the
    // old chain data waits during the swap (both in the data folder).
    static constexpr const char* kStagingName = ".bootstrap-new";
    static constexpr const char* kStashName = ".bootstrap-old";
    // In the stash while a swap runs: the names of the old chain data that
    // the swap found. Its removal is the moment the new chain counts as in.
    static constexpr const char* kSwapJournalName = ".swap-journal";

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

    // Before the old chain data is touched the worker calls this; it waits
    // for the node the caller asked to stop to exit (see App) and says
    // whether it is gone. False fails the run with nothing removed. Set
    // before start.
    void setNodeExitWait(std::function<bool()> waitForExit);

    // Undoes a swap that was cut short (the program or the machine stopped
    // during it): the old chain data goes back where it was and what came
    // from the snapshot is dropped; a swap that got past its last move only
    // loses its leftovers. Every run starts with it, and the wallet runs it
    // before it starts its node. True when there was anything to undo or
    // clear.
    static bool recoverInterruptedSwap(const std::string& dataDir);

    // "%.0f B" below 1024, else "%.2f KB|MB|GB|TB" (binary units).
    static std::string formatBytes(double bytes);
    // "not enough disk space: N needed, M free" (without N when it is not known, below 0).
    static std::string diskSpaceText(double needed, double free);
    // What must stay free beside an unpacked snapshot of that many bytes.
    static std::uint64_t spaceMargin(std::uint64_t unpackedBytes);
    // First whitespace-separated word in lower case; empty when none.
    static std::string parseChecksumFile(const std::string& text);

    // Test seams, set before start: the probe of the node's RPC port (empty:
    // keep the real one) and how many seconds to wait for it to close; every
    // progress change as it happens, on the worker thread.
    void setPortProbeForTesting(std::function<bool()> portInUse, int waitSeconds);
    // Free bytes of the file system holding a path (below 0: unknown).
    void setFreeSpaceReaderForTesting(std::function<std::int64_t(const std::string& path)> reader);
    void setProgressObserverForTesting(std::function<void(const Progress&)> observer);
    // Puts the instance in the given progress as if its worker had reported
    // it (an instance that was never started).
    void setProgressForTesting(const Progress& progress);
    // What happens at each step of the swap: asked with the name of the
    // entry about to move (or kCommitStep before the new chain counts as
    // in). Fail makes that step fail as a disk error would; Cut ends the run
    // right there, as a power cut would, with nothing put back.
    enum class SwapFault { None, Fail, Cut };
    static constexpr const char* kCommitStep = "(commit)";
    void setSwapFaultForTesting(std::function<SwapFault(const std::string& step)> fault);

private:
    void run(std::string dataDir, std::string url);
    void setProgress(State state, const std::string& status, double downloaded, double total);
    void fail(const std::string& text);
    // Hashing reports keep the counts the last status change set.
    void reportHashing(const std::string& status, float percent);
    // Applies a change under the lock unless the run has ended, then tells the observer.
    template <typename Change>
    void update(Change change);

    // How a checksum file turned out: there, not published (404/410), or not fetched.
    struct Fetched {
        enum class Kind { Published, NotPublished, Failed } kind = Kind::Failed;
        std::string text;
    };
    enum class Verdict { Verified, Refused, NotFetched, Cancelled };
    // What the archive's directory says, read before anything is written.
    struct ArchivePlan {
        std::uint64_t entries = 0;
        std::uint64_t unpackedBytes = 0;  // the entries that will be written
    };

    std::int64_t fetchRemoteSize(const std::string& url);
    bool downloadWithResume(const std::string& url, const std::string& archivePath);
    Fetched fetchText(const std::string& url);
    Verdict verifyArchive(const std::string& archivePath, const std::string& baseUrl);
    // A published checksum file against the archive's digest; a failure is recorded.
    bool checkDigest(const char* label, const std::string& published, const std::string& actual, bool shortDigests);
    std::string sha256File(const std::string& archivePath, float basePercent, float span);
    std::string md5File(const std::string& archivePath, float basePercent, float span);
    bool inspectArchive(const std::string& archivePath, const std::string& dataDir, ArchivePlan& plan);
    bool waitForDaemon();
    bool unpackBeside(const std::string& archivePath, const std::string& dataDir, const ArchivePlan& plan);
    bool swapIn(const std::string& dataDir);
    std::int64_t freeSpace(const std::string& path) const;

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
    std::string dataDir_;        // worker only
    // A download that ran out of room (worker only): bytes still to come
    // (below 0: unknown) and the free bytes then.
    bool diskFull_ = false;
    double diskNeeded_ = -1.0;
    double diskFree_ = 0.0;

    std::function<bool()> portInUse_;
    int portWaitSeconds_ = 60;
    std::function<std::int64_t(const std::string&)> freeSpace_;
    std::function<bool()> nodeExitWait_;
    std::function<void(const Progress&)> observer_;
    std::function<SwapFault(const std::string&)> swapFault_;
};

}  // namespace quorvex::util
