// The memo chat's identity: fetching the wallet's chat secret through the
// node, deriving the identity and unlocking the store with it, and tearing
// it all down when the wallet changes or locks. Around it the read marks,
// the unread count and the two addresses the chat uses, a store that cannot
// be read set aside for a fresh one, and our messages still Sending at a
// restart checked against the node.
#include "app/app.h"

#include "chat/chat_rules.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "services/address_refresh_rules.h"
#include "ui/pages/chat/chat_page_state.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/settings.h"
#include "wallet/activity_log.h"

#include <sodium.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace quorvex {

namespace {

using json = nlohmann::json;

constexpr const char* kIdentitySource = "VelmoraChat / identity";
constexpr const char* kBroadcastCheckSource = "VelmoraChat / broadcast";
// A message whose operation still runs is asked about again after this.
constexpr double kUnsentRecheckSeconds = 10.0;
// The text a light-wallet send waiting at a reset is ended with.
constexpr const char* kLiteSendAborted = "Wallet/server changed — send aborted";

// What the secret fetch hands to the main thread; the secret is wiped when
// the record goes, also when its step is dropped unrun.
struct ChatSecretFetch {
    rpc::SecretString secret;
    bool transient = false;    // no answer from the node: try again
    bool unavailable = false;  // the wallet gives no usable secret
    std::string reason;        // why not, in the node's words (no secret in it)
    std::int32_t generation = 0;
};

// The string a sensitive call returned, moved out of the answer (which is
// wiped); empty for any other answer.
void takeSecretText(json& answer, const char* member, std::string& out) {
    rpc::JsonWiper wiper(answer);
    json* text = &answer;
    if (member) {
        const auto it = answer.is_object() ? answer.find(member) : answer.end();
        text = it != answer.end() ? &*it : nullptr;
    }
    if (text && text->is_string()) out.swap(text->get_ref<std::string&>());
}

// The seed phrase, else (a node error) the reply address's spending key.
void fetchChatSecret(rpc::RPCClient& client, const std::string& replyAddress, ChatSecretFetch& out) {
    rpc::ScopedCallSource source(kIdentitySource);
    try {
        json answer = client.callSensitive("z_exportmnemonic", json::array());
        takeSecretText(answer, "mnemonic", out.secret.text);
        return;
    } catch (const rpc::RpcError& e) {
        // A wallet made before seed phrases: the reply address's key below.
        out.reason = chat::shownReason(e.what());
    } catch (const std::exception&) {
        out.transient = true;
        return;
    }
    if (replyAddress.empty()) {
        // Nothing to ask for: the page says the wallet has neither.
        out.unavailable = true;
        out.reason.clear();
        return;
    }
    try {
        json answer = client.callSensitive("z_exportkey", json::array({replyAddress}));
        takeSecretText(answer, nullptr, out.secret.text);
    } catch (const rpc::RpcError& e) {
        out.unavailable = true;
        out.reason = chat::shownReason(e.what());
    } catch (const std::exception&) {
        out.transient = true;
    }
}

struct UnsentCheck {
    std::vector<chat::UnsentMessage> messages;
    std::int32_t generation = 0;
};

// On the RPC worker: the transaction when the message knows it, else its
// operation. A node that does not answer leaves the verdict Later.
void askNodeAboutUnsent(rpc::RPCClient& client, UnsentCheck& check) {
    rpc::ScopedCallSource source(kBroadcastCheckSource);
    for (chat::UnsentMessage& m : check.messages) {
        try {
            if (!m.sentTxid.empty()) {
                client.call("gettransaction", json::array({m.sentTxid}));
                m.verdict = {chat::UnsentOutcome::Sent, m.sentTxid};
            } else {
                m.verdict = chat::readOperationStatus(
                    client.call("z_getoperationstatus", json::array({json::array({m.operationId})})), m.operationId);
            }
        } catch (const rpc::RpcError&) {
            // The wallet does not know the transaction: it never went out.
            m.verdict = {m.sentTxid.empty() ? chat::UnsentOutcome::Later : chat::UnsentOutcome::Failed, {}};
        } catch (const std::exception&) {
            m.verdict = {chat::UnsentOutcome::Later, {}};
        }
    }
}

std::vector<chat::ChatAddress> chatAddresses(const WalletState& state) {
    std::vector<chat::ChatAddress> out;
    out.reserve(state.zAddresses.size());
    for (const AddressInfo& a : state.zAddresses)
        out.push_back({a.address, a.spendable, services::toBaseUnits(a.balance)});
    return out;
}

bool listed(const std::vector<std::string>& list, const std::string& cid) {
    return std::find(list.begin(), list.end(), cid) != list.end();
}

}  // namespace

std::string App::randomHexId(const std::string& prefix, std::size_t bytes) {
    if (sodium_init() < 0) return {};
    if (bytes < 1) bytes = 8;
    std::vector<unsigned char> random(bytes);
    randombytes_buf(random.data(), random.size());
    std::string hex(2 * bytes + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    hex.pop_back();
    return prefix + hex;
}

void App::maybeProvisionChatIdentity() {
    chat::ProvisionFacts f;
    f.walletLocked = walletState.encrypted && walletState.locked;
    f.identityReady = chat.context.identity.ready;
    f.ready = chat.ready;
    f.provisioning = chat.provisioning;
    f.secretUnavailable = chat.secretUnavailable;
    f.connected = walletState.connected;
    f.haveClient = rpcClient != nullptr;
    f.haveWorker = rpcWorker != nullptr;
    f.encryptionKnown = walletState.encryptionStateKnown;
    f.addressesKnown = walletState.lastAddressRefresh > 0;
    f.plaintextRemote = connectionConfig.isPlaintextRemote();
    f.now = uiTime();
    f.lastFetchFailure = chat.lastFetchFailure;
    switch (chat::decideProvision(f)) {
    case chat::ProvisionStep::None:
        // A file damaged while in use is set aside once; without a store
        // there is nothing to look at.
        if (chat.ready && chat.context.store && chat.store.damaged()) recoverChatStore({});
        if (chat.unsentCheckPending && !chat.unsentCheckInFlight && f.now >= chat.unsentCheckAfter)
            checkUnsentChatMessages();
        return;
    case chat::ProvisionStep::Reset: resetChatState(); return;
    case chat::ProvisionStep::Refuse:
        // The seed phrase would cross the network in the clear.
        chat.secretUnavailable = true;
        chat.offCause = chat::ChatOffCause::PlainHttp;
        QLOG("[App] Memo chat off: the wallet secret is not fetched over plain HTTP from %s\n",
             connectionConfig.host.c_str());
        return;
    case chat::ProvisionStep::Fetch: break;
    }
    const std::string replyAddress = chatReplyAddress();
    chat.provisioning = true;
    App* self = this;
    rpc::RPCClient* client = rpcClient.get();
    const std::int32_t generation = chat.generation;
    rpcWorker->post([self, client, replyAddress, generation]() -> rpc::RPCWorker::MainThreadCallback {
        auto fetch = std::make_shared<ChatSecretFetch>();
        fetch->generation = generation;
        fetchChatSecret(*client, replyAddress, *fetch);
        return [self, fetch] {
            if (fetch->generation != self->chat.generation) return;
            self->chat.provisioning = false;
            if (fetch->unavailable) {
                self->chat.secretUnavailable = true;
                self->chat.offCause = chat::ChatOffCause::NoSecret;
                self->chat.offDetail = fetch->reason;
            }
            std::string& secret = fetch->secret.text;
            if (!fetch->transient && !fetch->unavailable && !secret.empty()) {
                // Locked while the fetch ran: the locked wallet keeps the chat off.
                if (!(self->walletState.encrypted && self->walletState.locked))
                    self->provisionChatIdentityFromSecret(secret);
            } else if (!fetch->unavailable) {
                self->chat.lastFetchFailure = self->uiTime();
            }
            rpc::wipeString(secret);
        };
    });
}

void App::provisionChatIdentityFromSecret(std::string secret) {
    rpc::StringWiper wipeSecret(secret);
    const std::string_view trimmed = chat::trimSecret(secret);
    chat::ChatKeyPair keyPair{};
    const chat::ChatIdentityResult derived = chat::deriveChatIdentity(trimmed, keyPair, true);
    if (derived.state != chat::ChatIdentityState::Ready) {
        chat.secretUnavailable = true;
        chat.offCause = chat::ChatOffCause::DerivationFailed;
        chat.offDetail = derived.stateName;
        sodium_memzero(keyPair.data(), keyPair.size());
        return;
    }
    chat.context.identity.setKeys(keyPair);
    sodium_memzero(keyPair.data(), keyPair.size());
    chat.ready = true;
    chat.lastFetchFailure = -1.0;
    chat.context.store = &chat.store;
    chat.context.isBlocked = [this](const std::string& cid) {
        if (!settings) return false;
        const auto& blocked = settings->blocked_chat_convs;
        return std::any_of(blocked.begin(), blocked.end(), [&](const auto& b) { return b.cid == cid; });
    };
    if (chat.store.unlock(trimmed)) chat.context.loadStoredMessages();
    if (!chat.store.isUnlocked() || chat.store.damaged()) recoverChatStore(trimmed);
    // What was stored before counts as read: each conversation up to its
    // newest message, in one pass.
    for (const auto& [cid, newest] : chat::newestMessageTimes(chat.context.messages)) chat.lastRead[cid] = newest;
    checkUnsentChatMessages();
}

void App::recoverChatStore(std::string_view secret) {
    const bool damaged = chat.store.damaged();
    const std::string damage = damaged ? chat.store.damageText() : std::string();
    std::string keptAs, error;
    if (damaged && chat.store.setAsideDamaged(keptAs, error)) {
        if (!chat.store.isUnlocked() && !secret.empty()) chat.store.unlock(secret);
        // A fresh file: what could still be read goes back in; what arrived
        // from the node comes back from its memos as the scans find it.
        if (chat.store.isUnlocked() && chat.store.restore(chat.context.messages.messages(), chat.context.pins.all()) &&
            !chat.store.damaged()) {
            QLOG("[App] Chat database damaged (%s): kept as %s, a fresh one started with what could be read; "
                 "messages are read again from the node\n",
                 damage.c_str(), keptAs.c_str());
            if (!chat.storeTroubleReported) ui::NotificationManager::instance().warning(util::tr("chat_store_replaced"));
            chat.storeTroubleReported = true;
            return;
        }
    }
    // No store to write through: messages still arrive and show, in
    // memory only until the wallet changes.
    chat.store.lock();
    chat.context.store = nullptr;
    if (chat.storeTroubleReported) return;
    chat.storeTroubleReported = true;
    const std::string why = damage.empty() ? std::string() : " (" + damage + ")";
    const std::string aside = error.empty() ? std::string() : ", could not set it aside: " + error;
    QLOG("[App] Chat database unusable%s%s: messages are kept in memory only until the wallet changes\n", why.c_str(),
         aside.c_str());
    ui::NotificationManager::instance().error(util::tr("chat_store_unusable"));
}

void App::checkUnsentChatMessages() {
    chat.unsentCheckPending = false;
    auto check = std::make_shared<UnsentCheck>();
    check->generation = chat.generation;
    for (const chat::ChatMessage& m : chat.context.messages.messages()) {
        if (m.direction != chat::ChatDirection::Outgoing || m.delivery != chat::ChatDeliveryState::Sending) continue;
        if (m.operationId.empty() && m.sentTxid.empty()) continue;
        // One the queue still holds is the send path's to finish.
        const bool queued = std::any_of(chat.sendQueue.begin(), chat.sendQueue.end(),
                                        [&](const ChatQueueEntry& e) { return e.localId == m.txid; });
        if (!queued) check->messages.push_back({m.txid, m.operationId, m.sentTxid, {}});
    }
    if (check->messages.empty()) return;
    if (liteController) {
        // No node to ask: offered again, as before ids were kept.
        for (const chat::UnsentMessage& m : check->messages)
            chat.context.setDeliveryState(m.localId, chat::ChatDeliveryState::Failed);
        return;
    }
    chat.unsentCheckPending = true;
    if (!walletState.connected || !rpcClient || !rpcWorker) {
        chat.unsentCheckAfter = uiTime() + kUnsentRecheckSeconds;
        return;
    }
    chat.unsentCheckInFlight = true;
    App* self = this;
    rpc::RPCClient* client = rpcClient.get();
    rpcWorker->post([self, client, check]() -> rpc::RPCWorker::MainThreadCallback {
        askNodeAboutUnsent(*client, *check);
        return [self, check] { self->applyUnsentCheck(check->generation, check->messages); };
    });
}

void App::applyUnsentCheck(std::int32_t generation, const std::vector<chat::UnsentMessage>& messages) {
    if (generation != chat.generation) return;
    chat.unsentCheckInFlight = false;
    bool later = false;
    for (const chat::UnsentMessage& m : messages) {
        switch (m.verdict.outcome) {
        case chat::UnsentOutcome::Sent:
            chat.context.setSendIds(m.localId, "", m.verdict.txid);
            chat.context.setDeliveryState(m.localId, chat::ChatDeliveryState::Sent);
            wallet::ActivityLog::instance().append("chat: a message from before the restart reached the node (Sent)");
            break;
        case chat::UnsentOutcome::Failed:
            chat.context.setDeliveryState(m.localId, chat::ChatDeliveryState::Failed);
            wallet::ActivityLog::instance().append("chat: a message from before the restart never reached the node");
            break;
        case chat::UnsentOutcome::Later: later = true; break;
        }
    }
    if (later) {
        chat.unsentCheckPending = true;
        chat.unsentCheckAfter = uiTime() + kUnsentRecheckSeconds;
    }
}

void App::forgetChatNoteBudget() {
    chat.verifiedNotes = 0;
    chat.noteCount = 0;
    chat.spendableBalance = 0;
    chat.budgetKnown = false;
    chat.splitPending = false;
    chat.splitTime = 0.0;
    chat.budgetInFlight = false;
}

void App::resetChatState() {
    // A light-wallet send still waiting for its outcome belongs to the
    // wallet or server that is going: it is taken out now and told after
    // the queue and the budget are gone, so whatever it starts finds the
    // chat emptied.
    SendCompletion aborted = std::exchange(liteSession.pendingCompletion, nullptr);
    chat.sendQueue.clear();
    chat.inFlight = {};
    chat.inFlightOperationNoted = false;
    forgetChatNoteBudget();
    chat.splitRetryAfter = 0.0;
    if (aborted) aborted(false, kLiteSendAborted);
    chat.context.identity.reset();
    chat.context.messages.clear();
    chat.context.pins.clear();
    chat.lastRead.clear();
    chat.unreadCounted = false;
    ui::resetChatCompose();
    chat.store.lock();
    ++chat.generation;
    chat.ready = false;
    chat.provisioning = false;
    chat.scanInFlight = false;
    chat.secretUnavailable = false;
    chat.lastFetchFailure = -1.0;
    chat.offCause = chat::ChatOffCause::None;
    chat.offDetail.clear();
    chat.unsentCheckPending = false;
    chat.unsentCheckInFlight = false;
    chat.unsentCheckAfter = 0.0;
}

chat::ChatPageBlock App::chatPageBlock() const {
    chat::ChatPageFacts f;
    f.identityReady = chat.context.identity.ready;
    f.walletLocked = walletState.encrypted && walletState.locked;
    f.connected = walletState.connected;
    f.offCause = chat.offCause;
    return chat::chatPageBlock(f);
}

bool App::trustChatKey(const std::string& address, const std::string& key) {
    if (!chat.context.identity.ready) return false;
    return chat.context.pinKey(address, key, true);
}

std::string App::chatReplyAddress() {
    const std::string stored = settings ? settings->chat_reply_zaddr : std::string();
    const chat::ReplyAddressChoice choice = chat::chooseReplyAddress(stored, chatAddresses(walletState));
    if (choice.store && settings) {
        settings->chat_reply_zaddr = choice.address;
        settings->save();
    }
    return choice.address;
}

std::string App::chatFundingAddress(double minimumCoins) {
    const std::string stored = settings ? settings->chat_reply_zaddr : std::string();
    return chat::chooseFundingAddress(stored, chatAddresses(walletState), services::toBaseUnits(minimumCoins));
}

std::int32_t App::chatUnreadCount() const {
    if (!chat.context.identity.ready) return 0;
    const double now = uiTime();
    const std::uint64_t revision = chat.context.messages.revision();
    if (chat.unreadCounted && revision == chat.unreadRevision && now - chat.unreadTime <= chat::kUnreadRecountSeconds)
        return chat.unreadCached;
    const Settings* s = settings.get();
    const std::size_t count = chat.context.messages.unreadCount(
        [s](const std::string& cid) { return s && (listed(s->muted_chat_cids, cid) || listed(s->hidden_chat_cids, cid)); },
        [this](const std::string& cid) {
            const auto it = chat.lastRead.find(cid);
            return it == chat.lastRead.end() ? std::int64_t{0} : it->second;
        });
    chat.unreadCached = static_cast<std::int32_t>(std::min<std::size_t>(count, INT32_MAX));
    chat.unreadRevision = revision;
    chat.unreadTime = now;
    chat.unreadCounted = true;
    return chat.unreadCached;
}

void App::markChatRead(const std::string& cid, std::int64_t timestamp) {
    if (timestamp <= 0) return;
    chat.lastRead[cid] = timestamp;
}

}  // namespace quorvex
