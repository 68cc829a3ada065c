#include "util/port_probe.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace quorvex::util {
namespace {

bool connectLoopback(int family, int port) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        do {
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        } while (rc != 0 && errno == EINTR);
    } else {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        a.sin6_addr = in6addr_loopback;
        do {
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        } while (rc != 0 && errno == EINTR);
    }
    ::close(fd);
    return rc == 0;
}

} // namespace

bool isLoopbackPortOpen(int port) {
    // 0, negatives and anything above 65535 fail without a connect, because the port must fit the
    // 16-bit field.
    if (port <= 0 || port > 65535) return false;
    return connectLoopback(AF_INET, port) || connectLoopback(AF_INET6, port);
}

} // namespace quorvex::util
