/*
 * Drives the simulated web server as a child process and gives tests a small HTTP client for it.
 * SimWeb launches the binary with --port 0, takes its base URL and port from the first line it
 * prints, and ends the child on destruction. The steering methods build a JSON spec and post it
 * through control to a /_sim/ path, while requests and requestsFor read the server's request log
 * back. httpRequest performs one libcurl request per call and gathers the body and lower-cased
 * headers into an HttpReply. runSimWebToExit covers runs that are expected to finish by
 * themselves.
 */
#include "sim_web_harness.h"

#include "test_support.h"
#include "test_wait.h"

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvex::test::simweb {

namespace fs = std::filesystem;

namespace {

// libcurl write callback that appends each chunk to the std::string given as WRITEDATA. Returning
// the full size s*n tells libcurl the chunk was taken; any other count aborts the transfer.
size_t collectBody(char* p, size_t s, size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(p, s * n);
    return s * n;
}

// libcurl calls this once per header line, including the status line and the closing blank line;
// lines without a colon are skipped.
size_t collectHeader(char* p, size_t s, size_t n, void* ud) {
    std::string line(p, s * n);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Names are lowered so lookups do not depend on the server's capitalisation, e.g.
        // "Content-Type" is stored as "content-type".
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Trimming drops the space after the colon and the trailing CRLF. A repeated header keeps
        // only its last value.
        std::string value = line.substr(colon + 1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(ud))[name] = value;
    }
    return s * n;
}

// In a forked child: runs quorvex-sim-web with args, or ends the child.
[[noreturn]] void execSimWeb(const std::vector<std::string>& args) {
    execOrExit((binDir() / "quorvex-sim-web").string(), args);
}

}  // namespace

int runSimWebToExit(const std::vector<std::string>& args, int timeoutMs) {
    pid_t pid = ::fork();
    // The child replaces itself with the server; only the parent continues below.
    if (pid == 0) execSimWeb(args);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG lets the loop check every 20 ms without blocking. A child ended by a signal
        // reports -1, the same as a time-out.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // Reached only after the child was killed and reaped with a blocking waitpid.
    return -1;
}

HttpReply httpRequest(const std::string& method, const std::string& url, const std::string& body,
                      const std::vector<std::string>& headers, long timeoutMs) {
    HttpReply r;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // NOPROXY "*" bypasses any proxy set in the environment, so requests go straight to loopback.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);
    // HEAD sets NOBODY so curl does not wait for a body. POST sends body with its explicit size.
    // Any verb other than GET, e.g. "DELETE", is sent as a custom request.
    if (method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    } else if (method != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_slist* list = nullptr;
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    // status stays 0 when the transfer fails, e.g. on a refused connection or a time-out.
    if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(c);
    return r;
}

SimWeb::SimWeb(std::vector<std::string> args) {
    // The start-up matches the pool's: the system picks a free port, which is read from the
    // printed URL.
    args.insert(args.begin(), {"--port", "0"});
    pid_t pid = 0;
    const std::string line = startChildReadFirstLine((binDir() / "quorvex-sim-web").string(), args, pid, 15000);
    pid_ = pid;
    const std::string prefix = "http://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        throw std::runtime_error("quorvex-sim-web did not start (printed \"" + line + "\")");
    }
    base_ = line;
    port_ = std::stoi(line.substr(prefix.size()));
}

SimWeb::~SimWeb() { endChild(pid_); }

std::string SimWeb::url(const std::string& host, const std::string& path) const { return base_ + "/" + host + path; }

json SimWeb::control(const std::string& what, const json& body) {
    // Typed as JSON: a form-encoded body above 8 KiB is refused by the server library.
    HttpReply r = httpRequest("POST", base_ + "/_sim/" + what, body.dump(), {"Content-Type: application/json"});
    // Any status other than 200, including 0 for no connection, throws with the server's body in
    // the message.
    if (r.status != 200) throw std::runtime_error("/_sim/" + what + " answered " + std::to_string(r.status) + ": " + r.body);
    return r.doc();
}

void SimWeb::route(const std::string& path, json spec) {
    // The path is written into the spec and overrides any "path" the caller set.
    spec["path"] = path;
    control("route", spec);
}

json SimWeb::serveFile(const std::string& path, const std::string& file, json spec) {
    spec["path"] = path;
    // An empty file name leaves "file" out of the spec.
    if (!file.empty()) spec["file"] = file;
    return control("file", spec);
}

json SimWeb::serveBootstrap(const std::string& file, json spec) {
    // The bootstrap flag selects this mode; no path is set.
    spec["bootstrap"] = true;
    spec["file"] = file;
    return control("file", spec);
}

std::string SimWeb::releaseKey() {
    return httpRequest("GET", base_ + "/_sim/release/key").doc().value("public_key", "");
}

json SimWeb::steerReleases(const std::string& repo, const std::string& fault, json spec) {
    // An empty repo leaves "repo" out of the spec; fault is always written.
    if (!repo.empty()) spec["repo"] = repo;
    spec["fault"] = fault;
    return control("release", spec);
}

json SimWeb::requests() { return httpRequest("GET", base_ + "/_sim/requests").doc(); }

// The reply is not checked.
void SimWeb::clearRequests() { httpRequest("DELETE", base_ + "/_sim/requests"); }

std::vector<json> SimWeb::requestsFor(const std::string& host, const std::string& path) {
    std::vector<json> out;
    // Filters the whole log on exact host and path; an entry missing either field compares as an
    // empty string.
    for (const auto& entry : requests()) {
        if (entry.value("host", "") == host && entry.value("path", "") == path) out.push_back(entry);
    }
    return out;
}

}  // namespace quorvex::test::simweb
