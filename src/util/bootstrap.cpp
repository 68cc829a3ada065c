/*
 * Downloads a chain snapshot archive on a worker thread, checks it against published checksums and
 * unpacks its chain data into the data folder. start launches run, which calls downloadWithResume,
 * verifyArchive, waitForDaemon, removeOldChainData and extractArchive in that order and stops at
 * the first step that fails. Each step reports through setProgress or reportHashing into fields
 * guarded by lock_, which getProgress copies out. cancel_ is polled by the libcurl progress
 * callback, the hashing loop, the daemon wait and the extraction loop, and running_ is cleared
 * when run ends.
 */
#include "util/bootstrap.h"

#include "util/http.h"
#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/port_probe.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <unzip.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorvex::util {

namespace fs = std::filesystem;

namespace {

// The size probe's limits; the checksum GET and the download use the shared
// HTTP limits (30 s / 15 s, and 30 s connect with the low-speed rule).
constexpr long kHeadTimeout = 15;
constexpr long kHeadConnectTimeout = 10;

// hashFile reports when the byte count crosses a multiple of kHashReportEvery.
constexpr std::size_t kHashChunk = 65536;
constexpr std::uint64_t kHashReportEvery = 4194304;  // once per 4 MiB
constexpr std::size_t kUnzipChunk = 65536;

// kChainFiles are the top-level files restored from the archive; kNodeStateFiles are removed
// before extraction and include two names that are never restored.
constexpr const char* kChainFolders[] = {"blocks", "chainstate", "notarizations"};
constexpr const char* kChainFiles[] = {"fee_estimates.dat", "peers.dat", "banlist.dat"};
constexpr const char* kNodeStateFiles[] = {"fee_estimates.dat", "peers.dat", "banlist.dat", "db.log", ".lock"};

bool isSuccess(long status) { return status >= 200 && status <= 299; }

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Names that would land outside the data folder, on any system's reading.
bool isUnsafeEntryName(const std::string& name) {
    // Backslashes become '/' first, so Windows-style names get the same checks. Absolute paths,
    // drive letters such as "C:x" and any ".." part are rejected, e.g. "blocks\..\..\x" becomes
    // "blocks/../../x" and is refused.
    if (name.empty() || name.find('\0') != std::string::npos) return true;
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (path[0] == '/') return true;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return true;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..") return true;
    }
    return false;
}

// A wallet.dat in any folder matches, such as "backup/wallet.dat"; size > 10 keeps name.size() -
// 11 from going below zero in the compare.
bool isWalletEntry(const std::string& name) {
    static const std::string kWallet = "/wallet.dat";
    return name == "wallet.dat" ||
           (name.size() > 10 && name.compare(name.size() - kWallet.size(), kWallet.size(), kWallet) == 0);
}

// Only what the run removed comes back: the chain folders and the node's state files.
bool isChainDataEntry(const std::string& name) {
    // Only the first path part is compared with the folders, while the files must sit at the top
    // level: "blocks/index/x" is chain data, "sub/peers.dat" is not.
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
    // Both lambdas share this state, so copies of the Digest feed and finish one hash.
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
    // EVP_MD_CTX_free runs when the last lambda copy is destroyed; when setup failed, update does
    // nothing and finish gives "".
    std::shared_ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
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
    // An error status takes precedence over the libcurl code; when both are fine, the failure left
    // is the downloaded file not closing cleanly.
    if (status != 0 && !isSuccess(status)) return "HTTP status " + std::to_string(status);
    if (rc != CURLE_OK) return curl_easy_strerror(rc);
    return "Failed writing received data to disk";
}

// Writes one archive entry to dest through a fresh temporary file beside it
// and a rename, so an existing link at dest is replaced, never followed.
bool writeEntry(unzFile zip, const std::string& dest) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const fs::path target(dest);
    // The temporary file sits in dest's folder so the rename stays on one file system and replaces
    // dest in a single step.
    std::string tmp = (target.parent_path() / ".bootstrap-entry-XXXXXX").string();
    int fd = ::mkstemp(tmp.data());
    bool ok = fd >= 0;
    std::vector<char> buffer(kUnzipChunk);
    while (ok) {
        int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (int done = 0; ok && done < n;) {
            ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
            // Retries an interrupted write and loops over short writes until all n bytes are
            // written.
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += static_cast<int>(w);
        }
    }
    // The checksum of the entry is checked when it is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    if (fd >= 0) {
        // The data is flushed to disk before the rename makes it visible under dest.
        if (ok && ::fsync(fd) != 0) ok = false;
        if (::close(fd) != 0) ok = false;
        if (ok && ::rename(tmp.c_str(), dest.c_str()) != 0) ok = false;
        // On any failure the temporary file is removed and dest is left as it was.
        if (!ok) ::unlink(tmp.c_str());
    }
    return ok;
}

// An archive that is only its end record with no entries: the zip reader
// refuses to open one, but it is a valid (empty) snapshot.
bool isEmptyArchive(const std::string& path) {
    // Reads at most one end record plus the largest 16-bit comment. The file must begin with the
    // bytes 'P','K',5,6 and be exactly 22 bytes plus the little-endian comment length at offsets
    // 20 and 21, e.g. a bare 22-byte record with comment length 0.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return false;
    unsigned char record[22 + 65535];
    const std::size_t n = std::fread(record, 1, sizeof record, file);
    std::fclose(file);
    if (n < 22 || record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6) return false;
    for (int i = 4; i < 20; ++i) {
        if (record[i] != 0) return false;  // disks, entry counts, folder size and offset all 0
    }
    const std::size_t comment = record[20] | (record[21] << 8);
    return n == 22 + comment;
}

// Unix symbolic links stored in an archive (the type bits of the attributes).
bool isLinkEntry(const unz_file_info64& info) {
    // The high byte of version made by names the host system, 3 being Unix; for Unix entries the
    // high 16 bits of the external attributes hold the file mode.
    const unsigned madeBy = static_cast<unsigned>(info.version >> 8);
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return madeBy == 3 && S_ISLNK(mode);
}

}  // namespace

// ---------------------------------------------------------------- libcurl callbacks

struct Bootstrap::Transfer {
    // self receives progress, curl is queried for the status code, and file is the open archive
    // being written.
    Bootstrap* self = nullptr;
    CURL* curl = nullptr;
    std::FILE* file = nullptr;

    // Only a success answer reaches the archive: an error page must not
    // become part of a resumable partial file.
    static size_t write(char* data, size_t size, size_t count, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        // Returning 0 instead of size * count makes libcurl stop the transfer with a write error.
        if (!isSuccess(status)) return 0;
        return std::fwrite(data, 1, size * count, t->file);
    }

    static int progress(void* userdata, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
        auto* self = static_cast<Transfer*>(userdata)->self;
        // A nonzero return aborts the transfer, and curl_easy_perform then reports an error.
        if (self->cancel_) return 1;
        // libcurl counts only this request's bytes, so the bytes already on disk are added: 300 MB
        // on disk and 700 MB expected show as 1000 MB. An unknown size gives total 0 and
        // "unknown".
        const double total = expected >= 1 ? static_cast<double>(expected) + self->resumeOffset_ : 0.0;
        const double done = static_cast<double>(received) + self->resumeOffset_;
        self->setProgress(State::Downloading,
                          formatBytes(done) + " / " + (total > 0 ? formatBytes(total) : std::string("unknown")), done,
                          total);
        return 0;
    }
};

// ---------------------------------------------------------------- public

Bootstrap::Bootstrap() : portInUse_([] { return isLoopbackPortOpen(kNodeRpcPort); }) {}

// Sets cancel_ so a running worker leaves at its next check, then waits, since the worker uses
// this object until it returns.
Bootstrap::~Bootstrap() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void Bootstrap::start(const std::string& dataDir, const std::string& url) {
    // A start during an active run is ignored; a finished worker is joined before worker_ is
    // reused.
    if (running_) return;
    if (worker_.joinable()) worker_.join();
    cancel_ = false;
    running_ = true;
    std::string reason;
    // The folder is made before the worker starts, and a failure reaches the caller as a
    // filesystem_error carrying the reason.
    if (!Platform::ensureDirectory(dataDir, &reason)) {
        throw fs::filesystem_error(reason, fs::path(dataDir), std::make_error_code(std::errc::io_error));
    }
    worker_ = std::thread(&Bootstrap::run, this, dataDir, url);
}

void Bootstrap::cancel() { cancel_ = true; }

Bootstrap::Progress Bootstrap::getProgress() const {
    std::lock_guard<std::mutex> guard(lock_);
    return Progress{state_, downloaded_, total_, percent_, status_, error_};
}

bool Bootstrap::isDone() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_ == State::Completed || state_ == State::Failed;
}

void Bootstrap::setPortProbeForTesting(std::function<bool()> portInUse, int waitSeconds) {
    // An empty probe keeps the current one; the wait limit is always replaced.
    if (portInUse) portInUse_ = std::move(portInUse);
    portWaitSeconds_ = waitSeconds;
}

void Bootstrap::setProgressObserverForTesting(std::function<void(const Progress&)> observer) {
    observer_ = std::move(observer);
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

// Steps by 1024 and stops at TB: 1023 gives "1023 B", 1536 gives "1.50 KB", and 2^50 bytes gives
// "1024.00 TB".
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

// Takes the first whitespace-separated word and lower-cases it, so "ABC123  file.zip" yields
// "abc123"; empty or blank text gives "".
std::string Bootstrap::parseChecksumFile(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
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
        // change runs under lock_, and the observer gets a copy after the lock is released, so an
        // observer can call getProgress without deadlocking. Because of the final-state check, the
        // first failure message is the one that stays.
        change();
        snapshot = Progress{state_, downloaded_, total_, percent_, status_, error_};
    }
    if (observer_) observer_(snapshot);
}

void Bootstrap::setProgress(State state, const std::string& status, double downloaded, double total) {
    update([&] {
        state_ = state;
        status_ = status;
        downloaded_ = downloaded;
        total_ = total;
        // e.g. 250 of 1000 gives 25.0; a zero total gives 0.
        percent_ = total > 0 ? static_cast<float>(100.0 * downloaded / total) : 0.0f;
        // The status text of a failure is also kept as the error that getProgress returns.
        if (state == State::Failed) error_ = status;
    });
}

// Zero downloaded and total, so percent drops to 0.
void Bootstrap::fail(const std::string& text) { setProgress(State::Failed, text, 0, 0); }

// Only state, status and percent change; downloaded_ and total_ keep their last values.
void Bootstrap::reportHashing(const std::string& status, float percent) {
    update([&] {
        state_ = State::Verifying;
        status_ = status;
        percent_ = percent;
    });
}

// ---------------------------------------------------------------- the run

void Bootstrap::run(std::string dataDir, std::string url) {
    const std::string archive = dataDir + "/" + kArchiveName;
    const std::uint64_t partial = Platform::getFileSize(archive);
    // A non-empty file from an earlier run is handed to downloadWithResume, which decides whether
    // it can be kept.
    if (partial > 0) {
        QLOG("[Bootstrap] Found partial download: %s (%s)\n", archive.c_str(),
             formatBytes(static_cast<double>(partial)).c_str());
        setProgress(State::Downloading,
                    "Resuming download (" + formatBytes(static_cast<double>(partial)) + " already on disk)...", 0, 0);
    } else {
        setProgress(State::Downloading, "Connecting to " + std::string(hosts::kBootstrapDomain) + "...", 0, 0);
    }

    // Every exit from run goes through finish after the final state is set, so running_ is false
    // once a result is visible.
    auto finish = [this] { running_ = false; };

    if (!downloadWithResume(url, archive)) {
        fail(cancel_ ? "Download cancelled" : "Download failed — check your internet connection");
        // A partial file stays for the next attempt to resume.
        if (Platform::getFileSize(archive) == 0) Platform::deleteFile(archive);
        return finish();
    }
    if (cancel_) {
        fail("Download cancelled");
        return finish();
    }

    const auto lastSlash = url.rfind('/');
    // The checksum files are fetched from the URL's folder, everything before the last '/'; a URL
    // with no '/' is used whole.
    const std::string base = lastSlash == std::string::npos ? url : url.substr(0, lastSlash);
    if (!verifyArchive(archive, base)) {
        // isDone tells whether verifyArchive recorded a Failed state; a cancel returns false
        // without one, and then the archive is kept.
        if (isDone()) {
            // The failure is recorded: the next attempt downloads afresh.
            Platform::deleteFile(archive);
        } else {
            fail("Verification cancelled");
        }
        return finish();
    }
    if (cancel_) {
        fail("Verification cancelled");
        return finish();
    }

    // waitForDaemon records its own failure.
    if (!waitForDaemon()) return finish();

    // Old chain data is removed only after the download and the checks pass and the node's port is
    // closed.
    removeOldChainData(dataDir);
    if (extractArchive(archive, dataDir)) {
        setProgress(State::Completed, "Bootstrap complete!", 0, 0);
    } else {
        fail(cancel_ ? "Extraction cancelled" : "Extraction failed — zip file may be corrupted");
    }
    finish();
}

// A HEAD request for the size; gives -1 on any failure or when the server sends no length, which
// libcurl reports as -1.
std::int64_t Bootstrap::fetchRemoteSize(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) return -1;
    httpPrepareHandle(curl, url);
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
    const long long size = length >= 0 ? static_cast<long long>(length) : -1;
    QLOG("[Bootstrap] Remote file size: %lld bytes\n", size);
    return size;
}

bool Bootstrap::downloadWithResume(const std::string& url, const std::string& archivePath) {
    // Loops again only when the server ignored the range; each pass looks at the file on disk
    // afresh.
    for (;;) {
        resumeOffset_ = 0;
        struct stat st{};
        // A local file is kept only when it is shorter than a known remote size: 400 of 1000 bytes
        // resumes at byte 400, while an unknown remote size or an equal or longer local file
        // starts over.
        if (::stat(archivePath.c_str(), &st) == 0 && st.st_size >= 1) {
            const long long local = static_cast<long long>(st.st_size);
            const std::int64_t remote = fetchRemoteSize(url);
            if (remote < 1) {
                QLOG("[Bootstrap] Could not determine remote file size, re-downloading to be safe\n");
                Platform::deleteFile(archivePath);
            } else if (local < remote) {
                resumeOffset_ = static_cast<double>(local);
                QLOG("[Bootstrap] Resuming download from byte %lld\n", local);
            } else {
                QLOG("[Bootstrap] Local file (%lld bytes) >= remote (%lld bytes), re-downloading\n", local,
                     static_cast<long long>(remote));
                Platform::deleteFile(archivePath);
            }
        }

        // The partial file is ours: a link planted in its place is refused, never followed.
        const bool append = resumeOffset_ > 0;
        // O_APPEND writes after the kept bytes and O_TRUNC starts a fresh file; mode 0600 applies
        // only when the file is created.
        const int fd = ::open(archivePath.c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0600);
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
        // transfer lives on this frame for the whole of curl_easy_perform, which passes its
        // address to both callbacks.
        Transfer transfer{this, curl, file};
        httpPrepareHandle(curl, url);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.downloadConnect);
        // The low-speed pair aborts a transfer that stays below the byte rate for that many
        // seconds.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.downloadLowSpeedBytes);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.downloadLowSpeedSeconds);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        // Asks the server to start at the local size; the write callback appends what follows.
        if (resumeOffset_ > 0) curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeOffset_));

        const CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        // fclose flushes buffered data, so its result counts toward success.
        const bool closed = std::fclose(file) == 0;

        // libcurl also names an error answer to a ranged request a range
        // error; only a success answer means the server ignored the range.
        if (rc == CURLE_RANGE_ERROR && resumeOffset_ > 0 && isSuccess(status)) {
            QLOG("[Bootstrap] Server does not support resume, restarting download\n");
            resumeOffset_ = 0;
            Platform::deleteFile(archivePath);
            continue;
        }
        if (rc == CURLE_OK && isSuccess(status) && closed) return true;
        QLOG("[Bootstrap] curl error: %s\n", transferFailure(rc, status).c_str());
        return false;
    }
}

// Returns the body only for a transfer that completed with a 2xx status; "" otherwise, which
// verifyArchive reads as not published.
std::string Bootstrap::fetchText(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) return {};
    const HttpTimeouts limits = httpTimeouts();
    std::string body;
    httpPrepareHandle(curl, url);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.getTotal);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.getConnect);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, httpWriteToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // An error page is no published checksum.
    if (rc != CURLE_OK || !isSuccess(status)) {
        QLOG("[Bootstrap] Failed to download %s: %s\n", url.c_str(), transferFailure(rc, status).c_str());
        return {};
    }
    return body;
}

bool Bootstrap::checkDigest(const char* label, const std::string& published, const std::string& actual,
                            bool shortDigests) {
    const std::string expected = parseChecksumFile(published);
    // An empty expected or actual value means parsing or hashing failed and is reported apart from
    // a mismatch; both fail the run.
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

bool Bootstrap::verifyArchive(const std::string& archivePath, const std::string& baseUrl) {
    setProgress(State::Verifying, "Downloading checksums...", 0, 0);
    // Both files are fetched before cancel_ is checked; a missing one is skipped, but at least one
    // must be present.
    const std::string shaText = fetchText(baseUrl + "/QUORVEX.zip.sha256");
    const std::string md5Text = fetchText(baseUrl + "/QUORVEX.zip.md5");
    if (cancel_) return false;
    const bool hasSha = !shaText.empty();
    const bool hasMd5 = !md5Text.empty();
    if (!hasSha && !hasMd5) {
        QLOG("[Bootstrap] No checksum published — refusing to install an unverified archive\n");
        fail("Verification failed: no checksum was published for the bootstrap. Refusing to install an unverified "
             "archive.");
        return false;
    }

    if (hasSha) {
        // A total of 1 with 0 done shows 0% until hashing reports.
        setProgress(State::Verifying, "Verifying SHA-256...", 0, 1);
        // With both digests the bar is split: SHA-256 covers 0 to 50% and MD5 50 to 100%; a single
        // digest covers 0 to 100%.
        const std::string actual = sha256File(archivePath, 0, hasMd5 ? 50.0f : 100.0f);
        // cancel_ is tested first because a cancelled hash gives "" and must return without
        // recording a failure, so run can report the cancel.
        if (cancel_ || !checkDigest("SHA-256", shaText, actual, true)) return false;
    }
    if (hasMd5) {
        const float base = hasSha ? 50.0f : 0.0f;
        setProgress(State::Verifying, "Verifying MD5...", base, 100);
        const std::string actual = md5File(archivePath, base, hasSha ? 50.0f : 100.0f);
        if (cancel_ || !checkDigest("MD5", md5Text, actual, false)) return false;
    }

    setProgress(State::Verifying, "Checksums verified ✓", 100, 100);
    return true;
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
    // Size 0, from an empty file or a failed fstat, turns progress reports off and avoids dividing
    // by zero.
    const std::uint64_t size = ::fstat(fileno(file), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    std::vector<unsigned char> chunk(kHashChunk);
    std::uint64_t count = 0;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        // Checked after every read, so a cancel takes effect within one 64 KiB chunk.
        if (cancel) {
            std::fclose(file);
            return {};
        }
        if (n == 0) break;
        digest.update(chunk.data(), n);
        count += n;
        // With full chunks the remainder drops below one chunk once per 4 MiB: after 64 chunks
        // count is 4194304 and the remainder is 0. Percent is basePercent + span * count / size,
        // e.g. 50 + 50 * 0.5 = 75.
        if (size >= 1 && count % kHashReportEvery < kHashChunk) {
            char status[128];
            std::snprintf(status, sizeof status, "Verifying %s... %.0f%% (%s / %s)", label,
                          static_cast<double>(count) * 100.0 / static_cast<double>(size),
                          Bootstrap::formatBytes(static_cast<double>(count)).c_str(),
                          Bootstrap::formatBytes(static_cast<double>(size)).c_str());
            report(status, static_cast<float>(static_cast<double>(count) * span / static_cast<double>(size)) +
                               basePercent);
        }
    }
    // ferror separates a read error from the end of the file; the loop ends on a zero read in both
    // cases.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    return readError ? std::string() : digest.finish();
}

}  // namespace

std::string Bootstrap::sha256File(const std::string& archivePath, float basePercent, float span) {
    // libsodium must be initialised before hashing; failure gives "", which checkDigest reports as
    // a verification error.
    if (sodium_init() < 0) return {};
    return hashFile(archivePath, "SHA-256", basePercent, span, cancel_, sha256Digest(),
                    [this](const std::string& status, float percent) { reportHashing(status, percent); });
}

std::string Bootstrap::md5File(const std::string& archivePath, float basePercent, float span) {
    return hashFile(archivePath, "MD5", basePercent, span, cancel_, md5Digest(),
                    [this](const std::string& status, float percent) { reportHashing(status, percent); });
}

bool Bootstrap::waitForDaemon() {
    setProgress(State::Extracting, "Waiting for daemon to stop...", 0, 0);
    // Probes once per second until the port closes, cancel_ is set or portWaitSeconds_ pass, and
    // logs every fifth second.
    for (int seconds = 0;;) {
        if (seconds >= portWaitSeconds_ || !portInUse_() || cancel_) break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ++seconds;
        if (seconds % 5 == 0) QLOG("[Bootstrap] Still waiting for daemon to stop... (%ds)\n", seconds);
    }
    if (cancel_) {
        fail("Cancelled while waiting for daemon");
        return false;
    }
    // Probed again after the loop, so a port that closes during the last second still passes.
    if (portInUse_()) {
        fail("Daemon is still running — stop it before using bootstrap");
        return false;
    }
    return true;
}

void Bootstrap::removeOldChainData(const std::string& dataDir) {
    setProgress(State::Extracting, "Removing old chain data...", 0, 0);
    for (const char* folder : kChainFolders) {
        const fs::path path = fs::path(dataDir) / folder;
        std::error_code ec;
        // symlink_status counts a link as present even when its target is gone, and remove_all
        // then removes the link itself, not what it points to.
        if (!fs::exists(fs::symlink_status(path, ec))) continue;
        fs::remove_all(path, ec);
        // A folder that can't be removed is only logged, and extraction still goes ahead.
        if (ec) QLOG("[Bootstrap] Warning: could not remove %s: %s\n", path.c_str(), ec.message().c_str());
    }
    for (const char* file : kNodeStateFiles) {
        std::error_code ec;
        // Errors are ignored, including a file that is not there.
        fs::remove(fs::path(dataDir) / file, ec);
    }
}

bool Bootstrap::extractArchive(const std::string& archivePath, const std::string& dataDir) {
    unzFile zip = unzOpen64(archivePath.c_str());
    if (!zip) {
        // An archive the zip reader can't open counts as success only when it is an empty archive,
        // which is then deleted.
        if (!isEmptyArchive(archivePath)) return false;
        Platform::deleteFile(archivePath);
        return true;
    }
    // Closes the archive on every early return.
    auto closeAnd = [zip](bool result) {
        unzClose(zip);
        return result;
    };
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return closeAnd(false);
    const std::uint64_t count = global.number_entry;
    // prefix ends in exactly one separator whether or not dataDir already had one.
    const bool endsWithSeparator = !dataDir.empty() && (dataDir.back() == '/' || dataDir.back() == '\\');
    const std::string prefix = endsWithSeparator ? dataDir : dataDir + "/";

    for (std::uint64_t index = 0; index < count; ++index) {
        if (cancel_) return closeAnd(false);
        // Entries are read in order; an archive whose directory ends early is unreadable.
        if ((index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK) return closeAnd(false);

        unz_file_info64 info{};
        // The first call fetches only the sizes, so the name buffer can be exactly size_filename
        // long; an entry whose details can't be read is skipped.
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            continue;
        }

        // A single unsafe name stops the whole extraction and fails the run.
        if (isUnsafeEntryName(name)) {
            QLOG("[Bootstrap] Unsafe archive path rejected: %s\n", name.c_str());
            return closeAnd(false);
        }
        if (isWalletEntry(name)) {
            QLOG("[Bootstrap] Skipping wallet.dat (protected)\n");
            continue;
        }
        if (!isChainDataEntry(name)) {
            QLOG("[Bootstrap] Skipping entry outside the chain data: %s\n", name.c_str());
            continue;
        }

        const std::string dest = prefix + name;
        std::error_code ec;
        // Empty names were rejected above, so back() is defined; a trailing '/' marks a folder
        // entry.
        if (name.back() == '/') {
            fs::create_directories(dest, ec);
        } else {
            fs::create_directories(fs::path(dest).parent_path(), ec);
            // Link entries are never written and count as failures; a failure under blocks/ or
            // chainstate/ ends the run, while others are only logged.
            if (isLinkEntry(info) || !writeEntry(zip, dest)) {
                QLOG("[Bootstrap] Failed to extract: %s\n", name.c_str());
                if (startsWith(name, "blocks/") || startsWith(name, "chainstate/")) return closeAnd(false);
            }
        }
        // Progress counts entries, not bytes: entry 3 of 10 shows 30%.
        setProgress(State::Extracting, "Extracting: " + name, static_cast<double>(index + 1),
                    static_cast<double>(count));
    }
    unzClose(zip);
    // The archive is deleted only after every entry has been handled.
    Platform::deleteFile(archivePath);
    return true;
}

}  // namespace quorvex::util
