/*
 * Drives a light wallet from background threads and hands their outcomes back through slots. A
 * one-shot operation (broadcast, console command, sync or rescan) claims its slot's busy flag,
 * starts a thread that captures shared_ptr copies of the bridge and the slot, and stores its
 * outcome with put, which clears the flag; the main thread later collects it with take. Once a
 * wallet is open, becomeOpen starts the initial sync once and then the worker, which runs the
 * refresh pass every workerPeriod and keeps the newest model for takeRefreshUpdate. Failed thread
 * creation and exceptions inside threads are caught so that busy flags do not stay set.
 */
#include "wallet/lite_controller.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "wallet/activity_log.h"
#include "wallet/secure_clear.h"

namespace quorvex::wallet {

namespace {

// Appended to the open-failure log line when the outcome says a server was warming up.
constexpr const char* kWarmupSuffix = "  (a server is warming up — will retry shortly)";

// "sync" or "rescan", then a save; syncComplete is set whatever happened.
void syncThenSave(const std::shared_ptr<LiteClientBridge>& bridge, ActivityLog& log, const char* command,
                  const char* saveFailedLine) {
    // With a null bridge nothing runs, and the calling thread still marks the sync done
    // afterwards.
    if (!bridge) return;
    (void)bridge->execute(command, "");
    if (!bridge->execute("save", "").ok) log.append(saveFailedLine);
}

// Only spaces and tabs separate; the arguments run unchanged from the first
// other character after the command to the end of the line.
bool splitConsoleLine(const std::string& line, std::string& command, std::string& arguments) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    // A line that is empty or all blanks has no command: false is returned, and command and
    // arguments are left as they were. For "  send\taddr 5 " the command is "send" and the
    // arguments are "addr 5 ", trailing blank kept.
    if (i == start) return false;
    command = line.substr(start, i - start);
    while (i < line.size() && blank(line[i])) ++i;
    arguments = line.substr(i);
    return true;
}

// A successful command from this list is followed by saveAfterStateChange on the console thread.
bool savesAfterConsoleCommand(const std::string& command) {
    return command == "send" || command == "shield" || command == "import" || command == "timport";
}

}  // namespace

void appendQuietly(ActivityLog& log, const std::string& line) noexcept {
    try {
        log.append(line);
    } catch (...) {
        // Out of memory for the line itself: the thread still ends in order.
    }
}

// The exception is rethrown only to classify it; anything other than bad_alloc reports as
// "unexpected error", so no exception text reaches the log.
const char* exceptionReason(std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (...) {
    }
    return "unexpected error";
}

std::string exceptionLine(const char* what, std::exception_ptr error) noexcept {
    try {
        return std::string(what) + " failed: " + exceptionReason(error);
    } catch (...) {
        // If building the line itself throws, the caller gets an empty string instead.
        return {};
    }
}

// Exact, case-sensitive match: "Import" or " import" is not treated as secret.
bool isSecretLiteConsoleCommand(const std::string& command) {
    return command == "encrypt" || command == "decrypt" || command == "unlock" || command == "import" ||
           command == "timport";
}

// The bridge is moved into a shared_ptr before lifecycle, gateway and syncDriver take its raw
// pointer; members are built in declaration order and bridge comes first, so that pointer is set
// when they are built. refreshPass binds this controller's refreshOnce.
LiteWalletController::LiteWalletController(LiteBuildInfo buildInfo_, const LiteServerConfig& serverConfig_,
                                           LiteClientBridge bridge_, LiteControllerGate gate,
                                           std::chrono::milliseconds workerPeriod_, ActivityLog& log_)
    : log(log_),
      bridge(std::make_shared<LiteClientBridge>(std::move(bridge_))),
      chainName(serverConfig_.chainName),
      serverConfig(serverConfig_),
      buildInfo(buildInfo_),
      bridgeCallsEnabled(gate.bridgeCallsEnabled),
      rolloutDisabled(gate.rolloutDisabled),
      rolloutMessage(std::move(gate.rolloutMessage)),
      lifecycle(buildInfo, serverConfig, bridge.get(), bridgeCallsEnabled, rolloutDisabled, rolloutMessage),
      gateway(buildInfo, serverConfig, bridge.get(), bridgeCallsEnabled),
      syncDriver(buildInfo, serverConfig, bridge.get(), bridgeCallsEnabled),
      syncComplete(std::make_shared<std::atomic<bool>>(false)),
      broadcastSlot(std::make_shared<Slot<LiteBroadcastResult>>()),
      consoleSlot(std::make_shared<Slot<LiteConsoleResult>>()),
      openSlot(std::make_shared<Slot<OpenOutcome>>()),
      requestSlot(std::make_shared<Slot<LiteWalletLifecycleResult>>()),
      workerPeriod(workerPeriod_),
      refreshPass([this] { return refreshOnce(); }) {}

LiteWalletController::~LiteWalletController() {
    // The worker is stopped and joined first, so no refresh pass runs while the controller is torn
    // down.
    stopWorker();
    // The final save is skipped unless a wallet is open, the sync or rescan has finished and no
    // broadcast is in flight.
    if (hasOpenWallet.load() && syncComplete->load() && !broadcastSlot->busy.load() && bridge)
        (void)bridge->execute("save", "");
    // The one-shot threads hold their own references and finish on their own.
    for (std::thread* t : {&syncThread, &broadcastThread, &consoleThread, &openThread, &requestThread})
        if (t->joinable()) t->detach();
    // The pending passphrase is wiped last, on every destruction.
    secureClear(pendingPassphrase);
}

// ---- worker and hand-over ----

void LiteWalletController::startWorker() {
    // The exchange lets only the first of repeated calls start a worker; if the thread cannot be
    // created the flag is restored so a later call may try again.
    if (workerRunning.exchange(true)) return;
    try {
        workerThread = std::thread([this] { workerLoop(); });
    } catch (const std::system_error&) {
        workerRunning.store(false);
    }
}

void LiteWalletController::stopWorker() {
    // The flag is cleared before the wake, so the wait predicate sees false; the join then waits
    // for any pass already running to finish.
    if (!workerRunning.exchange(false)) return;
    {
        // Taken so a worker between its flag test and its wait cannot miss the wake.
        std::lock_guard<std::mutex> g(workerMutex);
    }
    workerWake.notify_all();
    if (workerThread.joinable()) workerThread.join();
}

void LiteWalletController::setRefreshPass(RefreshPass pass) {
    // Ignored while the worker runs, because workerLoop reads refreshPass without a lock.
    if (!workerRunning.load()) refreshPass = std::move(pass);
}

void LiteWalletController::workerLoop() {
    // A failing pass (a reply too large to hold, say) is logged once, when it
    // starts failing; the worker keeps its pace and tries again.
    bool failing = false;
    while (workerRunning.load()) {
        if (hasOpenWallet.load() && refreshPass) {
            try {
                std::optional<LiteWalletModel> model = refreshPass();
                // An empty result leaves any untaken model in place; a new model replaces an
                // untaken one, so only the latest reaches the main thread.
                if (model) {
                    std::lock_guard<std::mutex> g(modelMutex);
                    pendingModel = std::move(model);
                }
                failing = false;
            } catch (...) {
                if (!failing) appendQuietly(log, exceptionLine("refresh", std::current_exception()));
                failing = true;
            }
        }
        std::unique_lock<std::mutex> lock(workerMutex);
        // The predicate ends the wait early on stop and re-checks after spurious wakes.
        workerWake.wait_for(lock, workerPeriod, [this] { return !workerRunning.load(); });
    }
}

// Any nonzero answer counts as existing; an unusable bridge answers 0, which reads as false.
bool LiteWalletController::walletExists() const { return bridge && bridge->walletExists(chainName) != 0; }

bool LiteWalletController::save() const {
    if (!hasOpenWallet.load() || !bridge) return false;
    return bridge->execute("save", "").ok;
}

bool LiteWalletController::takeRefreshUpdate(LiteWalletModel& out) {
    std::lock_guard<std::mutex> g(modelMutex);
    if (!pendingModel) return false;
    out = std::move(*pendingModel);
    pendingModel.reset();
    return true;
}

bool LiteWalletController::takeBroadcastResult(LiteBroadcastResult& out) { return broadcastSlot->take(out); }

bool LiteWalletController::takeConsoleResult(LiteConsoleResult& out) {
    if (!consoleSlot->take(out)) return false;
    // The thread puts its outcome as its last step, so this join only waits for it to return.
    if (consoleThread.joinable()) consoleThread.join();
    return true;
}

void LiteWalletController::setPendingPassphrase(const std::string& passphrase, int action) {
    secureClear(pendingPassphrase);
    // If copying the passphrase throws, the step stays 0, so no post-open step is left pointing at
    // a missing passphrase.
    pendingPostOpenStep = 0;
    pendingPassphrase = passphrase;
    pendingPostOpenStep = action;
}

void LiteWalletController::clearPendingPassphrase() {
    secureClear(pendingPassphrase);
    pendingPostOpenStep = 0;
}

// ---- background operations ----

bool LiteWalletController::startBroadcast(BroadcastTask task) {
    bool idle = false;
    // Only an idle slot is claimed; a second broadcast while one runs returns false. discard drops
    // an untaken older result so it cannot be taken as this one's.
    if (!broadcastSlot->busy.compare_exchange_strong(idle, true)) return false;
    broadcastSlot->discard();
    // The previous thread has already put its result, since busy was false, so it is left to exit
    // on its own.
    if (broadcastThread.joinable()) broadcastThread.detach();
    try {
        broadcastThread = std::thread([slot = broadcastSlot, task = std::move(task)] {
            LiteBroadcastResult result;
            try {
                result = task();
            } catch (...) {
                result = LiteBroadcastResult{};
                result.error = "backend call failed";
            }
            slot->put(std::move(result));
        });
    } catch (const std::system_error&) {
        broadcastSlot->busy.store(false);
        return false;
    }
    return true;
}

bool LiteWalletController::shieldFunds(const std::string& address) {
    if (!hasOpenWallet.load() || !bridge) return false;
    // The task captures the bridge and log, not the controller, and saves only after a successful
    // shield.
    return startBroadcast([b = bridge, l = &log, address] {
        LiteBroadcastResult r = mapLiteBroadcastReply(b->execute("shield", address));
        if (r.ok) saveAfterStateChange(b.get(), *l);
        return r;
    });
}

void LiteWalletController::startSync() {
    // syncStarted limits the initial sync to one run per controller, however often becomeOpen is
    // called.
    if (syncStarted.exchange(true)) return;
    log.append("Background sync started");
    try {
        syncThread = std::thread([b = bridge, l = &log, done = syncComplete] {
            try {
                syncThenSave(b, *l, "sync", "save failed after sync — the next launch will re-scan from the checkpoint");
            } catch (...) {
                appendQuietly(*l, exceptionLine("sync", std::current_exception()));
            }
            done->store(true);
        });
    } catch (const std::system_error&) {
        // No thread: nothing runs, and nothing will report completion.
    }
}

bool LiteWalletController::startRescan() {
    // A rescan needs the previous sync or rescan finished; clearing syncComplete first makes the
    // destructor's save and any further rescan wait for this one.
    if (!hasOpenWallet.load() || !syncComplete->load()) return false;
    syncComplete->store(false);
    log.append("Block re-download (rescan) started");
    if (syncThread.joinable()) syncThread.detach();
    try {
        syncThread = std::thread([b = bridge, l = &log, done = syncComplete] {
            try {
                syncThenSave(b, *l, "rescan",
                             "save failed after rescan — the next launch will re-scan from the checkpoint");
            } catch (...) {
                appendQuietly(*l, exceptionLine("rescan", std::current_exception()));
            }
            done->store(true);
        });
    } catch (const std::system_error&) {
        // With no thread, syncComplete is restored so the wallet does not look mid-rescan.
        syncComplete->store(true);
        return false;
    }
    return true;
}

void LiteWalletController::saveAfterStateChange(const LiteClientBridge* b, ActivityLog& log) {
    if (!b) return;
    // The second save runs only if the first fails; the line is logged only when both fail.
    if (b->execute("save", "").ok || b->execute("save", "").ok) return;
    log.append("save failed after send/shield — the wallet will re-derive it on the next sync");
}

bool LiteWalletController::runConsoleCommand(std::string line) {
    if (!bridge || consoleSlot->busy.load()) return false;
    std::string command;
    std::string arguments;
    if (!splitConsoleLine(line, command, arguments)) return false;
    // The previous console thread already put its outcome, because busy was false, so the join
    // returns promptly and the handle can be reused.
    if (consoleThread.joinable()) consoleThread.join();
    consoleSlot->discard();
    // busy is set before the thread starts, so a second call made in between is refused.
    consoleSlot->busy.store(true);
    try {
        consoleThread = std::thread([b = bridge, l = &log, slot = consoleSlot, command = std::move(command),
                                     arguments = std::move(arguments), line = std::move(line)]() mutable {
            LiteConsoleResult result;
            try {
                // A secret typed after these words stays out of the stored line and the history.
                result.command =
                    isSecretLiteConsoleCommand(command) && !arguments.empty() ? command + " <redacted>" : line;
                const LiteBridgeResult call = b->execute(command, arguments);
                result.ok = call.ok;
                // Example: a failed call with an empty error text yields the output "command
                // failed".
                result.output = call.ok ? call.output : (call.error.empty() ? "command failed" : call.error);
                if (call.ok && savesAfterConsoleCommand(command)) saveAfterStateChange(b.get(), *l);
            } catch (...) {
                result.ok = false;
                result.output = exceptionLine("command", std::current_exception());
            }
            // The arguments and the raw line are wiped on every path before the result is
            // published.
            secureClear(arguments);
            secureClear(line);
            slot->put(std::move(result));
        });
    } catch (const std::system_error&) {
        consoleSlot->busy.store(false);
        return false;
    }
    return true;
}

void LiteWalletController::becomeOpen() {
    // hasOpenWallet is set before the worker starts, so its first pass already runs the refresh.
    hasOpenWallet.store(true);
    startSync();
    startWorker();
}

void LiteWalletController::handleOpenResult() {
    OpenOutcome outcome;
    // Nothing happens until the open thread has put its outcome; the join that follows then
    // returns promptly.
    if (!openSlot->take(outcome)) return;
    if (openThread.joinable()) openThread.join();
    if (outcome.connected) {
        lastOpenError.clear();
        lastOpenErrorIsWarmup = false;
        log.append("Wallet ready via " + liteServerLogName(outcome.server));
        becomeOpen();
        return;
    }
    // The error and warm-up flag are kept for openError and openErrorIsWarmup until a later
    // success clears them.
    lastOpenError = outcome.error;
    lastOpenErrorIsWarmup = outcome.warmingUp;
    log.append("Open failed: " + outcome.error + (outcome.warmingUp ? kWarmupSuffix : ""));
}

void LiteWalletController::applyLifecycleResult(const LiteWalletLifecycleResult& result) {
    // The result is stored in every case; a request that never reached the bridge and left no
    // wallet ready logs nothing.
    lastLifecycleResult = result;
    const std::string name = liteLifecycleOperationName(result.operation);
    if (result.walletReady) {
        log.append(name + ": wallet ready");
        becomeOpen();
    } else if (result.bridgeCalled) {
        // The detail is preferred; the status message is used only when the detail is empty.
        log.append(name + " failed: " + (result.detail.empty() ? result.status.message : result.detail));
    }
}

std::unique_ptr<LiteWalletController> makeLiteWalletController(LiteBuildInfo buildInfo, LiteServerConfig serverConfig,
                                                               const LiteRolloutResult& rollout) {
    // A default bridge with no backend, bridge calls enabled, and rollout disabled exactly when
    // the rollout is not allowed.
    return std::make_unique<LiteWalletController>(buildInfo, serverConfig, LiteClientBridge(),
                                                  LiteControllerGate{true, !rollout.allowed, rollout.message});
}

}  // namespace quorvex::wallet
