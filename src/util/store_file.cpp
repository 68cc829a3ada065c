#include "util/store_file.h"

#include "util/bounded_json.h"
#include "util/bounded_read.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/utf8_text.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>
#include <stdio.h>
#include <sys/stat.h>

namespace quorvex::util {

namespace {

// Far above any address book or wallet index a person keeps.
constexpr std::size_t kStoreFileCap = 64 * kMiB;

int gSetAsideFault = 0;

std::string corruptBase(const std::string& path) {
    return path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
}

// Renames from onto to, never replacing what is there (errno EEXIST then).
// A file system without no-replace renames is checked by hand instead.
bool renameNoReplace(const std::string& from, const std::string& to) {
    if (gSetAsideFault != 0) {
        errno = gSetAsideFault;
        return false;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    if (pathExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool pathExists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

bool setAsideUnreadable(const std::string& path, std::string* keptAs, std::string* error) {
    if (!pathExists(path)) return true;
    const std::string base = corruptBase(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        // Never over an earlier kept copy.
        if (renameNoReplace(path, target)) {
            if (keptAs) *keptAs = target;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno == ENOENT && !pathExists(path)) return true;
        if (error) *error = std::strerror(errno);
        return false;
    }
    if (error) *error = "no free name to keep the file under";
    return false;
}

bool keepCopy(const std::string& path, const std::string& bytes, std::string* keptAs, std::string* error) {
    const std::string base = corruptBase(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        // Never over an earlier kept copy: the name must be free.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            if (error) *error = std::strerror(errno);
            return false;
        }
        bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
        int err = ok ? 0 : errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            // No half copy is left to be mistaken for the file.
            ::unlink(target.c_str());
            if (error) *error = err ? std::strerror(err) : "short write";
            return false;
        }
        if (keptAs) *keptAs = target;
        return true;
    }
    if (error) *error = "no free name to keep the file under";
    return false;
}

std::string linkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    // A loop of links ends here; the save then fails on it as before.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st{};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec || to.empty()) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

void failSetAsideForTesting(int errnoValue) { gSetAsideFault = errnoValue; }

bool setAsideDatabase(const std::string& path, std::string* keptAs, std::string* error) {
    std::string target;
    if (!setAsideUnreadable(path, &target, error)) return false;
    if (keptAs) *keptAs = target;
    if (target.empty()) return true;  // nothing was there any more
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string from = path + suffix;
        if (!pathExists(from)) continue;
        if (!renameNoReplace(from, target + suffix)) {
            if (error) *error = std::string("cannot move ") + from + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool readStoreFile(const std::string& path, nlohmann::json& root, bool* repairedBytes, std::string* original) {
    std::string bytes, error;
    const ReadStatus read = readFileBounded(path, kStoreFileCap, bytes, &error);
    // A file that is there but can't be read is not an empty store.
    if (read == ReadStatus::Missing && !pathExists(path)) return false;
    if (read != ReadStatus::Ok) throw std::runtime_error("cannot read " + error);
    const bool repair = !isValidUtf8(bytes);
    if (repairedBytes) *repairedBytes = repair;
    std::string repaired;
    if (repair) repaired = repairUtf8(bytes);
    root = parseFirstJsonValueBounded(repair ? repaired : bytes);  // whatever follows it is not read
    if (original) *original = std::move(bytes);
    return true;
}

namespace {

// A temporary file beside dest holding text, flushed to the disk. Empty on
// failure (nothing is left behind), with the reason in error.
std::string writeTemporary(const std::string& dest, const std::string& text, std::string& error) {
    const std::string parent = std::filesystem::path(dest).parent_path().string();
    if (!parent.empty() && !pathExists(parent)) (void)Platform::ensureDirectory(parent);
    std::string tmp = dest + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = err ? std::strerror(err) : "short write";
        return {};
    }
    return tmp;
}

// Keeps the file at path under a free "<path>.corrupt-<unix seconds>" name
// while path still holds it: a second name for the same file, so path is
// never without a book and the rename that follows replaces it in one step.
// Where the file system has no such names, the file is renamed instead.
bool keepUnderSecondName(const std::string& path, std::string& keptAs, bool& renamed, std::string& error) {
    renamed = false;
    const std::string base = corruptBase(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        if (gSetAsideFault != 0) {
            error = std::strerror(gSetAsideFault);
            return false;
        }
        // A link is kept as a link: linkat without AT_SYMLINK_FOLLOW.
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), 0) == 0) {
            keptAs = target;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV) break;
        if (renameNoReplace(path, target)) {
            keptAs = target;
            renamed = true;
            return true;
        }
        if (errno == EEXIST) continue;
        break;
    }
    error = errno == EEXIST ? "no free name to keep the file under" : std::strerror(errno);
    return false;
}

}  // namespace

bool writeStoreFile(const std::string& path, const std::string& text, std::string& unreadableFile, const char* name,
                    std::string* error) {
    std::string title = name;
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    // A file the last load could not read stays where it is until its
    // replacement is on the disk; then it is kept under a name of its own and
    // path itself becomes the new file (a link to it is kept, not followed).
    const bool keepOld = !unreadableFile.empty() && unreadableFile == path && pathExists(path);
    if (!keepOld && unreadableFile == path) unreadableFile.clear();
    const std::string dest = keepOld ? path : linkTarget(path);
    std::string reason;
    const std::string tmp = writeTemporary(dest, text, reason);
    if (tmp.empty()) {
        QLOG("Could not write %s: %s\n", name, path.c_str());
        QLOG("%s left as it was: %s\n", title.c_str(), reason.c_str());
        if (error) *error = reason;
        return false;
    }
    std::string keptAs;
    bool renamedAside = false;
    if (keepOld && !keepUnderSecondName(path, keptAs, renamedAside, reason)) {
        ::unlink(tmp.c_str());
        QLOG("Could not set aside unreadable %s %s: %s\n", name, path.c_str(), reason.c_str());
        if (error) *error = reason;
        return false;
    }
    if (::rename(tmp.c_str(), dest.c_str()) != 0) {
        reason = std::strerror(errno);
        ::unlink(tmp.c_str());
        // The old file stays the store: its second name goes, or, renamed aside, it comes back.
        if (!keptAs.empty() && renamedAside) (void)renameNoReplace(keptAs, path);
        if (!keptAs.empty() && !renamedAside) ::unlink(keptAs.c_str());
        QLOG("Could not write %s: %s\n", name, path.c_str());
        QLOG("%s left as it was: %s\n", title.c_str(), reason.c_str());
        if (error) *error = reason;
        return false;
    }
    if (!keptAs.empty()) {
        // Both names of the file until the rename above; from here only the kept one.
        QLOG("%s: unreadable file kept as %s\n", title.c_str(), keptAs.c_str());
        unreadableFile.clear();
    }
    const std::string parent = std::filesystem::path(dest).parent_path().string();
    const int dfd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace quorvex::util
