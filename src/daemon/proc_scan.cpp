/*
 * Reads Linux /proc to find which process holds a local TCP port and what that process is. The
 * socket table text becomes rows, and the rows give the socket inodes for the port, listening
 * sockets first. Each process's fd links are searched for a matching socket, and the owner's name,
 * executable, arguments, environment and resident memory are then read. From its arguments and
 * environment the node's data folder is worked out. Anything unreadable yields an empty string,
 * nullopt, 0 or -1 instead of an error.
 */
#include "daemon/proc_scan.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvex::daemon::proc {

namespace fs = std::filesystem;

namespace {

// True only for a non-empty run of digits. It is used to pick out process folders and fd entries.
bool isNumeric(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// Returns an empty string on failure, which looks the same as an empty file.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A trailing NUL adds no empty piece, but inner empty fields are kept. "a\0\0b" splits into "a",
// "" and "b".
std::vector<std::string> splitNul(const std::string& data) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        out.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// readlink does not add a terminating NUL. A result that fills the whole buffer may be truncated,
// so it is rejected.
std::string readLink(const std::string& path) {
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof(buf));
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof(buf))) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

} // namespace

// The local address is hexIP:hexPort, so "0100007F:54F2" gives port 0x54F2 = 21746. The state is
// hex and the inode is decimal. Lines with fewer than ten fields or a malformed number are
// skipped.
std::vector<TcpRow> parseProcNetTcp(const std::string& text) {
    std::vector<TcpRow> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        if (sl.empty() || sl.back() != ':') continue;  // the heading line
        auto colon = local.rfind(':');
        if (colon == std::string::npos || colon + 1 >= local.size()) continue;
        char* end = nullptr;
        unsigned long port = std::strtoul(local.c_str() + colon + 1, &end, 16);
        // The colon check above guarantees at least one port digit, so an empty field cannot parse
        // as 0.
        if (*end != '\0' || port > 0xFFFF) continue;
        unsigned long st = std::strtoul(state.c_str(), &end, 16);
        if (*end != '\0') continue;
        unsigned long ino = std::strtoul(inode.c_str(), &end, 10);
        if (*end != '\0') continue;
        rows.push_back(TcpRow{static_cast<unsigned>(port), static_cast<int>(st), ino});
    }
    return rows;
}

// Listening sockets come first, so the process that serves the port is tried before any
// connection's owner. Inode 0 is skipped.
std::vector<unsigned long> socketInodesForPort(const std::vector<TcpRow>& rows, unsigned port) {
    std::vector<unsigned long> out;
    for (const auto& r : rows)
        if (r.localPort == port && r.state == kTcpListen && r.inode != 0) out.push_back(r.inode);
    for (const auto& r : rows)
        if (r.localPort == port && r.state != kTcpListen && r.inode != 0) out.push_back(r.inode);
    return out;
}

std::vector<pid_t> listProcesses() {
    std::vector<pid_t> out;
    DIR* dir = ::opendir("/proc");
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        if (isNumeric(e->d_name)) out.push_back(static_cast<pid_t>(std::atol(e->d_name)));
    }
    ::closedir(dir);
    return out;
}

// Looks for a link text of the form "socket:[12345]". The first process whose fds match wins, and
// 0 means no readable fd matched.
pid_t findSocketOwner(unsigned long inode) {
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    for (pid_t pid : listProcesses()) {
        const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
        DIR* dir = ::opendir(fdDir.c_str());
        if (!dir) continue;  // another user's process
        bool found = false;
        while (dirent* e = ::readdir(dir)) {
            if (!isNumeric(e->d_name)) continue;
            if (readLink(fdDir + "/" + e->d_name) == wanted) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        if (found) return pid;
    }
    return 0;
}

// comm ends with a newline, which is stripped.
std::string processName(pid_t pid) {
    std::string name = readWhole("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// The kernel appends " (deleted)" once the file has been replaced or removed. Stripping it turns
// "/opt/q/quorvexd (deleted)" back into "/opt/q/quorvexd" for comparison.
std::string processExecutable(pid_t pid) {
    std::string exe = readLink("/proc/" + std::to_string(pid) + "/exe");
    static const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    return exe;
}

std::vector<std::string> processArguments(pid_t pid) {
    return splitNul(readWhole("/proc/" + std::to_string(pid) + "/cmdline"));
}

// Returns nullopt when environ is unreadable or the name is absent, and "" when the variable is
// set but empty. The first match wins.
std::optional<std::string> processEnvironment(pid_t pid, const std::string& name) {
    std::string data = readWhole("/proc/" + std::to_string(pid) + "/environ");
    if (data.empty()) return std::nullopt;
    const std::string prefix = name + "=";
    for (auto& entry : splitNul(data))
        if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
    return std::nullopt;
}

// VmRSS is reported in kB, so "VmRSS: 2048 kB" gives 2097152. Returns -1 when the file is
// unreadable or has no such line.
long long processResidentBytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    if (!in) return -1;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::strtoll(line.c_str() + 6, nullptr, 10) * 1024;
    }
    return -1;
}

// weakly_canonical resolves the part of the path that exists and falls back to a purely lexical
// cleanup on error. Trailing slashes are dropped, but "/" stays "/".
std::string normalizePath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) p = fs::path(path).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The last -datadir= or --datadir= wins, and an empty value yields "". A relative value is joined
// to cwd, so "data" with "/home/u" becomes "/home/u/data".
std::string nodeDataDirFor(const std::vector<std::string>& args, const std::optional<std::string>& xdgConfigHome,
                           const std::optional<std::string>& home, const std::string& cwd) {
    std::optional<std::string> dir;
    // args[0] is the program; the node reads the last -datadir it is given.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        for (const char* prefix : {"-datadir=", "--datadir="}) {
            std::size_t n = std::strlen(prefix);
            if (a.compare(0, n, prefix) == 0) dir = a.substr(n);
        }
    }
    if (dir) {
        if (dir->empty()) return {};
        if ((*dir)[0] != '/') {
            if (cwd.empty()) return {};
            *dir = cwd + "/" + *dir;
        }
        return normalizePath(*dir);
    }
    std::string base;
    // With no datadir, the base is XDG_CONFIG_HOME or else HOME/.config. HOME "/home/u" gives
    // "/home/u/.config/Velmora/QUORVEX", and with neither set the result is "".
    if (xdgConfigHome && !xdgConfigHome->empty()) base = *xdgConfigHome;
    else if (home && !home->empty()) base = *home + "/.config";
    else return {};
    return normalizePath(base + "/Velmora/QUORVEX");
}

} // namespace quorvex::daemon::proc
