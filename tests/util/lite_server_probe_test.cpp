// The light-wallet server probe against listeners on 127.0.0.1: a plain
// listener that accepts, a closed port, a TLS server with a self-signed
// certificate, and one that holds each connection without a word so a probe
// stays in progress while the test acts.
#include "util/lite_server_probe.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "loopback_listener.h"
#include "test_support.h"
#include "util/outside_url.h"

// Declared here so makeSelfSignedCertificate can hand this test process's own environment to the
// openssl child it spawns.
extern char** environ;

namespace quorvex::util {
namespace {

using namespace std::chrono_literals;

using Listener = test::LoopbackListener;

int closedPort() { return Listener::closedPort(); }

// Polls done every 5 ms until it returns true, and returns false once the deadline has passed.
// Callers wrap it in ASSERT or EXPECT, so a probe that never finishes fails the test instead of
// hanging it. With the default 20 s limit that is up to about 4000 polls.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Tests point every https address at a closed stand-in port; these reach
// their own listeners on 127.0.0.1 directly.
class LiteServerProbeTest : public ::testing::Test {
protected:
    // Clearing the base both before and after each test means a base set by one test, such as the
    // one that maps outside addresses to a local listener, cannot redirect the loopback URLs of a
    // later test in the same process.
    void SetUp() override { setSimWebBaseForTesting(""); }
    void TearDown() override { setSimWebBaseForTesting(""); }
};

// Waits, with waitFor's default limit, until the probe reports it is no longer running. The probe
// is captured by reference, so it must outlive the wait.
bool runToEnd(const LiteServerProbe& probe) { return waitFor([&] { return !probe.isRunning(); }); }

TEST_F(LiteServerProbeTest, AnAcceptingLoopbackServerIsReachable) {
    Listener open;
    LiteServerProbe probe;
    const std::string url = open.url("/path?x=1");
    probe.start({url});
    ASSERT_TRUE(runToEnd(probe));
    const auto results = probe.results();
    // Results are keyed by the exact string passed to start, path and query included.
    ASSERT_EQ(results.count(url), 1u);
    const LiteServerProbe::Result& r = results.at(url);
    EXPECT_TRUE(r.checked);
    EXPECT_TRUE(r.reachable);
    EXPECT_EQ(r.primaryIp, "127.0.0.1");
    // The TCP connect time; on loopback often below a millisecond.
    EXPECT_GE(r.latencyMs, 0);
    EXPECT_LT(r.latencyMs, 5000);
}

// A refused connect still yields a checked entry: not reachable, zero latency, no IP. The log line
// starts with host:port only, and the two checks at the end show that neither the user:pw part nor
// the path is written to the log.
TEST_F(LiteServerProbeTest, AClosedPortIsOfflineAndItsLogLineHoldsNoCredentials) {
    test::LogCapture log;
    const std::string hostPort = "127.0.0.1:" + std::to_string(closedPort());
    const std::string url = "http://user:pw@" + hostPort + "/secret-path";
    LiteServerProbe probe;
    probe.start({url});
    ASSERT_TRUE(runToEnd(probe));
    const LiteServerProbe::Result r = probe.results().at(url);
    EXPECT_TRUE(r.checked);
    EXPECT_FALSE(r.reachable);
    EXPECT_EQ(r.latencyMs, 0);
    EXPECT_TRUE(r.primaryIp.empty());
    // On failure this prints the first captured line, or nothing when no line was captured, so the
    // index never runs past an empty list.
    EXPECT_TRUE(log.hasPrefix("[lite-probe] " + hostPort + ": ")) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_FALSE(log.containsText("user:pw"));
    EXPECT_FALSE(log.containsText("secret-path"));
}

TEST_F(LiteServerProbeTest, OnlyWebSchemesAreTried) {
    test::LogCapture log;
    // A scheme other than http or https still gets a result entry, and that entry is marked
    // unreachable.
    const std::string url = "file:///etc/passwd";
    LiteServerProbe probe;
    probe.start({url});
    ASSERT_TRUE(runToEnd(probe));
    EXPECT_FALSE(probe.results().at(url).reachable);
}

// openssl req, run as a process of its own, for a certificate of the test's own.
bool makeSelfSignedCertificate(const std::string& cert, const std::string& key) {
    std::vector<std::string> args = {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                     "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"};
    std::vector<char*> argv;
    // argv points into the strings held in args, so args must stay alive until posix_spawnp
    // returns. The trailing nullptr ends the array, as exec-style calls require.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams go to /dev/null so openssl's progress text does not mix into the test
    // output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // Success requires that waitpid reaps this very child and that it exited normally with status
    // 0. An openssl killed by a signal counts as a failure.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(LiteServerProbeTest, ASelfSignedCertificateIsNotTrusted) {
    test::TempDir dir;
    const std::string cert = (dir.path() / "cert.pem").string();
    const std::string key = (dir.path() / "key.pem").string();
    // When openssl is missing or fails, the test is skipped rather than failed.
    if (!makeSelfSignedCertificate(cert, key)) GTEST_SKIP() << "the openssl command could not make a certificate";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    // Binding to any free loopback port first makes the port known before listen_after_bind runs
    // on the thread. The wait on is_running then keeps the probe from starting before the server
    // accepts connections.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    ASSERT_TRUE(waitFor([&] { return server.is_running(); }));

    test::LogCapture log;
    const std::string url = "https://127.0.0.1:" + std::to_string(port);
    LiteServerProbe probe;
    probe.start({url});
    const bool ended = runToEnd(probe);
    // The server is stopped and the thread joined before the ASSERT. An early return with a
    // joinable std::thread would call std::terminate when the thread object is destroyed.
    server.stop();
    serving.join();
    ASSERT_TRUE(ended);
    const LiteServerProbe::Result r = probe.results().at(url);
    EXPECT_TRUE(r.checked);
    // The TCP connect succeeds, but the untrusted certificate makes the probe count the server as
    // unreachable, and the log line still names host:port.
    EXPECT_FALSE(r.reachable);
    EXPECT_TRUE(log.hasPrefix("[lite-probe] 127.0.0.1:" + std::to_string(port) + ": "));
}

TEST_F(LiteServerProbeTest, ASecondStartLeavesOneWorkerOnTheSecondList) {
    Listener stall(400);  // holds each connection, so a TLS handshake waits
    Listener open;
    const std::string stalled = "https://127.0.0.1:" + std::to_string(stall.port());
    const std::vector<std::string> first = {stalled, open.url("/first-1"), open.url("/first-2")};
    LiteServerProbe probe;
    probe.start(first);
    // Waiting for one accept on the stalling listener ensures the first run is in the middle of
    // its first URL when start is called again.
    ASSERT_TRUE(waitFor([&] { return stall.accepted() == 1; }));
    EXPECT_TRUE(probe.isRunning());
    probe.start({open.url("/second")});
    ASSERT_TRUE(runToEnd(probe));
    const auto results = probe.results();
    // The stalled URL gets its entry, the two later URLs of the first list get none, and the
    // second list's URL is probed. One accept in total shows the stalled URL was not tried again.
    EXPECT_EQ(results.count(open.url("/first-1")), 0u) << "the first run stopped after its current URL";
    EXPECT_EQ(results.count(open.url("/first-2")), 0u);
    ASSERT_EQ(results.count(stalled), 1u);
    EXPECT_FALSE(results.at(stalled).reachable);
    ASSERT_EQ(results.count(open.url("/second")), 1u);
    EXPECT_TRUE(results.at(open.url("/second")).reachable);
    EXPECT_EQ(stall.accepted(), 1);
}

TEST_F(LiteServerProbeTest, ASecondRunKeepsOldResultsUntilOverwritten) {
    Listener stall(400);
    // Held by unique_ptr so the server can be destroyed partway through; the same URL then fails
    // on the second run.
    auto server = std::make_unique<Listener>();
    const std::string url = server->url();
    const std::string added = "http://127.0.0.1:" + std::to_string(closedPort()) + "/added";
    LiteServerProbe probe;
    probe.start({url});
    ASSERT_TRUE(runToEnd(probe));
    ASSERT_TRUE(probe.results().at(url).reachable);

    server.reset();  // the server goes away
    const std::string stalled = "https://127.0.0.1:" + std::to_string(stall.port());
    probe.start({stalled, url, added});
    ASSERT_TRUE(waitFor([&] { return stall.accepted() == 1; }));
    // While the first URL is probed, the old entry stands and the new URL has none.
    auto during = probe.results();
    EXPECT_TRUE(during.at(url).reachable);
    EXPECT_EQ(during.count(added), 0u);
    ASSERT_TRUE(runToEnd(probe));
    const auto after = probe.results();
    // After the run, the old reachable entry for url is replaced by the new unreachable result,
    // and added now has a checked entry.
    EXPECT_FALSE(after.at(url).reachable);
    EXPECT_TRUE(after.at(added).checked);
}

TEST_F(LiteServerProbeTest, OutsideServersGoThroughTheStandIn) {
    Listener standIn;
    setSimWebBaseForTesting(standIn.url());
    const std::string url = "https://lite.quorvex.example";
    LiteServerProbe probe;
    probe.start({url});
    ASSERT_TRUE(runToEnd(probe));
    const LiteServerProbe::Result r = probe.results().at(url);
    EXPECT_TRUE(r.reachable) << "mapped to the stand-in on 127.0.0.1";
    EXPECT_EQ(r.primaryIp, "127.0.0.1");
    EXPECT_TRUE(waitFor([&] { return standIn.accepted() == 1; }));
}

TEST_F(LiteServerProbeTest, DestructionStopsARun) {
    Listener stall(300);
    Listener open;
    {
        LiteServerProbe probe;
        probe.start({"https://127.0.0.1:" + std::to_string(stall.port()), open.url("/a"), open.url("/b")});
        ASSERT_TRUE(waitFor([&] { return stall.accepted() == 1; }));
    }
    EXPECT_EQ(open.accepted(), 0) << "nothing after the URL in progress";
}

TEST_F(LiteServerProbeTest, HostAndPortForDisplay) {
    // Scheme, userinfo, path, query and fragment are dropped. An explicit port and the IPv6
    // brackets are kept. Text without a scheme is taken as the host, and empty input gives an
    // empty result.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://lite.quorvex.example", "lite.quorvex.example"},
        {"lite.quorvex.example", "lite.quorvex.example"},
        {"https://user:pw@lite.quorvex.example:9067/path?q=1#f", "lite.quorvex.example:9067"},
        {"http://[::1]:9067/x", "[::1]:9067"},
        {"http://127.0.0.1:9067?x", "127.0.0.1:9067"},
        {"http://h#frag", "h"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(liteProbeHostPort(url), shown) << url;
}

}  // namespace
}  // namespace quorvex::util
