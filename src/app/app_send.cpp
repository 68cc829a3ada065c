// The App's send and new-address actions: one payment handed to the node as
// z_sendmany and followed to its end through the operation poll, the fee-gap
// retry of a failed send, and fresh addresses that show at once. The
// decisions are in send_rules.h; refusal and error texts are plain English,
// the callers show them as they come.
#include "app/app.h"

#include "app/lock_rules.h"
#include "app/send_rules.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "util/amount_address.h"
#include "util/logger.h"
#include "wallet/lite_controller.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace quorvex {

namespace {

using json = nlohmann::json;
namespace rules = send_rules;

void report(const App::SendCompletion& completion, bool ok, std::string_view text) {
    if (completion) completion(ok, std::string(text));
}

// What the node made of one z_sendmany.
struct SubmitOutcome {
    bool ok = false;
    std::string text;  // the operation id, or the error
    int code = 0;      // the node's error code, 0 when it gave none
};

SubmitOutcome callSendMany(rpc::RPCClient* client, const std::string& label, const json& params) {
    try {
        rpc::ScopedCallSource source(label);
        // Anything but a string fails with the JSON library's type error.
        return {true, client->call("z_sendmany", params).get<std::string>()};
    } catch (const rpc::RpcError& e) {
        return {false, e.what(), e.code()};
    } catch (const std::exception& e) {
        return {false, e.what()};
    } catch (...) {
        return {false, std::string(rules::kUnknownSendFailure)};
    }
}

}  // namespace

void App::sendTransaction(const std::string& from, const std::string& to, double amount, double fee,
                          const std::string& memo, SendCompletion completion) {
    if (liteController) {
        // Base units, half away from zero; nothing outside the money range may
        // wrap into a huge unsigned amount.
        const std::int64_t units = util::toBaseUnits(amount);
        if (units <= 0 || units > util::kMaxMoneyTandrels) {
            report(completion, false, "Invalid amount");
            return;
        }
        if (!liteController->sendTransaction({{{to, static_cast<std::uint64_t>(units), memo}}})) {
            report(completion, false, "A send is already in progress, or no wallet is open");
            return;
        }
        liteSession.pendingKind = 0;
        liteSession.pendingCompletion = std::move(completion);
        return;
    }
    rules::SendFacts facts;
    facts.connected = walletState.connected && rpcClient;
    facts.sendsSubmitting = pendingOperations;
    facts.from = from;
    facts.shieldedAddresses = &walletState.zAddresses;
    if (const auto refusal = rules::sendRefusal(facts)) {
        report(completion, false, *refusal);
        return;
    }
    const json recipients = json::array({rules::output(to, amount, memo)});
    if (!rpcWorker) {
        sendSubmitting = false;
        report(completion, false, rules::kNoWorker);
        return;
    }
    submitZSendMany(from, to, amount, fee, memo, recipients, "Send tab / Submit transaction", false,
                    std::move(completion), false);
}

void App::submitZSendMany(const std::string& from, const std::string& to, double amount, double fee,
                          const std::string& memo, const json& recipients, const char* contextTag,
                          bool noFeeGapRetry, SendCompletion completion, bool background) {
    // Callers check for the worker; without one the send could never end.
    if (!rpcWorker) {
        report(completion, false, rules::kNoWorker);
        return;
    }
    if (!background) sendSubmitting = true;
    // Raised before the post, lowered only by the answer: no second send
    // slips in between.
    ++pendingOperations;
    ZSendManyRequest request;
    request.from = from;
    request.to = to;
    request.amount = amount;
    request.fee = fee;
    request.memo = memo;
    request.recipients = recipients;
    request.contextTag = contextTag ? contextTag : "";
    request.noFeeGapRetry = noFeeGapRetry;
    request.background = background;
    request.completion = std::move(completion);
    postZSendMany(std::move(request));
}

void App::postZSendMany(ZSendManyRequest request) {
    if (!rpcWorker) {
        if (pendingOperations > 0) --pendingOperations;
        if (!request.background) sendSubmitting = false;
        report(request.completion, false, rules::kNoWorker);
        return;
    }
    rpc::RPCClient* client = rpcClient.get();
    json params = json::array({request.from, request.recipients, 1, request.fee});
    rpcWorker->post([this, client, params = std::move(params),
                     request = std::move(request)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        SubmitOutcome outcome = client ? callSendMany(client, request.contextTag, params)
                                       : SubmitOutcome{false, std::string(rules::kNotConnected)};
        return [this, outcome = std::move(outcome), request = std::move(request)]() mutable {
            if (!outcome.ok) {
                // Locked by the node meanwhile: the send waits for the unlock
                // instead of failing.
                if (rpc::RPCClient::isUnlockNeeded(outcome.code, outcome.text) && holdSendUntilUnlock(request)) return;
                if (pendingOperations > 0) --pendingOperations;
                if (!request.background) sendSubmitting = false;
                report(request.completion, false, outcome.text);
                return;
            }
            if (pendingOperations > 0) --pendingOperations;
            // A fresh picture of the wallet: balances, addresses and a full
            // history reload, the core refresh past its back-off, all due now.
            addressRefreshRequested = true;
            fullTransactionRefreshRequested = true;
            lastTransactionCount = -1;
            refreshBackoffUntil = 0;
            refreshService.markCoreAddressTransactionTimersDue();

            const std::string& operationId = outcome.text;
            // The node started nothing to follow.
            if (operationId.empty()) {
                report(request.completion, true, "");
                return;
            }
            pendingOperationIds.push_back(operationId);
            if (request.noFeeGapRetry) noFeeGapRetryOps.insert(operationId);
            recordPendingSend(operationId, request.from, request.to, request.amount, request.memo, request.fee);
            // What the user confirmed is what the history shows of it.
            if (!request.background) pendingSends[operationId].userConfirmed = true;
            if (request.completion) sendCallbacks[operationId] = std::move(request.completion);
        };
    });
}

bool App::holdSendUntilUnlock(ZSendManyRequest& request) {
    if (request.background) return false;
    noteWalletLockedByNode();
    // It waits only where the user can unlock: the lock screen shows.
    if (!lock_rules::lockScreenShown(walletState.encrypted, walletState.locked, isPoolMinerRunning())) return false;
    QLOG("[send] The node's wallet is locked: the send waits for the unlock\n");
    sendsAwaitingUnlock.push_back(std::move(request));
    return true;
}

void App::resumeSendsAwaitingUnlock() {
    // Taken out first: a send may be held again.
    for (ZSendManyRequest& request : std::exchange(sendsAwaitingUnlock, {})) {
        QLOG("[send] Wallet unlocked: sending what waited\n");
        postZSendMany(std::move(request));
    }
}

void App::cancelSendsAwaitingUnlock() {
    // Taken out first: a completion may start another send.
    for (ZSendManyRequest& request : std::exchange(sendsAwaitingUnlock, {})) {
        QLOG("[send] A send that waited for the unlock was cancelled: nothing was sent\n");
        if (pendingOperations > 0) --pendingOperations;
        if (!request.background) sendSubmitting = false;
        report(request.completion, false, rules::kSendCancelled);
    }
}

bool App::tryFeeGapWorkaround(const std::string& operationId, const std::string& message) {
    rules::FeeGapFacts facts;
    facts.message = rules::readFeeGapMessage(message);
    const auto sendIt = pendingSends.find(operationId);
    if (sendIt != pendingSends.end()) facts.send = &sendIt->second;
    facts.retryBarred = noFeeGapRetryOps.count(operationId) > 0;
    const rules::FeeGapDecision decision = rules::decideFeeGap(facts);
    if (!decision.retry) return false;

    // A copy: the failed operation's record stays for the poll's clean-up.
    const PendingSend send = sendIt->second;
    SendCompletion completion;
    if (const auto it = sendCallbacks.find(operationId); it != sendCallbacks.end()) {
        completion = std::move(it->second);
        sendCallbacks.erase(it);
    }
    QLOG("[send] fee-gap workaround: retrying %s with self-output (have=%.8f need=%.8f amount=%.8f fee=%.8f)\n",
         operationId.c_str(), decision.have, decision.need, send.amount, decision.fee);
    retrySendWithSelfOutput(send.fromAddress, send.toAddress, send.amount, decision.fee, send.memo,
                            std::move(completion));
    return true;
}

void App::retrySendWithSelfOutput(const std::string& from, const std::string& to, double amount, double fee,
                                  const std::string& memo, SendCompletion completion) {
    if (!walletState.connected || !rpcClient || !rpcWorker) {
        report(completion, false, rules::kNotConnected);
        return;
    }
    submitZSendMany(from, to, amount, fee, memo, rules::outputsWithSelfOutput(from, to, amount, fee, memo),
                    "Send tab / Fee-gap retry", true, std::move(completion), false);
}

void App::createNewAddress(bool shielded, std::function<void(const std::string& address)> completion) {
    if (liteController) {
        // The light wallet answers at once; its refresh brings the balances.
        const wallet::LiteNewAddressResult r = liteController->newAddress(shielded);
        if (r.ok) {
            AddressInfo info(r.address);
            info.type = shielded ? "shielded" : "transparent";
            (shielded ? walletState.zAddresses : walletState.tAddresses).push_back(info);
            walletState.addresses.push_back(info);
            addressListChanged = true;
        }
        if (completion) completion(r.ok ? r.address : std::string());
        return;
    }
    // Callers must not wait for an answer here: none comes.
    if (!walletState.connected || !rpcClient || !rpcWorker) return;
    const char* method = shielded ? "z_getnewaddress" : "getnewaddress";
    const char* label = shielded ? "Receive tab / New shielded address" : "Receive tab / New transparent address";
    rpc::RPCClient* client = rpcClient.get();
    rpcWorker->post([this, client, shielded, method, label,
                     completion = std::move(completion)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        std::string address;
        try {
            rpc::ScopedCallSource source(label);
            address = client->call(method, json::array()).get<std::string>();
        } catch (const std::exception& e) {
            QLOG("%s error: %s\n", method, e.what());
        } catch (...) {
            QLOG("%s error: %s\n", method, "unknown error");
        }
        return [this, shielded, address = std::move(address), completion = std::move(completion)] {
            if (!address.empty()) {
                AddressInfo info(address);
                info.type = shielded ? "shielded" : "transparent";
                (shielded ? walletState.zAddresses : walletState.tAddresses).push_back(info);
                walletState.addresses.push_back(info);
                addressesCreatedThisRun.insert(address);
                addressListChanged = true;
                // The node's full picture, balances included, follows.
                requestAddressRefresh();
            }
            if (completion) completion(address);
        };
    });
}

void App::createNewShieldedAddress(std::function<void(const std::string& address)> completion) {
    createNewAddress(true, std::move(completion));
}

void App::createNewTransparentAddress(std::function<void(const std::string& address)> completion) {
    createNewAddress(false, std::move(completion));
}

}  // namespace quorvex
