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

bool readStoreBytes(const std::string& path, std::string& bytes) {
    std::string error;
    const ReadStatus read = readFileBounded(path, kStoreFileCap, bytes, &error);
    // A file that is there but can't be read is not an empty store.
    if (read == ReadStatus::Missing && !pathExists(path)) return false;
    if (read != ReadStatus::Ok) throw std::runtime_error("cannot read " + error);
    return true;
}

bool readStoreFile(const std::string& path, nlohmann::json& root, bool* repairedBytes, std::string* original) {
    std::string bytes;
    if (!readStoreBytes(path, bytes)) return false;
    const bool repair = !isValidUtf8(bytes);
    if (repairedBytes) *repairedBytes = repair;
    std::string repaired;
    if (repair) repaired = repairUtf8(bytes);
    root = parseFirstJsonValueBounded(repair ? repaired : bytes);  // whatever follows it is not read
    if (original) *original = std::move(bytes);
    return true;
}

bool writeStoreFile(const std::string& path, const std::string& text, std::string& unreadableFile, const char* name) {
    if (!unreadableFile.empty() && unreadableFile == path) {
        std::string keptAs, error;
        if (!setAsideUnreadable(path, &keptAs, &error)) {
            QLOG("Could not set aside unreadable %s %s: %s\n", name, path.c_str(), error.c_str());
            return false;
        }
        if (!keptAs.empty()) {
            std::string title = name;
            title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
            QLOG("%s: unreadable file kept as %s\n", title.c_str(), keptAs.c_str());
        }
        unreadableFile.clear();
    }
    if (!Platform::writeFileAtomic(linkTarget(path), text)) {
        QLOG("Could not write %s: %s\n", name, path.c_str());
        return false;
    }
    return true;
}

} // namespace quorvex::util
