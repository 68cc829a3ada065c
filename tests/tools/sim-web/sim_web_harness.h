#pragma once
// Starts a real quorvex-sim-web on a free loopback port for one test and
// steers it through its /_sim/ control paths. The process dies with the test.
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvex::test::simweb {

using json = nlohmann::json;

struct HttpReply {
    long status = 0;  // 0: no connection
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    json doc() const { return json::parse(body, nullptr, false); }
};

// A plain request to any loopback URL ("HEAD" gives no body); a client that
// gives up after timeoutMs gets status 0.
HttpReply httpRequest(const std::string& method, const std::string& url, const std::string& body = {},
                      const std::vector<std::string>& headers = {}, long timeoutMs = 60000);

// Runs quorvex-sim-web with args to its end; its exit code, -1 when it was
// still running after timeoutMs (then it is killed).
int runSimWebToExit(const std::vector<std::string>& args, int timeoutMs = 10000);

class SimWeb {
public:
    // Starts the program with --port 0 plus args; throws when it does not come up.
    explicit SimWeb(std::vector<std::string> args = {});
    ~SimWeb();
    SimWeb(const SimWeb&) = delete;
    SimWeb& operator=(const SimWeb&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>", the value of QUORVEX_SIM_WEB for this server.
    const std::string& base() const { return base_; }
    // base() + "/" + host + path: where https://<host><path> lands.
    std::string url(const std::string& host, const std::string& path) const;

    // POST /_sim/<what> with a JSON body; the JSON answer (throws on a non-200).
    json control(const std::string& what, const json& body = json::object());
    // Steers the answer of one path (status, body, content_type, delay_ms, count).
    void route(const std::string& path, json spec);
    // Serves a file (or spec["body"]) at a path, with .sha256/.md5 beside it unless checksums is false.
    json serveFile(const std::string& path, const std::string& file, json spec = json::object());
    // Serves an archive as QUORVEX.zip on the bootstrap host and on its mirror.
    json serveBootstrap(const std::string& file, json spec = json::object());
    // The release server's signing key (Base64), the one a test pins in the
    // wallet's settings, and its steering: a fault for one repository
    // ("quorvex", "qrv-xmrig"; empty: both), "none" to clear it.
    std::string releaseKey();
    json steerReleases(const std::string& repo, const std::string& fault, json spec = json::object());
    // The request log, oldest first; clearRequests empties it.
    json requests();
    void clearRequests();
    // Log entries whose path (after the host) equals path.
    std::vector<json> requestsFor(const std::string& host, const std::string& path);

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string base_;
};

}  // namespace quorvex::test::simweb
