#include "util/store_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace quorvex::util {

bool pathExists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

bool setAsideUnreadable(const std::string& path, std::string* keptAs, std::string* error) {
    if (!pathExists(path)) return true;
    const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        // renameat2 with RENAME_NOREPLACE never replaces an earlier kept copy.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            if (keptAs) *keptAs = target;
            return true;
        }
        if (errno == EINVAL && !pathExists(target) && ::rename(path.c_str(), target.c_str()) == 0) {
            // File system without no-replace renames: checked by hand instead.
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

} // namespace quorvex::util
