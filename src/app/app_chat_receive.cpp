// Chat messages coming in: the fast scan of the reply address while the chat
// page is shown (unconfirmed notes included, so a reply shows while it is in
// the mempool), and the harvest of a light-wallet refresh update.
#include "app/app.h"

#include "chat/chat_rules.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/transaction_refresh_rules.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"
#include "wallet/activity_log.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace quorvex {

namespace {

using json = nlohmann::json;

// Label held by ScopedCallSource around the fast scan's RPC call.
constexpr const char* kFastScanSource = "VelmoraChat / 0-conf fast scan";

// Wall-clock seconds, used both for the backoff check in the scan facts and as the stored time of
// messages that come without a transaction time.
std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

void activity(const std::string& line) { wallet::ActivityLog::instance().append(line); }

// Un-hides (when unhide) and toasts for the conversations of new messages.
void followNewMessages(App& app, std::vector<std::string> newConversationIds, bool unhide) {
    services::ChatHarvestFacts facts;
    facts.newConversationIds = std::move(newConversationIds);
    // Without settings, the hidden and muted lists stay empty and the plan is told so.
    facts.haveSettings = app.settings != nullptr;
    if (app.settings) {
        facts.hidden = app.settings->hidden_chat_cids;
        facts.muted = app.settings->muted_chat_cids;
    }
    facts.onChatPage = app.currentPage == NavPage::Chat;
    const services::ChatHarvestPlan plan = services::decideChatHarvest(facts);
    // Only callers passing unhide true may rewrite and save the hidden list; the fast scan passes
    // false, so its messages never change saved settings.
    if (unhide && plan.saveSettings && app.settings) {
        app.settings->hidden_chat_cids = plan.hidden;
        app.settings->save();
    }
    // The toast depends only on the plan, not on unhide.
    if (plan.toast) ui::NotificationManager::instance().info(util::tr("chat_new_message_toast"), -1.0f);
}

// The fast scan on the RPC worker: the reply address's notes, unconfirmed
// ones included, read as chat messages.
chat::FastScanAnswer runFastScan(rpc::RPCClient& client, const std::string& replyAddress, std::int32_t generation) {
    // The label stays in force for the whole scan, including the parsing below.
    rpc::ScopedCallSource source(kFastScanSource);
    const auto started = std::chrono::steady_clock::now();
    chat::FastScanAnswer answer;
    answer.generation = generation;
    try {
        const chat::FastScanRead read =
            chat::readFastScanReply(client.call("z_listreceivedbyaddress", json::array({replyAddress, 0})));
        answer.memoNotes = read.memoNotes;
        // Each batch is parsed on its own and its messages are appended. If a later parse throws,
        // the messages already appended stay in the answer alongside the error.
        for (const chat::ChatMemoBatch& batch : read.batches) {
            chat::ChatParseResult parsed = chat::parseChatMemos(batch);
            for (chat::IncomingChatMemo& m : parsed.messages) answer.messages.push_back(std::move(m));
        }
    } catch (const std::exception& e) {
        answer.error = e.what();
    }
    // Set after the try block, so it counts whatever was collected even when an error was
    // recorded.
    answer.parsed = answer.messages.size();
    answer.elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return answer;
}

}  // namespace

// Called every frame with the frame's elapsed seconds, and it only starts a scan when the
// accumulated time reaches the poll rate.
void App::advanceChatFastScan(float dt) {
    // Runs where the data refreshes run: connected and unlocked, and not
    // while the node rescans.
    if (!rpcClient || !rpcClient->isConnected() || (walletState.encrypted && walletState.locked) ||
        runtimeRescanRunning) {
        return;
    }
    // The poll rate comes from settings when they exist, otherwise from the chat's default.
    const float rate = settings ? settings->chat_poll_rate_sec : chat::kDefaultPollSeconds;
    chat.scanTimer += dt;
    if (chat.scanTimer < rate) return;
    // Reset to zero rather than reduced by the rate, so time past the threshold is dropped: with a
    // rate of 5 and a total of 5.02 the timer restarts from 0.
    chat.scanTimer = 0.0f;
    // This call has gates of its own, so passing the timer does not guarantee that a scan starts.
    fastScanChatMemos();
}

// Shared by the fast scan and the budget count; each caller passes its own in-flight flag, last
// start and last duration, so the two reads are throttled separately.
chat::FastScanFacts App::chatNodeReadFacts(bool inFlight, double lastStart, double lastDurationMs) const {
    chat::FastScanFacts f;
    f.liteController = liteController != nullptr;
    f.identityReady = chat.context.identity.ready;
    f.connected = walletState.connected;
    f.haveClient = rpcClient != nullptr;
    f.haveWorker = rpcWorker != nullptr;
    f.inFlight = inFlight;
    f.syncing = walletState.syncing;
    // Two clocks meet here: unix seconds for the refresh backoff, and the UI clock for the
    // interval since the last start.
    f.unixNow = unixNow();
    f.backoffUntil = refreshBackoffUntil;
    f.onChatPage = currentPage == NavPage::Chat;
    f.now = uiTime();
    f.lastStart = lastStart;
    f.lastDurationMs = lastDurationMs;
    return f;
}

void App::fastScanChatMemos() {
    const chat::FastScanFacts f = chatNodeReadFacts(chat.scanInFlight, chat.scanStartTime, chat.scanDurationMs);
    if (!chat::shouldStartFastScan(f)) return;
    const std::string replyAddress = chatReplyAddress();
    // Without a reply address there is nothing to scan, and the in-flight flag stays clear.
    if (replyAddress.empty()) return;
    // Marked before posting so the next tick does not start an overlapping scan.
    chat.scanInFlight = true;
    chat.scanStartTime = f.now;
    App* self = this;
    rpc::RPCClient* client = rpcClient.get();
    const std::int32_t generation = chat.generation;
    // The reply address is captured by value, so the worker keeps the address read at post time
    // even if it changes later.
    rpcWorker->post([self, client, replyAddress, generation]() -> rpc::RPCWorker::MainThreadCallback {
        auto answer = std::make_shared<chat::FastScanAnswer>(runFastScan(*client, replyAddress, generation));
        return [self, answer] { self->handleFastScanResult(*answer); };
    });
}

void App::handleFastScanResult(chat::FastScanAnswer& answer) {
    // A scan started before a chat reset is dropped whole, messages included.
    if (answer.generation != chat.generation) return;
    chat.scanInFlight = false;
    if (answer.elapsedMs > 0.0) chat.scanDurationMs = answer.elapsedMs;
    if (!answer.error.empty()) {
        // Every failure is logged, but the seen count is not touched.
        activity("chat[0conf]: reply-addr scan failed: " + answer.error);
    } else if (answer.memoNotes != chat.scanSeenLogged) {
        // A quiet conversation does not fill the log: only a changed count.
        chat.scanSeenLogged = answer.memoNotes;
        // A drop to zero is recorded without a log line.
        if (answer.memoNotes > 0) {
            activity("chat[0conf]: reply-addr scan sees " + std::to_string(answer.memoNotes) + " memo note(s), " +
                     std::to_string(answer.parsed) + " parse as chat");
        }
    }
    if (answer.messages.empty()) return;
    std::vector<std::string> newConversationIds;
    // No transaction times here: now stands in for them.
    const std::size_t added =
        chat::storeIncomingChatMessage(chat.context, answer.messages, {}, unixNow(), &newConversationIds);
    // When nothing new was stored, the harvest is neither logged nor followed with a toast.
    if (added == 0) return;
    activity("chat[0conf]: harvested " + std::to_string(added) + " new message(s) from the mempool");
    followNewMessages(*this, std::move(newConversationIds), false);
}

// Returns false only when the chat identity is not ready; in every other case it returns true,
// even when nothing was added.
bool App::harvestChatMemos(const std::vector<chat::LiteChatTransaction>& transactions) {
    if (!chat.context.identity.ready) return false;
    const chat::LiteChatHarvest harvest = chat::collectLiteChatMemos(transactions);
    // With no memo batches there is nothing to parse or store.
    if (harvest.batches.empty()) return true;
    std::vector<chat::IncomingChatMemo> messages;
    for (const chat::ChatMemoBatch& batch : harvest.batches) {
        chat::ChatParseResult parsed = chat::parseChatMemos(batch);
        for (chat::IncomingChatMemo& m : parsed.messages) messages.push_back(std::move(m));
    }
    std::vector<std::string> newConversationIds;
    const std::size_t added =
        chat::storeIncomingChatMessage(chat.context, messages, harvest.times, unixNow(), &newConversationIds);
    if (added == 0) return true;
    // The log line records whether any of the harvested transactions were seen unconfirmed.
    activity("chat: harvested " + std::to_string(added) + " new message(s) " +
             (harvest.sawMempool ? "(0-conf / mempool — monitor working)" : "(confirmed only — not seen at mempool speed)"));
    followNewMessages(*this, std::move(newConversationIds), true);
    return true;
}

// Takes ownership of already-parsed messages and matches them to their transactions' times.
void App::harvestTransactionChat(const std::vector<TransactionInfo>& transactions,
                                 std::vector<chat::IncomingChatMemo>&& messages) {
    if (!chat.context.identity.ready || messages.empty()) return;
    std::unordered_map<std::string, std::int64_t> times;
    // If a txid appears more than once, the last timestamp in the list wins.
    for (const TransactionInfo& t : transactions) times[t.txid] = t.timestamp;
    std::vector<std::string> newConversationIds;
    // The stored count is not checked, so the follow-up runs even when nothing new was added.
    chat::storeIncomingChatMessage(chat.context, messages, times, unixNow(), &newConversationIds);
    followNewMessages(*this, std::move(newConversationIds), true);
}

}  // namespace quorvex
