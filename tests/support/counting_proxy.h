/*
 * Relays each client that connects to a free loopback port on to a loopback target port, and
 * counts two things: the accepted connections, and the JSON-RPC method names found in the client's
 * bytes. The constructor binds to port 0, reads the chosen port back and starts the accept thread.
 * That thread starts one relay thread for each client. connections_ is atomic, while calls_ and
 * relays_ are shared under lock_. Every loop polls in 20 ms steps and checks done_, which is how
 * the destructor stops the threads before joining them.
 */
#pragma once
// A TCP relay on 127.0.0.1 (a free port) to a loopback target port that
// counts what passes: the connections it accepted and, in the client's
// bytes, the JSON-RPC methods asked ("method":"<name>"). Lets a test point a
// client at port() and see how often it connects and what it calls.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::test {

class CountingProxy {
public:
    explicit CountingProxy(int targetPort) : target_(targetPort) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(0);
        bool ok = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(fd_, 16) == 0;
        socklen_t len = sizeof(addr);
        ok = ok && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
        port_ = ok ? ntohs(addr.sin_port) : 0;
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // The acceptor is joined before the relay list is taken, so no thread can be added after the
    // swap. Each relay then sees done_ within one 20 ms poll and returns.
    ~CountingProxy() {
        done_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> relays;
        {
            std::lock_guard<std::mutex> guard(lock_);
            relays.swap(relays_);
        }
        for (std::thread& t : relays) t.join();
        if (fd_ >= 0) ::close(fd_);
    }
    CountingProxy(const CountingProxy&) = delete;
    CountingProxy& operator=(const CountingProxy&) = delete;

    // 0 when the listener could not be set up.
    int port() const { return port_; }
    int connections() const { return connections_.load(); }
    int calls(const std::string& method) const {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = calls_.find(method);
        return it == calls_.end() ? 0 : it->second;
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return addr;
    }

    void acceptLoop() {
        while (!done_ && fd_ >= 0) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms timeout lets the loop notice done_ even when no client arrives.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            // Counted on accept, before the relay tries the target, so a client whose target
            // connection fails still counts.
            ++connections_;
            std::lock_guard<std::mutex> guard(lock_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    // Counts each complete "method":"<name>" in the client's bytes so far.
    void countMethods(std::string& seen) {
        // Take seen = {"method":"getinfo"}, which is 20 bytes. The key is found at 1 and the
        // closing quote at 18, so getinfo is counted and at becomes 19. Then keep = max(19, 20 -
        // 10) = 19, leaving only the closing brace. A name with no closing quote yet sets at to
        // its key's start, so it is kept whole for the next read.
        static const std::string key = "\"method\":\"";
        std::size_t at = 0;
        for (;;) {
            const std::size_t start = seen.find(key, at);
            if (start == std::string::npos) break;
            const std::size_t end = seen.find('"', start + key.size());
            if (end == std::string::npos) {
                at = start;
                break;
            }
            {
                std::lock_guard<std::mutex> guard(lock_);
                ++calls_[seen.substr(start + key.size(), end - start - key.size())];
            }
            at = end + 1;
        }
        // Keep only what may still begin a method name.
        const std::size_t keep = std::max(at, seen.size() > key.size() ? seen.size() - key.size() : 0);
        // The last key.size() bytes are kept as well, so a key split across two reads is still
        // found.
        seen.erase(0, keep);
    }

    void relay(int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(target_);
        // When the target cannot be reached, the client is closed at once and sees its connection
        // end.
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            if (server >= 0) ::close(server);
            ::close(client);
            return;
        }
        std::string seen;
        char buf[16384];
        bool open = true;
        while (open && !done_) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            for (int i = 0; i < 2 && open; ++i) {
                // Hang-up and error count as readable, so the read returns 0 or fails and ends
                // both directions.
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int from = i == 0 ? client : server;
                const int to = i == 0 ? server : client;
                const ssize_t n = ::read(from, buf, sizeof(buf));
                if (n <= 0) {
                    open = false;
                    break;
                }
                // Only the client-to-server direction is scanned; the target's replies are
                // forwarded without counting.
                if (i == 0) {
                    seen.append(buf, static_cast<std::size_t>(n));
                    countMethods(seen);
                }
                for (ssize_t sent = 0; sent < n;) {
                    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of
                    // SIGPIPE. The loop resends the rest after a partial write.
                    const ssize_t w = ::send(to, buf + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                    if (w <= 0) {
                        open = false;
                        break;
                    }
                    sent += w;
                }
            }
        }
        ::close(server);
        ::close(client);
    }

    int target_ = 0;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> done_{false};
    std::atomic<int> connections_{0};
    // Guards calls_ and relays_; it is mutable so that the const calls() can lock it.
    mutable std::mutex lock_;
    std::map<std::string, int> calls_;
    std::vector<std::thread> relays_;
    std::thread acceptor_;
};

}  // namespace quorvex::test
