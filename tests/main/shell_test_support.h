#pragma once
// Helpers for the shell tests that need an X display or run the program:
// a private Xvfb (1280 x 1024, on a display number the server picks itself;
// $DISPLAY only when Xvfb is not installed), and child processes started
// from an argv vector with an explicit environment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvex::test {

// Starts a child; -1 on failure. The environment is the current one with
// `overrides` applied (an empty value removes the variable).
inline pid_t spawnProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& overrides,
                          posix_spawn_file_actions_t* actions = nullptr) {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : overrides) {
        if (v.empty()) env.erase(k);
        else env[k] = v;
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argp[0], actions, nullptr, argp.data(), envp.data()) != 0) return -1;
    return pid;
}

// Waits for the child up to `timeout`; the raw wait status, or nullopt on
// time-out (the child is then still running).
inline std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every thread's stack of a running process, read by gdb where it is
// installed: what a start that never ended was waiting on.
inline std::string stacksOf(pid_t pid) {
    const char* gdb = "/usr/bin/gdb";
    if (access(gdb, X_OK) != 0) return "(no gdb to read the stacks with)\n";
    char path[] = "/tmp/quorvex-stacks-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "(no file for the stacks)\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    const pid_t reader = spawnProcess(
        {gdb, "-nx", "-batch", "-p", std::to_string(pid), "-ex", "thread apply all bt 30"}, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    if (reader > 0 && !waitForExit(reader, std::chrono::seconds(60))) {
        kill(reader, SIGKILL);
        waitForExit(reader, std::chrono::seconds(5));
    }
    const std::string stacks = readWholeFile(path);
    unlink(path);
    return stacks;
}

// Polls until the file contains `needle` or the time is up.
inline bool waitForText(const std::filesystem::path& p, const std::string& needle, std::chrono::milliseconds timeout,
                        pid_t aliveChild = -1) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (readWholeFile(p).find(needle) != std::string::npos) return true;
        if (aliveChild > 0) {
            int status = 0;
            if (waitpid(aliveChild, &status, WNOHANG) == aliveChild) return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The X display for GUI tests, kept for the life of the test process.
class XDisplay {
public:
    static XDisplay& instance() {
        static XDisplay display;
        return display;
    }
    // Empty when no display can be had.
    const std::string& name() const { return name_; }

    ~XDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitForExit(pid_, std::chrono::seconds(5));
        }
    }

private:
    XDisplay() {
        // A private server: known screen size and depth, nobody else's windows.
        // No reset when its last client leaves: a program that connects while
        // the server resets is accepted and then never answered.
        const char* xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0) {
            if (const char* d = std::getenv("DISPLAY"); d && *d) name_ = d;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_ = spawnProcess({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp", "-noreset"},
                            {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (pid_ > 0 && poll(&p, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        if (!number.empty()) {
            name_ = ":" + number;
            setenv("DISPLAY", name_.c_str(), 1);
        }
    }

    std::string name_;
    pid_t pid_ = -1;
};

}  // namespace quorvex::test
