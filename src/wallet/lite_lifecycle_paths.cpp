// Getting a light wallet open: the servers tried and their order, the two
// threads that try them (the backend's create/open entries directly, or
// a lifecycle-service request), what the App is told, and what follows a
// successful open (encrypt a new or restored wallet, unlock an opened one).
// The threads hold their own handles and never touch the controller.
#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "wallet/lite_controller.h"
#include "wallet/secure_clear.h"

namespace quorvex::wallet {

namespace {

constexpr const char* kNoServers = "no usable lite servers are configured";
// Used when every server failed without error text, and when there is no bridge.
constexpr const char* kUnreachable = "could not reach any lite server";

// A request held by a thread: its secrets are wiped however it ends.
template <typename Request>
std::shared_ptr<Request> heldRequest(Request&& request) {
    // The deleter runs when the last holder lets go, even if no thread ever ran. The requires
    // check wipes seedPhrase only for request types that have one.
    return std::shared_ptr<Request>(new Request(std::move(request)), [](Request* r) {
        secureClear(r->passphrase);
        if constexpr (requires { r->seedPhrase; }) secureClear(r->seedPhrase);
        delete r;
    });
}

}  // namespace

// Builds the order of servers to try: the configured choice first, then each enabled, usable entry
// in configuration order, with duplicates dropped. For example, choice B with usable entries A, B
// and C gives B, A, C.
std::vector<std::string> LiteWalletController::candidateServers() const {
    std::vector<std::string> out;
    const LiteServerChoice choice = selectLiteServer(serverConfig);
    if (choice.ok && isUsableLiteServerUrl(choice.url)) out.push_back(choice.url);
    for (const LiteServerEntry& e : serverConfig.servers) {
        if (!e.enabled || !isUsableLiteServerUrl(e.url)) continue;
        if (std::find(out.begin(), out.end(), e.url) == out.end()) out.push_back(e.url);
    }
    return out;
}

bool LiteWalletController::beginAsyncLifecycle(bool create) {
    const std::string label = create ? "Create" : "Open";
    // Only one open or request thread may run at a time, and none once a wallet is open.
    if (hasOpenWallet.load() || openSlot->busy.load() || requestSlot->busy.load()) return false;
    if (lifecycle.availability() != LiteServiceAvailability::Ready) {
        lastOpenError = lifecycle.availabilityStatus().message;
        // A status with empty text still leaves a non-empty error to show.
        if (lastOpenError.empty()) lastOpenError = "lite wallet is not available";
        log.append(label + " blocked: " + lastOpenError);
        return false;
    }
    std::vector<std::string> servers = candidateServers();
    if (servers.empty()) {
        lastOpenError = kNoServers;
        log.append(label + " blocked: " + lastOpenError);
        return false;
    }
    // A finished thread from an earlier run is joined first, since assigning to a joinable
    // std::thread calls std::terminate.
    if (openThread.joinable()) openThread.join();
    openSlot->discard();
    // busy is set before the thread starts, so any further begin call is refused from here on.
    openSlot->busy.store(true);
    log.append(std::string(create ? "Creating wallet — trying " : "Opening wallet — trying ") +
               std::to_string(servers.size()) + " server(s)");
    try {
        // The thread captures the bridge handle, the log's address and its own share of the slot,
        // never this. The log must stay valid while the thread runs.
        openThread = std::thread([b = bridge, l = &log, slot = openSlot, servers = std::move(servers), create] {
            OpenOutcome outcome;
            try {
                std::string firstError;
                for (const std::string& url : servers) {
                    if (!b) break;
                    // Servers are named by host and port: a URL may carry credentials.
                    const std::string name = liteServerLogName(url);
                    l->append("  connecting to " + name + " ...");
                    // Every attempt passes false as the backend flag.
                    LiteBridgeResult call = create ? b->create(false, url) : b->open(false, url);
                    // An ok reply with empty output counts as a failure and the loop moves to the
                    // next server.
                    const bool connected = call.ok && !call.output.empty();
                    // A new wallet's reply may carry its seed.
                    secureClear(call.output);
                    if (connected) {
                        l->append("  " + name + ": connected");
                        outcome.connected = true;
                        outcome.server = url;
                        break;
                    }
                    l->append("  " + name + ": " + (call.error.empty() ? std::string("unreachable") : call.error));
                    // Only the first error text is kept, while any error that looks like warmup
                    // sets warmingUp.
                    if (!call.error.empty()) {
                        if (firstError.empty()) firstError = call.error;
                        if (classifyDaemonWarmup(call.error)) outcome.warmingUp = true;
                    }
                }
                // With failures at A, B and C where only B gave text, the error is B's text. With
                // no text at all, it is kUnreachable.
                if (!outcome.connected) outcome.error = firstError.empty() ? kUnreachable : firstError;
            } catch (...) {
                // Reported (and logged) where the outcome is applied.
                outcome = OpenOutcome{};
                // A fresh outcome discards anything set before the throw.
                outcome.error = exceptionReason(std::current_exception());
            }
            // The thread's shared copy keeps the slot alive until this hand-off.
            slot->put(std::move(outcome));
        });
    } catch (const std::system_error&) {
        // Thread creation failed, so busy is cleared; otherwise every later begin call would be
        // refused.
        openSlot->busy.store(false);
        return false;
    }
    return true;
}

bool LiteWalletController::beginLifecycleRequestAsync(const std::string& label, LifecycleOperation operation,
                                                      std::function<void()> onDone) {
    // Each refusal calls onDone right away, so the request's secrets are wiped even though no
    // thread runs.
    if (hasOpenWallet.load() || requestSlot->busy.load() || openSlot->busy.load()) {
        if (onDone) onDone();
        return false;
    }
    std::vector<std::string> servers = candidateServers();
    if (servers.empty()) {
        if (onDone) onDone();
        lastOpenError = kNoServers;
        log.append(label + " blocked: " + lastOpenError);
        return false;
    }
    if (requestThread.joinable()) requestThread.join();
    requestSlot->discard();
    requestSlot->busy.store(true);
    log.append(label + " wallet — trying " + std::to_string(servers.size()) + " server(s)");
    try {
        // The thread builds its own service from copies of the controller's settings, so it reads
        // no controller state.
        requestThread = std::thread([b = bridge, l = &log, build = buildInfo, config = serverConfig,
                                     calls = bridgeCallsEnabled, rollout = rolloutDisabled, message = rolloutMessage,
                                     servers = std::move(servers), operation = std::move(operation), onDone,
                                     slot = requestSlot, label] {
            LiteWalletLifecycleResult outcome;
            try {
                // Without a bridge, no service is made and the result is a Failed status with
                // kUnreachable.
                if (!b) {
                    outcome.status = liteStatus(LiteStatusCode::Failed, kUnreachable);
                    outcome.detail = kUnreachable;
                } else {
                    const LiteWalletLifecycleService service(build, config, b.get(), calls, rollout, message);
                    bool haveFailure = false;
                    for (const std::string& url : servers) {
                        const std::string name = liteServerLogName(url);
                        l->append("  connecting to " + name + " ...");
                        LiteWalletLifecycleResult r = operation(service, url);
                        if (r.walletReady) {
                            l->append("  " + name + ": ready");
                            outcome = std::move(r);
                            break;
                        }
                        // No bridge call means the plan failed or the service is not Ready, which
                        // the next URL cannot change.
                        if (!r.bridgeCalled) {
                            // The service refused: no other server would do better.
                            outcome = std::move(r);
                            break;
                        }
                        l->append("  " + name + ": " + (r.detail.empty() ? r.status.message : r.detail));
                        // The first failure becomes the outcome if no server gets ready; later
                        // failures are only logged.
                        if (!haveFailure) {
                            outcome = std::move(r);
                            haveFailure = true;
                        }
                    }
                }
            } catch (...) {
                // Nothing half-made is reported: a failure with the reason.
                const std::string why = exceptionLine(label.c_str(), std::current_exception());
                // A fresh result replaces a partly filled one.
                outcome = LiteWalletLifecycleResult{};
                outcome.status = liteStatus(LiteStatusCode::Failed, why);
                outcome.detail = why;
                appendQuietly(*l, why);
            }
            // Runs whatever happened: it wipes the request's secrets.
            if (onDone) {
                try {
                    // Exceptions from onDone are swallowed so the outcome is still put.
                    onDone();
                } catch (...) {
                }
            }
            slot->put(std::move(outcome));
        });
    } catch (const std::system_error&) {
        // Thread creation failed: busy is cleared, and onDone wipes the secrets that no thread
        // will use.
        requestSlot->busy.store(false);
        if (onDone) onDone();
        return false;
    }
    return true;
}

bool LiteWalletController::beginCreateWalletAsync(LiteWalletCreateRequest request) {
    // held is shared by this frame and both lambdas, and its deleter wipes it when the last copy
    // goes.
    auto held = heldRequest(std::move(request));
    // The step number tells runPendingPostOpenStep what to do after a successful open: 1 encrypts,
    // 2 unlocks.
    setPendingPassphrase(held->passphrase, 1);
    const bool started = beginLifecycleRequestAsync(
        "Create",
        [held](const LiteWalletLifecycleService& service, const std::string& url) {
            // Only the request thread runs this lambda, one server at a time, so it rewrites the
            // URL for each attempt.
            held->serverUrl = url;
            return service.createNew(*held);
        },
        [held] { secureClear(held->passphrase); });
    // A refused start drops the stored passphrase copy; onDone has already wiped the held one.
    if (!started) clearPendingPassphrase();
    return started;
}

bool LiteWalletController::beginOpenWalletAsync(LiteWalletOpenRequest request) {
    auto held = heldRequest(std::move(request));
    // An existing wallet is unlocked, not encrypted, after it opens.
    setPendingPassphrase(held->passphrase, 2);
    const bool started = beginLifecycleRequestAsync(
        "Open",
        [held](const LiteWalletLifecycleService& service, const std::string& url) {
            held->serverUrl = url;
            return service.openExisting(*held);
        },
        [held] { secureClear(held->passphrase); });
    if (!started) clearPendingPassphrase();
    return started;
}

bool LiteWalletController::beginRestoreWalletAsync(LiteWalletRestoreRequest request) {
    auto held = heldRequest(std::move(request));
    // A restored wallet is encrypted after it opens, like a new one.
    setPendingPassphrase(held->passphrase, 1);
    const bool started = beginLifecycleRequestAsync(
        "Restore",
        [held](const LiteWalletLifecycleService& service, const std::string& url) {
            held->serverUrl = url;
            return service.restoreFromSeed(*held);
        },
        [held] {
            secureClear(held->passphrase);
            // The seed lives only in held, so the thread's onDone is its last use.
            secureClear(held->seedPhrase);
        });
    if (!started) clearPendingPassphrase();
    return started;
}

void LiteWalletController::applyPendingLifecycleResult() {
    LiteWalletLifecycleResult result;
    // Returns until the thread has put a result. The thread is then finished, so the join does not
    // wait on work.
    if (!requestSlot->take(result)) return;
    if (requestThread.joinable()) requestThread.join();
    applyLifecycleResult(result);
    if (result.walletReady) {
        // Runs after applyLifecycleResult, because it reads hasOpenWallet.
        runPendingPostOpenStep();
        lastOpenError.clear();
        lastOpenErrorIsWarmup = false;
    } else {
        clearPendingPassphrase();
        lastOpenError = result.detail.empty() ? result.status.message : result.detail;
        // The warmup flag lets a caller tell a backend still starting up from other failures.
        lastOpenErrorIsWarmup = classifyDaemonWarmup(lastOpenError);
    }
    lastLifecycleResult = std::move(result);
}

void LiteWalletController::runPendingPostOpenStep() {
    // The step runs only with a pending step, a non-empty passphrase, an open wallet and a bridge.
    // In every case the pending passphrase is cleared at the end.
    if (pendingPostOpenStep != 0 && !pendingPassphrase.empty() && hasOpenWallet.load() && bridge) {
        // A local copy is passed and then wiped here, whatever encrypt or unlock do with it.
        std::string copy = pendingPassphrase;
        if (pendingPostOpenStep == 1) {
            const LiteCommandOutcome r = encrypt(copy);
            if (!r.ok) log.append("wallet created/restored but ENCRYPTION FAILED — wallet is NOT encrypted: " + r.error);
        } else if (pendingPostOpenStep == 2 && !unlock(copy)) {
            log.append("wallet opened but unlock failed (wrong passphrase?)");
        }
        secureClear(copy);
    }
    clearPendingPassphrase();
}

// The synchronous path makes one service call and encrypts if a passphrase was given. The caller's
// passphrase is wiped before return, whatever the outcome.
LiteWalletLifecycleResult LiteWalletController::createWallet(LiteWalletCreateRequest& request) {
    const LiteWalletLifecycleResult r = lifecycle.createNew(request);
    applyLifecycleResult(r);
    if (hasOpenWallet.load() && !request.passphrase.empty()) {
        std::string copy = request.passphrase;
        const LiteCommandOutcome e = encrypt(copy);
        if (!e.ok) log.append("wallet created but encryption failed: " + e.error);
    }
    secureClear(request.passphrase);
    return r;
}

LiteWalletLifecycleResult LiteWalletController::restoreWallet(LiteWalletRestoreRequest& request) {
    const LiteWalletLifecycleResult r = lifecycle.restoreFromSeed(request);
    // The seed is wiped as soon as the call returns, before the result is applied.
    secureClear(request.seedPhrase);
    applyLifecycleResult(r);
    if (hasOpenWallet.load() && !request.passphrase.empty()) {
        std::string copy = request.passphrase;
        const LiteCommandOutcome e = encrypt(copy);
        if (!e.ok) log.append("wallet restored but encryption failed: " + e.error);
    }
    secureClear(request.passphrase);
    return r;
}

LiteWalletLifecycleResult LiteWalletController::openWallet(LiteWalletOpenRequest& request) {
    const LiteWalletLifecycleResult r = lifecycle.openExisting(request);
    applyLifecycleResult(r);
    if (hasOpenWallet.load() && !request.passphrase.empty()) {
        const LiteEncryptionStatus status = encryptionStatus();
        // Unlock is tried only for a wallet reported as encrypted and locked. Otherwise the
        // passphrase is just wiped.
        if (status.ok && status.encrypted && status.locked) {
            std::string copy = request.passphrase;
            if (!unlock(copy)) log.append("wallet opened but unlock failed (wrong passphrase?)");
        }
    }
    secureClear(request.passphrase);
    return r;
}

}  // namespace quorvex::wallet
