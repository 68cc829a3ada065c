#include "util/outside_url.h"

#include "util/known_hosts.h"
#include "util/logger.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace quorvex::util {

namespace {

constexpr std::string_view kHttps = "https://";

struct SimWebSwitch {
    std::mutex lock;
    bool read = false;
    std::string base;
};

SimWebSwitch& simSwitch() {
    static SimWebSwitch s;
    return s;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so every prefix passed in must already be lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view trimSpace(std::string_view value) {
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    return value;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    in_addr addr{};
    const std::string text(host);
    return inet_pton(AF_INET, text.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

bool isPort(std::string_view text) {
    // At most five digits keeps the value from overflowing; "0" and "65536" are rejected, while
    // "08080" is read as 8080.
    if (text.empty() || text.size() > 5) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

std::string parseSimWebBase(std::string_view value) {
    value = trimSpace(value);
    while (!value.empty() && value.back() == '/') value.remove_suffix(1);
    constexpr std::string_view kHttp = "http://";
    if (!startsWithNoCase(value, kHttp)) return {};
    std::string_view authority = value.substr(kHttp.size());
    if (!isLoopbackHostPort(authority)) return {};
    return "http://" + std::string(authority);
}

bool isLoopbackHostPort(std::string_view hostPort) {
    // The split is at the last colon, so "[::1]:8080" splits into "[::1]" and "8080".
    const auto colon = hostPort.rfind(':');
    if (colon == std::string_view::npos) return false;
    return isLoopbackHost(hostPort.substr(0, colon)) && isPort(hostPort.substr(colon + 1));
}

std::string parseSimPoolAddress(std::string_view value) {
    const std::string trimmed(trimSpace(value));
    return isLoopbackHostPort(trimmed) ? trimmed : std::string();
}

const std::string& builtinPoolUrl() {
    // A function-local static runs this lambda once, with thread-safe initialization, so the
    // environment is read once and the note is logged only once.
    static const std::string url = [] {
        const char* value = std::getenv("QUORVEX_SIM_POOL");
        if (!value || !*value) return std::string(hosts::kPoolUrl);
        std::string local = parseSimPoolAddress(value);
        if (local.empty()) {
            QLOG("[WARN] QUORVEX_SIM_POOL ignored: \"%s\" is not a loopback host:port\n", value);
            return std::string(hosts::kPoolUrl);
        }
        QLOG("[INFO] The built-in pool is answered by %s\n", local.c_str());
        return local;
    }();
    return url;
}

std::string simWebBase() {
    auto& s = simSwitch();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only the first caller reads the environment. Later callers get the cached base, where empty
    // means the switch is off.
    if (!s.read) {
        s.read = true;
        const char* value = std::getenv("QUORVEX_SIM_WEB");
        if (value && *value) {
            s.base = parseSimWebBase(value);
            if (s.base.empty()) {
                QLOG("[WARN] QUORVEX_SIM_WEB ignored: \"%s\" is not a loopback http address with a port", value);
            } else {
                QLOG("[INFO] Outside web services are answered by %s", s.base.c_str());
            }
        }
    }
    return s.base;
}

void setSimWebBaseForTesting(std::string_view base) {
    auto& s = simSwitch();
    std::lock_guard<std::mutex> guard(s.lock);
    // Marking it as read keeps a later first call from overwriting the test base with the
    // environment value. A base that fails parsing becomes empty and turns the switch off.
    s.read = true;
    s.base = parseSimWebBase(base);
}

std::string outsideUrl(std::string_view httpsUrl) {
    if (!startsWithNoCase(httpsUrl, kHttps)) return std::string(httpsUrl);
    const std::string base = simWebBase();
    if (base.empty()) return std::string(httpsUrl);
    return base + "/" + std::string(httpsUrl.substr(kHttps.size()));
}

std::string outsideUrl(std::string_view host, std::string_view path) {
    return outsideUrl(std::string(kHttps) + std::string(host) + std::string(path));
}

}  // namespace quorvex::util
