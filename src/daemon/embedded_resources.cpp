/*
 * Unpacks the files carried inside the program (node programs, tools, data files, themes and
 * images) into the daemon folder under the app data path, and finds them there later. The carried
 * files come from weakly linked tables that each end with a row of null pointers. needsExtraction
 * and needsResourceExtraction decide what is missing or stale, and extractResource writes it
 * through replaceFile under the single write lock. For a program named in the updaters' record,
 * its SHA-256 digest decides instead of the size and presence rules; after a carried copy is
 * rewritten over such a program, its record entry is dropped.
 */
#include "daemon/embedded_resources.h"

#include "updates/installed_updates.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/sha256_hex.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvex::EmbeddedResources {

namespace fs = std::filesystem;

namespace {

// Rows of the theme and image tables: the same fields, a 32-bit size.
struct SmallRow {
    const unsigned char* data;
    std::uint32_t size;
    const char* name;
};

// Pairs a carried file's name with its SHA-256 text. The digest table ends at the first row whose
// name is null; the other tables end at the first row whose data is null.
struct DigestRow {
    const char* name;
    const char* sha256;
};

// The assembled tables (cmake/EmbedResources.cmake writes them with exactly
// these layouts).
static_assert(sizeof(EmbeddedResource) == 24 && offsetof(EmbeddedResource, size) == 8 &&
              offsetof(EmbeddedResource, name) == 16);
// A layout that differs from what the generated tables use stops the build here, rather than
// misreading the tables at run time.
static_assert(sizeof(SmallRow) == 24 && offsetof(SmallRow, size) == 8 && offsetof(SmallRow, name) == 16);
static_assert(sizeof(DigestRow) == 16);

}  // namespace
}  // namespace quorvex::EmbeddedResources

// Weak: a binary that links no data set still links, with empty tables.
extern "C" {
// A weak symbol that no linked object defines has a null address; the accessor functions below
// check for that before reading.
extern const quorvex::EmbeddedResources::EmbeddedResource quorvex_res_core_table[] __attribute__((weak));
extern const quorvex::EmbeddedResources::SmallRow quorvex_res_theme_table[] __attribute__((weak));
extern const quorvex::EmbeddedResources::SmallRow quorvex_res_image_table[] __attribute__((weak));
extern const quorvex::EmbeddedResources::DigestRow quorvex_res_digest_table[] __attribute__((weak));
}

namespace quorvex::EmbeddedResources {

namespace {

// End rows: a table that is not linked reads as one of these, so every lookup loop ends at its
// first row.
constexpr EmbeddedResource kEndRow{nullptr, 0, nullptr};
constexpr SmallRow kEndSmallRow{nullptr, 0, nullptr};
constexpr DigestRow kEndDigestRow{nullptr, nullptr};

// Lookups never see a null table pointer, only a real table or an empty one.
const EmbeddedResource* coreTable() { return quorvex_res_core_table ? quorvex_res_core_table : &kEndRow; }
const SmallRow* themeTable() { return quorvex_res_theme_table ? quorvex_res_theme_table : &kEndSmallRow; }
const SmallRow* imageTable() { return quorvex_res_image_table ? quorvex_res_image_table : &kEndSmallRow; }
const DigestRow* digestTable() {
    return quorvex_res_digest_table ? quorvex_res_digest_table : &kEndDigestRow;
}

// One write at a time: two threads extracting the same file must not
// interleave their renames.
std::mutex gWriteLock;

// A row with no data or size 0 is never written and never counts as needing extraction.
bool usable(const EmbeddedResource* r) { return r != nullptr && r->data != nullptr && r->size != 0; }

std::size_t mebibytes(std::uint64_t size) { return static_cast<std::size_t>(size >> 20); }

bool isProgram(const char* name) {
    if (name == nullptr) return false;
    // These five names are written with mode 0755 and go through the installed-updates check.
    // Every other file gets 0644.
    for (const char* p : {kDaemonName, kCliName, kTxName, kWalletRebuildName, kXmrigName}) {
        if (std::strcmp(name, p) == 0) return true;
    }
    return false;
}

std::string inDaemonDir(const char* name) { return getDaemonDirectory() + "/" + name; }

// Plain existence; a failure other than absence reaches the caller.
bool existsOrThrow(const std::string& path) { return fs::exists(fs::path(path)); }

// Unlike existsOrThrow, any error counts as absent and nothing is thrown.
bool existsQuiet(const std::string& path) {
    std::error_code ec;
    bool present = fs::exists(fs::path(path), ec);
    return !ec && present;
}

// The file at path holds exactly the resource's bytes.
bool sameContents(const std::string& path, const EmbeddedResource* r) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    if (fs::file_size(fs::path(path), ec) != r->size || ec) return false;
    std::vector<char> chunk(1 << 16);
    std::uint64_t offset = 0;
    while (offset < r->size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), r->size - offset));
        if (!in.read(chunk.data(), static_cast<std::streamsize>(want))) return false;
        if (std::memcmp(chunk.data(), r->data + offset, want) != 0) return false;
        offset += want;
    }
    return true;
}

bool writeAll(int fd, const unsigned char* data, std::uint64_t size) {
    while (size > 0) {
        // Each write asks for at most 1 GiB. A short write moves the pointer on by what was
        // written, and EINTR retries the same chunk.
        std::size_t chunk = size > (1u << 30) ? (1u << 30) : static_cast<std::size_t>(size);
        ssize_t n = ::write(fd, data, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

// Writes a new copy of the bytes beside target and renames it over target.
// Sets *openFailed when the temporary file could not be created.
bool replaceFile(const std::string& target, const unsigned char* data, std::uint64_t size, mode_t mode,
                 bool* openFailed, bool logInUse) {
    // The temporary file sits beside the target, in the same folder, so the final rename replaces
    // the target in one step. Example: target ".../quorvexd" gives ".../quorvexd.tmp.ab12Cd".
    std::string tmpl = target + ".tmp.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (openFailed) *openFailed = true;
        return false;
    }
    const std::string tmp(name.data());
    // The mode is set and the bytes are flushed to disk before the rename. A reader of the target
    // then never sees a half-written file.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }

    // A running program: Linux refuses to open it for writing (ETXTBSY). The
    // rename below would replace it anyway, but its copy is kept as .old so a
    // later start finds the tidy-up the same as everywhere else.
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // This probe only tests the target and writes nothing. Any failure other than ETXTBSY, such as
    // a missing target, goes straight on to the rename.
    if (probe >= 0) {
        ::close(probe);
    } else if (errno == ETXTBSY) {
        const std::string old = target + ".old";
        std::error_code ec;
        fs::remove(fs::path(old), ec);
        fs::rename(fs::path(target), fs::path(old), ec);
        // The target could not be moved aside, so the temporary file is removed. The caller is
        // told through openFailed, which logs this like a failure to open.
        if (ec) {
            if (logInUse) {
                QLOG("[WARN] Could not move stale %s aside: %s\n", target.c_str(), ec.message().c_str());
            }
            ::unlink(tmp.c_str());
            if (openFailed) *openFailed = true;
            return false;
        }
        if (logInUse) QLOG("[INFO] Replaced in-use %s (old copy moved to .old)\n", target.c_str());
    }

    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Node programs, the client, the transaction tool and the rebuild tool are
// written only where none is: one that is there (an updated node, say) is
// never replaced here, whatever its size or contents.
bool keptWhenPresent(const char* name) {
    // xmrig is not in this list, so its size still decides whether it is rewritten.
    for (const char* p : {kDaemonName, kCliName, kTxName, kWalletRebuildName}) {
        if (std::strcmp(name, p) == 0) return true;
    }
    return false;
}

// A program the updaters' record names (an installed update, or one an
// install left half done) is judged by its digest: current when it is the
// recorded update or the carried program. Nothing when the record does not
// name it: the size and presence rules apply.
std::optional<bool> recordedProgramCurrent(const EmbeddedResource* r, const std::string& target) {
    // Only the five program names can be judged by the record. existsOrThrow below can throw a
    // filesystem error up to the caller.
    if (!isProgram(r->name)) return std::nullopt;
    namespace iu = util::installed_updates;
    const iu::Record record = iu::read(fs::path(target).parent_path().string());
    auto entry = record.find(r->name);
    if (entry == record.end()) return std::nullopt;
    iu::ProgramFacts facts;
    facts.exists = existsOrThrow(target);
    if (facts.exists) facts.digest = util::sha256OfFile(target);
    facts.carriedDigest = getEmbeddedSha256(r->name);
    // Without a digest-table entry, the digest of the carried bytes is computed here, so the
    // comparison still has a reference value.
    if (facts.carriedDigest.empty()) facts.carriedDigest = util::sha256FileHex(r->data, static_cast<std::size_t>(r->size));
    facts.entry = entry->second;
    return iu::recordedProgramIsCurrent(facts);
}

void dropRecorded(const std::vector<std::string>& names) {
    (void)util::installed_updates::drop(getDaemonDirectory(), names);
}

}  // namespace

// --- lookup and folder ---

// A program built without a data set carries nothing: its tables are empty.
bool hasEmbeddedResources() {
    // True when at least one of the core, theme and image tables has a row. A digest table alone
    // does not count.
    return coreTable()->data != nullptr || themeTable()->data != nullptr || imageTable()->data != nullptr;
}

const EmbeddedResource* getEmbeddedResource(const std::string& name) {
    // The core table is searched first, so a name in both tables resolves to the core row. Themes
    // are never found through this function.
    for (const EmbeddedResource* row = coreTable(); row->data != nullptr; ++row) {
        if (name == row->name) return row;
    }
    // Image rows use a different row type, so a matching row is copied here. The returned pointer
    // stays valid only until the next image lookup on the same thread.
    thread_local EmbeddedResource imageCopy{nullptr, 0, nullptr};
    for (const SmallRow* row = imageTable(); row->data != nullptr; ++row) {
        if (name == row->name) {
            imageCopy = EmbeddedResource{row->data, row->size, row->name};
            return &imageCopy;
        }
    }
    return nullptr;
}

std::string getDaemonDirectory() { return util::Platform::getAppDataPath() + "/quorvex"; }

const EmbeddedResource* getEmbeddedThemes() {
    // The list is built on the first call and kept for the rest of the process. Its end row lets
    // callers walk it like the other tables.
    static const std::vector<EmbeddedResource> themes = [] {
        std::vector<EmbeddedResource> list;
        for (const SmallRow* row = themeTable(); row->data != nullptr; ++row) {
            list.push_back(EmbeddedResource{row->data, row->size, row->name});
        }
        list.push_back(kEndRow);
        return list;
    }();
    return themes.data();
}

std::string getEmbeddedSha256(const std::string& name) {
    // Returns an empty string when the name has no row. Callers treat empty as no recorded digest.
    for (const DigestRow* row = digestTable(); row->name != nullptr; ++row) {
        if (name == row->name) return row->sha256;
    }
    return {};
}

// --- extraction ---

bool needsExtraction(const EmbeddedResource* resource, const std::string& target) {
    // The checks run in order: unusable means never, missing means always, and then the record
    // decides. The size rule applies only when the record does not name the file.
    if (!usable(resource)) return false;
    if (!existsOrThrow(target)) return true;
    if (auto current = recordedProgramCurrent(resource, target)) return !*current;
    std::error_code ec;
    auto onDisk = fs::file_size(fs::path(target), ec);
    // A size that cannot be read is treated as stale, so the file is rewritten.
    if (ec) return true;
    // Contents are never compared: a file of the right size is current.
    return onDisk != resource->size;
}

bool extractResource(const EmbeddedResource* resource, const std::string& target) {
    if (!usable(resource)) return false;
    // The lock is held for the whole write, from creating the folder to the rename. Two threads
    // writing the same target take turns.
    std::lock_guard<std::mutex> guard(gWriteLock);

    const std::string parent = fs::path(target).parent_path().string();
    if (!parent.empty()) {
        std::error_code ec;
        if (!fs::is_directory(fs::path(parent), ec)) {
            std::string error;
            if (!util::Platform::ensureDirectory(parent, &error)) {
                QLOG("[ERROR] Failed to create directory %s: %s\n", parent.c_str(), error.c_str());
                return false;
            }
        }
    }

    // Example: kDaemonName gets 0755 so it can be run, while a theme or data file gets 0644.
    const mode_t mode = isProgram(resource->name) ? 0755 : 0644;
    bool openFailed = false;
    if (!replaceFile(target, resource->data, resource->size, mode, &openFailed, true)) {
        if (openFailed) {
            QLOG("[ERROR] Failed to open %s for writing\n", target.c_str());
        } else {
            QLOG("[ERROR] Failed to write %zu bytes to %s\n", static_cast<std::size_t>(resource->size),
                 target.c_str());
        }
        return false;
    }
    QLOG("[INFO] Extracted %s (%zu bytes)\n", target.c_str(), static_cast<std::size_t>(resource->size));
    return true;
}

bool needsResourceExtraction() {
    // Only these four names are checked. A missing asmap file, client, transaction tool or rebuild
    // tool never makes this return true, though extractEmbeddedResources would write them.
    for (const char* name : {kSaplingSpendName, kSaplingOutputName, kDaemonName, kXmrigName}) {
        const EmbeddedResource* r = getEmbeddedResource(name);
        if (r == nullptr) continue;
        const std::string target = inDaemonDir(name);
        if (!usable(r)) continue;
        if (auto current = recordedProgramCurrent(r, target)) {
            if (!*current) return true;
            continue;
        }
        // For the node program, presence alone counts; a file of another size is kept. The two
        // data files and xmrig are judged by needsExtraction.
        if (keptWhenPresent(name) ? !existsOrThrow(target) : needsExtraction(r, target)) return true;
    }
    return false;
}

bool extractEmbeddedResources() {
    bool ok = true;
    struct Step {
        const char* name;
        const char* label;    // as the log names it
        bool showsSize;
    };
    // Decides and writes one file. A failure clears ok but does not stop the files after it.
    auto write = [&](const Step& step) {
        const EmbeddedResource* r = getEmbeddedResource(step.name);
        if (r == nullptr) return;
        const std::string target = inDaemonDir(step.name);
        // A row that is not usable skips the record check. The branches below then refuse to write
        // it anyway.
        const std::optional<bool> recorded = usable(r) ? recordedProgramCurrent(r, target) : std::nullopt;
        if (recorded) {
            if (*recorded) return;
            QLOG("[INFO] %s is neither the carried program nor the recorded update: writing the carried one\n",
                 step.label);
        } else if (keptWhenPresent(step.name)) {
            // Kept programs are written only when absent, whatever the file on disk holds.
            if (!usable(r) || existsOrThrow(target)) return;
        } else {
            if (!needsExtraction(r, target)) return;
            // The stale message appears only for a program that exists with the wrong size. A
            // missing file gets only the Extracting line below.
            if (isProgram(step.name) && existsOrThrow(target))
                QLOG("[INFO] Updating stale %s (size mismatch)...\n", step.label);
        }
        if (step.showsSize) {
            QLOG("[INFO] Extracting %s (%zu MB)...\n", step.label, mebibytes(r->size));
        } else {
            QLOG("[INFO] Extracting %s...\n", step.label);
        }
        if (!extractResource(r, target)) {
            ok = false;
        } else if (recorded) {
            dropRecorded({step.name});
        }
    };

    // The files that are not programs are written first. The folder is logged just before the
    // first program.
    write({kSaplingSpendName, kSaplingSpendName, true});
    write({kSaplingOutputName, kSaplingOutputName, true});
    write({kAsmapName, kAsmapName, false});
    QLOG("[INFO] Daemon extraction directory: %s\n", getDaemonDirectory().c_str());
    write({kDaemonName, kDaemonName, true});
    write({kCliName, kCliName, true});
    write({kTxName, kTxName, true});
    write({kXmrigName, kXmrigName, true});
    write({kWalletRebuildName, kWalletRebuildName, true});

    // Copies moved aside while their program ran are not needed any more.
    for (const char* name : {kDaemonName, kXmrigName}) {
        std::error_code ec;
        // Errors are ignored, including a missing .old file. Only these two names are tidied here,
        // although replaceFile can move any in-use target aside.
        fs::remove(fs::path(inDaemonDir(name) + ".old"), ec);
    }
    return ok;
}

bool reextractBundledDaemon() {
    std::vector<std::string> written;
    bool failed = false;
    // These three are written whatever is on disk, with no size or record check. A name the
    // program does not carry is skipped without a message.
    for (const char* name : {kDaemonName, kCliName, kTxName}) {
        const EmbeddedResource* r = getEmbeddedResource(name);
        if (r == nullptr) continue;
        QLOG("[INFO] reextractBundledDaemon: writing %s (%zu MB)\n", name, mebibytes(r->size));
        if (extractResource(r, inDaemonDir(name))) {
            written.emplace_back(name);
        } else {
            QLOG("[ERROR] reextractBundledDaemon: failed to write %s\n", name);
            failed = true;
        }
    }
    // The carried programs are back: no installed update is kept for them.
    dropRecorded(written);
    // Example: the node and client are written, but the transaction tool fails, so the result is
    // false. The record entries for the two written programs are still dropped.
    return !written.empty() && !failed;
}

bool forceExtractXmrig() {
    const EmbeddedResource* r = getEmbeddedResource(kXmrigName);
    if (r == nullptr) {
        QLOG("[ERROR] forceExtractXmrig: no embedded xmrig resource\n");
        return false;
    }
    const std::string target = inDaemonDir(kXmrigName);
    QLOG("[INFO] forceExtractXmrig: extracting xmrig (%zu MB) to %s\n", mebibytes(r->size), target.c_str());
    bool ok = extractResource(r, target);
    if (!ok) QLOG("[ERROR] forceExtractXmrig: extraction failed\n");
    // The record entry is dropped only after a successful write.
    if (ok) dropRecorded({kXmrigName});
    return ok;
}

int extractBundledThemes(const std::string& folder) {
    const EmbeddedResource* themes = getEmbeddedThemes();
    if (themes->data == nullptr) return 0;
    // The folder is created before the write lock is taken. Every theme is then rewritten, whether
    // or not it was current; the result counts the files written.
    if (!util::Platform::ensureDirectory(folder)) {
        QLOG("[ERROR] EmbeddedResources: Failed to create theme dir: %s\n", folder.c_str());
        return 0;
    }
    int count = 0;
    std::lock_guard<std::mutex> guard(gWriteLock);
    for (const EmbeddedResource* t = themes; t->data != nullptr; ++t) {
        const std::string path = (fs::path(folder) / t->name).string();
        if (replaceFile(path, t->data, t->size, 0644, nullptr, false)) {
            QLOG("[INFO] EmbeddedResources: Extracted theme: %s (%zu bytes)\n", t->name,
                 static_cast<std::size_t>(t->size));
            ++count;
        } else {
            QLOG("[ERROR] EmbeddedResources: Failed to write theme: %s\n", path.c_str());
        }
    }
    return count;
}

int updateStaleBundledThemes(const std::string& folder) {
    const EmbeddedResource* themes = getEmbeddedThemes();
    if (themes->data == nullptr) return 0;
    // An absent folder is left absent here, and 0 is returned. Only extractBundledThemes creates
    // it.
    if (!existsOrThrow(folder)) return 0;
    int count = 0;
    std::lock_guard<std::mutex> guard(gWriteLock);
    for (const EmbeddedResource* t = themes; t->data != nullptr; ++t) {
        const std::string path = (fs::path(folder) / t->name).string();
        if (existsOrThrow(path)) {
            std::error_code ec;
            auto size = fs::file_size(fs::path(path), ec);
            // A theme of the carried size is left alone. A failed rewrite is neither logged nor
            // counted.
            if (!ec && size == t->size) continue;
        }
        if (replaceFile(path, t->data, t->size, 0644, nullptr, false)) {
            QLOG("[INFO] EmbeddedResources: Updated stale theme: %s (%zu bytes)\n", t->name,
                 static_cast<std::size_t>(t->size));
            ++count;
        }
    }
    return count;
}

// --- finding programs ---

std::string getDaemonPath() {
    const std::string dir = getDaemonDirectory();
    const std::string candidate = dir + "/" + kDaemonName;
    QLOG("[DEBUG] getDaemonPath: daemonDir=%s\n", dir.c_str());
    QLOG("[DEBUG] getDaemonPath: checking embedded path %s\n", candidate.c_str());
    if (!existsOrThrow(candidate)) {
        QLOG("[INFO] getDaemonPath: daemon not found, extracting embedded resources...\n");
        // This writes every carried file, not only the node, and its result is ignored. The check
        // below decides alone.
        extractEmbeddedResources();
    }
    if (existsOrThrow(candidate)) {
        QLOG("[INFO] getDaemonPath: found at %s\n", candidate.c_str());
        return candidate;
    }
    // Never a program from the working folder: whoever controls that folder
    // would choose what runs.
    QLOG("[ERROR] getDaemonPath: daemon binary not found anywhere\n");
    // An empty string means no node program, and callers must check for it.
    return {};
}

std::string getXmrigPath() {
    const std::string dir = getDaemonDirectory();
    const std::string candidate = dir + "/" + kXmrigName;
    QLOG("[DEBUG] getXmrigPath: daemonDir=%s\n", dir.c_str());
    QLOG("[DEBUG] getXmrigPath: checking embedded path %s\n", candidate.c_str());
    if (!existsOrThrow(candidate)) {
        QLOG("[DEBUG] getXmrigPath: not found, force re-extracting xmrig\n");
        // The forced write runs only when the file is missing. An existing xmrig of any size is
        // used as it is.
        forceExtractXmrig();
    }
    if (existsOrThrow(candidate)) {
        QLOG("[INFO] getXmrigPath: found at %s\n", candidate.c_str());
        return candidate;
    }
    // The second place looked is the folder of the running executable.
    const std::string exeDir = util::Platform::getExecutableDir();
    if (!exeDir.empty()) {
        const std::string beside = exeDir + "/" + kXmrigName;
        if (existsOrThrow(beside)) {
            QLOG("[INFO] getXmrigPath: found alongside wallet at %s\n", beside.c_str());
            return beside;
        }
    }
    QLOG("[ERROR] getXmrigPath: xmrig binary not found anywhere\n");
    return {};
}

std::string getWalletRebuildHelperPath() {
    const EmbeddedResource* r = getEmbeddedResource(kWalletRebuildName);
    if (!usable(r)) return {};
    const std::string target = inDaemonDir(kWalletRebuildName);
    // The tool is run on the user's wallet: only our own bytes may run, so a
    // copy on disk is compared in full, not by its size.
    if (sameContents(target, r)) return target;
    // The result is ignored; extractResource below creates the folder itself when it can.
    util::Platform::ensureDirectory(getDaemonDirectory());
    if (!extractResource(r, target)) return {};
    // The written file is compared again in full, so a path is returned only for bytes that match
    // the carried copy.
    if (!sameContents(target, r)) {
        QLOG("[ERROR] The wallet-rebuild helper at %s does not match the carried copy\n", target.c_str());
        return {};
    }
    QLOG("[INFO] Extracted wallet-rebuild helper on demand: %s\n", target.c_str());
    return target;
}

// --- node version information ---

std::string extractVersionString(const unsigned char* data, std::size_t length) {
    // Scans for the first 'v' that has at least five bytes after it and starts a version pattern.
    if (data == nullptr || length <= 5) return {};
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto hexDigit = [&](unsigned char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (std::size_t i = 0; i + 5 < length; ++i) {
        if (data[i] != 'v') continue;
        std::size_t j = i + 1;
        // Two dotted groups, each one or more digits followed by a dot
        // inside the range; the second dot needs a byte after it.
        bool ok = true;
        for (int group = 0; group < 2 && ok; ++group) {
            std::size_t start = j;
            while (j < length && digit(data[j])) ++j;
            // A group with no digits, or one not followed by a dot, rejects this 'v'. The search
            // then goes on from the next byte.
            if (j == start || j >= length || data[j] != '.') {
                ok = false;
                break;
            }
            ++j;
        }
        if (!ok || j >= length) continue;
        std::size_t start = j;
        while (j < length && digit(data[j])) ++j;
        if (j == start) continue;
        std::size_t end = j;
        // A dash adds a suffix only when six or more hex digits follow it.
        if (j < length && data[j] == '-') {
            std::size_t h = j + 1;
            while (h < length && hexDigit(data[h])) ++h;
            if (h - (j + 1) >= 6) end = h;
        }
        // Example: the bytes "xv1.2.3-abcdef0 " give "v1.2.3-abcdef0". The bytes "v1.2.3-abc" give
        // "v1.2.3", since three hex digits are too few.
        return std::string(reinterpret_cast<const char*>(data + i), end - i);
    }
    return {};
}

EmbeddedDaemonInfo getBundledDaemonInfo() {
    EmbeddedDaemonInfo info;
    const EmbeddedResource* r = getEmbeddedResource(kDaemonName);
    if (!usable(r)) return info;
    // The version is worked out on the first call only, since it scans the whole carried node.
    // Later calls reuse it, while size and availability are read fresh each time.
    static std::once_flag once;
    static std::string version;
    std::call_once(once, [r] { version = extractVersionString(r->data, static_cast<std::size_t>(r->size)); });
    info.available = true;
    info.size = r->size;
    info.version = version;
    return info;
}

InstalledDaemonInfo getInstalledDaemonInfo() {
    InstalledDaemonInfo info;
    info.path = inDaemonDir(kDaemonName);
    info.exists = existsQuiet(info.path);
    if (!info.exists) return info;
    struct stat st{};
    // When stat fails, size and modifiedTime keep their default values, but the version is still
    // read.
    if (::stat(info.path.c_str(), &st) == 0) {
        info.size = static_cast<std::uint64_t>(st.st_size);
        info.modifiedTime = static_cast<std::int64_t>(st.st_mtime);
    }
    std::ifstream in(info.path, std::ios::binary);
    if (!in) return info;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length <= 0) return info;
    in.seekg(0, std::ios::beg);
    // The whole installed program is read into memory. The version comes from the bytes actually
    // read, so a short read still gets scanned.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    in.read(reinterpret_cast<char*>(bytes.data()), length);
    std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got > 0) info.version = extractVersionString(bytes.data(), got);
    return info;
}

bool installedDaemonIsRecordedUpdate() {
    // True only when the updaters' record names the node program in the daemon folder as an
    // installed update.
    return util::installed_updates::holdsRecordedUpdate(getDaemonDirectory(), kDaemonName);
}

}  // namespace quorvex::EmbeddedResources
