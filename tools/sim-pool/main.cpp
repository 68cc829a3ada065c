// quorvex-sim-pool: a stand-in stratum pool for the real miner. Listens on
// 127.0.0.1 only, speaks newline-delimited JSON and accepts shares without
// checking their hashes (see README.md).
#include "pool.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Checked only against the bytes left after every complete line is taken out, so only an
// unfinished line over 64 KiB ends the connection.
constexpr std::size_t kMaxLine = 64 * 1024;  // a longer request ends the connection
// Connections beyond this count are accepted and then closed at once, so they do not wait in the
// listen queue.
constexpr std::size_t kMaxClients = 64;

// Set by the signal handler and read by the poll loop on each pass.
volatile std::sig_atomic_t gStop = 0;

void onStopSignal(int) { gStop = 1; }

void usage() {
    std::printf("Usage: quorvex-sim-pool [--port N] [--algo NAME] [--diff D] [--reject-every K]\n\n"
                "  --port N          listen on 127.0.0.1:N (default 3333; 0 picks a free port)\n"
                "  --algo NAME       algorithm of the jobs (default cn-pico)\n"
                "  --diff D          share difficulty (default 1000)\n"
                "  --reject-every K  reject every K-th share (default 0: none)\n\n"
                "Prints \"listening on 127.0.0.1:PORT\" on one line once it listens.\n");
}

// errno is cleared first so that an out-of-range value, which strtoll reports as ERANGE, is
// refused; end != text refuses an empty string, and *end refuses trailing text such as 12abc.
bool parseNumber(const char* text, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end && *end == '\0' && end != text;
}

// in holds received bytes after the last newline; out holds replies the socket has not yet taken.
struct Client {
    int fd = -1;
    std::string in;
    std::string out;
};

// Sends what fits without blocking; false when the peer is gone.
bool flush(Client& c) {
    while (!c.out.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT stops at a full
        // socket buffer, leaving the rest of out for the next POLLOUT.
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        return false;
    }
    return true;
}

// Reads what is there and answers every complete line; false to drop the client.
bool serveInput(Client& c, quorvex::simpool::Pool& pool) {
    char buf[4096];
    // One read of at most 4096 bytes per wakeup; if more data is waiting, the next poll reports
    // POLLIN again. A return of 0 means the peer closed.
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.in.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = c.in.find('\n')) != std::string::npos) {
        std::string line = c.in.substr(0, nl);
        c.in.erase(0, nl + 1);
        // Strips the carriage return of a CRLF ending; blank lines get no reply.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string reply = pool.handleLine(line);
        // An empty reply belongs to a notification, so nothing is queued for it.
        if (!reply.empty()) c.out += reply + "\n";
    }
    if (c.in.size() > kMaxLine) return false;
    return flush(c);
}

}  // namespace

int main(int argc, char** argv) {
    long long port = 3333;
    quorvex::simpool::PoolOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        // Every option except help takes a value, so an option in last place fails with status 2.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "quorvex-sim-pool: %s needs a value\n", arg.c_str());
            return 2;
        }
        // The value is taken before it is checked, so a rejected value reaches the error branch,
        // which prints both words.
        const char* value = argv[++i];
        long long number = 0;
        if (arg == "--algo" && *value) {
            options.algo = value;
        } else if (arg == "--port" && parseNumber(value, number) && number >= 0 && number <= 65535) {
            port = number;
        } else if (arg == "--diff" && parseNumber(value, number) && number >= 1) {
            options.diff = static_cast<std::uint64_t>(number);
        } else if (arg == "--reject-every" && parseNumber(value, number) && number >= 0) {
            options.rejectEvery = static_cast<std::uint64_t>(number);
        } else {
            std::fprintf(stderr, "quorvex-sim-pool: bad argument %s %s\n", arg.c_str(), value);
            usage();
            return 2;
        }
    }

    std::signal(SIGPIPE, SIG_IGN);
    // sa_flags stays zero, without SA_RESTART, so a stop signal makes poll fail with EINTR and the
    // loop checks gStop at once instead of waiting out the 500 ms timeout.
    struct sigaction sa{};
    sa.sa_handler = onStopSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 16) != 0) {
        std::fprintf(stderr, "quorvex-sim-pool: cannot listen on 127.0.0.1:%lld: %s\n", port, std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // Printed only after listen succeeds, and with the real port, so a caller that passed port 0
    // can read the address from this line.
    std::printf("listening on 127.0.0.1:%d\n", ntohs(addr.sin_port));
    // stdout is fully buffered when it is a pipe; flushing here makes the line reach the reader
    // now.
    std::fflush(stdout);

    quorvex::simpool::Pool pool(options);
    std::vector<Client> clients;
    while (!gStop) {
        // The poll set is rebuilt on every pass, so entry i + 1 matches clients[i] and the
        // listener sits at index 0.
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (const Client& c : clients) {
            // POLLOUT is asked for only while replies are pending; asking for it all the time
            // would make poll return at once for every writable socket.
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
        }
        if (::poll(fds.data(), fds.size(), 500) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        std::vector<bool> drop(clients.size(), false);
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const short ev = fds[i + 1].revents;
            // Input is served before a hangup is handled, so data that arrived with the hangup is
            // still answered; the close itself shows up later as recv returning 0.
            if (ev & POLLIN) drop[i] = !serveInput(clients[i], pool);
            else if (ev & (POLLHUP | POLLERR | POLLNVAL)) drop[i] = true;
            else if (ev & POLLOUT) drop[i] = !flush(clients[i]);
        }
        // Clients are erased back to front so the indices still to be visited do not shift.
        for (std::size_t i = clients.size(); i-- > 0;) {
            if (!drop[i]) continue;
            ::close(clients[i].fd);
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Accepted after the client pass, so the new client first appears in the next pass's poll
        // set.
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0 && clients.size() < kMaxClients) clients.push_back({fd, {}, {}});
            else if (fd >= 0) ::close(fd);
        }
    }
    // Reached after a stop signal or a poll failure other than EINTR; replies still waiting in out
    // are not sent.
    for (const Client& c : clients) ::close(c.fd);
    ::close(listener);
    return 0;
}
