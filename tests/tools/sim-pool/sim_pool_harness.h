#pragma once
// Starts a real quorvex-sim-pool on a free loopback port for one test and
// talks stratum to it. The process dies with the test.
#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvex::test::simpool {

using json = nlohmann::json;

class SimPool {
public:
    // Starts the program with --port 0 plus args; throws when it does not come up.
    explicit SimPool(std::vector<std::string> args = {});
    ~SimPool();
    SimPool(const SimPool&) = delete;
    SimPool& operator=(const SimPool&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>": a pool address for the miner.
    std::string address() const;
    // sim_stats on a connection of its own: {logins, accepted, rejected}.
    json stats() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// One stratum connection: a request line out, its answer line back.
class StratumClient {
public:
    explicit StratumClient(int port);
    ~StratumClient();
    StratumClient(const StratumClient&) = delete;
    StratumClient& operator=(const StratumClient&) = delete;

    // Sends {"id", "jsonrpc", "method", "params"} and returns the answer
    // (null when none came within the time limit).
    json call(const std::string& method, const json& params = json::object());
    // Sends a raw line and returns the answer line parsed (null on time-out).
    json sendLine(const std::string& line);

private:
    json readAnswer();
    int fd_ = -1;
    int nextId_ = 1;
    std::string buffer_;
};

}  // namespace quorvex::test::simpool
