/*
 * Pure decision functions for the chat. Each reads a plain fact struct or a node JSON reply and
 * returns a choice, so the caller keeps all state. Provisioning and page-block choices are ordered
 * checks where the first match wins. The two address choosers each scan the shielded list once.
 * The fast-scan and light-wallet readers group memos per txid through batchFor, which keeps
 * batches in first-seen order with a txid-to-slot map. readOperationStatus maps a node's operation
 * list to Sent, Failed or Later for one operation id.
 */
#include "chat/chat_rules.h"

#include "util/utf8_text.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace quorvex::chat {

namespace {

using json = nlohmann::json;

// The batch of txid, made at the end the first time it is asked for.
ChatMemoBatch& batchFor(std::vector<ChatMemoBatch>& batches, std::unordered_map<std::string, std::size_t>& index,
                        const std::string& txid) {
    // try_emplace records txid with the slot it is about to take (the current size) only when it
    // is absent, and added says whether that slot must be appended. With two batches, a new txid
    // maps to 2 and is pushed; a repeat returns its old slot. The reference is only good until the
    // next push_back, so callers use it at once.
    const auto [it, added] = index.try_emplace(txid, batches.size());
    if (added) batches.push_back(ChatMemoBatch{txid, {}});
    return batches[it->second];
}

// Tries the three keys in order. A key that is missing, not an integer or negative is skipped, so
// a later key can still supply the position. Example: a note at index 4 holding only "position":
// -1 gets position 4.
std::uint64_t notePosition(const json& note, std::size_t index) {
    for (const char* key : {"position", "outputIndex", "outindex"}) {
        const auto it = note.find(key);
        if (it == note.end() || !it->is_number_integer()) continue;
        // Unsigned JSON integers are read as uint64 directly, so values above INT64_MAX keep their
        // value.
        if (it->is_number_unsigned()) return it->get<std::uint64_t>();
        if (const std::int64_t v = it->get<std::int64_t>(); v >= 0) return static_cast<std::uint64_t>(v);
    }
    return index;
}

// A missing member and a non-string member both read as empty text, which callers treat as absent.
std::string textMember(const json& note, const char* key) {
    const auto it = note.find(key);
    return it != note.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// A locked wallet only ever resets, and only when an identity or readiness already exists. Refuse
// is checked after every precondition and the retry wait, so it comes back only where a fetch
// would otherwise be made.
ProvisionStep decideProvision(const ProvisionFacts& f) {
    if (f.walletLocked) return f.identityReady || f.ready ? ProvisionStep::Reset : ProvisionStep::None;
    if (f.identityReady || f.ready || f.provisioning || f.secretUnavailable || !f.connected || !f.haveClient ||
        !f.haveWorker || !f.encryptionKnown || !f.addressesKnown) {
        return ProvisionStep::None;
    }
    // A negative lastFetchFailure means no failure yet. With a failure at 10.0 s, now = 13.0 gives
    // 3.0 < 5, so None; now = 15.5 passes.
    if (f.lastFetchFailure >= 0.0 && f.now - f.lastFetchFailure < kSecretRetrySeconds) return ProvisionStep::None;
    if (f.plaintextRemote) return ProvisionStep::Refuse;
    return ProvisionStep::Fetch;
}

// A ready identity hides every block, and a lock outranks any recorded off cause. With no cause,
// the page shows Loading while connected and NotConnected otherwise.
ChatPageBlock chatPageBlock(const ChatPageFacts& f) {
    if (f.identityReady) return ChatPageBlock::None;
    if (f.walletLocked) return ChatPageBlock::Locked;
    switch (f.offCause) {
    case ChatOffCause::PlainHttp: return ChatPageBlock::PlainHttp;
    case ChatOffCause::NoSecret: return ChatPageBlock::NoSecret;
    case ChatOffCause::DerivationFailed: return ChatPageBlock::KeysFailed;
    case ChatOffCause::None: break;
    }
    return f.connected ? ChatPageBlock::Loading : ChatPageBlock::NotConnected;
}

std::string shownReason(std::string_view text, std::size_t maxBytes) {
    std::string out = util::repairUtf8(text.substr(0, util::utf8CutLength(text, maxBytes)));
    // Only newline, carriage return and tab become spaces, keeping the reason on one line; other
    // bytes are left as repaired.
    for (char& c : out) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    return out;
}

// A reply that is not an array gives Later; an array that lacks operationId gives Failed. Only the
// first entry with a matching id decides.
UnsentVerdict readOperationStatus(const json& answer, const std::string& operationId) {
    if (!answer.is_array()) return {UnsentOutcome::Later, {}};
    for (const json& op : answer) {
        if (!op.is_object() || textMember(op, "id") != operationId) continue;
        const std::string status = textMember(op, "status");
        if (status == "success") {
            const auto result = op.find("result");
            // Sent comes with an empty txid when result is missing, is not an object, or lacks a
            // string txid.
            return {UnsentOutcome::Sent, result != op.end() && result->is_object() ? textMember(*result, "txid") : ""};
        }
        if (status == "failed" || status == "cancelled") return {UnsentOutcome::Failed, {}};
        // Any other status waits, including an unknown or missing one.
        return {UnsentOutcome::Later, {}};
    }
    return {UnsentOutcome::Failed, {}};
}

// The cast to unsigned char keeps negative char values out of isspace. The view is narrowed in
// place, so nothing is copied.
std::string_view trimSecret(std::string_view secret) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!secret.empty() && space(secret.front())) secret.remove_prefix(1);
    while (!secret.empty() && space(secret.back())) secret.remove_suffix(1);
    return secret;
}

// The stored address is kept only if it appears in the list and is spendable. Otherwise a single
// pass finds the lexicographically smallest spendable address and the smallest of any kind,
// skipping empty ones.
ReplyAddressChoice chooseReplyAddress(const std::string& stored, const std::vector<ChatAddress>& shielded) {
    if (!stored.empty()) {
        for (const ChatAddress& a : shielded) {
            if (a.address == stored && a.spendable) return {stored, false};
        }
    }
    const ChatAddress* smallestSpendable = nullptr;
    const ChatAddress* smallest = nullptr;
    for (const ChatAddress& a : shielded) {
        if (a.address.empty()) continue;
        if (!smallest || a.address < smallest->address) smallest = &a;
        if (a.spendable && (!smallestSpendable || a.address < smallestSpendable->address)) smallestSpendable = &a;
    }
    // store is true only when the pick differs from stored. Example: stored "b" is view-only and
    // "a" and "c" are spendable, so this returns "a" with store true.
    if (smallestSpendable) return {smallestSpendable->address, smallestSpendable->address != stored};
    // With no spendable address, the smallest address of any kind is returned and never stored.
    // The result is empty when the list is empty or holds only empty addresses.
    return {smallest ? smallest->address : std::string(), false};
}

// stored wins as soon as it qualifies, even after a richer address was seen. Only a strictly
// larger balance replaces best, so ties keep the first. Example: minimum 10000, "t" at 50000 then
// stored "s" at 20000 gives "s".
std::string chooseFundingAddress(const std::string& stored, const std::vector<ChatAddress>& shielded,
                                 std::int64_t minimum) {
    const ChatAddress* best = nullptr;
    for (const ChatAddress& a : shielded) {
        if (!a.spendable || a.balance < minimum) continue;
        if (!stored.empty() && a.address == stored) return stored;
        if (!best || a.balance > best->balance) best = &a;
    }
    return best ? best->address : std::string();
}

bool shouldStartFastScan(const FastScanFacts& f) {
    if (f.liteController || !f.identityReady || !f.connected || !f.haveClient || !f.haveWorker || f.inFlight ||
        f.syncing || !f.onChatPage) {
        return false;
    }
    // backoffUntil is compared in unix seconds. The pacing check after it uses UI seconds: a last
    // scan of 400 ms waits 10 × 0.4 = 4 s after lastStart, and a lastDurationMs of 0 never waits.
    if (f.backoffUntil != 0 && f.unixNow < f.backoffUntil) return false;
    // A slow node is asked less often; there is no fixed minimum.
    if (f.lastDurationMs > 0.0 && kFastScanBackoffFactor * f.lastDurationMs / 1000.0 > f.now - f.lastStart)
        return false;
    return true;
}

// A non-array reply gives an empty read. Notes without a txid or memo text are skipped and not
// counted. i indexes the whole reply, skipped entries included, so the fallback position is
// stable.
FastScanRead readFastScanReply(const json& reply) {
    FastScanRead read;
    if (!reply.is_array()) return read;
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const json& note = reply[i];
        if (!note.is_object()) continue;
        std::string txid = textMember(note, "txid");
        std::string memo = textMember(note, "memoStr");
        if (txid.empty() || memo.empty()) continue;
        ++read.memoNotes;
        batchFor(read.batches, index, txid).memos.push_back({notePosition(note, i), std::move(memo)});
    }
    return read;
}

// Entries that were not received, have an empty memo or have no position are skipped. A txid seen
// again appends to its batch and overwrites its time. sawMempool only reflects entries that pass
// these filters.
LiteChatHarvest collectLiteChatMemos(const std::vector<LiteChatTransaction>& transactions) {
    LiteChatHarvest harvest;
    std::unordered_map<std::string, std::size_t> index;
    for (const LiteChatTransaction& t : transactions) {
        if (!t.received || t.memo.empty() || !t.position) continue;
        batchFor(harvest.batches, index, t.txid).memos.push_back({*t.position, t.memo});
        harvest.times[t.txid] = t.time;
        if (t.unconfirmed) harvest.sawMempool = true;
    }
    return harvest;
}

}  // namespace quorvex::chat
