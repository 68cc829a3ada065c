/*
 * Checks light-wallet servers on a background worker, so the caller never waits on the network.
 * Each URL is rewritten through outsideUrl and opened by a connect-only libcurl transfer. The
 * outcome is stored under the URL as given, in a map guarded by a mutex that results() copies.
 * start joins any earlier worker before it launches a new one, so only one run writes results at a
 * time; the destructor stops and joins in the same way.
 */
#include "util/lite_server_probe.h"

#include "util/logger.h"
#include "util/outside_url.h"
#include "util/signal_stack.h"

#include <curl/curl.h>

#include <utility>

namespace quorvex::util {

namespace {

// The library is set up before any worker starts (it counts its users).
struct CurlGlobal {
    // The object is built during static initialization, before main, so the global setup always
    // comes before any worker calls curl_easy_init.
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
};
const CurlGlobal gCurlGlobal;

// These limits bound one probe, and so also bound how long start() or the destructor waits for the
// URL in progress: about 8 seconds.
constexpr long kConnectTimeoutSeconds = 5;
constexpr long kOverallTimeoutSeconds = 8;

// libcurl reports these times in microseconds; 123456 becomes 123 ms, and zero or a negative value
// becomes 0, the value for unknown.
std::int32_t toMilliseconds(curl_off_t microseconds) {
    return microseconds > 0 ? static_cast<std::int32_t>(microseconds / 1000) : 0;
}

LiteServerProbe::Result probeOne(const std::string& url) {
    LiteServerProbe::Result result;
    // This is set first, so even when no handle can be made the URL counts as finished, but
    // unreachable.
    result.checked = true;
    CURL* curl = curl_easy_init();
    if (!curl) return result;
    const std::string target = outsideUrl(url);
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    // The transfer ends once the connection is up (after the TLS handshake for https), and no
    // request is sent.
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kOverallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Corvalune/1.0");
    // With peer and host verification on, a server with a bad certificate fails the handshake and
    // is reported as unreachable.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A URL from the settings file could name any scheme; only web ones are tried.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        result.reachable = true;
        curl_off_t appConnect = 0;
        curl_off_t connect = 0;
        // Plain http has no TLS step, so its handshake time is 0 and the TCP connect time is used
        // instead.
        if (curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &appConnect) != CURLE_OK) appConnect = 0;
        if (appConnect > 0) {
            result.latencyMs = toMilliseconds(appConnect);
        } else if (curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect) == CURLE_OK) {
            result.latencyMs = toMilliseconds(connect);
        }
        char* ip = nullptr;
        // The address string belongs to the handle, so it is copied into the result before
        // curl_easy_cleanup frees it below.
        if (curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip) result.primaryIp = ip;
    } else {
        // The URL as configured may carry a user name and password: log only host and port.
        QLOG("[lite-probe] %s: %s\n", liteProbeHostPort(url).c_str(), curl_easy_strerror(code));
    }
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace

LiteServerProbe::~LiteServerProbe() {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

// The old run is told to stop and joined before stop_ is cleared again. running_ is set before the
// thread exists, so isRunning() is true as soon as start returns.
void LiteServerProbe::start(std::vector<std::string> urls) {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
    stop_.store(false);
    running_.store(true);
    worker_ = startThread([this, list = std::move(urls)] { run(list); });
}

void LiteServerProbe::run(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        // Stopping is checked only between URLs, so a probe already under way runs to its
        // time-out.
        if (stop_.load()) break;
        Result result = probeOne(url);
        // The lock is held only to store the result and never during the network probe, so
        // results() is never held up by a slow server.
        std::lock_guard<std::mutex> lock(mutex_);
        results_[url] = std::move(result);
    }
    // This is also cleared when the run was stopped early.
    running_.store(false);
}

std::map<std::string, LiteServerProbe::Result> LiteServerProbe::results() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

std::string liteProbeHostPort(std::string_view url) {
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (const std::size_t at = url.find('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    return std::string(url);
}

}  // namespace quorvex::util
