/*
 * Downloads a chain snapshot archive on a worker thread and installs it into the node's data
 * folder. run takes the steps in order: it undoes an interrupted swap, downloads with resume (a
 * validator file and If-Range guard the partial file), checks the published SHA-256 and MD5
 * digests, inspects every entry and the free space, waits for the node to stop, unpacks the chain
 * entries into a staging folder, and swaps them in with the old chain set aside in a stash under a
 * journal. Progress and the failure text sit behind lock_ for getProgress, and Completed and
 * Failed are final.
 */
#include "updates/bootstrap.h"

#include "util/bounded_read.h"
#include "util/http.h"
#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/port_probe.h"
#include "util/signal_stack.h"
#include "util/utf8_text.h"
#include "util/zip_archive.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorvex::util {

namespace fs = std::filesystem;
using zip::isLinkEntry;
using zip::readEntry;

namespace {

// The size probe's limits; the checksum GET and the download use the shared
// HTTP limits (30 s / 15 s, and 30 s connect with the low-speed rule).
constexpr long kHeadTimeout = 15;
// Seconds, as CURLOPT_TIMEOUT and CURLOPT_CONNECTTIMEOUT take them, for the HEAD size probe only.
constexpr long kHeadConnectTimeout = 10;

// A checksum file is one digest and a name: anything longer is no checksum file.
constexpr std::size_t kChecksumFileCap = 65536;
// Room kept free beside an unpacked snapshot: the node goes on writing.
constexpr std::uint64_t kSpaceMarginBase = 64ull * 1024 * 1024;
constexpr std::uint64_t kSpaceMarginShare = 50;  // and 1/50 of the snapshot
// Archive entry names as a failure text shows them.
constexpr std::size_t kShownNameBytes = 120;

constexpr const char* kExtractionFailed = "Extraction failed — zip file may be corrupted";
constexpr const char* kDaemonStillRunning = "Daemon is still running — stop it before using bootstrap";

constexpr std::size_t kHashChunk = 65536;
// A report is due when the running count crosses a multiple of 4 MiB. The count grows by at most
// 64 KiB per read, and 64 KiB divides 4 MiB exactly.
constexpr std::uint64_t kHashReportEvery = 4194304;  // once per 4 MiB
constexpr std::size_t kUnzipChunk = 65536;

constexpr const char* kChainFolders[] = {"blocks", "chainstate", "notarizations"};
constexpr const char* kChainFiles[] = {"fee_estimates.dat", "peers.dat", "banlist.dat"};
// Set aside by a swap but never taken from a snapshot. db.log and .lock appear only here, not in
// kChainFiles.
constexpr const char* kNodeStateFiles[] = {"fee_estimates.dat", "peers.dat", "banlist.dat", "db.log", ".lock"};

bool isSuccess(long status) { return status >= 200 && status <= 299; }

// rfind starting at 0 can only match at position 0, so this is a prefix test.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Names that would land outside the data folder, on any system's reading.
bool isUnsafeEntryName(const std::string& name) {
    // An empty name or one holding a NUL byte is refused outright.
    if (name.empty() || name.find('\0') != std::string::npos) return true;
    std::string path = name;
    for (char& c : path) {
        // Backslashes are treated as separators too, since a Windows reader would honour them.
        if (c == '\\') c = '/';
    }
    if (path[0] == '/') return true;
    // A drive prefix such as C: makes the path absolute on Windows.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return true;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Any .. component is refused, even one that would stay inside, such as blocks/../blocks.
        if (part == "..") return true;
    }
    return false;
}

bool isWalletEntry(const std::string& name) {
    static const std::string kWallet = "/wallet.dat";
    // Matches wallet.dat at the top level or as the last component at any depth. The length test
    // keeps the compare inside the name, which needs at least the 11 bytes of "/wallet.dat".
    return name == "wallet.dat" ||
           (name.size() > 10 && name.compare(name.size() - kWallet.size(), kWallet.size(), kWallet) == 0);
}

// Only what the run removed comes back: the chain folders and the node's state files.
bool isChainDataEntry(const std::string& name) {
    // first is the name up to its first slash, or the whole name when it has none, because npos
    // makes substr take everything. A chain folder matches at any depth below it, but the chain
    // files match only at the top level.
    const std::string first = name.substr(0, name.find('/'));
    for (const char* folder : kChainFolders) {
        if (first == folder) return true;
    }
    for (const char* file : kChainFiles) {
        if (name == file) return true;
    }
    return false;
}

std::string toHex(const unsigned char* bytes, std::size_t length) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // Each byte becomes two digits, high nibble first, so 0xA5 gives "a5".
        hex.push_back(kHex[bytes[i] >> 4]);
        hex.push_back(kHex[bytes[i] & 15]);
    }
    return hex;
}

// One streaming digest: feed chunks, then take the lower-case hex.
struct Digest {
    std::function<void(const unsigned char*, std::size_t)> update;
    std::function<std::string()> finish;
};

Digest sha256Digest() {
    // The state is shared by both lambdas and by every copy of the Digest, so update and finish
    // work on the same hash.
    auto state = std::make_shared<crypto_hash_sha256_state>();
    crypto_hash_sha256_init(state.get());
    return {[state](const unsigned char* p, std::size_t n) { crypto_hash_sha256_update(state.get(), p, n); },
            [state] {
                unsigned char out[crypto_hash_sha256_BYTES];
                crypto_hash_sha256_final(state.get(), out);
                return toHex(out, sizeof out);
            }};
}

// Empty finish when the library refuses MD5.
Digest md5Digest() {
    std::shared_ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // ready is false when no context can be made or MD5 can't be set up. update then does nothing
    // and finish returns empty, which checkDigest reports as a verification error.
    const bool ready = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
    return {[ctx, ready](const unsigned char* p, std::size_t n) {
                if (ready) EVP_DigestUpdate(ctx.get(), p, n);
            },
            [ctx, ready] {
                unsigned char out[EVP_MAX_MD_SIZE];
                unsigned int length = 0;
                if (!ready || EVP_DigestFinal_ex(ctx.get(), out, &length) != 1) return std::string();
                return toHex(out, length);
            }};
}

// Why a transfer failed: an error answer, else libcurl's reason.
std::string transferFailure(CURLcode rc, long status) {
    // An error status is named first, since libcurl itself may have succeeded. With neither an
    // error status nor a libcurl error, the failure was a write to the archive.
    if (status != 0 && !isSuccess(status)) return "HTTP status " + std::to_string(status);
    if (rc != CURLE_OK) return curl_easy_strerror(rc);
    return "Failed writing received data to disk";
}

// Writes one archive entry to dest through a fresh temporary file beside it
// and a rename, so an existing link at dest is replaced, never followed.
// error gets errno of a failed file operation (0 for a bad entry).
bool writeEntry(unzFile zip, const std::string& dest, int& error) {
    // error starts at 0, so a corrupt entry (a negative read or a failed close) is told apart from
    // a failed file operation.
    error = 0;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const fs::path target(dest);
    // The temporary is made in the target's own folder, so the final rename stays on one file
    // system. mkstemp rewrites the X's in place.
    std::string tmp = (target.parent_path() / ".bootstrap-entry-XXXXXX").string();
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) error = errno;
    bool ok = fd >= 0;
    std::vector<char> buffer(kUnzipChunk);
    while (ok) {
        int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        // unzReadCurrentFile gives the bytes read, 0 at the entry's end, and a negative code for
        // bad data. The bad-data case leaves error at 0.
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (int done = 0; ok && done < n;) {
            ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
            // A write interrupted by a signal is retried from the same place.
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A write that stores 0 bytes is counted as a full disk.
                error = w < 0 ? errno : ENOSPC;
                ok = false;
            } else {
                done += static_cast<int>(w);
            }
        }
    }
    // The checksum of the entry is checked when it is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    if (fd >= 0) {
        auto failed = [&] {
            if (error == 0) error = errno;
            ok = false;
        };
        // The fsync comes before the rename, so the entry's bytes are on disk before the entry
        // appears under its name.
        if (ok && ::fsync(fd) != 0) failed();
        // A close that fails after an earlier failure keeps the first error.
        if (::close(fd) != 0 && ok) failed();
        if (ok && ::rename(tmp.c_str(), dest.c_str()) != 0) failed();
        // On any failure only the temporary is removed, and whatever already stood at dest is left
        // untouched.
        if (!ok) ::unlink(tmp.c_str());
    }
    return ok;
}

// An archive that is only its end record with no entries: the zip reader
// refuses to open one, but it is a valid (empty) snapshot.
bool isEmptyArchive(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return false;
    // The fixed 22-byte end record plus the largest comment, 65535 bytes, is the most an empty
    // archive can hold. Only the file's start is read, and zip::isEmptyArchive judges those bytes.
    unsigned char record[22 + 65535];
    const std::size_t n = std::fread(record, 1, sizeof record, file);
    std::fclose(file);
    return zip::isEmptyArchive(record, n);
}

bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// An entry name from a hostile archive, fit to stand in a one-line text.
std::string shownName(const std::string& name) {
    // The name is cut to 120 bytes at a UTF-8 boundary. Then every control byte, newline included,
    // becomes '?', so the name cannot break the failure text into lines.
    std::string text = cutUtf8(name, kShownNameBytes);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text;
}

// Moves an entry of one folder into another under the same name.
bool moveEntry(const fs::path& from, const fs::path& toFolder, std::error_code& ec) {
    // This is a rename, so the entry and the folder must be on the same file system, which holds
    // for folders inside the data folder. ec gets the reason on failure.
    fs::rename(from, toFolder / from.filename(), ec);
    return !ec;
}

// The validator that makes a resumed request safe: a strong ETag, else the
// Last-Modified date (a weak ETag may not be used with If-Range).
struct Validators {
    std::string etag;
    std::string lastModified;
    std::string best() const {
        // An ETag that begins with W/ is weak, so the Last-Modified date is used in its place.
        // Empty when the server sent neither.
        if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
        return lastModified;
    }
};

// Strips whitespace at both ends, which also drops the CR LF that ends each header line libcurl
// passes.
std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i) {
        // prefix must already be lower case: only text is folded.
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// libcurl header function: keeps the validators of the last response (a
// redirect's headers are forgotten at the next status line).
size_t readValidator(char* data, size_t size, size_t count, void* userdata) {
    auto* v = static_cast<Validators*>(userdata);
    const std::string line(data, size * count);
    // A new status line starts a new response, for example after a redirect, so the earlier
    // response's validators are cleared.
    if (line.rfind("HTTP/", 0) == 0) {
        *v = Validators{};
    } else if (startsWithNoCase(line, "etag:")) {
        // Skips the 5 bytes of "etag:". The value keeps its quotes, which If-Range needs.
        v->etag = trimmed(line.substr(5));
    } else if (startsWithNoCase(line, "last-modified:")) {
        // Skips the 14 bytes of "last-modified:".
        v->lastModified = trimmed(line.substr(14));
    }
    // Returning the full length tells libcurl the header was taken. Any other value would abort
    // the transfer.
    return size * count;
}

// The checksum GET's sink: at most kChecksumFileCap bytes.
struct CappedText {
    std::string body;
    bool overCap = false;
    static size_t write(char* data, size_t size, size_t count, void* userdata) {
        auto* t = static_cast<CappedText*>(userdata);
        const size_t n = size * count;
        // Returning 0 makes libcurl stop with a write error. overCap lets fetchText say why.
        if (t->body.size() + n > kChecksumFileCap) {
            t->overCap = true;
            return 0;
        }
        t->body.append(data, n);
        return n;
    }
};

std::int64_t statvfsFreeBytes(const std::string& path) {
    struct statvfs st{};
    if (::statvfs(path.c_str(), &st) != 0) return -1;
    // f_bavail counts the blocks free to an unprivileged user and f_frsize gives their size. A
    // result of -1 means unknown, and every caller then skips its space check.
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

}  // namespace

// ---------------------------------------------------------------- libcurl callbacks

struct Bootstrap::Transfer {
    // The run whose cancel flag, resume offset and disk-full fields the callbacks read and set.
    Bootstrap* self = nullptr;
    CURL* curl = nullptr;
    std::FILE* file = nullptr;
    int writeError = 0;       // errno of a failed write to the archive
    bool roomChecked = false;  // the announced size was held against the free space
    double expected = 0.0;     // bytes this transfer announced (0: unknown)
    double received = 0.0;

    // Only a success answer reaches the archive: an error page must not
    // become part of a resumable partial file.
    static size_t write(char* data, size_t size, size_t count, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        // The status is checked on every chunk. An error answer's body is refused with 0, which
        // libcurl ends as a write error, so the page never enters the partial file.
        if (!isSuccess(status)) return 0;
        const size_t n = size * count;
        const size_t written = std::fwrite(data, 1, n, t->file);
        // A short write keeps errno, so a full disk can be told from other failures afterwards.
        if (written < n) t->writeError = errno;
        return written;
    }

    static int progress(void* userdata, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(userdata);
        auto* self = t->self;
        // A nonzero return aborts the transfer, so a cancel takes effect at libcurl's next
        // progress call.
        if (self->cancel_) return 1;
        t->expected = static_cast<double>(expected);
        t->received = static_cast<double>(received);
        // Once the size is announced: a disk that cannot hold the rest is said at once.
        if (expected >= 1 && !t->roomChecked) {
            // The check runs only once per transfer. The rest is this transfer's announced size
            // minus what it has already received.
            t->roomChecked = true;
            const std::int64_t free = self->freeSpace(self->dataDir_);
            const double rest = static_cast<double>(expected - received);
            if (free >= 0 && static_cast<double>(free) < rest) {
                self->diskFull_ = true;
                self->diskNeeded_ = rest;
                self->diskFree_ = static_cast<double>(free);
                return 1;
            }
        }
        // libcurl counts only this transfer's bytes, so the resume offset is added to show the
        // whole file. Example: 3 GiB on disk and a 7 GiB range announced show 10 GiB in total.
        const double total = expected >= 1 ? static_cast<double>(expected) + self->resumeOffset_ : 0.0;
        const double done = static_cast<double>(received) + self->resumeOffset_;
        self->setProgress(State::Downloading,
                          formatBytes(done) + " / " + (total > 0 ? formatBytes(total) : std::string("unknown")), done,
                          total);
        return 0;
    }
};

// ---------------------------------------------------------------- public

Bootstrap::Bootstrap()
    : portInUse_([] { return isLoopbackPortOpen(kNodeRpcPort); }), freeSpace_(&statvfsFreeBytes) {}

Bootstrap::~Bootstrap() {
    // The worker checks cancel_ between its steps and inside its loops, so setting it before the
    // join makes the join end sooner.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void Bootstrap::start(const std::string& dataDir, const std::string& url) {
    // A start while a run is still going is ignored. A finished worker is joined below before its
    // thread object is reused.
    if (running_) return;
    if (worker_.joinable()) worker_.join();
    cancel_ = false;
    running_ = true;
    std::string reason;
    // A data folder that can't be made throws filesystem_error with Platform's reason, before any
    // thread starts.
    if (!Platform::ensureDirectory(dataDir, &reason)) {
        throw fs::filesystem_error(reason, fs::path(dataDir), std::make_error_code(std::errc::io_error));
    }
    // dataDir and url are captured by value for the thread. Each of run's returns goes through
    // finish, which clears running_.
    worker_ = startThread([this, dataDir, url] { run(dataDir, url); });
}

// Only sets the flag; the worker notices it at its next check.
void Bootstrap::cancel() { cancel_ = true; }

Bootstrap::Progress Bootstrap::getProgress() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Copied under the lock, so the reader never sees a half-made change.
    return Progress{state_, downloaded_, total_, percent_, status_, error_};
}

bool Bootstrap::isDone() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_ == State::Completed || state_ == State::Failed;
}

void Bootstrap::setPortProbeForTesting(std::function<bool()> portInUse, int waitSeconds) {
    // An empty probe keeps the current one; the wait length is always replaced.
    if (portInUse) portInUse_ = std::move(portInUse);
    portWaitSeconds_ = waitSeconds;
}

void Bootstrap::setNodeExitWait(std::function<bool()> waitForExit) { nodeExitWait_ = std::move(waitForExit); }

void Bootstrap::setFreeSpaceReaderForTesting(std::function<std::int64_t(const std::string&)> reader) {
    if (reader) freeSpace_ = std::move(reader);
}

// -1 when no reader is set, which the callers read as unknown free space.
std::int64_t Bootstrap::freeSpace(const std::string& path) const { return freeSpace_ ? freeSpace_(path) : -1; }

void Bootstrap::setProgressObserverForTesting(std::function<void(const Progress&)> observer) {
    observer_ = std::move(observer);
}

void Bootstrap::setSwapFaultForTesting(std::function<SwapFault(const std::string&)> fault) {
    swapFault_ = std::move(fault);
}

void Bootstrap::setProgressForTesting(const Progress& progress) {
    std::lock_guard<std::mutex> guard(lock_);
    state_ = progress.state;
    downloaded_ = progress.downloaded;
    total_ = progress.total;
    percent_ = progress.percent;
    status_ = progress.status;
    error_ = progress.error;
}

// Example: 1536 gives "1.50 KB" and 5368709120 gives "5.00 GB". The units stop at TB, so larger
// values show as more than 1024 TB.
std::string Bootstrap::formatBytes(double bytes) {
    char buf[64];
    if (bytes < 1024) {
        std::snprintf(buf, sizeof buf, "%.0f %s", bytes, "B");
        return buf;
    }
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    int unit = -1;
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    std::snprintf(buf, sizeof buf, "%.2f %s", bytes, kUnits[unit]);
    return buf;
}

std::string Bootstrap::diskSpaceText(double needed, double free) {
    std::string text = "not enough disk space: ";
    // A negative needed value means unknown and leaves out the "needed" part.
    if (needed >= 0) text += formatBytes(needed) + " needed, ";
    return text + formatBytes(free) + " free";
}

std::uint64_t Bootstrap::spaceMargin(std::uint64_t unpackedBytes) {
    // Example: a 10 GiB snapshot keeps 64 MiB plus 204.8 MiB free.
    return kSpaceMarginBase + unpackedBytes / kSpaceMarginShare;
}

std::string Bootstrap::parseChecksumFile(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    // Only the first whitespace-separated word is kept, lower-cased, so "ABC123  QUORVEX.zip"
    // gives "abc123". A blank text gives an empty digest.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// ---------------------------------------------------------------- progress

template <typename Change>
void Bootstrap::update(Change change) {
    Progress snapshot;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Completed and Failed are final.
        if (state_ == State::Completed || state_ == State::Failed) return;
        change();
        snapshot = Progress{state_, downloaded_, total_, percent_, status_, error_};
    }
    // The observer gets a copy outside the lock, so it may call getProgress without blocking on
    // lock_.
    if (observer_) observer_(snapshot);
}

void Bootstrap::setProgress(State state, const std::string& status, double downloaded, double total) {
    update([&] {
        state_ = state;
        status_ = status;
        downloaded_ = downloaded;
        total_ = total;
        // Example: 512 of 2048 gives 25%. A total of 0 gives 0 instead of a division by zero.
        percent_ = total > 0 ? static_cast<float>(100.0 * downloaded / total) : 0.0f;
        // error_ is written only on the way into Failed. Since Failed is final, error_ keeps the
        // first failure text.
        if (state == State::Failed) error_ = status;
    });
}

// Once this succeeds, every later setProgress, fail or reportHashing call of the run is ignored.
void Bootstrap::fail(const std::string& text) { setProgress(State::Failed, text, 0, 0); }

// Leaves downloaded_ and total_ as they were and changes only the status and the percentage.
void Bootstrap::reportHashing(const std::string& status, float percent) {
    update([&] {
        state_ = State::Verifying;
        status_ = status;
        percent_ = percent;
    });
}

// ---------------------------------------------------------------- the run

void Bootstrap::run(std::string dataDir, std::string url) {
    // Stored so the progress callback can check the free space of the data folder.
    dataDir_ = dataDir;
    const std::string archive = dataDir + "/" + kArchiveName;
    const std::string validator = dataDir + "/" + kValidatorName;
    // Removes the archive together with the validator that says which file it is part of.
    auto dropArchive = [&] {
        Platform::deleteFile(archive);
        Platform::deleteFile(validator);
    };
    // A swap an earlier run could not finish is undone before anything else.
    recoverInterruptedSwap(dataDir);
    const std::uint64_t partial = Platform::getFileSize(archive);
    // A partial file changes only the first status text; downloadWithResume decides whether it is
    // really resumed.
    if (partial > 0) {
        QLOG("[Bootstrap] Found partial download: %s (%s)\n", archive.c_str(),
             formatBytes(static_cast<double>(partial)).c_str());
        setProgress(State::Downloading,
                    "Resuming download (" + formatBytes(static_cast<double>(partial)) + " already on disk)...", 0, 0);
    } else {
        setProgress(State::Downloading, "Connecting to " + std::string(hosts::kBootstrapDomain) + "...", 0, 0);
    }

    // Every return below goes through finish, so running_ falls and a later start may run.
    auto finish = [this] { running_ = false; };

    if (!downloadWithResume(url, archive)) {
        // The order matters: cancel first, then a full disk with its figures, else the network.
        if (cancel_) fail("Download cancelled");
        else if (diskFull_) fail(diskSpaceText(diskNeeded_, diskFree_));
        else fail("Download failed — check your internet connection");
        // A partial file stays for the next attempt to resume.
        if (Platform::getFileSize(archive) == 0) dropArchive();
        return finish();
    }
    if (cancel_) {
        fail("Download cancelled");
        return finish();
    }

    const auto lastSlash = url.rfind('/');
    // The checksum files are fetched from the archive's own folder: the base drops the URL's last
    // slash and the file name after it.
    const std::string base = lastSlash == std::string::npos ? url : url.substr(0, lastSlash);
    switch (verifyArchive(archive, base)) {
    case Verdict::Verified: break;
    case Verdict::Refused:
        // The failure is recorded: the next attempt downloads afresh.
        dropArchive();
        return finish();
    case Verdict::NotFetched:
        // Recorded as a network failure: the archive waits for a retry.
        return finish();
    case Verdict::Cancelled:
        fail("Verification cancelled");
        return finish();
    }
    if (cancel_) {
        fail("Verification cancelled");
        return finish();
    }

    // Everything the archive holds is known, and found to fit, before the
    // node is waited for and long before the old chain data is touched.
    ArchivePlan plan;
    // inspectArchive, waitForDaemon and swapIn report their own failure text, so run only stops.
    if (!inspectArchive(archive, dataDir, plan)) return finish();
    if (!waitForDaemon()) return finish();
    if (!unpackBeside(archive, dataDir, plan)) {
        // unpackBeside abandons quietly on a cancel, so run names the cancel here.
        if (cancel_) fail("Extraction cancelled");
        return finish();
    }
    if (!swapIn(dataDir)) return finish();
    // The archive and the validator go only after the new chain is committed.
    dropArchive();
    setProgress(State::Completed, "Bootstrap complete!", 0, 0);
    finish();
}

std::int64_t Bootstrap::fetchRemoteSize(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) return -1;
    httpPrepareHandle(curl, url);
    // NOBODY makes this a HEAD request, used only for its Content-Length.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kHeadTimeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kHeadConnectTimeout);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || !isSuccess(status)) {
        QLOG("[Bootstrap] HEAD request failed: %s\n", transferFailure(rc, status).c_str());
        return -1;
    }
    // -1 when the server sent no Content-Length, which the caller treats as unknown.
    const long long size = length >= 0 ? static_cast<long long>(length) : -1;
    QLOG("[Bootstrap] Remote file size: %lld bytes\n", size);
    return size;
}

bool Bootstrap::downloadWithResume(const std::string& url, const std::string& archivePath) {
    const std::string validatorPath = archivePath + ".validator";
    // The loop repeats only when the server ignores a range. The partial file is dropped, and the
    // next pass starts from byte 0.
    for (;;) {
        resumeOffset_ = 0;
        std::string ifRange;
        struct stat st{};
        if (::stat(archivePath.c_str(), &st) == 0 && st.st_size >= 1) {
            const long long local = static_cast<long long>(st.st_size);
            const std::int64_t remote = fetchRemoteSize(url);
            // An unknown remote size can't show that the part on disk belongs to it, so the part
            // is dropped.
            if (remote < 1) {
                QLOG("[Bootstrap] Could not determine remote file size, re-downloading to be safe\n");
                Platform::deleteFile(archivePath);
            } else if (local < remote) {
                // Example: 3 GiB on disk of a 10 GiB file asks for everything from byte 3 GiB on.
                resumeOffset_ = static_cast<double>(local);
                // The part on disk came with this validator: a server whose
                // file changed since answers with the whole new file instead.
                if (readFileBounded(validatorPath, 1024, ifRange, nullptr, false) != ReadStatus::Ok) ifRange.clear();
                ifRange = trimmed(ifRange);
                QLOG("[Bootstrap] Resuming download from byte %lld\n", local);
            } else {
                // A local file as large as the remote one can't be a proper part. A finished but
                // unverified file is therefore fetched again.
                QLOG("[Bootstrap] Local file (%lld bytes) >= remote (%lld bytes), re-downloading\n", local,
                     static_cast<long long>(remote));
                Platform::deleteFile(archivePath);
            }
        }
        // With no resume, any old validator belongs to nothing and is removed.
        if (resumeOffset_ <= 0) Platform::deleteFile(validatorPath);

        // The partial file is ours: a link planted in its place is refused, never followed.
        const bool append = resumeOffset_ > 0;
        // 0600 keeps the archive private to the user. O_APPEND continues the part and O_TRUNC
        // starts over.
        const int fd = ::open(archivePath.c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0600);
        // fdopen takes over fd. When fdopen fails, fd is closed by hand.
        std::FILE* file = fd >= 0 ? ::fdopen(fd, append ? "ab" : "wb") : nullptr;
        if (!file) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            std::fclose(file);
            return false;
        }
        const HttpTimeouts limits = httpTimeouts();
        // Aggregate init sets self, curl and file. The error, room and byte counters start at
        // zero.
        Transfer transfer{this, curl, file};
        Validators seen;
        curl_slist* headers = nullptr;
        httpPrepareHandle(curl, url);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.downloadConnect);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.downloadLowSpeedBytes);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.downloadLowSpeedSeconds);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &readValidator);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &seen);
        // NOPROGRESS must be 0, or libcurl never calls the progress function, and neither cancel
        // nor the space check would work during the transfer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        if (resumeOffset_ > 0) {
            // Makes libcurl ask for the bytes from the offset to the end.
            curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeOffset_));
            if (!ifRange.empty()) {
                headers = curl_slist_append(headers, ("If-Range: " + ifRange).c_str());
                curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            }
        }

        const CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        // fclose flushes what stdio still buffered, so a full disk may first show here. An errno
        // of 0 is recorded as EIO so the close still counts as failed.
        if (std::fclose(file) != 0 && transfer.writeError == 0) transfer.writeError = errno ? errno : EIO;

        // A fresh download remembers which file it is a part of.
        if (!append && isSuccess(status) && Platform::getFileSize(archivePath) > 0 && !seen.best().empty()) {
            // Written only when the file was started afresh, with data on disk and a validator
            // sent by the server. A resumed file keeps the validator written when it began.
            Platform::writeFileAtomic(validatorPath, seen.best());
        }

        // libcurl also names an error answer to a ranged request a range
        // error; only a success answer means the server ignored the range
        // (or the file changed, when If-Range was sent).
        if (rc == CURLE_RANGE_ERROR && resumeOffset_ > 0 && isSuccess(status)) {
            QLOG("[Bootstrap] Server does not support resume, restarting download\n");
            // The next pass finds neither file and downloads the whole file afresh.
            resumeOffset_ = 0;
            Platform::deleteFile(archivePath);
            Platform::deleteFile(validatorPath);
            continue;
        }
        // Success needs all three: no libcurl error, a 2xx answer, and every byte written.
        if (rc == CURLE_OK && isSuccess(status) && transfer.writeError == 0) return true;
        // The progress check may already have set diskFull_ with its own figures; those are kept.
        if (isDiskFull(transfer.writeError) && !diskFull_) {
            diskFull_ = true;
            // Example: a 7 GiB range announced after 3 GiB on disk, with 8 GiB now on disk, needs
            // 2 GiB more. The value is -1 when no size was announced.
            const double total = transfer.expected >= 1 ? transfer.expected + resumeOffset_ : -1.0;
            const std::uint64_t onDisk = Platform::getFileSize(archivePath);
            diskNeeded_ = total >= 0 ? total - static_cast<double>(onDisk) : -1.0;
            diskFree_ = static_cast<double>(std::max<std::int64_t>(0, freeSpace(dataDir_)));
        }
        QLOG("[Bootstrap] curl error: %s\n",
             diskFull_ ? "no space left on the disk" : transferFailure(rc, status).c_str());
        return false;
    }
}

Bootstrap::Fetched Bootstrap::fetchText(const std::string& url) {
    Fetched fetched;
    CURL* curl = curl_easy_init();
    if (!curl) return fetched;
    const HttpTimeouts limits = httpTimeouts();
    CappedText sink;
    httpPrepareHandle(curl, url);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.getTotal);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.getConnect);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CappedText::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // An empty 2xx body counts as published but brings no text, which verifyArchive treats as no
    // checksum.
    if (rc == CURLE_OK && isSuccess(status)) {
        fetched.kind = Fetched::Kind::Published;
        fetched.text = std::move(sink.body);
        return fetched;
    }
    // Only a server that says the file is not there means "not published";
    // anything else (no connection, a time-out, a server error, an answer
    // far too long for a checksum) leaves it unknown.
    if (rc == CURLE_OK && (status == 404 || status == 410)) fetched.kind = Fetched::Kind::NotPublished;
    // 404 and 410 count only when libcurl itself succeeded; any other failure stays unknown.
    const std::string why = sink.overCap ? "answer longer than " + std::to_string(kChecksumFileCap) + " bytes"
                                         : transferFailure(rc, status);
    QLOG("[Bootstrap] Failed to download %s: %s\n", url.c_str(), why.c_str());
    return fetched;
}

bool Bootstrap::checkDigest(const char* label, const std::string& published, const std::string& actual,
                            bool shortDigests) {
    const std::string expected = parseChecksumFile(published);
    // A digest that couldn't be parsed or computed fails the run as a verification error, not a
    // mismatch. This covers a read error, an MD5 refusal or a cancel during hashing.
    if (expected.empty() || actual.empty()) {
        QLOG("[Bootstrap] %s: could not compute/parse (expected=%s, actual=%s)\n", label, expected.c_str(),
             actual.c_str());
        fail(std::string(label) + " verification error");
        return false;
    }
    if (expected != actual) {
        QLOG("[Bootstrap] %s MISMATCH!\n  expected: %s\n  actual:   %s\n", label, expected.c_str(), actual.c_str());
        // The longer SHA-256 digests are cut to their first 16 digits.
        auto shown = [shortDigests](const std::string& d) { return shortDigests ? d.substr(0, 16) + "..." : d; };
        fail(std::string(label) + " mismatch — the server's checksum file may be out of date.\nExpected: " +
             shown(expected) + "\nGot:      " + shown(actual) + "\nTry again or use a fresh download.");
        return false;
    }
    QLOG("[Bootstrap] %s verified: %s\n", label, actual.c_str());
    return true;
}

Bootstrap::Verdict Bootstrap::verifyArchive(const std::string& archivePath, const std::string& baseUrl) {
    setProgress(State::Verifying, "Downloading checksums...", 0, 0);
    // Both files are fetched before either is checked, so a network failure shows before a large
    // archive is hashed.
    const Fetched sha = fetchText(baseUrl + "/QUORVEX.zip.sha256");
    const Fetched md5 = fetchText(baseUrl + "/QUORVEX.zip.md5");
    if (cancel_) return Verdict::Cancelled;
    // If either fetch is unknown, the archive is kept for a retry. "Not published" counts as
    // absent, not as a failure.
    if (sha.kind == Fetched::Kind::Failed || md5.kind == Fetched::Kind::Failed) {
        fail("Checksum download failed — check your internet connection");
        return Verdict::NotFetched;
    }
    const bool hasSha = !sha.text.empty();
    const bool hasMd5 = !md5.text.empty();
    // At least one published digest is needed. When both are published, both must match.
    if (!hasSha && !hasMd5) {
        QLOG("[Bootstrap] No checksum published — refusing to install an unverified archive\n");
        fail("Verification failed: no checksum was published for the bootstrap. Refusing to install an unverified "
             "archive.");
        return Verdict::Refused;
    }

    if (hasSha) {
        setProgress(State::Verifying, "Verifying SHA-256...", 0, 1);
        // SHA-256 fills 0 to 50% of the bar when MD5 follows, else the whole bar.
        const std::string actual = sha256File(archivePath, 0, hasMd5 ? 50.0f : 100.0f);
        if (cancel_) return Verdict::Cancelled;
        if (!checkDigest("SHA-256", sha.text, actual, true)) return Verdict::Refused;
    }
    if (hasMd5) {
        // MD5 then fills 50 to 100%, or the whole bar when it is the only digest.
        const float base = hasSha ? 50.0f : 0.0f;
        setProgress(State::Verifying, "Verifying MD5...", base, 100);
        const std::string actual = md5File(archivePath, base, hasSha ? 50.0f : 100.0f);
        if (cancel_) return Verdict::Cancelled;
        if (!checkDigest("MD5", md5.text, actual, false)) return Verdict::Refused;
    }

    setProgress(State::Verifying, "Checksums verified ✓", 100, 100);
    return Verdict::Verified;
}

namespace {

// Streams a file through a digest in 64 KiB chunks, reporting once per 4 MiB.
// Empty when the file can't be read or the run is cancelled.
std::string hashFile(const std::string& path, const char* label, float basePercent, float span,
                     const std::atomic<bool>& cancel, Digest digest,
                     const std::function<void(const std::string&, float)>& report) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return {};
    struct stat st{};
    // A size of 0 after a failed fstat turns off the reports but not the hashing.
    const std::uint64_t size = ::fstat(fileno(file), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    std::vector<unsigned char> chunk(kHashChunk);
    std::uint64_t count = 0;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        // Cancel is checked after every read, so hashing stops within one 64 KiB chunk of a
        // cancel.
        if (cancel) {
            std::fclose(file);
            return {};
        }
        if (n == 0) break;
        digest.update(chunk.data(), n);
        count += n;
        // A report is made when the remainder drops below one chunk. Example: after 64 full reads
        // the count is 4 MiB with remainder 0, so a report is made; after the 65th the remainder
        // is 64 KiB, so none is.
        if (size >= 1 && count % kHashReportEvery < kHashChunk) {
            char status[128];
            std::snprintf(status, sizeof status, "Verifying %s... %.0f%% (%s / %s)", label,
                          static_cast<double>(count) * 100.0 / static_cast<double>(size),
                          Bootstrap::formatBytes(static_cast<double>(count)).c_str(),
                          Bootstrap::formatBytes(static_cast<double>(size)).c_str());
            // The bar shows base plus span times the share done. With base 50 and span 50, half
            // the file hashed shows 75.
            report(status, static_cast<float>(static_cast<double>(count) * span / static_cast<double>(size)) +
                               basePercent);
        }
    }
    // A read error returns empty, so the digest of a partly read file never reaches the
    // comparison.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    return readError ? std::string() : digest.finish();
}

}  // namespace

std::string Bootstrap::sha256File(const std::string& archivePath, float basePercent, float span) {
    // sodium_init must succeed before its hashing is used; a failure gives an empty digest.
    if (sodium_init() < 0) return {};
    return hashFile(archivePath, "SHA-256", basePercent, span, cancel_, sha256Digest(),
                    [this](const std::string& status, float percent) { reportHashing(status, percent); });
}

std::string Bootstrap::md5File(const std::string& archivePath, float basePercent, float span) {
    return hashFile(archivePath, "MD5", basePercent, span, cancel_, md5Digest(),
                    [this](const std::string& status, float percent) { reportHashing(status, percent); });
}

bool Bootstrap::inspectArchive(const std::string& archivePath, const std::string& dataDir, ArchivePlan& plan) {
    setProgress(State::Verifying, "Checking archive contents...", 0, 0);
    // Reset first, so a refusal leaves no counts from an earlier archive.
    plan = ArchivePlan{};
    unzFile zip = unzOpen64(archivePath.c_str());
    if (!zip) {
        // The reader can't open an archive that is only an end record, but such an archive is
        // accepted with 0 entries.
        if (isEmptyArchive(archivePath)) return true;
        fail(kExtractionFailed);
        return false;
    }
    // Each refusal closes the archive before failing.
    auto refuse = [&](const std::string& text) {
        unzClose(zip);
        fail(text);
        return false;
    };
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return refuse(kExtractionFailed);
    // The entry count from the end record bounds both this pass and the unpack.
    plan.entries = global.number_entry;

    for (std::uint64_t index = 0; index < plan.entries; ++index) {
        if (cancel_) return refuse("Verification cancelled");
        unz_file_info64 info{};
        std::string name;
        if (!readEntry(zip, index, info, name)) return refuse(kExtractionFailed);
        // One unsafe name or link entry refuses the whole archive before any file is written.
        if (isUnsafeEntryName(name)) {
            QLOG("[Bootstrap] Unsafe archive path rejected: %s\n", name.c_str());
            return refuse("Archive refused — unsafe entry name: " + shownName(name));
        }
        if (isLinkEntry(info)) {
            QLOG("[Bootstrap] Link entry rejected: %s\n", name.c_str());
            return refuse("Archive refused — link entry: " + shownName(name));
        }
        // Wallet entries and entries outside the chain data are never unpacked, so they don't
        // count toward the space needed.
        if (isWalletEntry(name) || !isChainDataEntry(name)) continue;
        const std::uint64_t size = info.uncompressed_size;
        // Saturates at UINT64_MAX instead of wrapping, so huge declared sizes can't add up to a
        // small total.
        plan.unpackedBytes = size > UINT64_MAX - plan.unpackedBytes ? UINT64_MAX : plan.unpackedBytes + size;
    }
    unzClose(zip);

    // The snapshot is unpacked beside the old chain data: all of it must fit.
    const std::int64_t free = freeSpace(dataDir);
    const std::uint64_t margin = spaceMargin(plan.unpackedBytes);
    const double needed = static_cast<double>(plan.unpackedBytes) + static_cast<double>(margin);
    // A free space of -1 (unknown) skips the check.
    if (free >= 0 && static_cast<double>(free) < needed) {
        QLOG("[Bootstrap] Not enough disk space: %s unpacked plus %s margin, %s free\n",
             formatBytes(static_cast<double>(plan.unpackedBytes)).c_str(),
             formatBytes(static_cast<double>(margin)).c_str(), formatBytes(static_cast<double>(free)).c_str());
        fail(diskSpaceText(needed, static_cast<double>(free)));
        return false;
    }
    return true;
}

bool Bootstrap::waitForDaemon() {
    setProgress(State::Extracting, "Waiting for daemon to stop...", 0, 0);
    // The node flushes its chain state after it has closed its RPC port:
    // wait for its process, not only for the port.
    if (nodeExitWait_ && !nodeExitWait_()) {
        QLOG("[Bootstrap] The node did not exit; nothing was changed\n");
        fail(cancel_ ? "Cancelled while waiting for daemon" : kDaemonStillRunning);
        return false;
    }
    // The RPC port is then polled once a second for up to portWaitSeconds_. This is the only wait
    // when no exit waiter is set. A closed port or a cancel ends it early.
    for (int seconds = 0;;) {
        if (seconds >= portWaitSeconds_ || !portInUse_() || cancel_) break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ++seconds;
        // Logs every fifth second, so a long wait is visible without a line per second.
        if (seconds % 5 == 0) QLOG("[Bootstrap] Still waiting for daemon to stop... (%ds)\n", seconds);
    }
    if (cancel_) {
        fail("Cancelled while waiting for daemon");
        return false;
    }
    // The port is probed once more after the wait. If it is still open, the run fails before any
    // chain data is touched.
    if (portInUse_()) {
        fail(kDaemonStillRunning);
        return false;
    }
    return true;
}

bool Bootstrap::unpackBeside(const std::string& archivePath, const std::string& dataDir, const ArchivePlan& plan) {
    const fs::path staging = fs::path(dataDir) / kStagingName;
    std::error_code ec;
    fs::remove_all(staging, ec);  // what an interrupted run left
    fs::create_directories(staging, ec);
    // ec here holds create_directories' result; remove_all's error was overwritten.
    if (ec) {
        QLOG("[Bootstrap] Cannot make %s: %s\n", staging.c_str(), ec.message().c_str());
        // A full disk gives the space text with no "needed" figure (-1).
        fail(isDiskFull(ec.value()) ? diskSpaceText(-1, static_cast<double>(std::max<std::int64_t>(0, freeSpace(dataDir))))
                                    : kExtractionFailed);
        return false;
    }
    auto abandon = [&](const std::string& text) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        // An empty text abandons quietly, and the caller names the failure.
        if (!text.empty()) fail(text);
        return false;
    };
    // An empty archive leaves an empty staging folder. The swap then sets the old chain aside and
    // brings nothing in.
    if (plan.entries == 0) return true;

    unzFile zip = unzOpen64(archivePath.c_str());
    if (!zip) return abandon(kExtractionFailed);
    auto closeAnd = [&](const std::string& text) {
        unzClose(zip);
        return abandon(text);
    };
    const std::string prefix = staging.string() + "/";
    for (std::uint64_t index = 0; index < plan.entries; ++index) {
        if (cancel_) return closeAnd("");
        unz_file_info64 info{};
        std::string name;
        if (!readEntry(zip, index, info, name)) return closeAnd(kExtractionFailed);
        // Read again: the archive on disk is ours, but the checks cost nothing.
        if (isUnsafeEntryName(name) || isLinkEntry(info)) return closeAnd(kExtractionFailed);
        if (isWalletEntry(name)) {
            QLOG("[Bootstrap] Skipping wallet.dat (protected)\n");
            continue;
        }
        if (!isChainDataEntry(name)) {
            QLOG("[Bootstrap] Skipping entry outside the chain data: %s\n", name.c_str());
            continue;
        }

        const std::string dest = prefix + name;
        // A name ending in a slash is a folder entry.
        if (name.back() == '/') {
            fs::create_directories(dest, ec);
        } else {
            // Parents are made for files whose folder entries are missing or come later. A parent
            // that can't be made shows up as writeEntry failing to create its temporary.
            fs::create_directories(fs::path(dest).parent_path(), ec);
            int error = 0;
            if (!writeEntry(zip, dest, error)) {
                QLOG("[Bootstrap] Failed to extract: %s\n", name.c_str());
                // A full disk always stops the unpack, with the planned size plus margin as the
                // need.
                if (isDiskFull(error)) {
                    const double needed = static_cast<double>(plan.unpackedBytes + spaceMargin(plan.unpackedBytes));
                    return closeAnd(
                        diskSpaceText(needed, static_cast<double>(std::max<std::int64_t>(0, freeSpace(dataDir)))));
                }
                // Other failures stop the unpack only for blocks and chainstate. A failed
                // notarizations entry or state file is logged, and the unpack goes on.
                if (startsWith(name, "blocks/") || startsWith(name, "chainstate/")) return closeAnd(kExtractionFailed);
            }
        }
        // Counted over all entries, skipped ones included: entry index + 1 of plan.entries.
        setProgress(State::Extracting, "Extracting: " + name, static_cast<double>(index + 1),
                    static_cast<double>(plan.entries));
    }
    unzClose(zip);
    return true;
}

namespace {

// The old chain data's names that a swap sets aside: the chain folders and
// the node's state files. A snapshot brings only names of this list.
std::vector<std::string> swapNames() {
    // Chain folders first, then state files; both swapIn and recovery walk the names in this
    // order.
    std::vector<std::string> names(std::begin(kChainFolders), std::end(kChainFolders));
    names.insert(names.end(), std::begin(kNodeStateFiles), std::end(kNodeStateFiles));
    return names;
}

bool present(const fs::path& path) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present, and the link is not followed.
    return fs::exists(fs::symlink_status(path, ec));
}

// The names a swap's journal lists; nothing when it cannot be read.
std::optional<std::vector<std::string>> readJournal(const fs::path& journal) {
    std::vector<std::string> names;
    std::string text;
    // A journal over 4096 bytes, or a missing one, gives nothing. Eight names need far less than
    // that.
    if (readFileBounded(journal.string(), 4096, text, nullptr, false) != ReadStatus::Ok) return std::nullopt;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (const std::string& known : swapNames()) {
            // Only names from the known list are kept, so a damaged journal can't point anywhere
            // else.
            if (line == known) names.push_back(line);
        }
    }
    return names;
}

}  // namespace

bool Bootstrap::recoverInterruptedSwap(const std::string& dataDir) {
    const fs::path data(dataDir);
    const fs::path stash = data / kStashName;
    const fs::path staging = data / kStagingName;
    const fs::path journal = stash / kSwapJournalName;
    std::error_code ec;
    // No stash folder means no swap was under way. A stash that is a link is not a folder here and
    // is left alone.
    if (!fs::is_directory(fs::symlink_status(stash, ec))) return false;

    if (present(journal)) {
        // Cut short before its last move: every listed name's old data is in
        // the stash or still in place, and any chain name beside it that the
        // stash holds, or that the old chain never had, came from the snapshot.
        QLOG("[Bootstrap] An interrupted chain swap was found; putting the old chain data back\n");
        const std::optional<std::vector<std::string>> listed = readJournal(journal);
        // Returning true here says a stash was found, not that it was restored.
        if (!listed) {
            // Without the list nothing may be dropped: the stash stays for a later start.
            QLOG("[Bootstrap] Cannot read %s; the old chain data stays in %s\n", journal.c_str(), stash.c_str());
            return true;
        }
        const std::vector<std::string>& old = *listed;
        for (const std::string& name : swapNames()) {
            const bool wasOld = std::find(old.begin(), old.end(), name) != old.end();
            const bool aside = present(stash / name);
            // A name in place is removed when its old copy is in the stash, or when the old chain
            // never had it, which makes it the snapshot's. Example: blocks in both places is the
            // snapshot's next to the old one, and peers.dat in place but missing from the journal
            // came from the snapshot.
            if (present(data / name) && (aside || !wasOld)) fs::remove_all(data / name, ec);
            if (aside && !moveEntry(stash / name, data, ec)) {
                // The journal stays: the next start tries again.
                QLOG("[Bootstrap] Cannot put back %s: %s\n", name.c_str(), ec.message().c_str());
                return true;
            }
            if (aside) QLOG("[Bootstrap] Restored %s\n", name.c_str());
        }
        // The journal goes only after every listed name is back, so a cut during restoring is
        // retried in full.
        fs::remove(journal, ec);
    } else {
        // Past its last move (or before its first): the data folder holds a
        // whole chain; only old state files it lacks come back.
        for (fs::directory_iterator it(stash, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sec;
            // Past the last move, the chain in place is the new one. Only stashed names the data
            // folder lacks come back, such as db.log, and nothing is overwritten.
            if (present(data / it->path().filename())) continue;
            if (moveEntry(it->path(), data, sec)) QLOG("[Bootstrap] Restored %s\n", it->path().filename().c_str());
        }
    }
    // What the stash still holds, the old chain that the new one replaced, is deleted with it.
    fs::remove_all(staging, ec);
    fs::remove_all(stash, ec);
    return true;
}

bool Bootstrap::swapIn(const std::string& dataDir) {
    setProgress(State::Extracting, "Removing old chain data...", 0, 0);
    const fs::path data(dataDir);
    const fs::path staging = data / kStagingName;
    const fs::path stash = data / kStashName;
    // An earlier cut swap is settled first. If its stash still remains (unreadable journal or a
    // failed restore), this swap refuses rather than mix two old chains.
    recoverInterruptedSwap(dataDir);
    if (present(stash)) {
        fail(kExtractionFailed);  // an earlier swap's old chain data still waits there
        return false;
    }
    std::error_code ec;
    const auto step = [&](const std::string& name) {
        // swapFault_ can cut or fail any named step; without it every step runs.
        return swapFault_ ? swapFault_(name) : SwapFault::None;
    };
    // A failed step puts everything back as it was, as a start after a cut
    // would; the journal says what was the old chain.
    auto rollBack = [&](const fs::path& failed) {
        QLOG("[Bootstrap] Cannot move %s: %s\n", failed.c_str(), ec.message().c_str());
        // With the journal, recovery puts the old names back and removes the snapshot's.
        recoverInterruptedSwap(dataDir);
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        fail(kExtractionFailed);
        return false;
    };
    auto cut = [&] {
        // A cut leaves stash, journal and staging as they are, as a stopped process would. The
        // next start's recovery settles them.
        fail("Swap cut short");
        return false;
    };
    auto move = [&](const fs::path& from, const fs::path& toFolder) {
        switch (step(from.filename().string())) {
        // An empty optional means cut, false a failed move, and true a move done.
        case SwapFault::Cut: return std::optional<bool>();
        case SwapFault::Fail: ec = std::make_error_code(std::errc::io_error); return std::optional<bool>(false);
        case SwapFault::None: break;
        }
        return std::optional<bool>(moveEntry(from, toFolder, ec));
    };

    fs::create_directories(stash, ec);
    std::string journal;
    for (const std::string& name : swapNames()) {
        // The journal lists the old chain's names as they stand before any move, so recovery can
        // tell old from new.
        if (present(data / name)) journal += name + "\n";
    }
    // Written atomically before the first move, so a cut at any later point finds a whole journal.
    if (ec || !Platform::writeFileAtomic((stash / kSwapJournalName).string(), journal)) {
        if (!ec) ec = std::make_error_code(std::errc::io_error);
        return rollBack(stash);
    }

    // The old chain data goes aside, the new takes its place.
    for (const std::string& name : swapNames()) {
        if (!present(data / name)) continue;
        const std::optional<bool> moved = move(data / name, stash);
        if (!moved) return cut();
        if (!*moved) return rollBack(data / name);
    }
    std::vector<fs::path> fresh;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) fresh.push_back(it->path());
    if (ec) return rollBack(staging);
    // Sorted so the moves run in a fixed order, whatever order the directory gives.
    std::sort(fresh.begin(), fresh.end());
    for (const fs::path& p : fresh) {
        const std::optional<bool> moved = move(p, data);
        if (!moved) return cut();
        if (!*moved) return rollBack(p);
    }

    // The new chain is in once the journal is gone.
    switch (step(kCommitStep)) {
    case SwapFault::Cut: return cut();
    case SwapFault::Fail: ec = std::make_error_code(std::errc::io_error); return rollBack(stash / kSwapJournalName);
    case SwapFault::None: break;
    }
    // Removing the journal is the commit. A cut before it rolls back at the next start, and one
    // after it keeps the new chain. remove returning false (nothing removed) also counts as
    // failure.
    if (!fs::remove(stash / kSwapJournalName, ec) || ec) return rollBack(stash / kSwapJournalName);
    fs::remove_all(staging, ec);
    fs::remove_all(stash, ec);
    // Leftovers after the commit are only logged, since the new chain is already in place.
    if (ec) QLOG("[Bootstrap] Warning: could not remove %s: %s\n", stash.c_str(), ec.message().c_str());
    return true;
}

}  // namespace quorvex::util
