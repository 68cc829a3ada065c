/*
 * Runs typed console lines against the node over the interactive RPC lane. It also gathers what
 * the console page shows beside them: node and miner output, activity-log lines, state-change
 * notices, a status line and help. submit checks the connection and holds a secret-revealing line
 * until the secret check answers. run then parses the line and calls the node, either directly or
 * through the worker, whose main-thread callback queues the result. Results sit in a mutex-guarded
 * deque that callbacks reach only by weak pointer. drainOutput is polled and keeps one cursor per
 * output source, so each line is emitted once.
 */
#include "ui/pages/console/console_executor.h"

#include "app/app.h"
#include "app/debug_gate.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "ui/pages/console/console_command_line.h"
#include "ui/pages/console/console_commands.h"
#include "ui/theme/color_scheme.h"
#include "wallet/activity_log.h"

#include <exception>
#include <string_view>

namespace quorvex::ui {

namespace {

using State = daemon::EmbeddedDaemon::State;

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// A plain case-sensitive substring test, which is why the classifiers below list "Error" and
// "error" separately.
bool contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

constexpr std::uint32_t kStoppedColour = 0xff969696;

// The program's side of the executor.
class AppConsoleSource final : public FullNodeConsoleSource {
public:
    // app_ is dereferenced unchecked by every method, so app must be non-null for as long as the
    // source is used.
    explicit AppConsoleSource(App* app) : app_(app) {}

    rpc::RPCClient* client() override { return app_->interactiveRpc(); }
    rpc::RPCWorker* worker() override { return app_->interactiveWorker(); }

    // Returning nothing when no daemon object exists is how status() and drainOutput tell "no
    // node" apart from a node that is Stopped.
    std::optional<State> nodeState() override {
        const daemon::EmbeddedDaemon* node = app_->embeddedDaemon();
        if (!node) return std::nullopt;
        return node->getState();
    }
    std::string nodeLastError() override {
        const daemon::EmbeddedDaemon* node = app_->embeddedDaemon();
        return node ? node->getLastError() : std::string();
    }
    void readNodeOutput(const OutputReader& reader) override {
        // Without a daemon object the reader never runs, so the caller's tail stays empty.
        if (const daemon::EmbeddedDaemon* node = app_->embeddedDaemon()) node->withOutput(reader);
    }

    bool minerRunning() override { return app_->isPoolMinerRunning(); }
    void readMinerOutput(const OutputReader& reader) override {
        if (const daemon::XmrigManager* miner = app_->xmrigManager()) miner->withOutput(reader);
    }

    wallet::ActivityLog& activityLog() override { return wallet::ActivityLog::instance(); }

    bool walletConnected() override { return app_->walletState.connected; }

    bool secretCheckNeeded() override { return debug_gate::asksBeforeSecret(app_->walletState.encrypted); }
    // Both the pass and the give-up callbacks hold a copy of answer, so whichever one fires
    // reports true or false to the executor.
    void askSecretCheck(debug_gate::SecretKind kind, std::function<void(bool passed)> answer) override {
        app_->openGuardedSecret(
            debug_gate::Secret::ConsoleCommand, kind, [answer] { answer(true); }, [answer] { answer(false); });
    }

private:
    App* app_;
};

// One typed command on its way to the node. Its copies of what was typed are
// wiped whenever it goes: after the call, or unrun when the worker stops.
struct ConsoleCall {
    std::string method;
    nlohmann::json params;
    // Runs when the last shared owner drops it: right after the call on the worker thread, or when
    // an unrun posted task is destroyed.
    ~ConsoleCall() {
        rpc::wipeString(method);
        rpc::wipeJsonStrings(params);
    }
};

// The call under the console's label; an error's text becomes the result.
std::pair<std::string, bool> runCall(rpc::RPCClient& client, const ConsoleCall& call) {
    // The label lives for this scope, so the call is tagged with kCallSource only while
    // callOrdered runs. Every exception is caught, so a worker task never throws; a thrown
    // exception's what() text comes back with the error flag set.
    rpc::ScopedCallSource label(FullNodeConsoleExecutor::kCallSource);
    try {
        return {client.callOrdered(call.method, call.params), false};
    } catch (const std::exception& e) {
        return {e.what(), true};
    } catch (...) {
        return {"Unknown error", true};
    }
}

// What stands where a secret was, once the wallet locked.
const char* secretGoneNotice() { return tr("console_secret_removed_on_lock"); }

}  // namespace

// Adapts pollResult for executors that only implement it; secret is always false, so such
// executors never mark an answer as secret.
bool ConsoleCommandExecutor::takeResult(ConsoleResult& result) {
    std::string text;
    bool isError = false;
    if (!pollResult(text, isError)) return false;
    result.text = std::move(text);
    result.isError = isError;
    result.secret = false;
    return true;
}

// Nothing without a client, so callers can use value_or(false) or skip the connection notices
// entirely.
std::optional<bool> FullNodeConsoleSource::clientConnected() {
    const rpc::RPCClient* c = client();
    if (!c) return std::nullopt;
    return c->isConnected();
}

// ---- Rules ----

std::string takeNewOutput(const std::string& buffer, std::uint64_t& cursor) {
    std::string tail;
    // For example, a 10-byte buffer with cursor 4 yields bytes 4 to 9 and cursor 10. A cursor at
    // or past the end yields nothing, and the cursor drops back to the buffer size so that later
    // appends are read.
    if (cursor < buffer.size()) tail.assign(buffer, static_cast<std::size_t>(cursor), std::string::npos);
    cursor = buffer.size();
    return tail;
}

void emitOutputLines(const std::string& text, ConsoleChannel (*classify)(const std::string&),
                     const ConsoleEmit& emit) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Empty pieces are skipped, so "a\n\nb\n" emits "a" and "b". A final piece without '\n' is
        // still emitted, and a '\r' stays on its line.
        if (end > start) {
            std::string line = text.substr(start, end - start);
            const ConsoleChannel channel = classify(line);
            emit(line, channel);
        }
        start = end + 1;
    }
}

ConsoleChannel classifyNodeOutputLine(const std::string& line) {
    if (contains(line, "[ERROR]") || contains(line, "error:") || contains(line, "Error:")) return ConsoleChannel::Error;
    return ConsoleChannel::Daemon;
}

ConsoleChannel classifyMinerOutputLine(const std::string& line) {
    // Errors are tested first, so a line containing both "accepted" and "failed" is an Error.
    if (contains(line, "error") || contains(line, "ERROR") || contains(line, "failed")) return ConsoleChannel::Error;
    if (contains(line, "accepted")) return ConsoleChannel::Success;
    return ConsoleChannel::Miner;
}

ConsoleChannel classifyLiteLine(const std::string& line) {
    // Error words win over success words; " unreachable" needs its leading space to match.
    for (std::string_view word : {"failed", " unreachable", "blocked", "could not", "Error", "error"}) {
        if (contains(line, word)) return ConsoleChannel::Error;
    }
    for (std::string_view word : {": connected", "opened", "wallet ready", "Ready"}) {
        if (contains(line, word)) return ConsoleChannel::Success;
    }
    return ConsoleChannel::App;
}

std::vector<std::pair<std::string, ConsoleChannel>> nodeStateChangeLines(std::int32_t last, State now,
                                                                         const std::string& lastError) {
    // last is -1 before the first look, which matches no state. So a first look at Running prints
    // "started", and at Error prints the error line. A first look at Starting or Stopped prints
    // nothing.
    const auto was = [last](State s) { return last == static_cast<std::int32_t>(s); };
    std::vector<std::pair<std::string, ConsoleChannel>> out;
    switch (now) {
    case State::Starting:
        if (was(State::Stopped)) {
            out.emplace_back("", ConsoleChannel::Plain);
            out.emplace_back(tr("console_starting_node"), ConsoleChannel::Info);
            out.emplace_back(tr("console_capturing_output"), ConsoleChannel::Info);
            out.emplace_back("", ConsoleChannel::Plain);
        }
        break;
    case State::Running:
        if (!was(State::Running)) out.emplace_back(tr("console_daemon_started"), ConsoleChannel::Info);
        break;
    case State::Stopped:
        if (was(State::Running)) {
            out.emplace_back("", ConsoleChannel::Plain);
            out.emplace_back(tr("console_daemon_stopped"), ConsoleChannel::Info);
        }
        break;
    case State::Error:
        if (!was(State::Error)) {
            // The error line is the translated prefix, then the node's last error, then " ===".
            out.emplace_back(std::string(tr("console_daemon_error")) + lastError + " ===", ConsoleChannel::Error);
        }
        break;
    case State::Stopping:
        break;
    }
    return out;
}

// Example: counter 105, cursor 100 and 20 retained lines give unseen 5 and a start index of 15, so
// the last 5 lines are emitted. With unseen 30, at least 20, every retained line is emitted, and
// the older lines are already gone.
std::size_t firstActivityLineToEmit(std::int64_t cursor, std::uint64_t counter, std::size_t retained) {
    if (cursor < 0) return 0;
    const std::uint64_t unseen = counter - static_cast<std::uint64_t>(cursor);
    if (unseen >= retained) return 0;
    return retained - static_cast<std::size_t>(unseen);
}

void drainActivityLog(wallet::ActivityLog& log, std::int64_t& cursor, const ConsoleEmit& emit) {
    // The cheap counter check avoids taking a snapshot when nothing was appended. Emission and the
    // new cursor both use the snapshot's own counter, so lines appended after the snapshot are
    // picked up on the next drain.
    if (cursor >= 0 && log.lineCounter() == static_cast<std::uint64_t>(cursor)) return;
    const wallet::ActivityLog::Snapshot snapshot = log.snapshot();
    if (cursor >= 0 && snapshot.counter == static_cast<std::uint64_t>(cursor)) return;
    const std::size_t first = firstActivityLineToEmit(cursor, snapshot.counter, snapshot.lines.size());
    for (std::size_t i = first; i < snapshot.lines.size(); ++i) emit(snapshot.lines[i], classifyLiteLine(snapshot.lines[i]));
    cursor = static_cast<std::int64_t>(snapshot.counter);
}

// ---- The executor ----

FullNodeConsoleExecutor::FullNodeConsoleExecutor(App* app)
    : FullNodeConsoleExecutor(std::make_unique<AppConsoleSource>(app)) {}

// owner lets a secret-check answer, which holds only a weak pointer, reach this executor.
FullNodeConsoleExecutor::FullNodeConsoleExecutor(std::unique_ptr<FullNodeConsoleSource> source)
    : source_(std::move(source)), queue_(std::make_shared<Results>()), secretCheck_(std::make_shared<SecretCheck>()) {
    secretCheck_->owner = this;
}

FullNodeConsoleExecutor::~FullNodeConsoleExecutor() {
    // An answer that still manages to lock the SecretCheck now finds no owner to call, and the
    // waiting line is wiped.
    secretCheck_->owner = nullptr;
    rpc::wipeString(secretCheck_->line);
}

bool FullNodeConsoleExecutor::isConnected() const { return source_->clientConnected().value_or(false); }

// inFlight counts calls posted to the worker whose main-thread callbacks have not run yet.
bool FullNodeConsoleExecutor::isBusy() const { return queue_->inFlight.load() > 0 || secretCheck_->waiting; }

// Takes the same mutex that the worker callbacks and takeResult use for the deque.
void FullNodeConsoleExecutor::pushResult(std::string text, bool isError, bool secret) {
    std::lock_guard<std::mutex> lock(queue_->resultsMutex);
    queue_->results.push_back(ConsoleResult{std::move(text), isError, secret});
}

void FullNodeConsoleExecutor::submit(const std::string& line) {
    rpc::RPCClient* client = source_->client();
    // Without a client or a connection the line is never parsed; only an error result is queued.
    if (!client || !source_->clientConnected().value_or(false)) {
        pushResult(tr("console_not_connected"), true);
        return;
    }
    // The seed phrase, keys and key files pass the same check as the key
    // dialogs; nothing goes to the node before it was passed.
    if (revealsConsoleSecret(line) && source_->secretCheckNeeded()) {
        // Only one secret line can wait. A second is refused with the not-run notice instead of
        // replacing the first.
        if (secretCheck_->waiting) {
            pushResult(tr("console_secret_not_run"), true);
            return;
        }
        secretCheck_->line = line;
        secretCheck_->waiting = true;
        std::weak_ptr<SecretCheck> weak = secretCheck_;
        // The callback may outlive the executor, so it holds only a weak pointer and checks owner
        // before calling.
        source_->askSecretCheck(consoleSecretKind(line), [weak](bool passed) {
            const std::shared_ptr<SecretCheck> check = weak.lock();
            if (check && check->owner) check->owner->answerSecretCheck(passed);
        });
        return;
    }
    run(line);
}

void FullNodeConsoleExecutor::answerSecretCheck(bool passed) {
    // Late or repeated answers are ignored once the wait has been cleared.
    if (!secretCheck_->waiting) return;
    secretCheck_->waiting = false;
    // The moved-from member is wiped as well. The connection is checked again because it may have
    // dropped while the user answered.
    std::string line = std::move(secretCheck_->line);
    rpc::wipeString(secretCheck_->line);
    if (!passed) {
        pushResult(tr("console_secret_not_run"), true);
    } else if (!source_->client() || !source_->clientConnected().value_or(false)) {
        pushResult(tr("console_not_connected"), true);
    } else {
        run(line);
    }
    rpc::wipeString(line);
}

void FullNodeConsoleExecutor::run(const std::string& line) {
    rpc::RPCClient* client = source_->client();
    // The parsed method and params move into a shared ConsoleCall so that its destructor wipes
    // them wherever the call ends.
    ParsedConsoleCommand parsed = consoleArgsToJson(line);
    auto call = std::make_shared<ConsoleCall>();
    call->method = std::move(parsed.method);
    call->params = std::move(parsed.params);
    rpc::wipeString(parsed.method);  // a short name may linger in the moved-from buffer
    // A failed parse with an empty error text adds no result at all.
    if (!parsed.ok) {
        if (!parsed.error.empty()) pushResult(std::move(parsed.error), true);
        return;
    }

    // Whatever the node answers to such a command is kept as a secret.
    const bool secret = revealsConsoleSecret(line);
    rpc::RPCWorker* worker = source_->worker();
    // Without a worker the call blocks this thread, and its result is queued at once.
    if (!worker) {
        auto [text, isError] = runCall(*client, *call);
        pushResult(std::move(text), isError, secret);
        return;
    }
    // Raised before posting and lowered in the main-thread callback, so isBusy stays true
    // throughout.
    queue_->inFlight.fetch_add(1);
    std::weak_ptr<Results> weak = queue_;
    // Compared when the answer returns. For example, posted at 3, a forgetSecrets raises it to 4,
    // and the secret answer is replaced by the notice.
    const std::uint64_t locks = queue_->locks;
    worker->post([client, call = std::move(call), weak, secret, locks]() mutable -> rpc::RPCWorker::MainThreadCallback {
        auto [text, isError] = runCall(*client, *call);
        // Dropping the worker's reference wipes the typed method and params right after the call,
        // not when the task object is destroyed.
        call.reset();
        return [weak, text = std::move(text), isError = isError, isSecret = secret, locks]() mutable {
            const std::shared_ptr<Results> queue = weak.lock();
            // The executor is gone: a secret answer is wiped and dropped, and no counter is
            // touched.
            if (!queue) {
                if (isSecret) rpc::wipeString(text);
                return;
            }
            queue->inFlight.fetch_sub(1);
            // The wallet locked while the answer was on its way.
            if (isSecret && locks != queue->locks) {
                rpc::wipeString(text);
                text = secretGoneNotice();
                isError = false;
                isSecret = false;
            }
            std::lock_guard<std::mutex> lock(queue->resultsMutex);
            queue->results.push_back(ConsoleResult{std::move(text), isError, isSecret});
        };
    });
}

// Oldest first; a result leaves the deque when it is taken.
bool FullNodeConsoleExecutor::takeResult(ConsoleResult& result) {
    std::lock_guard<std::mutex> lock(queue_->resultsMutex);
    if (queue_->results.empty()) return false;
    result = std::move(queue_->results.front());
    queue_->results.pop_front();
    return true;
}

// The secret mark is dropped, so callers of this method cannot tell secret answers apart.
bool FullNodeConsoleExecutor::pollResult(std::string& text, bool& isError) {
    ConsoleResult result;
    if (!takeResult(result)) return false;
    text = std::move(result.text);
    isError = result.isError;
    return true;
}

void FullNodeConsoleExecutor::forgetSecrets() {
    // Raising locks covers answers still on their way; queued secrets are replaced in place,
    // keeping the order of results.
    ++queue_->locks;
    std::lock_guard<std::mutex> lock(queue_->resultsMutex);
    for (ConsoleResult& result : queue_->results) {
        if (!result.secret) continue;
        rpc::wipeString(result.text);
        result = ConsoleResult{secretGoneNotice(), false, false};
    }
}

void FullNodeConsoleExecutor::drainOutput(const ConsoleEmit& emit) {
    const std::optional<State> state = source_->nodeState();
    if (state) {
        // The node's last error is fetched only when the state is Error, the one case where
        // nodeStateChangeLines uses it.
        const std::string lastError = *state == State::Error ? source_->nodeLastError() : std::string();
        for (const auto& [text, channel] : nodeStateChangeLines(lastNodeState, *state, lastError)) emit(text, channel);
        lastNodeState = static_cast<std::int32_t>(*state);
    }

    // lastConnected starts false, so the first connected look prints "connected". Without a
    // client, the flag keeps its last value.
    if (const std::optional<bool> connected = source_->clientConnected()) {
        if (*connected && !lastConnected) emit(tr("console_connected"), ConsoleChannel::Info);
        if (!*connected && lastConnected) emit(tr("console_disconnected"), ConsoleChannel::Error);
        lastConnected = *connected;
    }

    if (state) {
        std::string tail;
        source_->readNodeOutput([&](const std::string& buffer) { tail = takeNewOutput(buffer, daemonCursor); });
        emitOutputLines(tail, classifyNodeOutputLine, emit);
    }

    if (source_->minerRunning()) {
        std::string tail;
        source_->readMinerOutput([&](const std::string& buffer) { tail = takeNewOutput(buffer, minerCursor); });
        emitOutputLines(tail, classifyMinerOutputLine, emit);
    } else {
        // The next run's output is read from its start.
        minerCursor = 0;  // the next run's output is read from its start
    }

    drainActivityLog(source_->activityLog(), activityCursor, emit);
}

const std::vector<ConsoleCommandCategory>* FullNodeConsoleExecutor::commandCatalog() const {
    return fullNodeCommandCatalog();
}

void FullNodeConsoleExecutor::printHelp(const ConsoleEmit& emit) {
    static constexpr std::pair<const char*, ConsoleChannel> kLines[] = {
        {"console_available_commands", ConsoleChannel::Info},
        {"console_help_clear", ConsoleChannel::Plain},
        {"console_help_help", ConsoleChannel::Plain},
        {nullptr, ConsoleChannel::Plain},
        {"console_common_rpc", ConsoleChannel::Info},
        {"console_help_getinfo", ConsoleChannel::Plain},
        {"console_help_getbalance", ConsoleChannel::Plain},
        {"console_help_gettotalbalance", ConsoleChannel::Plain},
        {"console_help_getblockcount", ConsoleChannel::Plain},
        {"console_help_getpeerinfo", ConsoleChannel::Plain},
        {"console_help_setgenerate", ConsoleChannel::Plain},
        {"console_help_getmininginfo", ConsoleChannel::Plain},
        {"console_help_stop", ConsoleChannel::Plain},
        {nullptr, ConsoleChannel::Plain},
        {"console_click_commands", ConsoleChannel::Info},
        {"console_tab_completion", ConsoleChannel::Info},
    };
    // The nullptr entries become blank lines between the groups.
    for (const auto& [key, channel] : kLines) emit(key ? tr(key) : "", channel);
}

ConsoleStatusLine consoleNodeStatus(std::optional<State> node, bool walletConnected, const ColorScheme& scheme) {
    ConsoleStatusLine line;
    // With no node object and no connected wallet, the default-constructed line is returned: empty
    // text, default colour, no pulse.
    if (!node) {
        if (walletConnected) line = {tr("console_status_running"), scheme.success, false};
        return line;
    }
    switch (*node) {
    case State::Stopped:
        return {tr("console_status_stopped"), kStoppedColour, false};
    case State::Starting:
        return {tr("console_status_starting"), scheme.warning, true};
    case State::Running:
        return {tr("console_status_running"), scheme.success, false};
    case State::Stopping:
        return {tr("console_status_stopping"), scheme.warning, true};
    case State::Error:
        return {tr("console_status_error"), scheme.error, false};
    }
    // Reached only for a state value outside the enumerators.
    return line;
}

ConsoleStatusLine FullNodeConsoleExecutor::status() const {
    const std::optional<State> node = source_->nodeState();
    // The wallet flag is consulted only when no node object exists; the && skips the call
    // otherwise.
    return consoleNodeStatus(node, !node && source_->walletConnected(), GetColorScheme());
}

}  // namespace quorvex::ui
