#pragma once
// Starts a real quorvexd on a free port in a scratch folder and talks to it over HTTP.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvex::test::simnode {

using json = nlohmann::json;

int freePort();

// Folder of quorvexd and its tools: binDir(), or this test program's own folder.
std::filesystem::path programDir();

// Runs a program with an argument vector; returns its exit code (-1 when it did not exit normally).
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

struct HttpReply {
    long status = 0; // 0: no connection
    std::string body;
    json doc() const { return json::parse(body, nullptr, false); }
};

HttpReply httpPost(int port, const std::string& user, const std::string& password, const std::string& body,
                   bool withAuth = true, const std::string& host = "127.0.0.1");

class SimNode {
public:
    // Writes QUORVEX.conf (user "tester", password "secret", the port) unless cookie is set.
    explicit SimNode(std::filesystem::path dataDir, bool cookie = false);
    ~SimNode();
    SimNode(const SimNode&) = delete;
    SimNode& operator=(const SimNode&) = delete;

    std::vector<std::string> args = {"-simcontrol=1"};
    bool passDataDir = true; // false: rely on the default data folder rule
    std::map<std::string, std::string> env = {{"QUORVEX_SIM_WARMUP_MS", "0"}};

    // Starts the process; waits (bounded) until it answers HTTP. False when it died.
    bool start(bool wait = true);
    // Waits (bounded) until the launched process answers HTTP; false when it died.
    bool waitReady();
    // Launches without waiting; returns the pid.
    pid_t launch();
    // Waits for the process to end; returns the exit status as waitpid gives it, -1 on time-out.
    int waitExit(int timeoutMs = 15000);
    bool running();
    void kill(int sig);

    // Calls a method; throws std::runtime_error with code and message on an RPC error.
    json call(const std::string& method, json params = json::array());
    // The raw reply.
    HttpReply raw(const std::string& method, json params = json::array());
    // Error code of a failing call (0 when it succeeded).
    int errorCode(const std::string& method, json params = json::array(), std::string* message = nullptr);

    void stop();

    const std::filesystem::path& dir() const { return dir_; }
    int port() const { return port_; }
    std::string user = "tester", password = "secret";
    std::string readLog() const;
    std::string stderrText() const;

private:
    std::filesystem::path dir_;
    int port_;
    bool cookie_;
    pid_t pid_ = -1;
    int exitStatus_ = 0;
    bool exited_ = false;
};

// Polls an async operation (bounded) until it succeeds or fails; returns its
// status entry, or null on time-out. seen collects every status it passed.
json waitOp(SimNode& n, const std::string& opid, std::set<std::string>* seen = nullptr);

struct RpcFailure : std::runtime_error {
    int code;
    RpcFailure(int c, const std::string& m) : std::runtime_error(m), code(c) {}
};

} // namespace quorvex::test::simnode
