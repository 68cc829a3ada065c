#pragma once
// A stand-in node for the client tests: an HTTP server on 127.0.0.1 with an
// ephemeral port, run in-process, that records every request it receives.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::rpc::test {

struct SeenRequest {
    std::string body;
    std::string contentType;
    std::string authorization;
    std::string method;  // the JSON-RPC method, empty when the body isn't JSON
    nlohmann::json params;
};

class TestNode {
public:
    using Handler = std::function<void(const SeenRequest&, httplib::Response&)>;

    explicit TestNode(Handler handler) : handler_(std::move(handler)) {
        server_.Post("/", [this](const httplib::Request& req, httplib::Response& res) {
            SeenRequest seen;
            seen.body = req.body;
            seen.contentType = req.get_header_value("Content-Type");
            seen.authorization = req.get_header_value("Authorization");
            auto doc = nlohmann::json::parse(req.body, nullptr, false);
            if (doc.is_object()) {
                if (doc.contains("method") && doc["method"].is_string()) seen.method = doc["method"];
                if (doc.contains("params")) seen.params = doc["params"];
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(seen);
            }
            handler_(seen, res);
        });
        server_.set_tcp_nodelay(true);  // answers go out at once, not after a delayed ACK
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~TestNode() {
        // stop() only reaches a server whose accept loop has begun.
        while (!server_.is_running()) std::this_thread::yield();
        server_.stop();
        thread_.join();
    }

    TestNode(const TestNode&) = delete;
    TestNode& operator=(const TestNode&) = delete;

    std::string port() const { return std::to_string(port_); }

    std::vector<SeenRequest> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    std::vector<std::string> methods() const {
        std::vector<std::string> names;
        for (const auto& r : requests()) names.push_back(r.method);
        return names;
    }

    void clearRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.clear();
    }

    // A well-formed answer.
    static void reply(httplib::Response& res, const nlohmann::json& result, int status = 200) {
        res.status = status;
        res.set_content(nlohmann::json{{"result", result}, {"error", nullptr}, {"id", "Corvalune"}}.dump(),
                        "application/json");
    }

    static void replyRaw(httplib::Response& res, int status, const std::string& body) {
        res.status = status;
        if (!body.empty()) res.set_content(body, "application/json");
    }

    static nlohmann::json getinfo() { return {{"version", 1020304}, {"blocks", 12}}; }

private:
    Handler handler_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

// A port on 127.0.0.1 that nothing listens on (just released by the kernel).
inline std::string closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return std::to_string(ntohs(addr.sin_port));
}

} // namespace quorvex::rpc::test
