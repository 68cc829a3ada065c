// The chat's stock of small notes: counted with z_listunspent while the
// chat page is open, and split from a larger note by a send to the reply
// address when three or fewer are left, so messages can follow each other
// without waiting for change to confirm.
#include "app/app.h"

#include "chat/chat_rules.h"
#include "chat/chat_send_rules.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "util/amount_address.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace quorvex {

namespace {

using json = nlohmann::json;

// Origin labels for this file's RPC work: the first is held by ScopedCallSource around the note
// count, the second is handed to submitZSendMany for the split.
constexpr const char* kScanSource = "VelmoraChat / note-buffer scan";
constexpr const char* kSplitSource = "VelmoraChat / note-buffer split";

// What a budget refresh hands to the main thread.
struct BudgetAnswer {
    // Copied from chat.generation when the count is posted; the main-thread callback drops the
    // answer if the chat's generation has moved on since.
    std::int32_t generation = 0;
    // True only when the call returned without throwing and its reply is a JSON array; a false
    // value makes the callback keep the stored budget.
    bool ok = false;
    services::ChatNoteBudget budget;
    // Wall time of the count, stored in chat.budgetDurationMs when positive and passed back into
    // chatNodeReadFacts as the last run's duration.
    double elapsedMs = 0.0;
};

// Appends to the activity log when a split request has been handed off, before its outcome is
// known.
void logSplit(int outputs) {
    wallet::ActivityLog::instance().append("Chat buffer: splitting funds into " + std::to_string(outputs) +
                                           " notes (self-send) so messages can be sent back-to-back");
}

// Runs on the RPC worker thread and touches no App state; everything the main thread needs comes
// back in the answer.
BudgetAnswer countNotesOnNode(rpc::RPCClient& client, std::int32_t generation) {
    // The label stays in force until the function returns, so the z_listunspent call below runs
    // under the scan label.
    rpc::ScopedCallSource source(kScanSource);
    const auto started = std::chrono::steady_clock::now();
    BudgetAnswer answer;
    answer.generation = generation;
    try {
        // Unconfirmed notes too: they count in stock, not as verified.
        const json reply = client.call("z_listunspent", json::array({0}));
        // The budget is still computed from whatever came back, but with ok false the callback
        // discards it.
        answer.ok = reply.is_array();
        answer.budget = services::countChatNotes(services::NetworkRefreshService::parseShieldedNotes(reply));
    } catch (const std::exception&) {
        // The budget keeps its default value, and the elapsed time below is still measured, so a
        // failed count also updates the duration.
        answer.ok = false;
    }
    answer.elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return answer;
}

}  // namespace

// Posts a note count to the RPC worker; the result is applied later, on the main thread, by the
// callback returned from the posted task.
void App::refreshChatNoteBudgetNode() {
    // An encrypted wallet that is locked is not counted at all, and no in-flight flag is set.
    if (walletState.encrypted && walletState.locked) return;
    // The fast scan's conditions, with a floor of four seconds between runs.
    const chat::FastScanFacts f = chatNodeReadFacts(chat.budgetInFlight, chat.budgetStartTime, chat.budgetDurationMs);
    // Both gates must pass: the shared fast-scan conditions, then the interval since the last
    // start. For example, with the last start at 10.0 on the UI clock and now at 13.5, 3.5 is
    // under a four-second interval and nothing starts.
    if (!chat::shouldStartFastScan(f) || f.now - f.lastStart < chat::kChatBudgetIntervalSeconds) return;
    // Set before posting so later frames see a count in flight and do not post a second one.
    chat.budgetInFlight = true;
    chat.budgetStartTime = f.now;
    App* self = this;
    rpc::RPCClient* client = rpcClient.get();
    // Snapshot taken now, so an answer from before a chat reset can be told apart from a current
    // one.
    const std::int32_t generation = chat.generation;
    rpcWorker->post([self, client, generation]() -> rpc::RPCWorker::MainThreadCallback {
        auto answer = std::make_shared<BudgetAnswer>(countNotesOnNode(*client, generation));
        return [self, answer] {
            // A stale answer returns before budgetInFlight is cleared or its duration is recorded.
            if (answer->generation != self->chat.generation) return;
            self->chat.budgetInFlight = false;
            // A zero or negative elapsed time leaves the previous duration in place.
            if (answer->elapsedMs > 0.0) self->chat.budgetDurationMs = answer->elapsedMs;
            // A failed count keeps the last budget; a pending split may still time out.
            self->applyChatNoteBudget(answer->ok ? answer->budget : services::ChatNoteBudget{}, answer->ok);
        };
    });
}

// Copies the budget only when counted is true; the split-settlement check below runs either way.
void App::applyChatNoteBudget(const services::ChatNoteBudget& budget, bool counted) {
    if (counted) {
        chat.verifiedNotes = budget.verifiedNotes;
        chat.noteCount = budget.noteCount;
        chat.spendableBalance = budget.spendableBalance;
        chat.budgetKnown = true;
    }
    // Whether the split has settled is judged by chatSplitSettled from the current note count, the
    // UI clock and the split's start time. Because this line also runs for failed counts and for
    // light-wallet updates, any of them can end a pending split.
    if (chat.splitPending && chat::chatSplitSettled(chat.noteCount, uiTime(), chat.splitTime)) chat.splitPending = false;
}

void App::refreshChatNoteBudgetLite(const chat::LiteChatBudgetUpdate& update) {
    if (!liteController) return;
    // The height is updated before the notes are counted, because the spendable count below is
    // measured against chat.liteHeight.
    if (const std::optional<std::int64_t> height = chat::liteChatHeight(update)) chat.liteHeight = *height;
    // An update without notes leaves the counts and budgetKnown as they were.
    if (update.notes) {
        chat.budgetKnown = true;
        chat.verifiedNotes = chat::countSpendableLiteChatNotes(*update.notes, chat.liteHeight);
        chat.noteCount = chat::countLiteChatNotes(*update.notes);
    }
    // The balance is taken independently of the notes, so an update can carry either, both or
    // neither.
    if (update.balance) chat.spendableBalance = *update.balance;
    // Passes an empty budget with counted false, so only the split-settlement check runs on the
    // values just stored.
    applyChatNoteBudget({}, false);
}

// Collects the app's state into ChatSplitFacts; the decision itself is made by
// chat::chatNoteSplitDue.
bool App::chatNoteSplitDue() const {
    chat::ChatSplitFacts f;
    // Any message means a conversation.
    f.chatInUse = !chat.context.messages.messages().empty() || !chat.sendQueue.empty();
    f.connected = walletState.connected;
    f.walletLocked = walletState.encrypted && walletState.locked;
    // A split's own in-flight record counts here too, so a second split is not due while one is
    // outstanding.
    f.inFlight = chat.inFlight.kind != ChatSendKind::None;
    f.sendPathBusy = chatSendPathBusy();
    f.splitPending = chat.splitPending;
    f.budgetKnown = chat.budgetKnown;
    f.noteCount = chat.noteCount;
    f.spendableBalance = chat.spendableBalance;
    f.now = uiTime();
    // Set only after a failed node split, to space out the next attempt.
    f.retryAfter = chat.splitRetryAfter;
    return chat::chatNoteSplitDue(f);
}

void App::splitChatNotes() {
    if (!chatNoteSplitDue()) return;
    // The number of notes to create comes from the current note count and spendable balance; a
    // count of zero or less means nothing is sent.
    const std::int32_t count = chat::chatSplitCount(chat.noteCount, chat.spendableBalance);
    // The light controller decides the path; if the chosen broadcast refuses, no state changes and
    // a later frame may try again.
    if (count <= 0 || !(liteController ? broadcastSelfSplitLite(count) : broadcastSelfSplitNode(count))) return;
    const double now = uiTime();
    // The in-flight record has no local id; it blocks the send pump and further splits until an
    // outcome clears it.
    chat.inFlight = {ChatSendKind::NoteSplit, "", chat.generation, now};
    chat.splitPending = true;
    // The start time that chatSplitSettled later measures against.
    chat.splitTime = now;
}

bool App::broadcastSelfSplitNode(int count) {
    // Node path only: a light controller or a count below one is rejected before anything is
    // built.
    if (liteController || count < 1 || !walletState.connected || !rpcClient || !rpcWorker) return false;
    const std::string replyAddress = chatReplyAddress();
    // Both the reply address and the funding address chosen for the fee amount must be non-empty,
    // or the split is not attempted.
    const std::string from = chatFundingAddress(chat::kChatFeeCoins);
    if (replyAddress.empty() || from.empty()) return false;
    // Capped at kChatSplitMaxOutputs; a count above the cap sends only the cap's number of notes,
    // and the log line reports the capped number.
    const int outputs = std::min(count, static_cast<int>(chat::kChatSplitMaxOutputs));
    json recipients = json::array();
    for (int i = 0; i < outputs; ++i)
        recipients.push_back({{"address", replyAddress}, {"amount", util::formatAmount(chat::kChatSplitNoteCoins, 8)}});
    const std::int32_t generation = chat.generation;
    submitZSendMany(
        from, replyAddress, 0.0, chat::kChatFeeCoins, "", recipients, kSplitSource, true,
        [this, generation](bool ok, const std::string& text) {
            // A callback arriving after a chat reset changes nothing.
            if (generation != chat.generation) return;
            // The in-flight record ends on either outcome; on success splitPending stays set until
            // a budget update finds the split settled.
            chat.inFlight = {};
            if (ok) return;
            // Tried again, but not at once: a source that cannot pay would
            // otherwise be asked every frame.
            chat.splitPending = false;
            // The next try is allowed kChatSplitRetrySeconds after this failure on the UI clock.
            chat.splitRetryAfter = uiTime() + chat::kChatSplitRetrySeconds;
            wallet::ActivityLog::instance().append("Chat buffer: split failed (" + text + "); next try in 30 s");
        },
        true);
    // Logged as soon as the request is submitted; failure is reported later by the callback.
    logSplit(outputs);
    return true;
}

bool App::broadcastSelfSplitLite(int count) {
    // Unlike the node path, the count is not capped here, so each unit of count becomes one
    // recipient.
    if (!liteController || count < 1) return false;
    const std::string replyAddress = chatReplyAddress();
    if (replyAddress.empty()) return false;
    wallet::LiteSendRequest request;
    // Every recipient is the reply address with the same split amount in units and an empty memo.
    request.recipients.assign(static_cast<std::size_t>(count), {replyAddress, chat::kChatSplitNoteUnits, ""});
    // If the controller refuses the request, the light session is left untouched and the caller
    // does not mark a split in flight.
    if (!liteController->sendTransaction(request)) return false;
    // A split's outcome only ends the in-flight record.
    liteSession.pendingKind = static_cast<int>(ChatSendKind::NoteSplit);
    liteSession.pendingCompletion = nullptr;
    logSplit(count);
    return true;
}

// The light wallet and the node use different confirmation counts, chosen only by whether a light
// controller exists.
std::int32_t App::chatMinConfirmations() const {
    return liteController ? chat::kChatLiteConfirmations : chat::kChatNodeConfirmations;
}

}  // namespace quorvex
