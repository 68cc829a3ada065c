#pragma once
// Reading whole files that a user or another program can put in our folders:
// never more than a cap, so a huge or endless file (a device, a FIFO, a file
// that keeps growing) cannot take the program's memory.
#include <cstddef>
#include <string>

namespace quorvex::util {

inline constexpr std::size_t kMiB = 1024 * 1024;

enum class ReadStatus {
    Ok,
    Missing,     // nothing at the path
    TooLarge,    // a regular file above the cap
    Unreadable,  // not a regular file, or it could not be opened or read
};

// Reads the regular file at path into out when it holds at most maxBytes.
// With followLinks false a symbolic link is not opened (Unreadable). error
// gets a one-line reason for anything but Ok.
ReadStatus readFileBounded(const std::string& path, std::size_t maxBytes, std::string& out,
                           std::string* error = nullptr, bool followLinks = true);

// Tests run as root, where no file mode keeps a file from being read: the
// file now at path (by its identity, so it stays unreadable when renamed and
// a new file at path is not) reads as Unreadable, "Permission denied", as a
// root-owned 0600 file does for the user. Clear undoes every one.
void simulateUnreadableForTesting(const std::string& path);
void clearUnreadableForTesting();

} // namespace quorvex::util
