#pragma once
// The stand-in web server: routes "/<host>/<path>" to the host's answers,
// serves files handed to it (with ranges, checksums and misbehaving modes),
// and is steered through /_sim/.
#include "routes.h"

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvex::simweb {

class Server {
public:
    explicit Server(std::int64_t fixedNow = 0);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:port (0: any free port); returns the port or -1.
    int bind(int port);
    // Serves until stop(); blocks.
    void serve();
    void stop();

private:
    enum class Mode { Normal, IgnoreRange, NoLength };

    // Something served at one exact path: a file on disk or a text.
    struct Served {
        std::string file;  // empty: body below
        std::string body;
        std::string contentType = "application/octet-stream";
        std::uint64_t size = 0;
        Mode mode = Mode::Normal;
        std::uint64_t rate = 0;  // bytes per second, 0: full speed
        std::string etag;        // strong, from the content's SHA-256
    };

    // A steered answer for one path.
    struct Override {
        bool hasStatus = false, hasBody = false;
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        int count = -1;  // answers left; -1: until cleared
        std::string method;  // empty: every method
    };

    void dispatch(const httplib::Request& req, httplib::Response& res);
    void control(const httplib::Request& req, httplib::Response& res);
    void serveEntry(const Served& entry, const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req, const std::string& host, const std::string& path, int status);
    std::int64_t now() const;
    // Sleeps up to ms, returning early when the server stops.
    void pause(int ms) const;

    nlohmann::json addFile(const nlohmann::json& spec);

    httplib::Server http_;
    HostTable hosts_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> fixedNow_;
    const std::int64_t startNow_;

    std::mutex lock_;  // guards the maps and the log below
    std::map<std::string, Override> overrides_;
    std::map<std::string, Served> served_;
    nlohmann::json log_ = nlohmann::json::array();
};

}  // namespace quorvex::simweb
