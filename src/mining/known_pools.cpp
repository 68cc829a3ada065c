/*
 * Builds the pool catalogue from one built-in entry plus user addresses, and decides which hosts
 * may have their statistics fetched. Addresses pass through poolHostPort, which strips the scheme,
 * user part and path, and then splitHostPort, which lower-cases the host and takes the port after
 * the last colon. poolUrlsMatch compares the results, and findPoolByUrl and mergeKnownPools both
 * rely on it, so the earliest catalogue entry wins. Statistics hosts are screened twice: by name
 * in poolStatsEndpoint before a request, and by numeric peer address in isRefusedStatsPeer once a
 * connection exists.
 */
#include "mining/known_pools.h"

#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/outside_url.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>

namespace quorvex::util {

namespace {

constexpr std::string_view kBuiltinPoolId = "official";
constexpr std::string_view kBuiltinAlgorithm = "rx/velmora";
constexpr std::string_view kUserPrefix = "user:";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The decimal number at the start of text (digits only), capped so it cannot overflow.
int leadingNumber(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 100000) break;
    }
    return value;
}

// Local and private hosts whose statistics are never fetched.
bool isRefusedStatsHost(const std::string& host) {
    if (host.empty() || host == "localhost") return true;
    for (std::string_view prefix : {"127.", "10.", "192.168.", "169.254."}) {
        if (startsWith(host, prefix)) return true;
    }
    if (startsWith(host, "172.")) {
        const int second = leadingNumber(std::string_view(host).substr(4));
        if (second >= 16 && second <= 31) return true;
    }
    if (host.find(':') != std::string::npos &&
        (host == "::1" || startsWith(host, "fc") || startsWith(host, "fd") || startsWith(host, "fe80"))) {
        return true;
    }
    if (host.size() > 5 && host.ends_with(".local")) return true;
    return host.find('.') == std::string::npos;
}

// The sole entry of knownPools. Its fee of 1.0 and coin-keyed format 0 are fixed here, whereas
// user pools get fee -1 and no statistics address.
KnownPool builtinPool() {
    KnownPool p;
    p.id = kBuiltinPoolId;
    p.name = hosts::kPoolHost;
    p.stratumUrl = builtinPoolUrl();
    p.algorithm = kBuiltinAlgorithm;
    p.statsUrl = "https://" + std::string(hosts::kPoolHost) + "/api/stats";
    p.statsFormat = 0;
    p.feePercent = 1.0;
    p.official = true;
    return p;
}

}  // namespace

std::string trimWhitespace(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The last colon is taken, so "host:3333" splits into "host" and "3333". Only the host is
// lower-cased; the port text stays as given.
void splitHostPort(std::string_view hostPort, std::string& host, std::string& port) {
    const auto colon = hostPort.rfind(':');
    if (colon == std::string_view::npos) {
        host = lowerAscii(hostPort);
        port.clear();
        return;
    }
    host = lowerAscii(hostPort.substr(0, colon));
    port = std::string(hostPort.substr(colon + 1));
}

std::string poolHostPort(std::string_view address) {
    std::string text = trimWhitespace(address);
    if (const auto scheme = text.find("://"); scheme != std::string::npos) text.erase(0, scheme + 3);
    if (const auto at = text.find('@'); at != std::string::npos) text.erase(0, at + 1);
    if (const auto cut = text.find_first_of("/?#"); cut != std::string::npos) text.erase(cut);
    return text;
}

bool poolUrlsMatch(std::string_view poolAddress, std::string_view address) {
    std::string hostA, portA, hostB, portB;
    splitHostPort(poolHostPort(poolAddress), hostA, portA);
    splitHostPort(poolHostPort(address), hostB, portB);
    // An empty host never matches, so two blank addresses are not the same pool. A missing port on
    // either side counts as a match: "pool.example" matches "pool.example:3333", but
    // "pool.example:3333" and "pool.example:4444" do not.
    if (hostA.empty() || hostA != hostB) return false;
    return portA.empty() || portB.empty() || portA == portB;
}

KnownPool knownPoolFromUrl(std::string_view address) {
    KnownPool p;
    const std::string trimmed = trimWhitespace(address);
    p.id = std::string(kUserPrefix) + trimmed;
    p.stratumUrl = trimmed;
    const std::string normalised = poolHostPort(trimmed);
    std::string host, port;
    splitHostPort(normalised, host, port);
    // An address with no host part, such as ":3333", is shown by its normalised text instead.
    p.name = host.empty() ? normalised : host;
    p.statsFormat = 0;
    p.feePercent = -1.0;
    p.official = false;
    return p;
}

const std::vector<KnownPool>& knownPools() {
    // Built on first use. The function-local static gives one shared read-only vector for the rest
    // of the program.
    static const std::vector<KnownPool> pools{builtinPool()};
    return pools;
}

const KnownPool* findPoolByUrl(const std::vector<KnownPool>& pools, std::string_view address) {
    for (const KnownPool& p : pools) {
        if (poolUrlsMatch(p.stratumUrl, address)) return &p;
    }
    return nullptr;
}

const KnownPool* findKnownPoolByUrl(std::string_view address) { return findPoolByUrl(knownPools(), address); }

std::string knownPoolAlgorithm(std::string_view address, std::string_view fallback) {
    const KnownPool* p = findKnownPoolByUrl(address);
    return p ? p->algorithm : std::string(fallback);
}

std::vector<KnownPool> mergeKnownPools(std::string_view currentAddress, const std::vector<std::string>& savedAddresses) {
    std::vector<KnownPool> out = knownPools();
    // Blank addresses, and any address matching an entry already in out, are skipped. A repeated
    // saved address, or one equal to the built-in pool, therefore appears once; the current
    // address is checked last and added only when new.
    auto addNew = [&out](std::string_view address) {
        if (trimWhitespace(address).empty()) return;
        for (const KnownPool& p : out) {
            if (poolUrlsMatch(p.stratumUrl, address)) return;
        }
        out.push_back(knownPoolFromUrl(address));
    };
    for (const std::string& saved : savedAddresses) addNew(saved);
    addNew(currentAddress);
    return out;
}

std::optional<PoolStatsEndpoint> poolStatsEndpoint(std::string_view host) {
    // A catalogue host keeps its own endpoint, format and pool id. The fourth field is left false,
    // so no peer check is asked for it.
    if (const KnownPool* p = findKnownPoolByUrl(host)) return PoolStatsEndpoint{p->statsUrl, p->statsFormat, p->statsPoolId};
    // Checked and asked in the form the request will use: without case (so
    // "LOCALHOST" is refused too) and without a user part or path, which
    // would otherwise hide a private address ("user@10.0.0.1").
    const std::string clean = lowerAscii(poolHostPort(host));
    if (isRefusedStatsHost(clean)) return std::nullopt;
    // The fourth field marks the endpoint as derived, which makes the fetch check the peer address
    // as well.
    return PoolStatsEndpoint{"https://" + clean + "/api/stats", 0, {}, true};
}

bool isRefusedStatsPeer(std::string_view ip) {
    const std::string text(ip);
    in_addr v4{};
    in6_addr v6{};
    const unsigned char* b = nullptr;
    // inet_pton stores s_addr in network order, so b[0] is the first octet of the dotted text.
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        b = reinterpret_cast<const unsigned char*>(&v4.s_addr);
    } else if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        const unsigned char* a = v6.s6_addr;
        static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        // An IPv4-mapped address is judged by its last four bytes under the IPv4 rules below.
        if (std::memcmp(a, kMappedPrefix, sizeof kMappedPrefix) == 0) {
            b = a + 12;  // an IPv4 address in IPv6 form
        } else {
            static const unsigned char kZero[15] = {};
            const bool zeroHead = std::memcmp(a, kZero, sizeof kZero) == 0;
            if (zeroHead && (a[15] == 0 || a[15] == 1)) return true;  // :: and ::1
            if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return true;    // fe80::/10
            return (a[0] & 0xfe) == 0xfc;                               // fc00::/7
        }
    } else {
        // Text that parses as neither family, including an empty peer, is refused.
        return true;
    }
    return b[0] == 0 || b[0] == 127 || b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) ||
           (b[0] == 192 && b[1] == 168) || (b[0] == 169 && b[1] == 254);
}

}  // namespace quorvex::util
