// quorvex-cli: calls one node method with the config or cookie credentials and
// prints the result.
#include "common/util.h"
#include "common/version.h"
#include "datadir.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

QUORVEX_SIM_VERSION_TAG("Quorvex RPC client")

using namespace quorvex::simnode;
using json = nlohmann::ordered_json;

namespace {

std::map<std::string, std::string> readConf(const std::string& path) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : readConfLines(path)) out[key] = trim(value);
    return out;
}

void usage() {
    std::printf("Quorvex RPC client version %s\n\n"
                "Usage:\n  quorvex-cli [options] <command> [params]  Send command to Quorvex Daemon\n"
                "  quorvex-cli [options] help                List commands\n\n"
                "Options:\n  -datadir=<dir>  -conf=<file>  -rpcconnect=<ip>  -rpcport=<port>\n"
                "  -rpcuser=<user>  -rpcpassword=<pw>  -rpcwait\n",
                QUORVEX_SIM_VERSION);
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opts;
    int i = 1;
    // Leading arguments that begin with '-' are options; the first argument that does not is the
    // method name.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string a = argv[i];
        // Strips "--" or "-", so both forms share one key. An option without '=' stores "1", so
        // -rpcwait is set by its presence.
        a.erase(0, a.rfind("--", 0) == 0 ? 2 : 1);
        auto eq = a.find('=');
        opts[a.substr(0, eq)] = eq == std::string::npos ? "1" : a.substr(eq + 1);
    }
    if (opts.count("version")) {
        std::printf("Quorvex RPC client version %s\n", QUORVEX_SIM_VERSION);
        return 0;
    }
    // With no method left, the exit code is 1, but it is 0 when help was asked for.
    if (opts.count("?") || opts.count("h") || opts.count("help") || i >= argc) {
        usage();
        return i >= argc && !opts.count("help") && !opts.count("?") && !opts.count("h") ? 1 : 0;
    }
    std::string dir = opts.count("datadir") ? opts["datadir"] : defaultDataDir();
    // The trailing slash lets both the conf name and ".cookie" be appended directly.
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    std::string confName = opts.count("conf") ? opts["conf"] : "QUORVEX.conf";
    // A conf path starting with '/' is used as it stands; any other is taken relative to the data
    // dir.
    auto conf = readConf(confName.front() == '/' ? confName : dir + confName);
    // Precedence: command line, then conf file, then the default.
    auto pick = [&](const std::string& k, const std::string& def) {
        if (opts.count(k)) return opts[k];
        if (conf.count(k)) return conf[k];
        return def;
    };
    std::string host = pick("rpcconnect", "127.0.0.1");
    int port = std::atoi(pick("rpcport", "21769").c_str());
    std::string user = pick("rpcuser", ""), pass = pick("rpcpassword", "");
    // The cookie is read only when no password is set. Its first line is split at the first ':',
    // and the cookie user then replaces any rpcuser.
    if (pass.empty()) {
        std::string cookie;
        if (readFile(dir + ".cookie", cookie)) {
            cookie = cookie.substr(0, cookie.find('\n'));
            auto c = cookie.find(':');
            if (c != std::string::npos) {
                user = cookie.substr(0, c);
                pass = cookie.substr(c + 1);
            }
        }
    }

    std::string method = argv[i++];
    json params = json::array();
    for (; i < argc; ++i) {
        // Each parameter is parsed as JSON and falls back to a plain string, so 5 is sent as a
        // number and abc as "abc".
        json v = json::parse(argv[i], nullptr, false);
        params.push_back(v.is_discarded() ? json(argv[i]) : v);
    }
    json req = {{"jsonrpc", "1.0"}, {"id", "curltest"}, {"method", method}, {"params", params}};

    httplib::Client cli(host, port);
    cli.set_basic_auth(user, pass);
    cli.set_read_timeout(900, 0);
    httplib::Result res = cli.Post("/", req.dump(), "text/plain");
    // -rpcwait retries only while no response arrives at all: up to 300 more tries 200 ms apart,
    // about 60 seconds.
    for (int tries = 0; !res && opts.count("rpcwait") && tries < 300; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        res = cli.Post("/", req.dump(), "text/plain");
    }
    if (!res) {
        std::fprintf(stderr, "error: couldn't connect to server: unknown (code -1)\n"
                             "(make sure server is running and you are connecting to the correct RPC port)\n");
        return 1;
    }
    // 401 is checked before the body is parsed, since that reply need not be JSON.
    if (res->status == 401) {
        std::fprintf(stderr, "error: incorrect rpcuser or rpcpassword (authorization failed)\n");
        return 1;
    }
    json reply = json::parse(res->body, nullptr, false);
    if (!reply.is_object()) {
        std::fprintf(stderr, "error: server returned HTTP error %d\n", res->status);
        return 1;
    }
    const json& err = reply["error"];
    if (!err.is_null()) {
        // An error without an integer code reports -1, and one without a string message prints the
        // error as JSON.
        int code = err.is_object() && err.contains("code") && err["code"].is_number_integer() ? err["code"].get<int>() : -1;
        std::string msg = err.is_object() && err.contains("message") && err["message"].is_string()
                              ? err["message"].get<std::string>()
                              : err.dump();
        std::fprintf(stderr, "error code: %d\nerror message:\n%s\n", code, msg.c_str());
        return 1;
    }
    const json& result = reply["result"];
    // Strings print unquoted and other results print as JSON indented by 2; a null result prints
    // nothing.
    if (result.is_string()) std::printf("%s\n", result.get<std::string>().c_str());
    else if (!result.is_null()) std::printf("%s\n", result.dump(2).c_str());
    return 0;
}
