// Connecting to the node: one attempt at a time, paced by the core timer.
// The attempt reads the node configuration on the main thread, connects on
// the main RPC worker and reads the outcome back on the main thread, where it
// completes the connection, waits for a starting node, retries once with the
// node's .cookie, or explains the failure and starts our node when that helps.
#include "app/app.h"

#include "app/app_refresh_gateway.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "i18n/i18n.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// The attempt-by-attempt story is detail: only with the verbose flag.
#define CONNECT_LOG(...)                                                      \
    do {                                                                      \
        if (::quorvex::util::Logger::instance().verbose) QLOG(__VA_ARGS__); \
    } while (0)

namespace quorvex {

namespace {

namespace cr = connect_rules;
using daemon::EmbeddedDaemon;
using services::NetworkRefreshService;
using services::RefreshTimer;
using Job = NetworkRefreshService::Job;

// Raised by every attempt of the process: the number in the log lines.
int gConnectAttempts = 0;

// The core timer's elapsed time after an attempt that should be repeated
// soon: the next attempt comes when the page's core interval is reached.
// The pause before the next attempt when this one has to wait.
constexpr float kRetryPauseSeconds = 4.0f;
// Runs at most one connection attempt to the node at a time and applies its outcome to App state,
// status text and toasts. tryConnect checks the restart and in-flight guards and reads the
// configuration. It then either handles a missing configuration in connectWithoutConfig or hands a
// shared ConnectAttempt to postConnect, whose worker job connects the main client and returns a
// main-thread step: finishConnectAttempt, or finishCookieAttempt for the .cookie retry. The
// decisions come from the connect_rules classifiers and planners; this file gathers their facts
// and carries out their plans. Every path that ends an attempt clears connectInFlight, while the
// cookie retry keeps it set until its own step runs. On success onConnected resets the failure
// bookkeeping, queues the connection-init job and connects the fast-lane client.
constexpr float kWarningToastSeconds = 20.0f;
constexpr float kLongToastSeconds = 30.0f;
constexpr float kReindexToastSeconds = 20.0f;

// Shown by showAuthFailure at most once until onConnected clears authFailureShown.
constexpr const char* kAuthFailedToast =
    "RPC authentication failed (HTTP 401). The rpcuser/rpcpassword in QUORVEX.conf don't match the running daemon. "
    "Restart the daemon or correct the credentials.";

using util::tr;

ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// Names the daemon state for the log lines; a value outside the enum prints "unknown".
const char* stateName(EmbeddedDaemon::State state) {
    switch (state) {
    case EmbeddedDaemon::State::Stopped: return "Stopped";
    case EmbeddedDaemon::State::Starting: return "Starting";
    case EmbeddedDaemon::State::Running: return "Running";
    case EmbeddedDaemon::State::Stopping: return "Stopping";
    case EmbeddedDaemon::State::Error: return "Error";
    }
    return "unknown";
}

// A translated text with one %s or %d filled in.
template <typename T>
std::string formatted(const char* key, T value) {
    // The translated text is used as the format string, so its one placeholder must match T (%s
    // for const char*, %d for int). snprintf cuts any result longer than 511 characters.
    char text[512];
    std::snprintf(text, sizeof(text), tr(key), value);
    return text;
}

std::string orNone(const std::string& text, const char* none) { return text.empty() ? std::string(none) : text; }

// Gives 0 when there is no controller, and withBlockHeight then receives that 0.
int lastReportedHeight(const App& app) {
    return app.daemonController ? app.daemonController->getLastReportedHeight() : 0;
}

// What one attempt found, carried from the worker to its main-thread step.
struct ConnectAttempt {
    // The .cookie retry copies this number, so both steps log under the same attempt.
    int number = 0;
    rpc::ConnectionConfig config;  // wipes its credentials when it goes
    // True while the managed node is Starting or Running; read on the main thread before the job
    // is posted.
    bool daemonStarting = false;
    bool external = false;
    bool connected = false;
    bool warmingUp = false;
    std::string warmupText;
    std::string error;
};

void finishConnectAttempt(App& app, ConnectAttempt& attempt);
void finishCookieAttempt(App& app, ConnectAttempt& attempt);

// Connects the main client on the main worker; the outcome comes back to
// the main thread.
void postConnect(App& app, std::shared_ptr<ConnectAttempt> attempt, bool viaCookie) {
    // The job gets raw pointers to App and the main client, while the shared_ptr keeps the attempt
    // alive from the worker's writes to the main-thread read. The worker fills the outcome fields,
    // and the returned callback picks the step by viaCookie.
    App* self = &app;
    rpc::RPCClient* client = app.rpcClient.get();
    app.rpcWorker->post([self, client, attempt, viaCookie]() -> rpc::RPCWorker::MainThreadCallback {
        ConnectAttempt& a = *attempt;
        a.connected = client->connect(a.config.host, a.config.port, a.config.rpcuser, a.config.rpcpassword,
                                      a.config.useTls);
        // Warm-up is asked only of a connected client; the warm-up text and last error are read on
        // every outcome, for the classifier and the logs.
        a.warmingUp = a.connected && client->isWarmingUp();
        a.warmupText = client->getWarmupStatus();
        a.error = client->getLastConnectError();
        return [self, attempt, viaCookie] {
            if (viaCookie) {
                finishCookieAttempt(*self, *attempt);
            } else {
                finishConnectAttempt(*self, *attempt);
            }
        };
    });
}

// The failed configuration with the .cookie's credentials, aimed at this machine.
bool cookieConfigFor(const rpc::ConnectionConfig& failed, rpc::ConnectionConfig& out) {
    rpc::ConnectionConfig withCookie;
    // No usable .cookie means no retry, and out is left untouched.
    if (!rpc::Connection::tryCookieFallback(failed, withCookie)) return false;
    out = cr::cookieRetryTarget(failed, std::move(withCookie));
    return true;
}

void completeConnection(App& app, const ConnectAttempt& attempt) {
    // Stored only on success, so connectionConfig, which onConnected copies for the fast lane,
    // holds the credentials that worked, including .cookie ones.
    app.connectionConfig = attempt.config;
    // Set first, so that the connection's first core refresh is the warm-up
    // poll rather than a round of calls the node would refuse.
    if (attempt.warmingUp) app.walletState.warmingUp = true;
    app.onConnected();
    if (!attempt.warmingUp) return;
    // onConnected has just zeroed nodeStartingSince, so the warm-up clock starts at this
    // connection.
    if (app.nodeStartingSince == 0.0) app.nodeStartingSince = app.uiTime();
    const cr::StartupPhase phase = App::describeNodeStartupPhase(attempt.warmupText);
    app.walletState.warmupStatus = cr::withBlockHeight(phase.status, lastReportedHeight(app));
    app.walletState.warmupDetail = phase.detail;
    app.connectionStatus = app.walletState.warmupStatus;
}

void showAuthFailure(App& app) {
    app.walletState.connected = false;
    app.connectionStatus = tr("sb_auth_failed");
    // Attempts go on at the core cadence while the user fixes the file: the
    // status line stays, the toast comes once.
    if (app.authFailureShown) return;
    app.authFailureShown = true;
    toasts().error(kAuthFailedToast);
}

// Nothing answers and nothing of ours is starting: explain why, and start
// our node when that can help.
void handleFailedConnect(App& app, const ConnectAttempt& attempt) {
    app.resetConnectionState("Connection failed");
    CONNECT_LOG("[connect #%d] RPC connection failed \xE2\x80\x94 no daemon starting, no external detected\n",
                attempt.number);

    daemon::DaemonController* controller = app.daemonController.get();
    // The plan is made from a snapshot of these facts; the planner decides, and the code below
    // only applies its plan.
    cr::FailedConnectFacts facts;
    facts.useEmbedded = app.useEmbeddedDaemon;
    facts.nodeRunning = app.isDaemonRunning();
    facts.finishingRepair = app.finishingRepair;
    facts.walletNeedsRecovery = app.walletRecovered;
    facts.blockDbUnreadable = app.blockDatabaseUnreadable;
    facts.lastError = controller ? controller->getLastError() : std::string();
    facts.reindexArmed = controller && controller->isReindexOnNextStart();
    facts.crashCount = controller ? controller->getCrashCount() : 0;
    const cr::FailedConnectPlan plan = cr::planAfterFailedConnect(facts);

    // With the embedded node disabled, or a managed node still running, there is only the reset
    // and a log line; no repair, recovery or reindex flags change.
    if (plan.action == cr::FailedConnectAction::EmbeddedDisabled) {
        CONNECT_LOG("[connect #%d] Embedded daemon disabled \xE2\x80\x94 external daemon at %s:%s not responding\n",
                    attempt.number, attempt.config.host.c_str(), attempt.config.port.c_str());
        return;
    }
    if (plan.action == cr::FailedConnectAction::NodeRunning) {
        CONNECT_LOG("[connect #%d] Embedded daemon is running but RPC failed \xE2\x80\x94 daemon may be initializing\n",
                    attempt.number);
        return;
    }

    if (plan.clearRepair) app.finishingRepair = false;
    // Overwritten on each failed attempt with the planner's verdict, so it can both set and clear
    // the recovery state.
    app.walletRecovered = plan.walletNeedsRecovery;
    if (plan.offerReindex) {
        app.blockDatabaseUnreadable = true;
        app.reindexPromptOpen = true;
        toasts().error(tr("block_db_reindex_notify"), kReindexToastSeconds);
        CONNECT_LOG("[connect #%d] Block database unreadable \xE2\x80\x94 offering a one-click reindex\n", attempt.number);
    }

    switch (plan.action) {
    case cr::FailedConnectAction::BlockDbUnreadable: app.connectionStatus = tr("sb_block_db_unreadable"); break;
    case cr::FailedConnectAction::NeedsRecovery: app.connectionStatus = tr("sb_wallet_needs_recovery"); break;
    case cr::FailedConnectAction::Crashed:
        // A wallet switch that waited for this node has failed: it reverts.
        if (app.walletSwitchInProgress.exchange(false)) app.walletSwitchDone.store(true);
        // The crash count in the status comes from the facts snapshot, so it matches the log line
        // below.
        app.connectionStatus = formatted("sb_daemon_crashed", facts.crashCount);
        CONNECT_LOG("[connect #%d] Daemon crashed %d times \xE2\x80\x94 not restarting (use Settings > Restart Daemon "
                    "to retry)\n",
                    attempt.number, facts.crashCount);
        break;
    case cr::FailedConnectAction::StartNode:
        app.connectionStatus = tr("sb_starting_daemon");
        // A failed start with an external daemon present still leads to an RPC connect. Otherwise
        // the status stays on starting, and only the log tells why.
        if (app.startEmbeddedDaemon()) {
            CONNECT_LOG("[connect #%d] Embedded daemon starting, will retry connection...\n", attempt.number);
        } else if (app.daemonController && app.daemonController->isExternalDaemon()) {
            app.connectionStatus = tr("sb_connecting_generic");
            CONNECT_LOG("[connect #%d] External daemon detected, will connect via RPC...\n", attempt.number);
        } else {
            const std::string lastError = app.daemonController
                                              ? orNone(app.daemonController->getLastError(), "(none)")
                                              : std::string("(no daemon object)");
            CONNECT_LOG("[connect #%d] Failed to start embedded daemon \xE2\x80\x94 lastError: %s\n", attempt.number,
                        lastError.c_str());
        }
        break;
    case cr::FailedConnectAction::EmbeddedDisabled:
    case cr::FailedConnectAction::NodeRunning: break;
    }
}

void finishConnectAttempt(App& app, ConnectAttempt& attempt) {
    const int n = attempt.number;
    // The classifier weighs the connect result, the error text and the daemon facts recorded
    // before posting.
    switch (cr::classifyConnect(attempt.connected, attempt.error, attempt.daemonStarting, attempt.external)) {
    case cr::ConnectOutcome::Connected:
        CONNECT_LOG("[connect #%d] Connected successfully%s\n", n, attempt.warmingUp ? " (daemon warming up)" : "");
        app.connectInFlight = false;
        completeConnection(app, attempt);
        return;

    case cr::ConnectOutcome::CookieRetry: {
        // A fresh attempt with the same number; the failed one keeps its own config and
        // credentials.
        auto cookie = std::make_shared<ConnectAttempt>();
        cookie->number = n;
        if (cookieConfigFor(attempt.config, cookie->config)) {
            CONNECT_LOG("[connect #%d] HTTP 401 \xE2\x80\x94 retrying with .cookie auth from %s\n", n,
                        cookie->config.dataDir.c_str());
            postConnect(app, std::move(cookie), true);
            return;  // the attempt goes on
        }
        // No .cookie to try: the attempt ends here as an authentication failure.
        app.connectInFlight = false;
        CONNECT_LOG("[connect #%d] HTTP 401 \xE2\x80\x94 rpcuser/rpcpassword in %s don't match the daemon. Edit the file "
                    "or restart the daemon to regenerate credentials.\n",
                    n, rpc::Connection::getDefaultConfPath().c_str());
        showAuthFailure(app);
        return;
    }

    case cr::ConnectOutcome::NodeStarting:
        app.connectInFlight = false;
        app.walletState.connected = false;
        // A timed-out connect gets the timed-out wording of the node-starting status.
        app.setNodeStartingStatus(cr::isTimeout(attempt.error));
        CONNECT_LOG("[connect #%d] RPC connection failed (%s) \xE2\x80\x94 daemon still starting, will retry...\n", n,
                    attempt.error.c_str());
        // Pauses the reconnect for kRetryPauseSeconds before the next attempt.
        app.refreshService.holdReconnect(kRetryPauseSeconds);
        return;

    case cr::ConnectOutcome::ExternalNode:
        app.connectInFlight = false;
        app.walletState.connected = false;
        // Three status texts: a time-out reads as a starting node, no error gives the plain
        // connecting message, and any other error is shown inside the text.
        if (cr::isTimeout(attempt.error)) {
            app.setNodeStartingStatus(true);
        } else if (attempt.error.empty()) {
            app.connectionStatus = tr("sb_connecting_external");
        } else {
            app.connectionStatus = formatted("sb_connecting_err", attempt.error.c_str());
        }
        CONNECT_LOG("[connect #%d] External daemon detected but RPC failed (%s), will retry...\n", n,
                    attempt.error.c_str());
        app.refreshService.holdReconnect(kRetryPauseSeconds);
        return;

    case cr::ConnectOutcome::Failed:
        // The flag is cleared only after the plan runs, so any start of the embedded node inside
        // it happens while the attempt still counts as in flight.
        handleFailedConnect(app, attempt);
        app.connectInFlight = false;
        return;
    }
}

void finishCookieAttempt(App& app, ConnectAttempt& attempt) {
    // The .cookie step is the last try for this attempt; a second failure is shown as an
    // authentication failure.
    app.connectInFlight = false;
    if (attempt.connected) {
        CONNECT_LOG("[connect #%d] Connected via .cookie auth\n", attempt.number);
        completeConnection(app, attempt);
        return;
    }
    CONNECT_LOG("[connect #%d] .cookie auth also failed\n", attempt.number);
    showAuthFailure(app);
}

// No usable configuration: wait for a node that is about to write one, or
// start ours, which writes it.
void connectWithoutConfig(App& app, int n) {
    // Cleared first, because this path posts no worker job.
    app.connectInFlight = false;
    const std::string confPath = rpc::Connection::getDefaultConfPath();
    CONNECT_LOG("[connect #%d] No valid config \xE2\x80\x94 QUORVEX.conf missing or no rpcuser/rpcpassword (looked at: "
                "%s)\n",
                n, confPath.c_str());

    cr::NoConfigFacts facts;
    facts.portInUse = EmbeddedDaemon::isDefaultPortInUse();
    facts.portBusyAttempts = app.portBusyAttempts;
    facts.useEmbedded = app.useEmbeddedDaemon;
    facts.nodeRunning = app.isDaemonRunning();
    const cr::NoConfigPlan plan = cr::planWithoutConfig(facts);
    // The planner returns the updated port-busy count; storing it carries the count across
    // attempts until onConnected sets it back to 0.
    app.portBusyAttempts = plan.portBusyAttempts;

    switch (plan.action) {
    case cr::NoConfigAction::WaitForConfig:
        app.connectionStatus = tr("sb_waiting_config");
        CONNECT_LOG("[connect #%d] RPC port in use but no config yet \xE2\x80\x94 waiting for the daemon to write it\n", n);
        if (plan.warnPortBusy) toasts().warning(tr("daemon_port_busy_warn"), kWarningToastSeconds);
        break;
    case cr::NoConfigAction::EmbeddedDisabled:
        app.connectionStatus = tr("sb_no_conf");
        CONNECT_LOG("[connect #%d] Embedded daemon disabled (using external). No config found at %s\n", n,
                    confPath.c_str());
        break;
    case cr::NoConfigAction::StartNode:
        app.connectionStatus = tr("sb_starting_daemon");
        if (app.startEmbeddedDaemon()) {
            CONNECT_LOG("[connect #%d] Embedded daemon starting, will retry connection...\n", n);
        } else {
            const std::string lastError =
                app.daemonController ? orNone(app.daemonController->getLastError(), "(none)") : std::string("(none)");
            CONNECT_LOG("[connect #%d] startEmbeddedDaemon() failed \xE2\x80\x94 lastError: %s, binary: %s\n", n,
                        lastError.c_str(), EmbeddedDaemon::findDaemonBinary().c_str());
            app.connectionStatus = tr("sb_daemon_start_failed");
            // The error toast comes once until onConnected clears daemonStartFailureShown; the
            // status line is set on every failed start.
            if (!app.daemonStartFailureShown) {
                app.daemonStartFailureShown = true;
                const std::string shown = app.daemonController ? app.daemonController->getLastError() : std::string();
                toasts().error(shown.empty() ? std::string(tr("sb_daemon_start_failed")) : shown, kLongToastSeconds);
            }
        }
        break;
    case cr::NoConfigAction::NodeRunning:
        app.connectionStatus = tr("sb_no_conf");
        break;
    }
    // Only plans that ask for it pause the next attempt; otherwise the next one follows the core
    // timer.
    if (plan.retrySoon) app.refreshService.holdReconnect(kRetryPauseSeconds);
}

}  // namespace

void App::tryConnect() {
    // The recovery and degraded notices are checked on every call, even while an attempt is in
    // flight, unless a daemon restart is under way; the restart flag is read again before the
    // second notice.
    if (!daemonRestartInProgress.load()) {
        notifyWalletRecovered();
        if (!daemonRestartInProgress.load()) notifyWalletDegraded();
    }
    if (connectInFlight || daemonRestartInProgress.load()) return;

    connectInFlight = true;
    // The counter is raised only for attempts that pass the guards.
    const int n = ++gConnectAttempts;
    connectionStatus = tr("sb_loading_config");

    auto attempt = std::make_shared<ConnectAttempt>();
    attempt->number = n;
    attempt->config = rpc::Connection::autoDetectConfig();
    const rpc::ConnectionConfig& config = attempt->config;
    // A data-dir error ends the attempt and becomes the status text unchanged.
    if (!config.error.empty()) {
        connectInFlight = false;
        connectionStatus = config.error;
        CONNECT_LOG("[connect #%d] data dir error: %s\n", n, config.error.c_str());
        return;
    }
    // Either credential missing counts as no usable configuration.
    if (config.rpcuser.empty() || config.rpcpassword.empty()) {
        connectWithoutConfig(*this, n);
        return;
    }

    connectionStatus = tr("sb_connecting_daemon");
    CONNECT_LOG("[connect #%d] Connecting to %s:%s (user=%s)\n", n, config.host.c_str(), config.port.c_str(),
                config.rpcuser.c_str());

    // Credentials leave in the clear only for this machine, or where the
    // node's configuration explicitly allows it.
    if (config.isPlaintextRemote() && !config.allowsPlaintext()) {
        connectInFlight = false;
        connectionStatus = tr("sb_plaintext_remote_blocked");
        // The status is set on each refused attempt; the warning toast appears only the first
        // time.
        if (!plaintextWarningShown) {
            plaintextWarningShown = true;
            toasts().warning(tr("sb_plaintext_remote_blocked"), kWarningToastSeconds);
        }
        CONNECT_LOG("[connect #%d] refusing plaintext-remote RPC to %s:%s (set rpcallowplaintext=1 to override)\n", n,
                    config.host.c_str(), config.port.c_str());
        return;
    }

    // With no worker or client the attempt ends with only a log line, and the status is left on
    // connecting.
    if (!rpcWorker || !rpcClient) {
        connectInFlight = false;
        CONNECT_LOG("[connect #%d] No worker thread available!\n", n);
        return;
    }

    if (daemonController) {
        const EmbeddedDaemon::State state = daemonController->getState();
        attempt->daemonStarting = state == EmbeddedDaemon::State::Starting || state == EmbeddedDaemon::State::Running;
        attempt->external = daemonController->isExternalDaemon();
        const int crashes = daemonController->getCrashCount();
        const std::string lastError = daemonController->getLastError();
        CONNECT_LOG("[connect #%d] Daemon state: %s, running: %s, external: %s, crashes: %d, lastErr: %s\n", n,
                    stateName(state), yesNo(daemonController->isRunning()), yesNo(attempt->external), crashes,
                    orNone(lastError, "(none)").c_str());
        // Only crashes newer than the last attempt's count raise the toast, and not during wallet
        // recovery or a repair; onConnected sets lastSeenCrashCount back to 0.
        if (crashes > lastSeenCrashCount) {
            lastSeenCrashCount = crashes;
            if (!lastError.empty() && !walletRecovered && !finishingRepair) {
                connectionStatus = tr("sb_daemon_start_failed");
                toasts().error(lastError, kLongToastSeconds);
            }
        }
    } else {
        CONNECT_LOG("[connect #%d] No embedded daemon object (use_embedded=%s)\n", n, yesNo(useEmbeddedDaemon));
    }

    postConnect(*this, std::move(attempt), false);
}

connect_rules::StartupPhase App::describeNodeStartupPhase(const std::string& line) {
    return cr::describeNodeStartupPhase(line);
}

// Builds the status from the last 40 output lines of the managed node (none without a controller)
// plus the last reported height. The same text goes to the warm-up fields and the status line.
void App::setNodeStartingStatus(bool timedOut) {
    walletState.nodeStarting = true;
    // Keeps the first time the node was seen starting; onConnected zeroes it.
    if (nodeStartingSince == 0.0) nodeStartingSince = uiTime();
    std::vector<std::string> lines;
    if (daemonController) lines = daemonController->getRecentLines(40);
    const cr::StartupPhase phase = cr::nodeStartingPhase(lines, timedOut);
    const std::string status = cr::withBlockHeight(phase.status, lastReportedHeight(*this));
    walletState.warmupStatus = status;
    walletState.warmupDetail = phase.detail;
    connectionStatus = status;
}

namespace {

// Whether the managed node's captured output shows mark, read under the
// node's output lock; false without the embedded node.
bool managedNodeOutputShows(const App& app, bool (*mark)(std::string_view)) {
    // Only the embedded node's output is read; with the embedded node off, the result is false.
    if (!app.useEmbeddedDaemon || !app.daemonController) return false;
    const EmbeddedDaemon* node = app.daemonController->daemon();
    if (!node) return false;
    bool shows = false;
    node->withOutput([&shows, mark](const std::string& output) { shows = mark(output); });
    return shows;
}

}  // namespace

void App::notifyWalletRecovered() {
    // Surfaces the recovery dialog at most once, guarded by walletRecoveryNotified. The
    // walletRecovered flag set here feeds the crash handling in tryConnect and the failure facts.
    if (walletRecoveryNotified || !managedNodeOutputShows(*this, cr::showsWalletSalvage)) return;
    walletRecoveredDialogOpen = true;
    walletRecovered = true;
    walletRecoveryNotified = true;
    toasts().info(tr("wallet_recovered_notify"), kLongToastSeconds);
    CONNECT_LOG("[recovery] Daemon auto-recovered/salvaged wallet.dat \xE2\x80\x94 surfacing the recovery dialog\n");
}

void App::notifyWalletDegraded() {
    // Warns once, guarded by walletDegradedNotified; unlike the recovery notice it sets no other
    // state.
    if (walletDegradedNotified || !managedNodeOutputShows(*this, cr::showsDegradedWallet)) return;
    walletDegradedNotified = true;
    toasts().warning(tr("wallet_degraded_notify"), kLongToastSeconds);
    CONNECT_LOG("[recovery] Daemon opened wallet in DEGRADED mode \xE2\x80\x94 new-key derivation disabled\n");
}

void App::onConnected() {
    walletState.connected = true;

    // A node that answers while it warms up may still fail on the new wallet
    // (it loads the wallet then): a switch waits for the warm-up's end, and
    // the node's crashes count on until then.
    const bool switchAwaitsWarmup = walletState.warmingUp && walletSwitchInProgress.load();
    if (!walletState.warmingUp) finishWalletSwitchOnConnection();

    // Failure bookkeeping is reset, so the next failure shows its toasts again and crash counting
    // starts from 0.
    walletState.nodeStarting = false;
    portBusyAttempts = 0;
    nodeStartingSince = 0.0;
    if (finishingRepair) {
        walletRecovered = false;
        finishingRepair = false;
    }
    daemonStartFailureShown = false;
    authFailureShown = false;
    lastSeenCrashCount = 0;
    connectionStatus = tr("connected");

    // Checked again on connection, so a salvage logged while the node started is still surfaced.
    notifyWalletRecovered();
    // The empty-wallet sibling scan may run again for this connection.
    siblingCheckDone = false;
    updateWalletIndexEntry(true);

    // A switch that awaits warm-up keeps the crash count, so a crash while the new wallet loads
    // still counts.
    if (daemonController && !switchAwaitsWarmup) daemonController->resetCrashCount();

    if (rpcClient && rpcWorker) {
        // The connect probe's getinfo saves the job a call.
        const NodeInfo cached = NetworkRefreshService::parseNodeInfo(rpcClient->getDaemonInfo());
        rpc::RPCClient* client = rpcClient.get();
        // The init job runs fetchConnectionInit on the main worker and applies the result on the
        // main thread; its backlog is bounded by backlogLimit for this job type.
        refreshService.enqueue(
            Job::ConnectionInit, *rpcWorker,
            [this, client, cached]() -> std::function<void()> {
                AppRefreshRpcGateway gateway(client, "Startup / Connection init");
                ConnectionInitResult result = NetworkRefreshService::fetchConnectionInit(gateway, cached);
                return [this, result] {
                    walletState.applyConnectionInit(result);
                    followWalletLockStateInHistoryCache();
                    // Market data once the lock state is read: a wallet
                    // found locked asks the outside nothing.
                    refreshMarketAfterConnect();
                };
            },
            NetworkRefreshService::backlogLimit(Job::ConnectionInit));
    }

    addressRefreshRequested = true;

    // The fast lane: a second client and worker for the frequent small queries.
    if (!fastRpcClient) fastRpcClient = std::make_unique<rpc::RPCClient>();
    if (!fastRpcWorker) {
        fastRpcWorker = std::make_unique<rpc::RPCWorker>();
        fastRpcWorker->start();
    }
    {
        // The worker gets its own copy of connectionConfig, so later changes to the field do not
        // reach the job.
        auto config = std::make_shared<rpc::ConnectionConfig>(connectionConfig);
        rpc::RPCClient* fast = fastRpcClient.get();
        fastRpcWorker->post([fast, config]() -> rpc::RPCWorker::MainThreadCallback {
            const bool ok = fast->connect(config->host, config->port, config->rpcuser, config->rpcpassword,
                                          config->useTls);
            return [ok] {
                if (ok) {
                    QLOG("[FastLane] Secondary RPC client connected\n");
                } else {
                    QLOG("[FastLane] Failed to connect secondary RPC client\n");
                }
            };
        });
    }

    // walletState.connected was set above, so this depends on the main lane being present; during
    // warm-up only core data are refreshed.
    if (walletState.connected && rpcClient && rpcWorker) {
        if (walletState.warmingUp) {
            refreshCoreData();
        } else {
            refreshConnectedData();
        }
    }

    // Without the connection-init job (no main lane) the market data come
    // now; otherwise with its reading of the lock state.
    if (!rpcClient || !rpcWorker) refreshMarketAfterConnect();
    applyDefaultBanlist();
}

void App::refreshMarketAfterConnect() {
    refreshPrice();
    refreshExchanges();
    refreshMarketChart();
    refreshExchangeChart();
}

void App::tearDownForReconnect(const std::string& reason) {
    // Aborting comes before disconnecting so that a pending call ends first; resetConnectionState
    // then clears the state with this reason.
    QLOG("[Connection] %s \xE2\x80\x94 tearing down for reconnect\n", reason.c_str());
    if (rpcClient) {
        // A call stuck on the dead node ends now instead of at its time-out.
        rpcClient->requestAbort();
        rpcClient->disconnect();
    }
    resetConnectionState(reason);
}

void App::addPendingOperationId(const std::string& operationId) {
    // Ignores empty ids and duplicates and keeps first-seen order; the duplicate check is a linear
    // search.
    if (operationId.empty()) return;
    if (std::find(pendingOperationIds.begin(), pendingOperationIds.end(), operationId) != pendingOperationIds.end())
        return;
    pendingOperationIds.push_back(operationId);
}

}  // namespace quorvex
