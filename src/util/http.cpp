/*
 * Runs HTTP GETs and file downloads through libcurl with fixed safety options and byte caps. Every
 * handle goes through setCommonOptions: web schemes only, verified TLS, no signals, a bounded
 * number of redirects, and no redirect from https down to http. httpGet and httpDownloadToFile
 * then add time limits, read per request from a mutex-guarded copy that tests can replace, and a
 * write callback that enforces the cap. Failures come back as an empty body or false, with the
 * reason either returned or logged.
 */
#include "util/http.h"

#include "util/logger.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace quorvex::util {

namespace {

// The library is set up once, before any worker thread starts, and never shut down.
struct CurlGlobal {
    // Runs during the static initialization of gCurlGlobal, before main; there is no matching
    // curl_global_cleanup.
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
};
const CurlGlobal gCurlGlobal;

std::mutex gTimeoutsLock;
// Default-constructed, replaced only by setHttpTimeoutsForTesting, and copied under the lock for
// each request.
HttpTimeouts gTimeouts;

constexpr const char* kUserAgent = "Corvalune/1.0";

struct FileSink {
    std::FILE* file = nullptr;
    curl_off_t written = 0;
    curl_off_t limit = 0;  // 0: no limit
};

// Folds text to lowercase ASCII and compares it with prefix as given, so prefix must be written in
// lowercase.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

void setCommonOptions(CURL* curl, const std::string& url) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kHttpMaxRedirects);
    // Only web schemes, and no step down from https on a redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, httpRedirectProtocols(url));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Worker threads: no signals for name-resolution time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

} // namespace

// Appends a chunk while the body stays within the cap; 0 ends the transfer.
size_t httpWriteToString(char* data, size_t size, size_t count, void* userdata) {
    auto* body = static_cast<std::string*>(userdata);
    const size_t n = size * count;
    // Returning fewer bytes than were passed makes libcurl abort with a write error, so an
    // oversized body fails the request rather than being truncated.
    if (body->size() + n > static_cast<size_t>(kHttpGetMaxBytes)) return 0;
    body->append(data, n);
    return n;
}

size_t httpWriteCapped(char* data, size_t size, size_t count, void* userdata) {
    auto* sink = static_cast<HttpCappedBody*>(userdata);
    const size_t n = size * count;
    // overflow lets the caller tell the cap apart from other transfer failures.
    if (sink->body.size() + n > sink->limit) {
        sink->overflow = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

// Writes a chunk to the open file. The library checks announced sizes only, so
// a body sent without a length is capped here.
size_t httpWriteToFile(char* data, size_t size, size_t count, void* userdata) {
    auto* sink = static_cast<FileSink*>(userdata);
    const size_t n = size * count;
    // Example: with limit 100 and 90 bytes written, a 20-byte chunk returns 0 and aborts. A short
    // fwrite also returns fewer bytes and aborts the transfer the same way.
    if (sink->limit > 0 && sink->written + static_cast<curl_off_t>(n) > sink->limit) return 0;
    size_t written = std::fwrite(data, 1, n, sink->file);
    sink->written += static_cast<curl_off_t>(written);
    return written;
}

int httpProgressTrampoline(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    const auto* onProgress = static_cast<const std::function<bool(double, double)>*>(userdata);
    // A nonzero return aborts the transfer, so a false from onProgress cancels the download.
    // dltotal is 0 while the size is unknown.
    return (*onProgress)(static_cast<double>(dlnow), static_cast<double>(dltotal)) ? 0 : 1;
}

void httpPrepareHandle(void* curl, const std::string& url) { setCommonOptions(static_cast<CURL*>(curl), url); }

const char* httpRedirectProtocols(const std::string& url) {
    return startsWithNoCase(url, "https://") ? "https" : "http,https";
}

void setHttpTimeoutsForTesting(const HttpTimeouts& timeouts) {
    std::lock_guard<std::mutex> guard(gTimeoutsLock);
    gTimeouts = timeouts;
}

HttpTimeouts httpTimeouts() {
    std::lock_guard<std::mutex> guard(gTimeoutsLock);
    return gTimeouts;
}

std::string httpGet(const std::string& url, const char* tag) { return httpGet(url, tag, nullptr); }

std::string httpGet(const std::string& url, const char* tag, std::string* failure) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        if (failure) *failure = "failed to initialize curl";
        return {};
    }
    const HttpTimeouts limits = httpTimeouts();
    std::string body;
    setCommonOptions(curl, url);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.getTotal);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.getConnect);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpGetMaxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, httpWriteToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);

    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    // Only a clean transfer with a 2xx status returns the body; a 404 page with content still
    // gives an empty string.
    if (rc == CURLE_OK && status >= 200 && status <= 299) {
        if (failure) failure->clear();
        return body;
    }
    // When failure is given, the reason goes to the caller and nothing is logged; otherwise the
    // reason is logged.
    if (failure) {
        *failure = std::string(curl_easy_strerror(rc)) + " (HTTP " + std::to_string(status) + ")";
        return {};
    }
    QLOG("%s GET %s failed: %s (HTTP %ld)\n", tag ? tag : "", url.c_str(), curl_easy_strerror(rc), status);
    return {};
}

bool httpDownloadToFile(const std::string& url, const std::string& path, const char* tag, std::int64_t maxBytes,
                        const std::function<bool(double, double)>& onProgress) {
    // Mode "w" truncates an existing file; the "e" flag opens it close-on-exec on glibc.
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;
    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(file);
        return false;
    }
    const HttpTimeouts limits = httpTimeouts();
    FileSink sink{file, 0, maxBytes > 0 ? static_cast<curl_off_t>(maxBytes) : 0};
    // An empty function is taken as "always continue".
    const std::function<bool(double, double)> keepGoing = [](double, double) { return true; };
    // Both functions live in this frame, so the pointer handed to libcurl stays valid through
    // curl_easy_perform.
    const std::function<bool(double, double)>* progress = onProgress ? &onProgress : &keepGoing;

    setCommonOptions(curl, url);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.downloadConnect);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.downloadLowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.downloadLowSpeedSeconds);
    // MAXFILESIZE refuses a body whose announced size is too large before it arrives;
    // httpWriteToFile caps bodies sent without a length.
    if (maxBytes > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, httpWriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, httpProgressTrampoline);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::function<bool(double, double)>*>(progress));

    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A failed flush at close (full disk) is a failed download too.
    bool closed = std::fclose(file) == 0;

    // Any failure, including a failed close, deletes the partial file so no truncated download is
    // left at path.
    if (rc == CURLE_OK && closed && status >= 200 && status <= 299) return true;
    QLOG("%s download %s failed: %s (HTTP %ld)\n", tag ? tag : "", url.c_str(),
         rc == CURLE_OK && !closed ? "Failed writing received data to disk/application" : curl_easy_strerror(rc),
         status);
    ::unlink(path.c_str());
    return false;
}

} // namespace quorvex::util
