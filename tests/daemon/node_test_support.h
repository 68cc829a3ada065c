#pragma once
// Helpers of the tests that run the simulated node: free ports, waiting for a
// condition with a generous deadline, and capturing the program's log.
#include "rpc/rpc_client.h"
#include "test_support.h"
#include "test_wait.h"
#include "util/logger.h"

#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::test {

// A port nothing listens on right now (the kernel's pick, outside 21769..21899).
inline int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A listening socket on a loopback address, closed with the object.
class Listener {
public:
    Listener(int family, int port) {
        fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (family == AF_INET6) {
            ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof(one));
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        }
        ok_ = ok_ && ::listen(fd_, 16) == 0;
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// Collects the messages written to the program's log while it lives.
class LogCapture {
public:
    LogCapture() {
        util::Logger::instance().setSink([this](const std::string& m) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(m);
        });
    }
    ~LogCapture() { util::Logger::instance().setSink(nullptr); }
    bool contains(const std::string& text) const {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

// Crashing nodes must not leave core files behind.
inline void disableCoreFiles() {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

inline bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

inline std::string linkTarget(const std::string& path) {
    std::error_code ec;
    auto t = std::filesystem::read_symlink(path, ec);
    return ec ? std::string() : t.string();
}

inline std::filesystem::path nodeProgram() { return binDir() / "quorvexd"; }

} // namespace quorvex::test
