/*
 * Runs the simulated pool as a child process and speaks newline-delimited JSON-RPC to it over
 * loopback TCP. SimPool launches the binary with --port 0, reads the chosen port from the first
 * line the child prints, and ends the child on destruction. StratumClient holds one connected
 * socket, numbers each request with a rising id, and keeps unread bytes in buffer_ so that each
 * call returns exactly one answer line. stats() opens its own StratumClient, so its request does
 * not mix into a test's connection.
 */
#include "sim_pool_harness.h"

#include "test_support.h"
#include "test_wait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvex::test::simpool {

namespace {

// Upper bound for one answer in readAnswer; past it the caller gets a null json.
constexpr int kAnswerTimeoutMs = 10000;

}  // namespace

SimPool::SimPool(std::vector<std::string> args) {
    // --port 0 goes first so the system picks a free port, which the child then reports in its
    // first line.
    args.insert(args.begin(), {"--port", "0"});
    pid_t pid = 0;
    const std::string line = startChildReadFirstLine((binDir() / "quorvex-sim-pool").string(), args, pid, 15000);
    pid_ = pid;
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) throw std::runtime_error("quorvex-sim-pool did not start (\"" + line + "\")");
    port_ = std::stoi(line.substr(prefix.size()));
}

SimPool::~SimPool() { endChild(pid_); }

std::string SimPool::address() const { return "127.0.0.1:" + std::to_string(port_); }

json SimPool::stats() const {
    StratumClient client(port_);
    const json answer = client.call("sim_stats");
    // A missing or non-object answer, such as after a time-out or a failed send, yields null
    // instead of throwing.
    return answer.is_object() && answer.contains("result") ? answer["result"] : json();
}

StratumClient::StratumClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // connect is attempted only when socket succeeded; errno then comes from whichever of the two
    // failed.
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error(std::string("cannot connect to the pool: ") + std::strerror(errno));
    }
}

StratumClient::~StratumClient() {
    if (fd_ >= 0) ::close(fd_);
}

json StratumClient::call(const std::string& method, const json& params) {
    // nextId_ starts at 1 and rises per call, so the first request carries id 1 and the second id
    // 2. The answer is not matched against the id; readAnswer just takes the next line.
    const json request = {{"id", nextId_++}, {"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    return sendLine(request.dump());
}

json StratumClient::sendLine(const std::string& line) {
    const std::string out = line + "\n";
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a short or failed send returns null
    // without reading.
    if (::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return json();
    return readAnswer();
}

json StratumClient::readAnswer() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Lines already buffered by an earlier recv are served before polling again.
        const std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            const std::string answer = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            // With false as the third argument, parse returns a discarded value instead of
            // throwing on invalid JSON.
            return json::parse(answer, nullptr, false);
        }
        pollfd p{fd_, POLLIN, 0};
        // Polls in 50 ms slices so the deadline is rechecked; a poll error is retried the same way
        // until the deadline.
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // A return of 0 means the pool closed the connection; that or an error ends the wait with
        // null.
        if (n <= 0) return json();
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
    return json();
}

}  // namespace quorvex::test::simpool
