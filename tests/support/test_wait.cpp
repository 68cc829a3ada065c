/*
 * Implements the waits: pollUntil samples a condition, and a helper process is started by forking,
 * running its program through execOrExit with stdout on a pipe and reading its first line with
 * readLineWithin, then later stopped with endChild, which needs the pid that
 * startChildReadFirstLine stored.
 */
#include "test_wait.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvex::test {

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline, so a condition that turns true during the final sleep
    // still counts, and a zero limit still asks once.
    return done();
}

std::string readLineWithin(int fd, int timeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Polls in 50 ms slices so the deadline is checked at least that often; a line cut off by
        // the deadline is dropped, and end of file or a read error gives empty.
        if (::poll(&p, 1, 50) <= 0) continue;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line.push_back(c);
    }
    return {};
}

void execOrExit(const std::string& exe, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    ::execv(exe.c_str(), av.data());
    std::fprintf(stderr, "cannot run %s: %s\n", exe.c_str(), std::strerror(errno));
    _exit(127);
}

std::string startChildReadFirstLine(const std::string& exe, const std::vector<std::string>& args, pid_t& pid,
                                    int timeoutMs) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        // Dies with the test program, even when that one is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test program died before prctl took effect, the child already has another parent
        // and would never get the signal, so it leaves at once.
        if (::getppid() != parent) _exit(1);
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        execOrExit(exe, args);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        throw std::runtime_error("fork failed");
    }
    std::string line = readLineWithin(out[0], timeoutMs);
    ::close(out[0]);
    return line;
}

void endChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // 250 rounds of 20 ms give the 5 s of grace before SIGKILL.
    for (int i = 0; i < 250; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

}  // namespace quorvex::test
