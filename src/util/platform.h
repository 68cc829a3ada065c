#pragma once
// Data folders, safe whole-file writes and the few shell actions.
// Linux layout: $XDG_CONFIG_HOME (default ~/.config) takes the place of the
// roaming application-data folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::util {

// Every command runs under a time limit and an output cap: a child that
// has not finished by the limit, or writes more than the cap, is killed
// with its process group, and what it wrote up to then is returned.
struct CommandLimits {
    int timeoutMs = 120000;
    std::size_t maxOutputBytes = 1024 * 1024;
};
enum class CommandEnd {
    Exited,        // ended by itself; the exit code is its own
    Signalled,     // ended by a signal it did not get from us
    NotStarted,    // no pipe, or the program could not be started
    TimedOut,      // killed at the time limit
    OutputCapped,  // killed when its output passed the cap
};
struct CommandResult {
    std::string output;  // at most maxOutputBytes
    int exitCode = -1;   // -1 unless the child exited by itself
    CommandEnd end = CommandEnd::NotStarted;
};

// The GPU tool answers within this or counts as giving no answer.
inline constexpr CommandLimits kGpuQueryLimits{5000, 4096};

// Every byte of content to fd, again after an interrupted write.
bool writeAll(int fd, const std::string& content);

class Platform {
public:
    // Program data folder, with a trailing '/'.
    static std::string getConfigDir();
    // Node data folder (Velmora/QUORVEX), with a trailing '/'.
    static std::string getDaemonDataDir();
    // Program data folder without a trailing separator.
    static std::string getAppDataPath();
    // The light-wallet family's folder, with a trailing '/'.
    static std::string getLiteWalletDir();
    // $HOME, then the password database, then "/"; no trailing separator.
    static std::string getHomeDir();
    // Folder of the running program; "." when it can't be read.
    static std::string getExecutableDir();

    // A path as a screen shows it: as it stands, except while set by the
    // screenshot sweep, whose run lives in a throw-away home; then the data
    // folders read in their usual form ("~/.config/Velmora/QUORVEX/") and
    // anything else under home starts with "~".
    static std::string shownPath(const std::string& path);
    // The same for every path inside a text (a log line).
    static std::string shownPathsIn(const std::string& text);
    static void setShowsUsualFolders(bool on);

    // Creates the folder tree (new folders 0700). True when it exists afterwards.
    static bool ensureDirectory(const std::string& path, std::string* error = nullptr);
    // Whether a file can be made in the folder: a private file of a unique
    // name is created and removed again. False with the system's reason
    // ("Read-only file system", "Permission denied", ...).
    static bool canWriteIn(const std::string& folder, std::string* reason = nullptr);
    // Replaces the file through a temporary file of its own beside it (0600,
    // a unique name per write), fsync and rename. True when the file now
    // holds exactly content; false leaves the target intact.
    static bool writeFileAtomic(const std::string& path, const std::string& content);
    // The same for a file holding keys, without creating folders: a write
    // that fails has its temporary file overwritten with zeros before it is
    // deleted, so no key bytes stay on the disk.
    static bool writeSecretFileAtomic(const std::string& path, const std::string& content);
    // True when the file is gone (also when it was missing in an existing folder).
    static bool deleteFile(const std::string& path);
    static std::uint64_t getFileSize(const std::string& path);
    static std::string formatFileSize(std::uint64_t bytes);

    // Hands an http(s) address to the desktop opener; other schemes are refused.
    static bool openUrl(const std::string& url);
    // Opens a folder in the file manager, creating it first when asked.
    static bool openFolder(const std::string& path, bool createIfMissing = true);

    // The program that openUrl/openFolder start ("xdg-open"); tests point it elsewhere.
    static void setOpenerForTesting(const std::string& program);

    // Processes and system information (platform_process.cpp). None of these
    // logs or throws; a failure gives 0, -1 or an empty text.

    // Memory in MiB: installed (cached after the first success), in use
    // (total minus available), this process's resident set, and the summed
    // resident sets of every running node daemon ("quorvexd", any letter case).
    static double getTotalRamMB();
    static double getUsedRamMB();
    static double getSelfMemoryMB();
    static double getDaemonMemoryMB();
    // Summed resident sets of the processes whose name equals name ignoring ASCII case.
    static double getProcessMemoryMBByName(const std::string& name);
    // Resident set of one process; 0 when it is gone or cannot be read.
    static double getProcessMemoryMB(int pid);
    // Seconds since the last keyboard or mouse input on the X display; 0 when
    // there is no display or no screen-saver extension.
    static int getIdleSeconds();

    // Runs a program without a shell and returns what it wrote to standard
    // output (and standard error when mergeStderr). argv[0] is looked up on
    // PATH when it has no '/'. The child runs in a process group of its own.
    static CommandResult runCommandBounded(const std::vector<std::string>& argv, bool mergeStderr,
                                           const CommandLimits& limits = {});
    // The output alone. A child that cannot start gives "" and exit code -1;
    // a child ended by a signal, or at a limit, leaves the exit code at -1.
    static std::string runCommand(const std::vector<std::string>& argv, bool mergeStderr, int* exitCode = nullptr,
                                  const CommandLimits& limits = {});
    // The same for a fixed command line split at blanks; quotes are not
    // interpreted, so anything carrying a path or a user value uses argv.
    static std::string runCommand(const std::string& commandLine, bool mergeStderr, int* exitCode = nullptr,
                                  const CommandLimits& limits = {});
    // Full path of an executable found in an absolute folder of PATH, or "".
    // Relative entries (and empty ones) are skipped: they would resolve
    // against whatever folder the program was started in.
    static std::string findExecutableOnPath(const std::string& name);

    // Load of the first NVIDIA card in percent, or -1. Looks for nvidia-smi on
    // PATH once per process; without it nothing is started afterwards. A tool
    // that does not answer within kGpuQueryLimits gives -1 (no answer).
    static int getGpuUtilization();
    // Leading integer of nvidia-smi's answer when within 0..100, else -1.
    static int parseGpuUtilization(const std::string& output);
    static void resetGpuProbeForTesting();

private:
    static std::string configBase();  // $XDG_CONFIG_HOME or home + "/.config", no trailing '/'
    static bool spawnDetached(const std::string& program, const std::string& arg);
};

} // namespace quorvex::util
