#pragma once
// Which light-wallet servers answer, and how fast: for each URL a connection
// is opened without a request (TCP, and for https a verified TLS handshake).
// One worker probes the list in order, so the page that shows the results
// never waits on the network; it copies the results each frame.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvex::util {

class LiteServerProbe {
public:
    struct Result {
        bool checked = false;    // a probe of the URL has finished
        bool reachable = false;  // the connection came up
        std::int32_t latencyMs = 0;  // TLS handshake, else TCP connect time; 0 when unknown
        std::string primaryIp;   // the address that answered
    };

    LiteServerProbe() = default;
    // Stops the run after its current URL and waits for it.
    ~LiteServerProbe();
    LiteServerProbe(const LiteServerProbe&) = delete;
    LiteServerProbe& operator=(const LiteServerProbe&) = delete;

    // Ends a run in progress (waiting for its current URL, at most one
    // probe's time-out), then probes urls on a new worker. Outside services
    // are reached through util::outsideUrl; results are kept under the URL
    // as given.
    void start(std::vector<std::string> urls);
    // A copy of every result so far; old entries stay until a run overwrites them.
    std::map<std::string, Result> results() const;
    bool isRunning() const { return running_.load(); }

private:
    void run(const std::vector<std::string>& urls);

    mutable std::mutex mutex_;
    std::map<std::string, Result> results_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// host[:port] of a URL for display: no scheme, user information, path,
// query or fragment.
std::string liteProbeHostPort(std::string_view url);

}  // namespace quorvex::util
