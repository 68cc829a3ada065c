// The memo chat's identity: fetching the wallet's chat secret through the
// node, deriving the identity and unlocking the store with it, and tearing
// it all down when the wallet changes or locks. Around it the read marks,
// the unread count and the two addresses the chat uses.
#include "app/app.h"

#include "chat/chat_rules.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "services/address_refresh_rules.h"
#include "ui/pages/chat/chat_page_state.h"
#include "util/logger.h"
#include "util/settings.h"

#include <sodium.h>

#include <algorithm>
#include <memory>

namespace quorvex {

namespace {

using json = nlohmann::json;

constexpr const char* kIdentitySource = "VelmoraChat / identity";

// What the secret fetch hands to the main thread; the secret is wiped when
// the record goes, also when its step is dropped unrun.
struct ChatSecretFetch {
    rpc::SecretString secret;
    bool transient = false;    // no answer from the node: try again
    bool unavailable = false;  // the wallet gives no usable secret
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
    } catch (const rpc::RpcError&) {
        // A wallet made before seed phrases: the reply address's key below.
    } catch (const std::exception&) {
        out.transient = true;
        return;
    }
    if (replyAddress.empty()) {
        out.unavailable = true;
        return;
    }
    try {
        json answer = client.callSensitive("z_exportkey", json::array({replyAddress}));
        takeSecretText(answer, nullptr, out.secret.text);
    } catch (const rpc::RpcError&) {
        out.unavailable = true;
    } catch (const std::exception&) {
        out.transient = true;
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
    case chat::ProvisionStep::None: return;
    case chat::ProvisionStep::Reset: resetChatState(); return;
    case chat::ProvisionStep::Refuse:
        // The seed phrase would cross the network in the clear.
        chat.secretUnavailable = true;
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
            if (fetch->unavailable) self->chat.secretUnavailable = true;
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
    // A store that does not open leaves the chat on without its history.
    if (!chat.store.unlock(trimmed)) return;
    chat.context.loadStoredMessages();
    // What was stored before counts as read.
    for (const std::string& cid : chat.context.messages.conversations()) {
        const std::vector<chat::ChatMessage> thread = chat.context.messages.conversation(cid);
        if (!thread.empty()) chat.lastRead[cid] = thread.back().timestamp;
    }
}

void App::forgetChatNoteBudget() {
    chatNotesKnown = false;
    chatSpendableNotes = 0;
    chatUsableNotes = 0;
    chatSpendableValue = 0;
    chatNotesUpdatedAt = 0.0;
    chatSplitPending = false;
    chatSplitStartedAt = 0.0;
}

void App::resetChatState() {
    // The send queue and the note budget go first, so whatever follows
    // finds the chat emptied.
    chatQueuedSends = 0;
    forgetChatNoteBudget();
    chat.context.identity.reset();
    chat.context.messages.clear();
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
