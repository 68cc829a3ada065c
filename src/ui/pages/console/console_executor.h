#pragma once
// The console's back end. The page never talks to the node itself: it runs
// lines, takes results, gets node, miner and program output, a status and
// help through a ConsoleCommandExecutor that the App hands it.
#include "daemon/embedded_daemon.h"
#include "ui/pages/console/console_store.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
class App;
namespace rpc {
class RPCClient;
class RPCWorker;
}  // namespace rpc
namespace wallet {
class ActivityLog;
}  // namespace wallet
namespace debug_gate {
enum class SecretKind : int;
}  // namespace debug_gate
}  // namespace quorvex

namespace quorvex::ui {

struct ConsoleCommandCategory;
struct ColorScheme;

// Which filter toggles the page offers for this executor.
struct ConsoleOutputFilters {
    bool daemonOutput = true;
    bool errorsOnly = true;
    bool rpcTrace = true;
    bool appOutput = true;
};

struct ConsoleStatusLine {
    std::string text;               // translated
    std::uint32_t colour = 0xffc8c8c8;  // ImGui byte order, alpha highest
    bool pulse = false;
};

using ConsoleEmit = std::function<void(const std::string& text, ConsoleChannel channel)>;

// One finished result as the page takes it.
struct ConsoleResult {
    std::string text;
    bool isError = false;
    // The node's answer to a command that reveals a secret of the wallet.
    bool secret = false;
};

class ConsoleCommandExecutor {
public:
    virtual ~ConsoleCommandExecutor() = default;
    virtual bool isConnected() const = 0;
    virtual bool isBusy() const = 0;
    virtual void submit(const std::string& line) = 0;
    // Takes the oldest finished result; false (arguments untouched) when none.
    virtual bool pollResult(std::string& text, bool& isError) = 0;
    // The same with its secret mark; an executor that marks none reveals none.
    virtual bool takeResult(ConsoleResult& result);
    // The wallet locked: a secret still waiting to be taken, or on its way
    // from the node, is never shown; a line of notice takes its place.
    virtual void forgetSecrets() {}
    virtual void drainOutput(const ConsoleEmit& emit) = 0;
    virtual bool isFullNode() const = 0;
    // Null when the executor offers no catalog.
    virtual const std::vector<ConsoleCommandCategory>* commandCatalog() const = 0;
    virtual ConsoleOutputFilters outputFilters() const = 0;
    virtual void printHelp(const ConsoleEmit& emit) = 0;
    virtual std::vector<ConsoleStatusLine> statusDetails() const = 0;
    virtual ConsoleStatusLine status() const = 0;
};

// What the full-node executor reads of the program: the App in the program
// (see FullNodeConsoleExecutor(App*)), a stand-in in tests. Main thread.
class FullNodeConsoleSource {
public:
    using OutputReader = std::function<void(const std::string& buffer)>;

    virtual ~FullNodeConsoleSource() = default;
    // The interactive lane; either may be null.
    virtual rpc::RPCClient* client() = 0;
    virtual rpc::RPCWorker* worker() = 0;
    // The client's connected flag; nothing without a client.
    virtual std::optional<bool> clientConnected();
    // The node process object's state; nothing without one.
    virtual std::optional<daemon::EmbeddedDaemon::State> nodeState() = 0;
    virtual std::string nodeLastError() = 0;
    // Runs reader over the node's captured output under its output lock;
    // nothing without a node object.
    virtual void readNodeOutput(const OutputReader& reader) = 0;
    // The pool miner's process runs.
    virtual bool minerRunning() = 0;
    virtual void readMinerOutput(const OutputReader& reader) = 0;
    virtual wallet::ActivityLog& activityLog() = 0;
    // The wallet picture says connected.
    virtual bool walletConnected() = 0;
    // A command that reveals a secret waits for the PIN or passphrase (an
    // encrypted wallet); none is asked for by default.
    virtual bool secretCheckNeeded() { return false; }
    // Puts that check in front of the user, warning of what the kind of
    // secret allows: answer(true) once it was passed, answer(false) when it
    // was given up. Without a check, never passed.
    virtual void askSecretCheck(debug_gate::SecretKind /*kind*/, std::function<void(bool passed)> answer) {
        answer(false);
    }
};

// ---- Rules of the full-node executor (pure) ----

// The new tail of a captured-output buffer past cursor; the cursor moves to
// the buffer's end, also when the buffer was trimmed below it.
std::string takeNewOutput(const std::string& buffer, std::uint64_t& cursor);
// Splits at '\n' and emits each non-empty piece with its channel.
void emitOutputLines(const std::string& text, ConsoleChannel (*classify)(const std::string&),
                     const ConsoleEmit& emit);
// Error for "[ERROR]", "error:" or "Error:", else Daemon.
ConsoleChannel classifyNodeOutputLine(const std::string& line);
// Error for "error", "ERROR" or "failed", else Success for "accepted", else Miner.
ConsoleChannel classifyMinerOutputLine(const std::string& line);
// An activity-log line: Error, Success or App by case-sensitive words.
ConsoleChannel classifyLiteLine(const std::string& line);
// The lines one change of the node's state prints (translated); last is -1
// before the first look.
std::vector<std::pair<std::string, ConsoleChannel>> nodeStateChangeLines(std::int32_t last,
                                                                         daemon::EmbeddedDaemon::State now,
                                                                         const std::string& lastError);
// Index of the first retained activity line to emit: everything for a cursor
// of -1, else the lines counted after the cursor that are still retained.
std::size_t firstActivityLineToEmit(std::int64_t cursor, std::uint64_t counter, std::size_t retained);
// Emits the activity lines appended since cursor (all retained ones for -1)
// by classifyLiteLine and moves the cursor to the log's counter.
void drainActivityLog(wallet::ActivityLog& log, std::int64_t& cursor, const ConsoleEmit& emit);
// The toolbar status: by the node's state while a node object exists, else
// "Running" while the wallet is connected, else the default line.
ConsoleStatusLine consoleNodeStatus(std::optional<daemon::EmbeddedDaemon::State> node, bool walletConnected,
                                    const ColorScheme& scheme);

class FullNodeConsoleExecutor final : public ConsoleCommandExecutor {
public:
    // The call-source label of typed commands.
    static constexpr const char* kCallSource = "Console tab / User command";

    // Reaches the node, the miner and the activity log through the App.
    explicit FullNodeConsoleExecutor(App* app);
    explicit FullNodeConsoleExecutor(std::unique_ptr<FullNodeConsoleSource> source);
    ~FullNodeConsoleExecutor() override;
    FullNodeConsoleExecutor(const FullNodeConsoleExecutor&) = delete;
    FullNodeConsoleExecutor& operator=(const FullNodeConsoleExecutor&) = delete;

    bool isConnected() const override;
    bool isBusy() const override;
    void submit(const std::string& line) override;
    bool pollResult(std::string& text, bool& isError) override;
    bool takeResult(ConsoleResult& result) override;
    void forgetSecrets() override;
    void drainOutput(const ConsoleEmit& emit) override;
    bool isFullNode() const override { return true; }
    const std::vector<ConsoleCommandCategory>* commandCatalog() const override;
    ConsoleOutputFilters outputFilters() const override { return {}; }
    void printHelp(const ConsoleEmit& emit) override;
    std::vector<ConsoleStatusLine> statusDetails() const override { return {}; }
    ConsoleStatusLine status() const override;

private:
    // A line that reveals a secret, waiting for the check; shared with the
    // check's answer, which finds no owner once the executor is gone.
    struct SecretCheck {
        FullNodeConsoleExecutor* owner = nullptr;
        std::string line;
        bool waiting = false;
    };

    // The line on its way to the node, connection permitting.
    void run(const std::string& line);
    void answerSecretCheck(bool passed);

    // Finished results, shared with the worker's callbacks so that a
    // callback arriving after the executor is gone finds nothing to write to.
    struct Results {
        std::atomic<std::int32_t> inFlight{0};
        std::mutex resultsMutex;
        std::deque<ConsoleResult> results;
        // Raised by every forgetSecrets (main thread): a secret answer to a
        // call posted before the last rise is not shown.
        std::uint64_t locks = 0;
    };

    void pushResult(std::string text, bool isError, bool secret = false);

    std::unique_ptr<FullNodeConsoleSource> source_;
    std::shared_ptr<Results> queue_;
    std::shared_ptr<SecretCheck> secretCheck_;
    std::uint64_t daemonCursor = 0;
    std::uint64_t minerCursor = 0;
    std::int32_t lastNodeState = -1;
    bool lastConnected = false;
    std::int64_t activityCursor = -1;
};

}  // namespace quorvex::ui
