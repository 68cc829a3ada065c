#pragma once
// A TCP listener on 127.0.0.1 (a free port) whose thread accepts every
// connection and closes it after holdMs without a word: a server that is up
// (holdMs 0), or one a TLS client waits on until the hold ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace quorvex::test {

class LoopbackListener {
public:
    explicit LoopbackListener(int holdMs = 0) : holdMs_(holdMs) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bool ok = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(fd_, 16) == 0;
        socklen_t len = sizeof(addr);
        ok = ok && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
        port_ = ok ? ntohs(addr.sin_port) : 0;
        thread_ = std::thread([this] { loop(); });
    }
    ~LoopbackListener() { close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Stops listening: the port refuses connections from now on.
    void close() {
        if (!thread_.joinable()) return;
        done_ = true;
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // 0 when the listener could not be set up.
    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // A loopback port nothing listens on.
    static int closedPort() {
        LoopbackListener l;
        const int port = l.port();
        l.close();
        return port;
    }

private:
    void loop() {
        while (!done_ && fd_ >= 0) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            ++accepted_;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs_);
            while (!done_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(client);
        }
    }

    int holdMs_ = 0;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> done_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace quorvex::test
