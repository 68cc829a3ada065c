#pragma once
// Every (call source, method) pair the RPC trace sees while it lives.
#include "rpc/rpc_client.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::test {

class TraceLog {
public:
    TraceLog() { listen(); }
    // Takes the trace hook (again): an App's console takes it when it is built.
    void listen() {
        rpc::RPCClient::setTraceCallback([this](const std::string& source, const std::string& method) {
            std::lock_guard<std::mutex> guard(lock_);
            calls_.emplace_back(source, method);
        });
        rpc::RPCClient::setTraceEnabled(true);
    }
    ~TraceLog() {
        rpc::RPCClient::setTraceEnabled(false);
        rpc::RPCClient::setTraceCallback({});
    }
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    bool saw(const std::string& source, const std::string& method) const { return count(source, method) > 0; }
    int count(const std::string& source, const std::string& method) const {
        std::lock_guard<std::mutex> guard(lock_);
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), std::make_pair(source, method)));
    }
    // How many calls of method were seen, whatever their source.
    int count(const std::string& method) const {
        std::lock_guard<std::mutex> guard(lock_);
        return static_cast<int>(
            std::count_if(calls_.begin(), calls_.end(), [&](const auto& c) { return c.second == method; }));
    }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, std::string>> calls_;
};

}  // namespace quorvex::test
