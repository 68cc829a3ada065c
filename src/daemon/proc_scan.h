#pragma once
// Reading /proc: who owns a local TCP port, which processes are our node, how
// much memory a process uses. Failures count as "nothing found".
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::daemon::proc {

struct TcpRow {
    unsigned localPort = 0;
    int state = 0;              // 0x0A is listening
    unsigned long inode = 0;
};

inline constexpr int kTcpListen = 0x0A;

// Rows of a /proc/net/tcp or /proc/net/tcp6 text; malformed lines are skipped.
std::vector<TcpRow> parseProcNetTcp(const std::string& text);
// Socket inodes bound to port: listening rows first, then the others, each in
// table order; rows without an inode are left out.
std::vector<unsigned long> socketInodesForPort(const std::vector<TcpRow>& rows, unsigned port);

// Process holding the socket with that inode, or 0.
pid_t findSocketOwner(unsigned long inode);
// /proc/<pid>/comm, or "" when unreadable.
std::string processName(pid_t pid);
// Target of /proc/<pid>/exe without a " (deleted)" suffix, or "".
std::string processExecutable(pid_t pid);
std::vector<std::string> processArguments(pid_t pid);
// Value of one variable of /proc/<pid>/environ, or nullopt when unset/unreadable.
std::optional<std::string> processEnvironment(pid_t pid, const std::string& name);
// Resident set in bytes from /proc/<pid>/status, or -1.
long long processResidentBytes(pid_t pid);

// The data folder a node started with these arguments uses: the last
// -datadir= (relative to cwd when not absolute), else the default under
// $XDG_CONFIG_HOME or $HOME/.config. No trailing separator; "" when unknown.
std::string nodeDataDirFor(const std::vector<std::string>& args, const std::optional<std::string>& xdgConfigHome,
                           const std::optional<std::string>& home, const std::string& cwd);

// Path with symbolic links and "." / ".." resolved as far as it exists, no
// trailing separator; "" for an empty path.
std::string normalizePath(const std::string& path);

// All numeric entries of /proc.
std::vector<pid_t> listProcesses();

} // namespace quorvex::daemon::proc
