/*
 * Works out the data folders under $XDG_CONFIG_HOME or the home folder, and writes whole files
 * through a unique private temporary file that is fsynced, renamed over the target, and followed
 * by an fsync of the folder. When g_showsUsualFolders is set, paths are rewritten for display with
 * "~" forms. Folders and URLs are handed to a detached opener program, and a background thread
 * reaps each child. The opener name is shared state guarded by gOpenerLock, and the display switch
 * is an atomic flag.
 */
#include "util/platform.h"

#include "util/logger.h"
#include "util/signal_stack.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace quorvex::util {

namespace fs = std::filesystem;

namespace {

std::mutex gOpenerLock;
// opener() hands out a copy under the lock, so a concurrent setOpenerForTesting cannot change the
// string while it is being spawned.
std::string gOpener = "xdg-open";

std::string opener() {
    std::lock_guard<std::mutex> g(gOpenerLock);
    return gOpener;
}

// Creates every missing component of path with mode 0700.
bool makeTree(const std::string& path, std::error_code& ec) {
    // Walks the path one component at a time. For "/a/b" it skips "/", then checks or creates
    // "/a", then "/a/b". Existing folders keep their mode, and EEXIST is accepted when another
    // process creates a folder at the same moment.
    ec.clear();
    fs::path p(path);
    fs::path current;
    for (const auto& part : p) {
        current /= part;
        // An existing component that is not a folder stops the walk with not_a_directory instead
        // of failing later inside mkdir.
        if (part.empty() || part == "/") continue;
        struct stat st{};
        if (::stat(current.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                ec = std::make_error_code(std::errc::not_a_directory);
                return false;
            }
            continue;
        }
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    return true;
}

// A new, private temporary file beside path, named uniquely for this write
// and created only where nothing is: concurrent writers of one file never
// share one, and a link planted beside the target is never followed.
int openUniqueTemp(const std::string& path, std::string& tmp) {
    std::string name = path + ".tmp-XXXXXX";
    // mkostemp replaces the six X characters with a unique suffix. On any failure here the
    // half-made file is removed and -1 is returned.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        ::unlink(name.c_str());
        return -1;
    }
    tmp = std::move(name);
    return fd;
}

void syncFolder(const std::string& folder) {
    // Fsyncing the folder makes a preceding rename durable. An empty folder string means a bare
    // file name, so "." is used. If the folder cannot be opened, the step is skipped.
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

} // namespace

bool writeAll(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    // write may accept fewer bytes than asked for, so the loop continues from where the last write
    // stopped. A write interrupted by a signal is retried.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string Platform::getHomeDir() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset. The password database lookup uses the reentrant call with a
    // 16 KiB buffer.
    if (home && *home) return home;
    struct passwd pw{};
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        *result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::string Platform::configBase() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid by the base-directory rules and are ignored.
    if (xdg && xdg[0] == '/') {
        // Trailing slashes are stripped, so "/x/cfg//" becomes "/x/cfg", while "/" stays "/".
        std::string base = xdg;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        return base;
    }
    std::string home = getHomeDir();
    // A root home gives "/.config" instead of "//.config".
    if (home == "/") return "/.config";
    return home + "/.config";
}

namespace {
std::atomic<bool> g_showsUsualFolders{false};

// path starts with folder as a whole folder (or is it).
bool underFolder(const std::string& path, const std::string& folder) {
    // An empty folder or "/" never matches, so the root folder does not turn every path into "~".
    // For folder "/home/ann", the path "/home/anna" does not match, but "/home/ann/x" does.
    if (folder.empty() || folder == "/" || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}
}  // namespace

void Platform::setShowsUsualFolders(bool on) { g_showsUsualFolders = on; }

std::string Platform::shownPath(const std::string& path) {
    if (!g_showsUsualFolders) return path;
    const std::string base = configBase();
    // The config base is tried first so that an $XDG_CONFIG_HOME outside home, such as
    // "/tmp/cfg/Corvalune", still shows as "~/.config/Corvalune".
    if (underFolder(path, base)) return "~/.config" + path.substr(base.size());
    const std::string home = getHomeDir();
    if (underFolder(path, home)) return "~" + path.substr(home.size());
    return path;
}

std::string Platform::shownPathsIn(const std::string& text) {
    if (!g_showsUsualFolders) return text;
    const auto replaceFolder = [](const std::string& in, const std::string& folder, const char* shown) {
        if (folder.empty() || folder == "/") return in;
        std::string out;
        std::size_t from = 0;
        // The next search starts after the whole match, so the inserted "~" is never searched
        // again, and a skipped near-match does not stop later matches.
        for (std::size_t at = in.find(folder); at != std::string::npos; at = in.find(folder, at + folder.size())) {
            const std::size_t end = at + folder.size();
            const char next = end < in.size() ? in[end] : '\0';
            // A whole folder only: "/home/ann" is not the start of "/home/anna".
            if (std::isalnum(static_cast<unsigned char>(next)) || next == '.' || next == '_' || next == '-') continue;
            out.append(in, from, at - from);
            out += shown;
            from = end;
        }
        out.append(in, from, std::string::npos);
        return out;
    };
    // The config base is replaced before home, because the config base can lie outside home and
    // home's replacement would not cover it.
    return replaceFolder(replaceFolder(text, configBase(), "~/.config"), getHomeDir(), "~");
}

std::string Platform::getConfigDir() { return configBase() + "/Corvalune/"; }
std::string Platform::getDaemonDataDir() { return configBase() + "/Velmora/QUORVEX/"; }
std::string Platform::getLiteWalletDir() { return configBase() + "/nimbrellite/"; }
std::string Platform::getAppDataPath() { return (fs::path(configBase()) / "Corvalune").string(); }

std::string Platform::getExecutableDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf));
    // readlink does not add a terminating NUL. A result that fills the buffer may be cut short, so
    // it is treated as unreadable.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof(buf))) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // A program in the root folder gives "/" rather than an empty string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool Platform::ensureDirectory(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "Cannot create directory: empty path.";
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    if (!makeTree(path, ec)) {
        std::string reason = ec.message();
        if (error) *error = "Cannot create " + path + ": " + reason + ". Check permissions / free space.";
        QLOG("[ERROR] ensureDirectory failed for %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

bool Platform::canWriteIn(const std::string& folder, std::string* reason) {
    std::string probe;
    // The probe is named ".write-probe.tmp-" plus a unique suffix inside the folder, so probes
    // running at the same time never collide.
    const int fd = openUniqueTemp((fs::path(folder) / ".write-probe").string(), probe);
    if (fd < 0) {
        if (reason) *reason = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool Platform::writeFileAtomic(const std::string& path, const std::string& content) {
    fs::path target(path);
    std::string parent = target.parent_path().string();
    if (!parent.empty()) {
        std::error_code ec;
        // A failure to create folders is ignored here, because openUniqueTemp then fails and the
        // function returns false.
        makeTree(parent, ec);
    }
    std::string tmp;
    const int fd = openUniqueTemp(path, tmp);
    if (fd < 0) return false;
    // fsync before rename makes sure the name never points at content that is not yet on disk. A
    // failing close also counts as a failed write.
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The temporary file sits in the same folder as the target, so rename replaces the target in
    // one step.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(parent);
    return true;
}

bool Platform::writeSecretFileAtomic(const std::string& path, const std::string& content) {
    std::string tmp;
    const int fd = openUniqueTemp(path, tmp);
    if (fd < 0) return false;
    // Renamed while still open, so a failure at any step can still reach the bytes.
    if (writeAll(fd, content) && ::fsync(fd) == 0 && ::rename(tmp.c_str(), path.c_str()) == 0) {
        ::close(fd);
        syncFolder(fs::path(path).parent_path().string());
        return true;
    }
    // The file's current size decides how many zero bytes are written from offset 0, which covers
    // a write that stopped part-way.
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
        (void)writeAll(fd, std::string(static_cast<std::size_t>(st.st_size), '\0'));
        ::fsync(fd);
    }
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
}

bool Platform::deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    // Errors other than ENOENT, such as permission denied, mean the file may still exist.
    if (errno != ENOENT) return false;
    // Missing file: fine, unless the folder it should be in is missing too.
    std::string parent = fs::path(path).parent_path().string();
    // A bare file name has no parent to check and counts as deleted.
    if (parent.empty()) return true;
    struct stat st{};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::uint64_t Platform::getFileSize(const std::string& path) {
    struct stat st{};
    // A file that cannot be stat'ed reports 0, the same as an empty file.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string Platform::formatFileSize(std::uint64_t bytes) {
    char buf[64];
    // Each unit starts at its power of 1024: 1023 gives "1023 bytes", 1024 gives "1.00 KB",
    // 1048576 gives "1.00 MB", and 1073741824 gives "1.00 GB".
    if (bytes > 1073741823ULL)
        std::snprintf(buf, sizeof(buf), "%.2f GB", static_cast<double>(bytes) / 1073741824.0);
    else if (bytes > 1048575ULL)
        std::snprintf(buf, sizeof(buf), "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    else if (bytes < 1024ULL)
        std::snprintf(buf, sizeof(buf), "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(buf, sizeof(buf), "%.2f KB", static_cast<double>(bytes) / 1024.0);
    return buf;
}

void Platform::setOpenerForTesting(const std::string& program) {
    std::lock_guard<std::mutex> g(gOpenerLock);
    gOpener = program;
}

bool Platform::spawnDetached(const std::string& program, const std::string& arg) {
    // The program name is argv[0] and the argument is argv[1]. posix_spawnp searches PATH, the
    // child inherits environ, and its stdin is /dev/null.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(arg.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // Reap the opener in the background; it usually exits at once.
    startThread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool Platform::openUrl(const std::string& url) {
    if (url.empty()) return false;
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) {
        QLOG("Refusing to open URL with unsupported scheme: %s\n", url.c_str());
        return false;
    }
    return spawnDetached(opener(), url);
}

bool Platform::openFolder(const std::string& path, bool createIfMissing) {
    if (path.empty()) return false;
    // New folders are created with mode 0700 by makeTree. If that fails, the reason is logged and
    // nothing is started.
    if (createIfMissing) {
        std::error_code ec;
        if (!makeTree(path, ec)) {
            QLOG("Failed to create folder %s: %s\n", path.c_str(), ec.message().c_str());
            return false;
        }
    }
    return spawnDetached(opener(), path);
}

} // namespace quorvex::util
