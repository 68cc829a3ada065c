/*
 * Runs quorvexd as a child process for tests and speaks HTTP JSON-RPC to it through libcurl. A
 * SimNode picks a loopback port and writes QUORVEX.conf when constructed, launch forks and execs
 * the node with its output captured in stderr.txt, and running reaps the child without blocking
 * and caches its status. waitReady, waitExit, kill and the destructor all rely on that cached
 * state, so the pid is reaped only once. call wraps raw and httpPost and turns an RPC error into
 * RpcFailure, and errorCode and stop are built on call. runProgram serves one-shot tools, and
 * waitOp polls asynchronous operations.
 */
#include "sim_node_harness.h"

#include "test_support.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvex::test::simnode {

namespace fs = std::filesystem;

// Binding to port 0 lets the kernel choose an unused loopback port, which getsockname reads back.
// The socket is closed before returning, so the node has to bind the number itself later.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// /proc/self/exe names the running test program, so its folder is used when binDir() has no
// quorvexd. If the link cannot be read, binDir() is returned anyway.
fs::path programDir() {
    fs::path dir = binDir();
    if (fs::exists(dir / "quorvexd")) return dir;
    // The test programs are built into the same bin/ folder as the node.
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? dir : self.parent_path();
}

// stdout and stderr share one pipe, so output holds both streams interleaved. execv does no PATH
// search, so argv[0] must be a path. A failed exec shows up as exit code 127, the same as a
// program that returns 127.
int runProgram(const std::vector<std::string>& argv, std::string* output) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> av;
        for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        ::execv(av[0], av.data());
        _exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (output) *output = out;
    // For example, exit(3) gives 3, while death by SIGABRT gives -1, as does a failed pipe.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// This is libcurl's write callback. Returning the full byte count s*n accepts the chunk, and any
// other value makes curl abort the transfer.
static size_t collect(char* p, size_t s, size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(p, s * n);
    return s * n;
}

// status stays 0 whenever curl_easy_perform fails (refused, reset or past the 60-second limit),
// which is how callers tell "no reply" from an HTTP error. Bodies of 401 or 500 replies are still
// collected. NOPROXY "*" keeps proxy environment variables from rerouting loopback traffic, and
// withAuth false sends no credentials at all.
HttpReply httpPost(int port, const std::string& user, const std::string& password, const std::string& body,
                   bool withAuth, const std::string& host) {
    HttpReply r;
    CURL* c = curl_easy_init();
    std::string url = "http://" + host + ":" + std::to_string(port) + "/";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    struct curl_slist* h = curl_slist_append(nullptr, "Content-Type: text/plain");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    if (withAuth) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    }
    if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
    return r;
}

// The port is fixed at construction, so port() is valid before launch. user and password are
// declared before dir_, so they are already initialised when the body reads them. In cookie mode
// no credentials are written, which leaves the node to create .cookie.
SimNode::SimNode(fs::path dataDir, bool cookie) : dir_(std::move(dataDir)), port_(freePort()), cookie_(cookie) {
    fs::create_directories(dir_);
    std::string conf = "rpcport=" + std::to_string(port_) + "\n";
    if (!cookie_) conf = "rpcuser=" + user + "\nrpcpassword=" + password + "\n" + conf;
    writeFile(dir_ / "QUORVEX.conf", conf);
}

// Kills and reaps a child still running, so a failing test leaves neither a live node nor a
// zombie.
SimNode::~SimNode() {
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
}

// argv is the executable, then -datadir unless passDataDir is false, then args. The child
// overrides environment entries from env and sends stdout and stderr to a truncated, 0600
// stderr.txt; if that open fails, output stays on the inherited streams. Resetting exited_ allows
// a SimNode to be launched again after its process ended.
pid_t SimNode::launch() {
    std::string exe = (programDir() / "quorvexd").string();
    std::vector<std::string> argv = {exe};
    if (passDataDir) argv.push_back("-datadir=" + dir_.string());
    argv.insert(argv.end(), args.begin(), args.end());
    std::string errPath = (dir_ / "stderr.txt").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::dup2(fd, 1);
        }
        std::vector<char*> av;
        for (auto& a : argv) av.push_back(a.data());
        av.push_back(nullptr);
        ::execv(exe.c_str(), av.data());
        // stderr is stderr.txt by now, so stderrText() shows why exec failed.
        std::fprintf(stderr, "cannot run %s: %s\n", exe.c_str(), std::strerror(errno));
        _exit(127);
    }
    pid_ = pid;
    exited_ = false;
    return pid;
}

// A pid can be waited for only once. After the reap, the raw status is kept in exitStatus_ and
// later calls return false without calling waitpid again.
bool SimNode::running() {
    if (pid_ <= 0 || exited_) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        exited_ = true;
        exitStatus_ = st;
        return false;
    }
    return true;
}

bool SimNode::start(bool wait) {
    launch();
    return wait ? waitReady() : true;
}

// Polls every 20 ms for up to 20 seconds. In cookie mode, .cookie is re-read each round and split
// at its first colon into user and password, and no HTTP attempt is made until it has a colon. Any
// HTTP status counts as ready, including 401, 500 and warm-up errors.
bool SimNode::waitReady() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!running()) {
            std::fprintf(stderr, "quorvexd ended early (status %d): %s\n", exitStatus_, stderrText().c_str());
            return false;
        }
        if (cookie_) {
            std::string c = readFile(dir_ / ".cookie");
            auto colon = c.find(':');
            if (colon == std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            user = c.substr(0, colon);
            password = c.substr(colon + 1);
        }
        HttpReply r = httpPost(port_, user, password, R"({"id":1,"method":"getblockcount","params":[]})");
        if (r.status != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Returns the raw waitpid status, to be decoded with WIFEXITED/WEXITSTATUS, or -1 when the
// deadline passes with the child still running.
int SimNode::waitExit(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!running()) return exitStatus_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void SimNode::kill(int sig) {
    if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

HttpReply SimNode::raw(const std::string& method, json params) {
    json req = {{"id", "Corvalune"}, {"jsonrpc", "1.0"}, {"method", method}, {"params", params}};
    return httpPost(port_, user, password, req.dump());
}

// There are three ways to fail. No connection or a body that is not a JSON object raises
// std::runtime_error, and a non-null error raises RpcFailure with code 0 if none is given. HTTP
// 500 replies carry JSON, so they end up as RpcFailure. A reply without result yields null.
json SimNode::call(const std::string& method, json params) {
    HttpReply r = raw(method, std::move(params));
    if (r.status == 0) throw std::runtime_error("no connection for " + method);
    json d = r.doc();
    if (!d.is_object()) throw std::runtime_error("bad body for " + method + ": " + r.body);
    if (!d["error"].is_null())
        throw RpcFailure(d["error"].value("code", 0), d["error"].value("message", std::string()));
    return d["result"];
}

// Only RpcFailure is caught, so connection and body failures still propagate as
// std::runtime_error.
int SimNode::errorCode(const std::string& method, json params, std::string* message) {
    try {
        call(method, std::move(params));
        return 0;
    } catch (const RpcFailure& e) {
        if (message) *message = e.what();
        return e.code;
    }
}

// Errors from stop are swallowed because the node may drop the connection without answering. If it
// has not exited within waitExit's default 15 s, nothing more is done here and the destructor's
// SIGKILL remains.
void SimNode::stop() {
    if (!running()) return;
    try {
        call("stop");
    } catch (...) {
    }
    waitExit();
}

std::string SimNode::readLog() const { return readFile(dir_ / "debug.log"); }
std::string SimNode::stderrText() const { return readFile(dir_ / "stderr.txt"); }

// Polls every 5 ms for up to 20 seconds. Replies are used only when they hold exactly one entry,
// and any status other than success or failed keeps the loop going.
json waitOp(SimNode& n, const std::string& opid, std::set<std::string>* seen) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        json st = n.call("z_getoperationstatus", {json::array({opid})});
        if (st.size() == 1) {
            std::string s = st[0]["status"];
            if (seen) seen->insert(s);
            if (s == "success" || s == "failed") return st[0];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return json();
}

} // namespace quorvex::test::simnode
