#pragma once
// Blocking HTTP(S) fetches for public web services (price charts, release
// lists, release archives). Each call uses its own transfer; any thread may
// call them. Failures are reported by the result and one log line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvex::util {

// Largest body httpGet accepts (announced or received).
constexpr std::int64_t kHttpGetMaxBytes = 16LL * 1024 * 1024;
// Redirects followed before a transfer gives up.
constexpr long kHttpMaxRedirects = 10;

// The body on a 2xx answer; empty on any failure (logged with tag).
std::string httpGet(const std::string& url, const char* tag);
// The same for callers that pace their own failure lines: a failure is not
// logged but described in *failure ("<transfer error> (HTTP <status>)"),
// which is emptied on success.
std::string httpGet(const std::string& url, const char* tag, std::string* failure);

// Streams url into path (created or truncated). onProgress(downloaded, total)
// gets total 0 until announced and aborts the transfer by returning false.
// On failure the file at path is removed and false returned.
bool httpDownloadToFile(const std::string& url, const std::string& path, const char* tag, std::int64_t maxBytes,
                        const std::function<bool(double, double)>& onProgress);

// Schemes a redirect may lead to: a transfer that began as https stays on https.
const char* httpRedirectProtocols(const std::string& url);

// For transfers that drive libcurl themselves (the chain bootstrap): sets on an
// easy handle (a CURL*) what every transfer of ours shares: the address, user
// agent, redirects within web schemes, certificate checks, no signals.
void httpPrepareHandle(void* curl, const std::string& url);
// libcurl write function appending to a std::string, refusing bodies beyond kHttpGetMaxBytes.
size_t httpWriteToString(char* data, size_t size, size_t count, void* userdata);
// A body collected in memory up to limit bytes; a longer one ends the transfer
// with overflow set. The write function's user data is an HttpCappedBody.
struct HttpCappedBody {
    std::string body;
    std::size_t limit = 0;
    bool overflow = false;
};
size_t httpWriteCapped(char* data, size_t size, size_t count, void* userdata);

// Time limits of the transfers, in seconds (low-speed: bytes per second over a window).
struct HttpTimeouts {
    long getTotal = 30;
    long getConnect = 15;
    long downloadConnect = 30;
    long downloadLowSpeedBytes = 1024;
    long downloadLowSpeedSeconds = 60;
};
// Tests shorten the minute-long limits; the defaults are the program's.
void setHttpTimeoutsForTesting(const HttpTimeouts& timeouts);
HttpTimeouts httpTimeouts();

} // namespace quorvex::util
