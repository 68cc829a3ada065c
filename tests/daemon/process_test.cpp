// The node process with the simulated node on private ports and data folders.
#include "daemon/embedded_daemon.h"
#include "node_test_support.h"
#include "rpc/rpc_client.h"
#include "util/logger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using quorvex::daemon::EmbeddedDaemon;
using State = EmbeddedDaemon::State;
namespace fs = std::filesystem;
namespace qt = quorvex::test;

namespace {

class NodeProcess : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        dataDir_ = home_.path() / "node";
        fs::create_directories(dataDir_);
        port_ = qt::freeLoopbackPort();
    }

    // An isolated object: it never looks at other node processes or at 21769.
    void prepare(EmbeddedDaemon& d) {
        d.setIsolated(true);
        d.setIsolatedDataDir(dataDir_.string());
        d.setExtraArguments({"-rpcport=" + std::to_string(port_), "-rpcuser=tester", "-rpcpassword=secret-pw",
                             "-simcontrol=1"});
        d.setStateCallback([this](State s, const std::string& m) {
            std::lock_guard<std::mutex> guard(lock_);
            states_.push_back(s);
            messages_.push_back(m);
        });
    }

    bool waitForOutput(EmbeddedDaemon& d, const std::string& text) {
        return qt::waitUntil([&] { return d.getOutput().find(text) != std::string::npos; });
    }

    std::string bindingLine() const { return "Binding RPC on address 127.0.0.1 port " + std::to_string(port_); }

    void connect(quorvex::rpc::RPCClient& client) {
        ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(port_), "tester", "secret-pw"));
    }

    std::vector<State> states() {
        std::lock_guard<std::mutex> guard(lock_);
        return states_;
    }
    std::vector<std::string> messages() {
        std::lock_guard<std::mutex> guard(lock_);
        return messages_;
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    fs::path dataDir_;
    int port_ = 0;
    std::mutex lock_;
    std::vector<State> states_;
    std::vector<std::string> messages_;
};

} // namespace

TEST_F(NodeProcess, LaunchesWatchesAndStops) {
    qt::writeFile(dataDir_ / "debug.log", "line written before the launch\n");
    // An open descriptor without close-on-exec must not reach the node.
    const fs::path marker = home_.path() / "marker-file";
    qt::writeFile(marker, "m");
    int inheritable = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(inheritable, 0);

    EmbeddedDaemon d;
    prepare(d);
    ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    ::close(inheritable);
    EXPECT_EQ(d.getState(), State::Running);
    EXPECT_TRUE(d.isRunning());
    const pid_t pid = d.processId();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForOutput(d, bindingLine()));
    EXPECT_EQ(d.getOutput().find("line written before the launch"), std::string::npos);
    EXPECT_EQ(d.lastTailPath(), (dataDir_ / "debug.log").string());

    const std::string procDir = "/proc/" + std::to_string(pid);
    for (int fd : {0, 1, 2}) EXPECT_EQ(qt::linkTarget(procDir + "/fd/" + std::to_string(fd)), "/dev/null") << fd;
    for (const auto& entry : fs::directory_iterator(procDir + "/fd"))
        EXPECT_NE(qt::linkTarget(entry.path().string()), marker.string());
    EXPECT_EQ(fs::canonical(qt::linkTarget(procDir + "/cwd")), fs::canonical(qt::binDir()));
    EXPECT_GT(d.getMemoryUsageMB(), 0.0);

    const std::string cmd = d.lastCommandLine();
    EXPECT_EQ(cmd.rfind("\"" + qt::nodeProgram().string() + "\" -tls=only -clientname=Corvalune", 0), 0u) << cmd;
    EXPECT_NE(cmd.find(" -datadir=" + dataDir_.string() + " -rpcport="), std::string::npos) << cmd;

    // Starting again while it runs launches nothing.
    EXPECT_TRUE(d.start(qt::nodeProgram().string()));
    EXPECT_EQ(d.processId(), pid);

    // The App's order: the stop is marked before the RPC stop goes out, so a
    // node that is gone before stop() runs is no crash.
    d.markStopRequested();
    quorvex::rpc::RPCClient client;
    connect(client);
    client.call("stop", nlohmann::json::array());
    client.disconnect();
    d.stop(20000);

    EXPECT_EQ(d.getState(), State::Stopped);
    EXPECT_FALSE(d.isRunning());
    EXPECT_EQ(d.getCrashCount(), 0);
    EXPECT_TRUE(qt::processGone(pid));  // reaped, not a zombie
    EXPECT_NE(d.getOutput().find("Shutdown: done"), std::string::npos);
    // Whether the monitor saw the exit before stop() ran is a race: the node
    // may pass through Stopped once more, but never through Error.
    const std::vector<State> seen = states();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], State::Starting);
    EXPECT_EQ(seen[1], State::Running);
    EXPECT_NE(std::find(seen.begin(), seen.end(), State::Stopping), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), State::Error), seen.end());
    EXPECT_EQ(seen.back(), State::Stopped);
    EXPECT_EQ(messages().front(), "Looking for quorvexd binary...");
    EXPECT_EQ(messages().back(), "quorvexd stopped");
}

TEST_F(NodeProcess, ReportsACrashWithItsExitHint) {
    struct Case {
        const char* how;
        std::string hint;
    };
    const std::vector<Case> cases = {
        {"3", "exit code: 3"},
        {"abort", "SIGABRT (signal 6)"},
    };
    for (const auto& c : cases) {
        qt::ScopedEnv crash("QUORVEX_SIM_CRASH_MS", "0");
        qt::ScopedEnv code("QUORVEX_SIM_CRASH_CODE", c.how);
        qt::ScopedEnv line("QUORVEX_SIM_CRASH_LOG", "simulated fatal error: disk on fire");
        EmbeddedDaemon d;
        prepare(d);
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
        ASSERT_TRUE(qt::waitUntil([&] { return d.getState() == State::Error; }));
        const std::string report = d.getLastError();
        EXPECT_EQ(report.rfind("quorvexd exited unexpectedly (" + c.hint, 0), 0u) << report;
        EXPECT_NE(report.find("\n\nLaunch details:\n  Binary: " + qt::nodeProgram().string() + "\n  Working dir: " +
                              qt::binDir().string() + "\n  Command: \""),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("\n  Binary size: " + std::to_string(fs::file_size(qt::nodeProgram())) + " bytes"),
                  std::string::npos);
        EXPECT_NE(report.find("\n  debug.log new bytes: "), std::string::npos);
        EXPECT_NE(report.find("\n\nDaemon output:\n"), std::string::npos);
        EXPECT_NE(report.find("disk on fire"), std::string::npos);
        EXPECT_EQ(d.getCrashCount(), 1);
        EXPECT_FALSE(d.isRunning());
        EXPECT_EQ(states().back(), State::Error);
        EXPECT_EQ(messages().back(), report);

        d.stop(1000);
        EXPECT_EQ(d.getState(), State::Stopped);
        EXPECT_EQ(d.getCrashCount(), 1);
        EXPECT_EQ(d.getLastError(), report);  // kept after the stop
        std::lock_guard<std::mutex> guard(lock_);
        states_.clear();
        messages_.clear();
    }
}

TEST_F(NodeProcess, StartsAgainAfterACrash) {
    EmbeddedDaemon d;
    prepare(d);
    {
        qt::ScopedEnv crash("QUORVEX_SIM_CRASH_MS", "0");
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
        ASSERT_TRUE(qt::waitUntil([&] { return d.getState() == State::Error; }));
    }
    // Relaunch from Error without a stop in between: the new process is watched too.
    prepare(d);
    ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    const pid_t pid = d.processId();
    ASSERT_TRUE(waitForOutput(d, bindingLine()));
    {
        quorvex::rpc::RPCClient client;
        connect(client);
        client.call("sim_crash", nlohmann::json::array({0, 0, "simulated fatal error"}));
    }
    // The monitor notices the exit; unasked and unannounced, even exit code 0 is a crash.
    ASSERT_TRUE(qt::waitUntil([&] { return !d.isRunning(); }));
    EXPECT_TRUE(qt::waitUntil([&] { return qt::processGone(pid); }));
    EXPECT_TRUE(qt::waitUntil([&] { return d.getCrashCount() == 2; })) << d.getCrashCount();
    EXPECT_TRUE(qt::waitUntil([&] { return d.getState() == State::Error; }));
    EXPECT_EQ(d.getLastError().rfind("quorvexd exited unexpectedly (exit code: 0)", 0), 0u) << d.getLastError();
    d.stop(1000);
    EXPECT_EQ(d.getState(), State::Stopped);
}

// A node that shuts itself down in order and says so (stopped over RPC by
// someone else, after encrypting its wallet, on a signal) did not crash.
TEST_F(NodeProcess, AShutdownTheNodeAnnouncedIsNoCrash) {
    const std::vector<std::string> ways = {"rpc stop", "encryptwallet", "SIGTERM"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        EmbeddedDaemon d;
        prepare(d);
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
        const pid_t pid = d.processId();
        ASSERT_TRUE(waitForOutput(d, bindingLine()));
        if (way == "SIGTERM") {
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
        } else {
            quorvex::rpc::RPCClient client;
            connect(client);
            if (way == "rpc stop") client.call("stop", nlohmann::json::array());
            else client.call("encryptwallet", nlohmann::json::array({"correct horse battery"}));
        }
        ASSERT_TRUE(qt::waitUntil([&] { return d.getState() == State::Stopped; }));
        EXPECT_TRUE(qt::processGone(pid));
        EXPECT_EQ(d.getCrashCount(), 0);
        EXPECT_EQ(d.getLastError(), "");
        const std::vector<State> seen = states();
        EXPECT_EQ(std::find(seen.begin(), seen.end(), State::Error), seen.end());

        // Free to launch again at once.
        prepare(d);
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
        EXPECT_NE(d.processId(), pid);
        d.stop(0);
        std::lock_guard<std::mutex> guard(lock_);
        states_.clear();
        messages_.clear();
    }
}

// The caller announces its stop before it sends the RPC stop: whether the
// node answers first or is gone before its answer, the exit is no crash, and
// the object is free to launch again without a stop() in between.
TEST_F(NodeProcess, AnAnnouncedStopIsNoCrash) {
    for (const char* abrupt : {"0", "1"}) {
        SCOPED_TRACE(std::string("abrupt stop ") + abrupt);
        qt::ScopedEnv mode("QUORVEX_SIM_ABRUPT_STOP", abrupt);
        EmbeddedDaemon d;
        prepare(d);
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
        const pid_t pid = d.processId();
        ASSERT_TRUE(waitForOutput(d, bindingLine()));
        d.markStopRequested();
        {
            quorvex::rpc::RPCClient client;
            connect(client);
            try {
                client.call("stop", nlohmann::json::array());
            } catch (const std::exception&) {
                // the abrupt node never answers
            }
        }
        ASSERT_TRUE(qt::waitUntil([&] { return d.getState() == State::Stopped; }));
        EXPECT_TRUE(qt::processGone(pid));
        EXPECT_EQ(d.getCrashCount(), 0);
        EXPECT_EQ(d.getLastError(), "");

        prepare(d);
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
        EXPECT_NE(d.processId(), pid);
        d.stop(5000);
        EXPECT_EQ(d.getCrashCount(), 0);
    }
}

namespace {

// The process has ended: gone, or a zombie its parent has not reaped yet.
bool processEnded(pid_t pid) {
    if (qt::processGone(pid)) return true;
    const std::string stat = qt::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// Holds the object's output lock from a thread of its own until released:
// the monitor stops at its next output step, which may fall between a node's
// exit and the report of that exit.
class OutputHold {
public:
    explicit OutputHold(EmbeddedDaemon& d)
        : thread_([this, &d] {
              d.withOutput([this](const std::string&) {
                  std::unique_lock<std::mutex> lock(mu_);
                  held_ = true;
                  cv_.notify_all();
                  cv_.wait(lock, [this] { return released_; });
              });
          }) {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [this] { return held_; });
    }
    ~OutputHold() { release(); }
    OutputHold(const OutputHold&) = delete;
    OutputHold& operator=(const OutputHold&) = delete;

    void release() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            released_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;
};

} // namespace

// The node is gone a moment before its monitor reports the exit. A start in
// that moment waits for the report and launches a new node; it never takes
// the ended one for running.
TEST_F(NodeProcess, AStartRightAfterTheNodeEndedLaunchesANewOne) {
    EmbeddedDaemon d;
    prepare(d);
    OutputHold hold(d);
    {
        qt::ScopedEnv crash("QUORVEX_SIM_CRASH_MS", "0");
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    }
    const pid_t first = d.processId();
    ASSERT_TRUE(qt::waitUntil([&] { return processEnded(first); }));
    EXPECT_FALSE(d.isRunning());
    EXPECT_EQ(d.getState(), State::Running) << "the exit is not reported yet";

    prepare(d);
    auto again = std::async(std::launch::async, [&d] { return d.start(qt::nodeProgram().string()); });
    EXPECT_EQ(again.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the start went ahead of the old node's report";
    hold.release();
    ASSERT_TRUE(again.get());
    EXPECT_NE(d.processId(), first);
    EXPECT_EQ(d.getCrashCount(), 1);
    ASSERT_TRUE(waitForOutput(d, bindingLine()));
    EXPECT_TRUE(d.isRunning());
    const std::vector<State> seen = states();
    EXPECT_EQ(seen, (std::vector<State>{State::Starting, State::Running, State::Error, State::Starting, State::Running}));
    d.stop(0);
}

// Whether an exit was wanted depends on when it happened: a node that ended
// before anyone asked it to stop crashed, however late its report comes.
TEST_F(NodeProcess, AnExitBeforeTheStopRequestIsACrash) {
    EmbeddedDaemon d;
    prepare(d);
    OutputHold hold(d);
    {
        qt::ScopedEnv crash("QUORVEX_SIM_CRASH_MS", "0");
        qt::ScopedEnv code("QUORVEX_SIM_CRASH_CODE", "7");
        ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    }
    const pid_t pid = d.processId();
    ASSERT_TRUE(qt::waitUntil([&] { return processEnded(pid); }));
    d.markStopRequested();
    hold.release();
    ASSERT_TRUE(qt::waitUntil([&] { return d.getState() == State::Error; }));
    EXPECT_EQ(d.getCrashCount(), 1);
    EXPECT_EQ(d.getLastError().rfind("quorvexd exited unexpectedly (exit code: 7)", 0), 0u) << d.getLastError();
    d.stop(1000);
    EXPECT_EQ(d.getLastError().rfind("quorvexd exited unexpectedly (exit code: 7)", 0), 0u);
}

TEST_F(NodeProcess, NodeIgnoringStopIsTerminatedThenKilled) {
    qt::ScopedEnv ignore("QUORVEX_SIM_IGNORE_STOP", "2");
    EmbeddedDaemon d;
    prepare(d);
    ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    const pid_t pid = d.processId();
    ASSERT_TRUE(waitForOutput(d, bindingLine()));
    {
        quorvex::rpc::RPCClient client;
        connect(client);
        client.call("stop", nlohmann::json::array());  // answered, ignored
    }
    qt::LogCapture log;
    d.stop(300);
    EXPECT_TRUE(log.contains("Waiting up to 300 ms for tracked daemon process to exit..."));
    EXPECT_TRUE(log.contains("Timeout \xE2\x80\x94 forcing daemon termination..."));
    EXPECT_EQ(d.getState(), State::Stopped);
    EXPECT_EQ(d.getCrashCount(), 0);  // an exit that stop caused is no crash
    EXPECT_FALSE(d.isRunning());
    EXPECT_TRUE(qt::processGone(pid));
    // The polite signal came first; the node shrugged it off.
    EXPECT_NE(d.getOutput().find("Received signal 15 (ignored)"), std::string::npos);
}

TEST_F(NodeProcess, ShrunkDebugLogIsReadFromItsStart) {
    EmbeddedDaemon d;
    prepare(d);
    ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    ASSERT_TRUE(waitForOutput(d, bindingLine()));
    fs::resize_file(dataDir_ / "debug.log", 0);
    quorvex::rpc::RPCClient client;
    connect(client);
    client.call("sim_log", nlohmann::json::array({"after the log was replaced"}));
    EXPECT_TRUE(waitForOutput(d, "after the log was replaced"));
    client.call("stop", nlohmann::json::array());
    client.disconnect();
    d.stop(20000);
    EXPECT_EQ(d.getCrashCount(), 0);
}

// The node's lines reach our log (verbose) one entry each: a line that a
// read found half written waits for its end, and lines of the node itself
// written meanwhile come out whole around it.
TEST_F(NodeProcess, NodeLinesReachTheLogWhole) {
    EmbeddedDaemon d;
    prepare(d);
    ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    ASSERT_TRUE(waitForOutput(d, bindingLine()));
    quorvex::rpc::RPCClient client;
    connect(client);
    client.call("sim_log", nlohmann::json::array({"before"}));
    ASSERT_TRUE(waitForOutput(d, "before"));

    auto& logger = quorvex::util::Logger::instance();
    const bool wasVerbose = logger.verbose;
    logger.verbose = true;
    std::vector<std::string> entries;
    std::mutex entriesLock;
    const int listener = logger.addListener([&](const std::string& m) {
        if (m.rfind("[quorvexd] ", 0) != 0) return;
        std::lock_guard<std::mutex> guard(entriesLock);
        entries.push_back(m);
    });
    const auto appendToLog = [&](const std::string& text) {
        std::FILE* f = std::fopen((dataDir_ / "debug.log").c_str(), "a");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    appendToLog("2024-01-01 00:00:00 Typo");
    ASSERT_TRUE(waitForOutput(d, " Typo"));  // read while half written
    client.call("sim_log", nlohmann::json::array({"the node's own line"}));
    ASSERT_TRUE(waitForOutput(d, "the node's own line"));
    appendToLog("graphy: font loader = FreeType\n");
    ASSERT_TRUE(waitForOutput(d, "FreeType"));
    client.call("sim_log", nlohmann::json::array({"after"}));
    ASSERT_TRUE(waitForOutput(d, "after"));
    ASSERT_TRUE(qt::waitUntil([&] {
        std::lock_guard<std::mutex> guard(entriesLock);
        return !entries.empty() && entries.back().find(" after") != std::string::npos;
    }));
    logger.removeListener(listener);
    logger.verbose = wasVerbose;

    // The half-written line and the node's line met in the file; in our log
    // each entry is a line of the file, none cut at a read.
    std::vector<std::string> fileLines;
    {
        const std::string text = qt::readFile(dataDir_ / "debug.log");
        std::size_t start = text.find(" Typo");
        start = text.rfind('\n', start) + 1;
        for (std::size_t end = text.find('\n', start); end != std::string::npos; end = text.find('\n', start)) {
            fileLines.push_back("[quorvexd] " + text.substr(start, end - start));
            start = end + 1;
        }
    }
    std::lock_guard<std::mutex> guard(entriesLock);
    const auto first =
        std::find_if(entries.begin(), entries.end(), [](const std::string& e) { return e.find(" Typo") != std::string::npos; });
    EXPECT_EQ(std::vector<std::string>(first, entries.end()), fileLines);
    for (const std::string& e : entries) EXPECT_EQ(e.find('\n'), std::string::npos) << e;

    client.call("stop", nlohmann::json::array());
    client.disconnect();
    d.stop(20000);
}

TEST_F(NodeProcess, MissingOrUnrunnableProgram) {
    {
        EmbeddedDaemon d;
        prepare(d);
        d.setRescanOnNextStart(true);
        EXPECT_FALSE(d.start((home_.path() / "no-such-quorvexd").string()));
        EXPECT_EQ(d.getState(), State::Error);
        EXPECT_EQ(d.getLastError(),
                  "quorvexd binary not found.\n\nTo use embedded daemon, place quorvexd in the same directory as the "
                  "wallet.\n\nAlternatively, start quorvexd manually and the wallet will connect to it.");
        EXPECT_TRUE(d.isRescanOnNextStart());  // a start that stopped early leaves it armed
    }
    {
        const fs::path notExecutable = home_.path() / "quorvexd";
        qt::writeFile(notExecutable, "not a program");
        fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
        EmbeddedDaemon d;
        prepare(d);
        EXPECT_FALSE(d.start(notExecutable.string()));
        EXPECT_EQ(d.getState(), State::Error);
        EXPECT_EQ(d.getLastError(), "posix_spawn failed with error 13: Permission denied");
        EXPECT_FALSE(d.isRunning());
    }
}

TEST_F(NodeProcess, StopWithoutAProcess) {
    {
        qt::LogCapture log;
        EmbeddedDaemon d;
        d.stop(0);
        EXPECT_TRUE(log.contains("No quorvexd process found \xE2\x80\x94 daemon may have already exited"));
        EXPECT_EQ(d.getState(), State::Stopped);
    }
    {
        qt::LogCapture log;
        EmbeddedDaemon d;
        d.setIsolated(true);
        d.stop(0);
        EXPECT_FALSE(log.contains("No quorvexd process found"));
        EXPECT_EQ(d.getState(), State::Stopped);
    }
}

// A program that merely carries the node's name is never taken for our node,
// even when it runs on the main node's data folder.
TEST_F(NodeProcess, SameNamedForeignProgramIsLeftAlone) {
    const fs::path copyDir = home_.path() / "elsewhere";
    fs::create_directories(copyDir);
    const fs::path copy = copyDir / "quorvexd";
    fs::copy_file(qt::nodeProgram(), copy);
    const std::string portArg = "-rpcport=" + std::to_string(port_);
    std::vector<char*> argv = {const_cast<char*>(copy.c_str()), const_cast<char*>(portArg.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t foreign = 0;
    ASSERT_EQ(::posix_spawn(&foreign, copy.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const fs::path mainLog = fs::path(home_.path()) / ".config/Velmora/QUORVEX/debug.log";
    ASSERT_TRUE(qt::waitUntil([&] {
        return fs::exists(mainLog) && qt::readFile(mainLog).find("Binding RPC") != std::string::npos;
    }));

    EXPECT_EQ(EmbeddedDaemon::findDaemonProcessId(), 0u);
    {
        qt::LogCapture log;
        EmbeddedDaemon d;
        d.stop(0);
        EXPECT_TRUE(log.contains("No quorvexd process found"));
    }
    EXPECT_EQ(::kill(foreign, 0), 0);  // still running

    ::kill(foreign, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(foreign, &status, 0), foreign);
}

TEST(NodePorts, ProbeAndOwnerOfAFreePort) {
    int port = qt::freeLoopbackPort();
    EXPECT_FALSE(EmbeddedDaemon::probeLocalPort(port));
    EXPECT_EQ(EmbeddedDaemon::describePortOwner(port), "unknown (no PID found for port " + std::to_string(port) + ")");
    qt::Listener listener(AF_INET, port);
    ASSERT_TRUE(listener.ok());
    EXPECT_TRUE(EmbeddedDaemon::isPortInUse(port));
    EXPECT_EQ(EmbeddedDaemon::describePortOwner(port),
              "PID " + std::to_string(::getpid()) + " (" + quorvex::test::readFile("/proc/self/comm").substr(
                  0, quorvex::test::readFile("/proc/self/comm").size() - 1) + ")");
    EXPECT_FALSE(EmbeddedDaemon::probeLocalPort(0));
    EXPECT_FALSE(EmbeddedDaemon::probeLocalPort(70000));
}
