#pragma once
// Waiting in tests: for a condition, for a helper process (the stand-in
// servers) to start and say where it listens, and for it to end.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvex::test {

// Asks done every 20 ms until it holds or the limit has passed; its last answer.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The same with the limit in whole seconds.
inline bool waitUntil(const std::function<bool()>& done, int seconds = 60) {
    return pollUntil(done, std::chrono::seconds(seconds));
}

// One line from fd, without its newline, within timeoutMs; empty on time-out or end.
std::string readLineWithin(int fd, int timeoutMs);

// In a forked child: runs exe with args, or says why not and ends the child.
[[noreturn]] void execOrExit(const std::string& exe, const std::vector<std::string>& args);

// Forks and runs exe with args, its stdout on a pipe; the child dies with the
// test program. Sets pid; returns the child's first line (empty when none
// came within timeoutMs).
std::string startChildReadFirstLine(const std::string& exe, const std::vector<std::string>& args, pid_t& pid,
                                    int timeoutMs);

// SIGTERM, up to 5 s for the child to end, then SIGKILL; the child is reaped.
void endChild(pid_t pid);

}  // namespace quorvex::test
