/*
 * Serves JSON-RPC over HTTP on the loopback addresses, using one httplib server for IPv4 and one
 * for IPv6, with Impl holding both behind RpcServer. The server checks the HTTP Basic credentials
 * of each POST before reading the body. The body may hold one request object or a batch array.
 * Each request goes to Node::call, which returns the result and may name a garbling kind. The kind
 * is applied either to the result or to the raw response text. The calls must come in the order
 * bind, start, shutdown; the inFlight counter lets shutdown wait for answers still being built.
 */
#include "node/server.h"

#include "node/node.h"

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvex::simnode {

namespace {

// Turns numbers into strings and strings into numbers, recursively: a result of
// the wrong JSON types for the wallet's parsers.
json wrongTypes(const json& v) {
    // Example: {"height":5,"ok":true,"name":"x","p":null} becomes
    // {"height":"5","ok":1,"name":12345,"p":"null"}.
    if (v.is_object()) {
        json o = json::object();
        for (auto& [k, x] : v.items()) o[k] = wrongTypes(x);
        return o;
    }
    if (v.is_array()) {
        json a = json::array();
        for (auto& x : v) a.push_back(wrongTypes(x));
        return a;
    }
    // dump() writes the number as JSON text, so 0.5 becomes the string "0.5".
    if (v.is_number()) return v.dump();
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) return 12345;
    if (v.is_null()) return "null";
    return v;
}

// Money figures no coin can have, for a wallet's checks: "negative",
// "huge" (beyond any supply), "parts" (a total that is not the sum of its
// parts) and "nantext" (a figure that is no number). A balance object gets
// the figure in place; a list of entries with amounts gets one more entry
// like its first, under a txid of its own, carrying the figure.
void garbleMoney(json& result, const std::string& kind) {
    // A balance object is recognised by a string "total". Each kind changes one field: "negative"
    // changes transparent, "huge" and "nantext" change private, and "parts" changes total. Any
    // other kind leaves the object as it is.
    if (result.is_object() && result.contains("total") && result["total"].is_string()) {
        if (kind == "negative") result["transparent"] = "-1.50000000";
        else if (kind == "huge") result["private"] = "1e300";
        else if (kind == "nantext") result["private"] = "NaN";
        else if (kind == "parts") result["total"] = "12.50000000";
        return;
    }
    // A list only qualifies when its first entry is an object with "amount". The "parts" kind
    // returns here without change, because a list has no total to contradict.
    if (!result.is_array() || result.empty() || !result[0].is_object() || !result[0].contains("amount")) return;
    json extra = result[0];
    if (kind == "negative") extra["amount"] = -5.0;
    else if (kind == "huge") extra["amount"] = 1e308;
    else if (kind == "nantext") extra["amount"] = "NaN";
    else return;
    // amountZat is removed so that no exact figure contradicts the garbled amount. The txid
    // becomes 64 'e' characters, so the extra entry does not share its id with the copied one.
    if (extra.contains("amountZat")) extra.erase("amountZat");
    if (extra.contains("txid")) extra["txid"] = std::string(64, 'e');
    result.push_back(extra);
}

} // namespace

struct RpcServer::Impl {
    Node& node;
    httplib::Server v4, v6;
    bool haveV6 = false;
    std::thread t4, t6;
    std::atomic<int> inFlight{0};
    explicit Impl(Node& n) : node(n) {}

    // The header must read "Basic " followed by base64 of "user:password"; substr(6) skips that
    // prefix.
    bool authorised(const httplib::Request& req) {
        auto it = req.headers.find("Authorization");
        if (it == req.headers.end() || !startsWith(it->second, "Basic ")) return false;
        std::string decoded;
        if (!base64Decode(trim(it->second.substr(6)), decoded)) return false;
        std::string expected = node.rpcUser + ":" + node.rpcPassword;
        // The lengths are compared first because sodium_memcmp reads expected.size() bytes from
        // both buffers. The comparison itself runs in constant time.
        bool ok = decoded.size() == expected.size() &&
                  sodium_memcmp(decoded.data(), expected.data(), expected.size()) == 0;
        // Both copies of the credentials are wiped before returning, on success and on failure
        // alike.
        wipe(decoded);
        wipe(expected);
        return ok;
    }

    // One request object; returns the reply object and the HTTP status.
    json handleOne(const json& req, int& status, std::string& malform) {
        // The id is echoed even when the request fails; a request that is not an object gets a
        // null id.
        json id = req.is_object() && req.contains("id") ? req["id"] : json(nullptr);
        json reply = {{"result", nullptr}, {"error", nullptr}, {"id", id}};
        status = 200;
        try {
            if (!req.is_object()) throw RpcError(RPC_INVALID_REQUEST, "Invalid Request object");
            if (!req.contains("method")) throw RpcError(RPC_INVALID_REQUEST, "Missing method");
            if (!req["method"].is_string()) throw RpcError(RPC_INVALID_REQUEST, "Method must be a string");
            // Missing or null params become an empty array. Named params (an object) are passed to
            // Node::call as they are.
            json params = req.contains("params") ? req["params"] : json(nullptr);
            if (params.is_null()) params = json::array();
            if (!params.is_array() && !params.is_object())
                throw RpcError(RPC_INVALID_REQUEST, "Params must be an array or object");
            reply["result"] = node.call(req["method"].get<std::string>(), params, malform);
        } catch (const RpcError& e) {
            // Every error sets status 500. Exceptions other than RpcError, including JSON type
            // errors raised inside handlers, are reported as code -1 with their own message.
            reply["error"] = {{"code", e.code}, {"message", e.what()}};
            status = 500;
        } catch (const json::exception& e) {
            reply["error"] = {{"code", RPC_MISC_ERROR}, {"message", e.what()}};
            status = 500;
        } catch (const std::exception& e) {
            reply["error"] = {{"code", RPC_MISC_ERROR}, {"message", e.what()}};
            status = 500;
        }
        // Garbling applies only to successful calls, and each kind only when the result has the
        // shape it needs. Example of "otherheight": height 120 is sent as 121. Example of
        // "textdifficulty": 1.5 becomes the string "1.5".
        if (status == 200 && !malform.empty()) {
            if (malform == "wrongtypes") reply["result"] = wrongTypes(reply["result"]);
            else if (malform == "null") reply["result"] = nullptr;
            else if (malform == "emptystring" && reply["result"].is_string()) reply["result"] = "";
            else if (malform == "otherheight" && reply["result"].is_object() &&
                     reply["result"].contains("height") && reply["result"]["height"].is_number_integer())
                reply["result"]["height"] = reply["result"]["height"].get<int64_t>() + 1;
            else if (malform == "textdifficulty" && reply["result"].is_object() &&
                     reply["result"].contains("difficulty"))
                reply["result"]["difficulty"] = reply["result"]["difficulty"].dump();
            else if (malform == "negative" || malform == "huge" || malform == "parts" || malform == "nantext")
                garbleMoney(reply["result"], malform);
        }
        return reply;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        // The guard counts every request, rejected ones included, so shutdown waits for them too.
        struct Count {
            std::atomic<int>& n;
            explicit Count(std::atomic<int>& c) : n(c) { ++n; }
            ~Count() { --n; }
        } count(inFlight);
        if (!authorised(req)) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"jsonrpc\"");
            res.set_content("", "text/html");
            node.log.line("ThreadRPCServer incorrect password attempt from 127.0.0.1");
            return;
        }
        // Parsing is done without exceptions; malformed JSON yields a discarded value, which is
        // answered with -32700.
        json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded()) {
            json reply = {{"result", nullptr},
                          {"error", {{"code", RPC_PARSE_ERROR}, {"message", "Parse error"}}},
                          {"id", nullptr}};
            res.status = 500;
            res.set_content(reply.dump() + "\n", "application/json");
            return;
        }
        std::string malform;
        json reply;
        int status = 200;
        // Each batch entry keeps its own status and garbling kind, and handleOne applies that kind
        // to the entry. The batch reply itself keeps status 200 and an empty malform, so the
        // text-level kinds below act only on single requests.
        if (body.is_array()) {
            reply = json::array();
            for (auto& r : body) {
                int st = 200;
                std::string m;
                reply.push_back(handleOne(r, st, m));
            }
        } else {
            reply = handleOne(body, status, malform);
        }
        std::string text = reply.dump() + "\n";
        // Text-level kinds: "garbage" swaps the body for an HTML page, "truncated" keeps the first
        // half (a 40-byte reply sends 20 bytes), and "empty" sends no body at all. The status code
        // and JSON content type stay the same.
        if (malform == "garbage") text = "<html><body>Internal Server Error</body></html>\n";
        else if (malform == "truncated") text = text.substr(0, text.size() / 2);
        else if (malform == "empty") text.clear();
        res.status = status;
        res.set_content(text, "application/json");
    }

    void setup(httplib::Server& s) {
        // Plain SO_REUSEADDR: the library's default SO_REUSEPORT would let a second
        // node share the port instead of failing to bind.
        s.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            if (sock >= 0) {
                int v6only = 1;
                setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
            }
        });
        // A one-second keep-alive timeout means idle connections close quickly, which matters
        // because shutdown does not wait for them. Request bodies may be up to 64 MiB.
        s.set_keep_alive_timeout(1);
        s.set_read_timeout(30, 0);
        s.set_payload_max_length(64 * 1024 * 1024);
        auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
        // Both routes send every POST, whatever its path, to the same handler.
        s.Post(R"(/.*)", h);
        s.Post("/", h);
    }
};

RpcServer::RpcServer(Node& node) : impl_(new Impl(node)) {}

RpcServer::~RpcServer() { delete impl_; }

bool RpcServer::bind(int port, std::string& err) {
    // Both servers are configured before binding. Failing to bind ::1 is not an error; it only
    // leaves haveV6 false, so start and shutdown skip the IPv6 server.
    impl_->setup(impl_->v4);
    impl_->setup(impl_->v6);
    if (!impl_->v4.bind_to_port("127.0.0.1", port)) {
        err = "Unable to bind to 127.0.0.1:" + std::to_string(port) +
              " on this computer. Quorvex is probably already running.";
        return false;
    }
    impl_->haveV6 = impl_->v6.bind_to_port("::1", port);
    return true;
}

void RpcServer::start() {
    // listen_after_bind blocks, so each server gets its own thread.
    impl_->t4 = std::thread([this] { impl_->v4.listen_after_bind(); });
    if (impl_->haveV6) impl_->t6 = std::thread([this] { impl_->v6.listen_after_bind(); });
}

void RpcServer::shutdown() {
    impl_->v4.stop();
    if (impl_->haveV6) impl_->v6.stop();
    // The listening sockets are closed now. Answers still being computed (the stop
    // reply among them) get time to finish; idle keep-alive connections are not
    // waited for, since the process ends right after this.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls every 2 ms until no request is in flight or 3 seconds have passed.
    while (impl_->inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // lets the last reply leave the socket
    // The listener threads are detached rather than joined, so shutdown never blocks on them.
    impl_->t4.detach();
    if (impl_->t6.joinable()) impl_->t6.detach();
}

} // namespace quorvex::simnode
