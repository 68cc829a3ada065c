/*
 * Builds the wallet rows from the node data folder and the extra folders, reads each listed file
 * on the probe thread within one shared byte budget, and links an outside wallet into the data
 * folder. The two listers share one seen set of canonical paths, so the folder that reaches a file
 * first owns its row and a later name for the same file is dropped. runProbeLoop stops when cancel
 * is set and writes each result under the batch mutex. The readers and the link operations are
 * passed in as function objects, so tests can replace the wallet library and the filesystem calls.
 */
#include "ui/pages/wallets/wallets_listing.h"

#include "wallet/wallet_file_probe.h"
#include "wallet/wallet_file_summary.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvex::ui::wallets {

namespace {

namespace fs = std::filesystem;

// u8string yields char8_t text in C++20, so its bytes are copied into a plain std::string.
std::string utf8(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// An empty string counts as no folder, and any filesystem error reads as not a directory instead
// of throwing.
bool isDirectory(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(fs::u8path(folder), ec);
}

// Keeps the entry as a row when the name rule, the file type and the
// repeat check allow it.
void consider(const fs::directory_entry& entry, bool dataFolder, std::vector<WalletRow>& rows,
              std::unordered_set<std::string>& seen) {
    const std::string name = utf8(entry.path().filename());
    if (!(dataFolder ? keepDataFolderName(name) : keepExtraFolderName(name))) return;
    std::error_code ec;
    // A status error drops the entry just as a non-file does.
    if (!entry.is_regular_file(ec) || ec) return;
    const std::string canonical = canonicalPathOf(utf8(entry.path()));
    // Rows are deduplicated by canonical path, so a symlink or a folder added twice adds no second
    // row, and the first row keeps its inDataDir flag.
    if (!seen.insert(canonical).second) return;
    WalletRow row;
    row.name = name;
    row.folder = utf8(entry.path().parent_path());
    row.canonicalPath = canonical;
    row.inDataDir = dataFolder;
    const std::uintmax_t size = entry.file_size(ec);
    // A size that cannot be read becomes the largest uint64 value, not zero.
    row.sizeBytes = static_cast<std::uint64_t>(ec ? static_cast<std::uintmax_t>(-1) : size);
    rows.push_back(std::move(row));
}

// Calls make only while nothing has succeeded yet, so the hard-link call and then the
// symbolic-link call stop at the first that works; an empty make is skipped.
void link(const std::function<bool(const std::string&, const std::string&)>& make, bool& done,
          const std::string& target, const std::string& path) {
    if (!done && make) done = make(target, path);
}

}  // namespace

// canonical needs the file to exist; weakly_canonical resolves the existing prefix and keeps the
// rest, so a missing file still gets a stable key.
std::string canonicalPathOf(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::u8path(path);
    fs::path c = fs::canonical(p, ec);
    if (!ec && !c.empty()) return utf8(c);
    ec.clear();
    c = fs::weakly_canonical(p, ec);
    if (!ec && !c.empty()) return utf8(c);
    return path;
}

void listDataFolder(const std::string& folder, std::vector<WalletRow>& rows, std::unordered_set<std::string>& seen) {
    if (!isDirectory(folder)) return;
    std::error_code ec;
    fs::directory_iterator it(fs::u8path(folder), ec);
    // Only direct entries are listed, so a wallet in a subfolder of the data folder is not shown;
    // the loop ends at the first iteration error.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) consider(*it, true, rows, seen);
}

void listExtraFolder(const std::string& folder, std::vector<WalletRow>& rows, std::unordered_set<std::string>& seen) {
    if (!isDirectory(folder)) return;
    std::error_code ec;
    // skip_permission_denied lets the walk pass unreadable subfolders instead of failing at them.
    fs::recursive_directory_iterator it(fs::u8path(folder), fs::directory_options::skip_permission_denied, ec);
    std::size_t visited = 0;
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // visited counts every entry, folders included, so a huge tree ends after
        // kMaxEntriesPerExtraFolder entries even when few files are kept.
        if (++visited > kMaxEntriesPerExtraFolder) break;
        std::error_code tec;
        // A link to a folder is a folder too: never a file, never entered.
        if (it->is_directory(tec)) {
            const bool link = it->is_symlink(tec);
            // disable_recursion_pending keeps the next increment from entering this folder: a
            // symlinked folder, one found at a depth over kMaxDepth, or a node folder such as
            // blocks is passed over.
            if (link || !entersFolderAt(it.depth()) || isSkippedFolder(utf8(it->path().filename()))) {
                it.disable_recursion_pending();
            }
            continue;
        }
        consider(*it, false, rows, seen);
        // rows already holds the earlier folders' rows, so kMaxRows caps the whole list; each
        // later call can still add one row before this check stops it.
        if (rows.size() >= kMaxRows) break;
    }
}

Readers realReaders() {
    Readers r;
    // isWallet and complete are set true here unconditionally, because runProbeLoop uses this
    // result only when ok and complete both hold; keyCount is the sum of transparent and shielded
    // keys.
    r.summarize = [](const std::string& path, std::uint64_t cap) {
        const wallet::WalletFileSummary s = wallet::summarizeWalletFile(path, cap);
        Readers::Summary out;
        out.ok = s.ok;
        out.complete = s.complete;
        out.bytesRead = s.bytesRead;
        out.result.isWallet = true;
        out.result.complete = true;
        out.result.encrypted = s.encrypted;
        out.result.hd = s.hd;
        out.result.detailed = true;
        out.result.keyCount = static_cast<std::int32_t>(s.transparentKeys + s.shieldedKeys);
        out.result.txCount = static_cast<std::int32_t>(s.transactions);
        out.result.createdTime = s.earliestKeyTime;
        out.result.seedKind = s.seedKind;
        return out;
    };
    r.probe = [](const std::string& path, std::uint64_t cap) {
        const wallet::WalletFileProbe p = wallet::probeWalletFile(path, cap);
        Readers::Probe out;
        out.isBerkeleyDb = p.isBerkeleyDb;
        out.complete = p.complete;
        out.encrypted = p.encrypted;
        out.hasHdSeed = p.hasHdSeed;
        out.bytesScanned = p.bytesScanned;
        return out;
    };
    return r;
}

// One budget of kReadBudget is spent across the files in work order, and each file may read at
// most min(budget, kPerFileCap). For example, with a budget of 10 MB and a cap of 4 MB, three full
// reads get caps 4, 4 and 2; after that the budget is zero and every later file gets a default
// ProbeResult.
void runProbeLoop(const WorkList& work, ProbeBatch& batch, const Readers& readers) {
    std::uint64_t budget = kReadBudget;
    for (const auto& [path, index] : work) {
        // cancel is checked before each file, so cancelling stops the loop between reads, not
        // during one.
        if (batch.cancel.load()) return;
        ProbeResult result;
        if (budget > 0) {
            const std::uint64_t cap = std::min(budget, kPerFileCap);
            const Readers::Summary s = readers.summarize(path, cap);
            if (s.ok && s.complete) {
                result = s.result;
                budget -= std::min(budget, s.bytesRead);
            } else {
                // The fallback probe gets the same cap. A flag found by either reader is kept, and
                // the charge is the larger of the two byte counts, not their sum.
                const Readers::Probe p = readers.probe(path, cap);
                result.isWallet = p.isBerkeleyDb;
                result.complete = p.complete;
                result.encrypted = s.result.encrypted || p.encrypted;
                result.hd = s.result.hd || p.hasHdSeed;
                result.seedKind = s.result.seedKind;
                budget -= std::min(budget, std::max(s.bytesRead, p.bytesScanned));
            }
        }
        // Each result is stored as soon as it is ready, so the dialog can show results as they
        // arrive; an index past the end of results is skipped.
        std::lock_guard<std::mutex> lock(batch.mutex);
        if (index < batch.results.size()) batch.results[index] = result;
    }
}

LinkOps realLinkOps() {
    LinkOps ops;
    ops.hardLink = [](const std::string& target, const std::string& link) {
        std::error_code ec;
        fs::create_hard_link(fs::u8path(target), fs::u8path(link), ec);
        return !ec;
    };
    ops.symbolicLink = [](const std::string& target, const std::string& link) {
        std::error_code ec;
        fs::create_symlink(fs::u8path(target), fs::u8path(link), ec);
        return !ec;
    };
    return ops;
}

// Creates the data folder, then puts a link named linkName there that points to the source. An
// existing symlink with that name is replaced. An existing file that already is the source counts
// as linked. Any other file is removed only if it has two or more names. The hard link is tried
// first, then the symbolic link.
LinkOutcome linkInPlace(const std::string& dataFolder, const std::string& source, const std::string& canonicalPath,
                        const std::string& linkName, const LinkOps& ops) {
    std::error_code ec;
    // A failure to create the folder is not checked here; it shows up as a failed link.
    fs::create_directories(fs::u8path(dataFolder), ec);
    const fs::path src = fs::u8path(source);
    ec.clear();
    if (!fs::exists(src, ec)) return LinkOutcome::SourceMissing;
    // The link points at the source's canonical path; an empty canonicalPath is resolved here.
    const std::string target = canonicalPath.empty() ? canonicalPathOf(source) : canonicalPath;
    const fs::path linkPath = fs::u8path(dataFolder) / fs::u8path(linkName);

    ec.clear();
    const fs::file_status status = fs::symlink_status(linkPath, ec);
    if (!ec && fs::is_symlink(status)) {
        fs::remove(linkPath, ec);
    } else if (!ec && fs::exists(status)) {
        std::error_code eq;
        // equivalent compares the underlying file, so a hard link made earlier to the same wallet
        // is reused untouched.
        if (fs::equivalent(linkPath, src, eq) && !eq) return LinkOutcome::Linked;
        std::error_code hc;
        const std::uintmax_t links = fs::hard_link_count(linkPath, hc);
        // A file with one name is some other file: it is not ours to replace.
        if (hc || links < 2) return LinkOutcome::Failed;
        fs::remove(linkPath, ec);
    }
    bool done = false;
    // A hard link works only on the same volume; when it fails, the symbolic link is tried.
    link(ops.hardLink, done, target, linkPath.string());
    link(ops.symbolicLink, done, target, linkPath.string());
    return done ? LinkOutcome::Linked : LinkOutcome::Failed;
}

}  // namespace quorvex::ui::wallets
