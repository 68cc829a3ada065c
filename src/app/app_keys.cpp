// The App's key actions: import and sweep an outside key, export one key or
// all of them, write the key backup and read the seed phrase. Checks run here
// on the main thread, the node calls in one worker task each (key_tasks.h),
// the decisions are in key_rules.h. Every key copy is wiped once handed on.
#include "app/app.h"

#include "app/key_rules.h"
#include "app/key_tasks.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "services/wallet_security_controller.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/error_text.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace quorvex {

namespace {

using json = nlohmann::json;
namespace rules = key_rules;

// A key text shared between a task and its main-thread step; wiped when the last holder lets go.
using SharedSecret = std::shared_ptr<rpc::SecretString>;
// Moves the text into a fresh SecretString by swap, then wipes the caller's string. The argument
// no longer holds the key afterwards, so anything derived from it must be computed before this
// call.
SharedSecret shareSecret(std::string& text) {
    auto secret = std::make_shared<rpc::SecretString>();
    secret->text.swap(text);
    rpc::wipeString(text);
    return secret;
}

// Adapts RPCClient to the KeyNode interface that key_tasks drives: plain calls go through
// unchanged, and import calls get their own timeout.
class ClientKeyNode final : public key_tasks::KeyNode {
public:
    ClientKeyNode(rpc::RPCClient* client, int importTimeoutSeconds)
        : client_(client), importTimeoutSeconds_(importTimeoutSeconds) {}
    json call(const std::string& method, json& params) override { return client_->call(method, params); }
    // If the transport fails after the request was sent, the node may still be importing, so the
    // error becomes ImportStillRunning. A failure before sending is rethrown unchanged.
    json callImport(const std::string& method, json& params) override {
        try {
            return client_->callWithTimeout(method, params, importTimeoutSeconds_);
        } catch (const rpc::TransportError& e) {
            if (e.requestSent()) throw key_tasks::ImportStillRunning(e.what());
            throw;
        }
    }

private:
    rpc::RPCClient* client_;
    int importTimeoutSeconds_;
};

}  // namespace

// Called once an import or sweep has put a key in the wallet, so its addresses and history get
// reloaded.
void App::reloadWalletDataAfterKeyImport() {
    storeTransactionHistoryCacheOnLock();
    requestAddressRefresh();
}

// Shows the wallet as rescanning from zero progress while the import task runs.
void App::beginKeyImportRescan() {
    walletState.rescanning = true;
    walletState.rescanProgress = 0.0f;
    walletState.rescanStatus = util::tr("import_key_rescanning");
}

// Runs in the main-thread step of an import or sweep. With nodeStillImporting the flags stay set
// and onRescanEndedForKeyImport finishes later. Otherwise the rescan state is reset here, unless
// the monitor already saw a rescan of the node's own.
void App::endKeyImportRescan(bool nodeStillImporting) {
    if (nodeStillImporting) {
        // The monitor's next "not rescanning" ends it, and the import with it.
        keyImportAwaitingNode = true;
        walletState.rescanning = true;
        rescanObserved = true;
        return;
    }
    // A rescan the node reported itself is ended by the monitor.
    if (!rescanObserved) resetRescanState();
}

// Does nothing unless an import was left to the node. The flag is cleared first, so the reload and
// the notice happen once per import.
void App::onRescanEndedForKeyImport() {
    if (!keyImportAwaitingNode) return;
    keyImportAwaitingNode = false;
    reloadWalletDataAfterKeyImport();
    ui::NotificationManager::instance().info(util::tr("import_key_finished"));
}

void App::importPrivateKey(const std::string& key, int startHeight,
                           std::function<void(bool ok, const std::string& message, const std::string& address)> done) {
    // Without a connection the callback gets the not-connected text and no address, and no rescan
    // starts.
    if (!walletState.connected || !rpcClient || !rpcWorker) {
        if (done) done(false, rules::kImportNotConnected, "");
        return;
    }
    std::string trimmed = rules::trimKey(key);
    // An unrecognised key is wiped and rejected before anything reaches the node.
    if (!services::isRecognizedKey(trimmed)) {
        rpc::wipeString(trimmed);
        if (done) done(false, rules::kNotRecognized, "");
        return;
    }
    // Both checks must run before shareSecret, which empties trimmed.
    const bool viewing = services::isViewingKey(trimmed);
    const bool shielded = services::looksLikeShieldedKey(trimmed);
    SharedSecret secret = shareSecret(trimmed);
    rpc::RPCClient* client = rpcClient.get();
    // Every import rescans the chain.
    beginKeyImportRescan();
    // Copied on the main thread, so the task uses the timeout in force when the import began.
    const int importTimeout = runtimeRescanTimeoutSeconds;
    rpcWorker->post([this, client, secret, viewing, shielded, startHeight, importTimeout,
                     done = std::move(done)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        key_tasks::ImportOutcome outcome;
        {
            rpc::ScopedCallSource source(rules::kImportLabel);
            ClientKeyNode node(client, importTimeout);
            outcome = key_tasks::runImport(node, secret->text, viewing, shielded, startHeight);
        }
        // The main-thread step holds no copy of the key, so dropping the task's reference here
        // lets it go before that step runs.
        secret.reset();
        return [this, outcome = std::move(outcome), done = std::move(done)] {
            // A still-running import counts as accepted: the callback gets ok with the
            // still-importing text and no address, and the reload waits for the monitor.
            endKeyImportRescan(outcome.stillRunning);
            if (outcome.stillRunning) {
                if (done) done(true, util::tr("import_key_still_importing"), "");
                return;
            }
            // A failed import skips the reload and passes the task's error text on.
            if (!outcome.error.empty()) {
                if (done) done(false, outcome.error, "");
                return;
            }
            reloadWalletDataAfterKeyImport();
            if (done) done(true, "", outcome.address);
        };
    });
}

void App::sweepPrivateKey(const std::string& key, int startHeight, int destinationMode,
                          const std::string& destination) {
    if (!walletState.connected || !rpcClient || !rpcWorker) {
        sweepStatus = rules::kSweepNotConnected;
        sweepState = rules::kSweepFailed;
        return;
    }
    std::string trimmed = rules::trimKey(key);
    // Sweeping needs a spending key. A viewing or unrecognised key is wiped, and the sweep is
    // marked failed without a node call.
    if (!services::isSpendingKey(trimmed)) {
        rpc::wipeString(trimmed);
        sweepStatus = rules::kSweepNeedsSpendingKey;
        sweepState = rules::kSweepFailed;
        return;
    }
    // The last sweep's txid and destination are cleared, so a new run shows none of the old
    // result.
    sweepState = rules::kSweepRunning;
    sweepStatus = rules::kSweepImporting;
    sweptTxid.clear();
    sweptToAddress.clear();

    key_tasks::SweepRequest request;
    request.startHeight = startHeight;
    request.destinationMode = destinationMode;
    request.destination = destination;
    // Must be read before shareSecret empties trimmed.
    request.shielded = services::looksLikeShieldedKey(trimmed);
    request.fee = rules::kSweepFee;
    SharedSecret secret = shareSecret(trimmed);
    rpc::RPCClient* client = rpcClient.get();
    beginKeyImportRescan();
    const int importTimeout = runtimeRescanTimeoutSeconds;
    rpcWorker->post([this, client, secret, importTimeout,
                     request = std::move(request)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        key_tasks::SweepOutcome outcome;
        {
            rpc::ScopedCallSource source(rules::kSweepLabel);
            ClientKeyNode node(client, importTimeout);
            outcome = key_tasks::runSweep(node, secret->text, request);
        }
        secret.reset();
        return [this, outcome = std::move(outcome)] {
            // Only the still-importing error leaves the end of the rescan to the monitor.
            endKeyImportRescan(outcome.error == rules::kStillImporting);
            // The key may be in the wallet even when a later step failed.
            reloadWalletDataAfterKeyImport();
            if (!outcome.error.empty()) {
                // sweepFailureText turns the task's error into the text shown.
                sweepStatus = rules::sweepFailureText(outcome.error);
                sweepState = rules::kSweepFailed;
                return;
            }
            sweptToAddress = outcome.destination;
            sweepStatus = rules::kSweepSending;
            // A single recipient: the destination the task resolved, with the amount text it
            // produced.
            const json recipients = json::array({{{"address", outcome.destination}, {"amount", outcome.amountText}}});
            // Sends from the address the key was imported as. The result callback stores the txid,
            // or the error text with kSweepSendFailed as a fallback when the send gave none, and
            // refreshes core data either way.
            submitZSendMany(outcome.address, outcome.destination, outcome.amount, outcome.fee, "", recipients,
                            rules::kSweepLabel, false,
                            [this](bool ok, const std::string& text) {
                                if (ok) {
                                    sweptTxid = text;
                                    sweepStatus.clear();
                                    sweepState = rules::kSweepDone;
                                } else {
                                    sweepStatus = text.empty() ? std::string(rules::kSweepSendFailed) : text;
                                    sweepState = rules::kSweepFailed;
                                }
                                refreshCoreData();
                            },
                            false);
        };
    });
}

void App::exportPrivateKey(const std::string& address, std::function<void(const std::string& key)> done) {
    if (!walletState.connected || !rpcClient || !rpcWorker) {
        if (done) done("");
        return;
    }
    // The RPC method is chosen from the address by exportMethod.
    const char* method = rules::exportMethod(address);
    rpc::RPCClient* client = rpcClient.get();
    rpcWorker->post([client, method, address, done = std::move(done)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        auto secret = std::make_shared<rpc::SecretString>();
        std::string error;
        try {
            rpc::ScopedCallSource source(rules::kExportKeyLabel);
            // The key is swapped into the shared SecretString and the local string is wiped, so
            // secret holds the only copy.
            std::string key = client->callString(method, json::array({address}));
            secret->text.swap(key);
            rpc::wipeString(key);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        // On error the callback gets an empty string, the value callers treat as failure, and a
        // notification is shown.
        return [secret, error = std::move(error), done = std::move(done)] {
            if (!error.empty()) {
                QLOG("Export key error: %s\n", error.c_str());
                ui::NotificationManager::instance().error(util::prefixedError("Key export failed: ", error));
                if (done) done("");
                return;
            }
            // The key is wiped as soon as the callback returns, so callers must copy what they
            // need inside it.
            if (done) done(secret->text);
            rpc::wipeString(secret->text);
        };
    });
}

void App::exportAllKeys(std::function<void(const std::string& text, int exported, int total)> done) {
    // Not connected gives empty text and zero counts; no backup addresses gives kNoAddressesText
    // and zero counts.
    if (!walletState.connected || !rpcClient) {
        if (done) done("", 0, 0);
        return;
    }
    const std::vector<std::string> addresses = rules::backupAddresses(walletState);
    if (addresses.empty()) {
        if (done) done(rules::kNoAddressesText, 0, 0);
        return;
    }
    // Lives until the last key's answer, which arrives last: the worker keeps order.
    auto text = std::make_shared<rules::KeyBackupText>(static_cast<int>(addresses.size()));
    // done is moved into a shared holder so every per-address callback reaches the single
    // callback.
    auto finish = std::make_shared<std::function<void(const std::string&, int, int)>>(std::move(done));
    for (const std::string& address : addresses) {
        exportPrivateKey(address, [text, finish, address](const std::string& key) {
            // done runs only when add returns true. The combined text is wiped right after done
            // returns.
            if (!text->add(address, key)) return;
            if (*finish) (*finish)(text->text(), text->exported(), text->total());
            text->wipe();
        });
    }
}

void App::backupWallet(const std::string& path, std::function<void(bool ok, const std::string& message)> done) {
    if (!walletState.connected || !rpcClient) {
        if (done) done(false, rules::kBackupNotConnected);
        return;
    }
    // The target is resolved once, and that same string reaches both the write and the verdict.
    const std::string target = rules::resolveBackupPath(path, util::Platform::getHomeDir());
    exportAllKeys([target, done = std::move(done)](const std::string& text, int exported, int total) {
        bool written = false;
        // backupStep decides from the counts whether to write. When it says no, written stays
        // false and backupVerdict explains why.
        if (rules::backupStep(exported, total) == rules::BackupStep::Write) {
            written = util::Platform::writeSecretFileAtomic(target, text);
        }
        const rules::BackupVerdict verdict = rules::backupVerdict(exported, total, target, written);
        if (done) done(verdict.ok, verdict.message);
    });
}

void App::exportSeedPhrase(
    std::function<void(bool ok, bool noSeed, const std::string& phrase, const std::string& error)> done) {
    if (!walletState.connected || !rpcClient || !rpcWorker) {
        if (done) done(false, false, "", rules::kSeedNotConnected);
        return;
    }
    rpc::RPCClient* client = rpcClient.get();
    rpcWorker->post([client, done = std::move(done)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        auto phrase = std::make_shared<rpc::SecretString>();
        std::string error;
        bool noSeed = false;
        try {
            rpc::ScopedCallSource source(rules::kExportSeedLabel);
            // The JsonWiper clears result when the block ends, including when a later line throws.
            json result = client->callSensitive("z_exportmnemonic", json::array());
            rpc::JsonWiper wiper(result);
            const auto it = result.is_object() ? result.find("mnemonic") : result.end();
            // The phrase is swapped out of the JSON rather than copied. A missing or non-string
            // field leaves it empty.
            if (it != result.end() && it->is_string()) phrase->text.swap(it->get_ref<std::string&>());
            // An empty phrase is no phrase either.
            if (phrase->text.empty()) error = rules::kNoSeedReturned;
        } catch (const rpc::RpcError& e) {
            error = e.what();
            // Only an RpcError can be classed as having no seed; other failures keep noSeed false.
            noSeed = rules::isNoSeedError(error);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        return [phrase, error = std::move(error), noSeed, done = std::move(done)] {
            // ok needs both no error and a non-empty phrase. The phrase is wiped right after done
            // returns.
            const bool ok = error.empty() && !phrase->text.empty();
            if (done) done(ok, noSeed, phrase->text, error);
            rpc::wipeString(phrase->text);
        };
    });
}

}  // namespace quorvex
