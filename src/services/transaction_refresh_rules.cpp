/*
 * Rules for the transaction refresh: they set how many scan calls and how wide a freshness window
 * a run gets, which txids a snapshot counts as settled, and then mend a freshly read list in
 * place. completeSendRows gives recipient-less send rows their recipient and amount from the
 * user's confirmed sends or from the transaction's own receipts, and combineRowsOfOneAddress folds
 * rows of one txid, type and address into one. keepSendsNotReadAgain carries earlier sends that
 * the fresh read left out back into the list. keepKnownFees, keepKnownTimes and stampFirstSeen
 * fill zero fees and times from earlier lists or the current time. decideChatHarvest turns new
 * chat conversations into unhiding, a settings save and a toast.
 */
#include "services/transaction_refresh_rules.h"

#include "util/amount_address.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace quorvex::services {

namespace {

constexpr int kHistoryPage = 3;
// A row counts as settled only with more than this many confirmations, so 7 or more.
constexpr int kSettledConfirmations = 6;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Two rows tell the same amount, whatever its sign: compared in base units.
bool sameSize(double a, double b) { return util::toBaseUnits(std::fabs(a)) == util::toBaseUnits(std::fabs(b)); }

// Rows without a fee take the largest one a row of their txid in source knows.
void fillFees(std::vector<TransactionInfo>& rows, const std::vector<TransactionInfo>& source) {
    // A list with no zero fee has nothing to fill, so the map is never built.
    if (std::none_of(rows.begin(), rows.end(), [](const TransactionInfo& r) { return r.fee == 0.0; })) return;
    // Per txid the largest fee seen; a row with a fee of 0 or no txid teaches nothing.
    std::unordered_map<std::string, double> fees;
    for (const TransactionInfo& r : source) {
        if (r.fee > 0.0 && !r.txid.empty()) {
            double& fee = fees[r.txid];
            fee = std::max(fee, r.fee);
        }
    }
    if (fees.empty()) return;
    for (TransactionInfo& r : rows) {
        if (r.fee != 0.0) continue;
        if (const auto it = fees.find(r.txid); it != fees.end()) r.fee = it->second;
    }
}

// The rows not marked in drop, in their order.
void keepUnmarked(std::vector<TransactionInfo>& rows, const std::vector<char>& drop) {
    // Compacts in place, moving each kept row down to the next free slot; drop must have one entry
    // per row.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.resize(kept);
}

}  // namespace

// The page numbered kHistoryPage gets 8 scan calls per full run, any other page 4.
std::size_t fullScanCallsForPage(int page) { return page == kHistoryPage ? 8 : 4; }

int scanFreshnessWindow(std::size_t shieldedAddresses, bool slowMode) {
    // Grows by one block per 96 addresses over a base of 2, capped at 50; outside slow mode never
    // below 8. For example 300 addresses give 300/96 + 2 = 5, so 5 in slow mode and 8 otherwise;
    // 5000 give 54, cut to 50.
    const std::size_t grown = shieldedAddresses / 96 + 2;
    int window = static_cast<int>(std::min<std::size_t>(50, grown));
    if (!slowMode) window = std::max(window, 8);
    return window;
}

bool resumesShieldedScan(int lastTransactionTip, int blocks, bool scanIncomplete) {
    // True only when the last list was read at a known tip, that tip is still the chain's, and the
    // scan left addresses stale.
    return lastTransactionTip >= 0 && lastTransactionTip == blocks && scanIncomplete;
}

// Fills the addresses, settled txids, detail cache, awaited sends and previous list; the other
// snapshot fields keep their defaults here.
TransactionSnapshot buildKnownTransactionIndex(const WalletState& state, const TransactionDetailCache& detailCache,
                                               const std::unordered_set<std::string>& sentTxidsAwaitingDetail) {
    TransactionSnapshot s;
    s.shieldedAddresses.reserve(state.zAddresses.size());
    for (const AddressInfo& a : state.zAddresses) {
        if (!a.address.empty()) s.shieldedAddresses.push_back(a.address);
    }
    s.settledTxids.reserve(detailCache.size() + state.transactions.size());
    for (const auto& entry : detailCache) s.settledTxids.insert(entry.first);
    for (const TransactionInfo& row : state.transactions) {
        // A row counts as settled only with a time and a txid as well, so a confirmed row still
        // missing its time is looked at again.
        if (row.confirmations > kSettledConfirmations && row.timestamp != 0 && !row.txid.empty()) {
            s.settledTxids.insert(row.txid);
        }
    }
    s.detailCache = detailCache;
    s.sentTxids = sentTxidsAwaitingDetail;
    s.previousTransactions = state.transactions;
    return s;
}

namespace {

bool isShieldedText(const std::string& address) { return !address.empty() && address.front() == 'z'; }

// A receipt that tells where an unconfirmed send without a recipient went.
const TransactionInfo* receiptFor(const std::vector<TransactionInfo>& rows, const std::vector<std::size_t>& group,
                                  const TransactionInfo& send) {
    // A receipt at a shielded address wins; a transparent one is taken only when the send's amount
    // is not negative.
    for (std::size_t p : group) {
        const TransactionInfo& r = rows[p];
        if (r.type == "receive" && isShieldedText(r.address)) return &r;
    }
    if (send.amount < 0.0) return nullptr;
    for (std::size_t p : group) {
        const TransactionInfo& r = rows[p];
        if (r.type == "receive" && !r.address.empty()) return &r;
    }
    return nullptr;
}

}  // namespace

void completeSendRows(std::vector<TransactionInfo>& rows, const ConfirmedSends& confirmed) {
    // Receive rows are grouped with the sends so that receiptFor can find them; a txid the user
    // confirmed is grouped even with rows of another type.
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TransactionInfo& r = rows[i];
        if (r.txid.empty()) continue;
        if (r.type == "send" || r.type == "receive" || confirmed.count(r.txid)) groups[r.txid].push_back(i);
    }
    std::vector<TransactionInfo> added;
    std::vector<char> drop(rows.size(), 0);
    for (auto& [txid, group] : groups) {
        const auto record = confirmed.find(txid);
        if (record != confirmed.end()) {
            const ConfirmedSend& c = record->second;
            TransactionInfo* target = nullptr;
            for (std::size_t p : group) {
                // A send row already naming the confirmed recipient is preferred; failing that, a
                // recipient-less one is adopted and its amount cleared so the confirmed amount
                // replaces it.
                if (rows[p].type == "send" && rows[p].address == c.toAddress) {
                    target = &rows[p];
                    break;
                }
            }
            if (!target) {
                for (std::size_t p : group) {
                    if (rows[p].type == "send" && rows[p].address.empty()) {
                        target = &rows[p];
                        target->address = c.toAddress;
                        target->amount = 0.0;
                        break;
                    }
                }
            }
            // With no send row to take, a new one is built with the time and confirmations of the
            // group's first row; it lives in added until the end.
            if (!target) {
                const TransactionInfo& first = rows[group.front()];
                TransactionInfo row;
                row.txid = txid;
                row.type = "send";
                row.address = c.toAddress;
                row.timestamp = first.timestamp;
                row.confirmations = first.confirmations;
                added.push_back(std::move(row));
                target = &added.back();
            }
            // Amounts already known stay; the confirmed amount is stored negative, so 1.5 coins
            // become -1.5.
            if (target->amount == 0.0) target->amount = -c.amount;
            if (target->memo.empty()) target->memo = c.memo;
            if (target->from_address.empty()) target->from_address = c.fromAddress;
            if (target->fee == 0.0) target->fee = c.fee;
            // The listing's own view of this send, without its recipient,
            // is the same move: it would count twice.
            for (std::size_t p : group) {
                const TransactionInfo& send = rows[p];
                if (&send != target && send.type == "send" && send.address.empty() &&
                    sameSize(send.amount, target->amount)) {
                    drop[p] = 1;
                }
            }
            continue;
        }
        // For a txid with no confirmed send, each recipient-less send is dropped, given a
        // receipt's address, or left as it is.
        for (std::size_t p : group) {
            TransactionInfo& send = rows[p];
            if (send.type != "send" || !send.address.empty()) continue;
            // The transparent listing's view of a move another row already
            // tells with its recipient: the same move, not a second one.
            if (std::any_of(group.begin(), group.end(), [&](std::size_t q) {
                    const TransactionInfo& other = rows[q];
                    return other.type == "send" && !other.address.empty() && sameSize(other.amount, send.amount);
                })) {
                drop[p] = 1;
                continue;
            }
            const TransactionInfo* receipt = receiptFor(rows, group, send);
            if (!receipt) {
                // Nothing left the wallet and no other address got it: the
                // notes were cut anew where they were.
                if (util::toBaseUnits(send.amount) == 0 && isShieldedText(send.from_address))
                    send.address = send.from_address;
                continue;
            }
            // The receipt's amount is taken as money leaving, so a receipt of 2 or of -2 makes -2.
            send.address = receipt->address;
            send.amount = receipt->amount < 0.0 ? receipt->amount : -receipt->amount;
            if (send.memo.empty()) send.memo = receipt->memo;
        }
    }
    // Rows are dropped before the new ones are appended because drop is indexed by the original
    // rows. New rows follow in the hash map's order, not the list's.
    if (std::find(drop.begin(), drop.end(), 1) != drop.end()) keepUnmarked(rows, drop);
    for (TransactionInfo& row : added) rows.push_back(std::move(row));
    // The fees set above then reach the other rows of their txid.
    spreadFees(rows);
}

namespace {

// Two amounts added in base units; one that is no number keeps the sum none,
// so that the money check leaves the row out.
double addAmounts(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return std::numeric_limits<double>::quiet_NaN();
    // Summed in base units, so two amounts that each round to a whole unit add without floating
    // drift.
    return util::fromBaseUnits(util::toBaseUnits(a) + util::toBaseUnits(b));
}

bool namesRecipient(const TransactionInfo& r) { return r.type == "send" && !r.address.empty(); }

}  // namespace

// The 0x1f separator keeps fields apart: txid "ab" with type "c" and txid "a" with type "bc" give
// different keys.
std::string transactionRowKey(const std::string& txid, const std::string& type, const std::string& address) {
    std::string key;
    key.reserve(txid.size() + type.size() + address.size() + 2);
    key.append(txid).push_back('\x1f');
    key.append(type).push_back('\x1f');
    key.append(address);
    return key;
}

// Rows of one txid, type and address become the first of them: amounts added, the first non-zero
// time, memo and sender kept, confirmations and fee the largest. Sends of -1 and -2 to one address
// give one row of -3.
void combineRowsOfOneAddress(std::vector<TransactionInfo>& rows) {
    // Each txid's rows chained in list order; keys are views into the rows,
    // whose txids stay put, so a list of 100,000 rows costs no copies.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> chain;  // first, last
    chain.reserve(rows.size());
    std::vector<std::size_t> next(rows.size(), kNone);
    std::vector<char> drop(rows.size(), 0);
    bool any = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TransactionInfo& more = rows[i];
        if (more.txid.empty()) continue;
        // The first row of a txid opens its chain; later rows are walked along it to find one of
        // the same type and address.
        const auto [it, first] = chain.try_emplace(more.txid, i, i);
        if (first) continue;
        std::size_t k = it->second.first;
        while (k != kNone && (rows[k].type != more.type || rows[k].address != more.address)) k = next[k];
        // No match: the row starts a new kind for this txid and is linked at the chain's end.
        if (k == kNone) {
            next[it->second.second] = i;
            it->second.second = i;
            continue;
        }
        TransactionInfo& kept = rows[k];
        kept.amount = addAmounts(kept.amount, more.amount);
        if (kept.timestamp == 0) kept.timestamp = more.timestamp;
        kept.confirmations = std::max(kept.confirmations, more.confirmations);
        if (kept.memo.empty()) kept.memo = more.memo;
        if (kept.from_address.empty()) kept.from_address = more.from_address;
        kept.fee = std::max(kept.fee, more.fee);
        drop[i] = 1;
        any = true;
    }
    if (any) keepUnmarked(rows, drop);
}

// Previous sends that the fresh list lacks are appended again, updated from what the fresh list
// tells of their txid. A txid with a pending operation or an Unknown reading is never carried.
// True when any row joined.
bool keepSendsNotReadAgain(std::vector<TransactionInfo>& rows, const std::vector<TransactionInfo>& previous,
                           const OutputReadings& readings, const std::unordered_set<std::string>& pendingOperationIds,
                           int tip, int previousTip) {
    const auto readingOf = [&](const std::string& txid) {
        const auto it = readings.find(txid);
        return it == readings.end() ? OutputReading::NotRead : it->second;
    };
    const auto mayJoin = [&](const TransactionInfo& p) {
        return p.type == "send" && !p.txid.empty() && !pendingOperationIds.count(p.txid) &&
               readingOf(p.txid) != OutputReading::Unknown;
    };
    // The txids of previous sends that may join; the fresh list is looked at
    // only for those.
    std::unordered_set<std::string_view> known;
    for (const TransactionInfo& p : previous)
        if (mayJoin(p)) known.insert(p.txid);
    // Without a previous send that may join, the fresh list is left untouched.
    if (known.empty()) return false;

    // What the fresh list tells of each of those txids.
    struct Fresh {
        int confirmations = 0;
        std::int64_t timestamp = 0;
        double fee = 0.0;
        bool recipient = false;  // a send row names its recipient
        bool any = false;
    };
    std::unordered_map<std::string_view, Fresh> fresh;
    // Keys of fresh rows of those txids, so that a previous row the fresh list already has, or a
    // repeated one, is not added.
    std::unordered_set<std::string> present;
    for (const TransactionInfo& r : rows) {
        if (!known.count(r.txid)) continue;
        present.insert(transactionRowKey(r));
        Fresh& f = fresh[r.txid];
        f.any = true;
        f.confirmations = std::max(f.confirmations, r.confirmations);
        if (f.timestamp == 0) f.timestamp = r.timestamp;
        f.fee = std::max(f.fee, r.fee);
        f.recipient = f.recipient || namesRecipient(r);
    }

    // Blocks mined since the previous list; 0 when either tip is unknown or the chain did not
    // advance.
    const int blocksSince = previousTip >= 0 && tip > previousTip ? tip - previousTip : 0;
    std::vector<TransactionInfo> joining;
    std::unordered_set<std::string> standIn;  // read txids whose recipient-less rows give way
    for (const TransactionInfo& p : previous) {
        if (!mayJoin(p)) continue;
        const auto it = fresh.find(p.txid);
        const Fresh f = it == fresh.end() ? Fresh{} : it->second;
        // For a txid whose outputs were read, only a previous send naming a recipient is kept, and
        // only when the fresh list names none; its fresh recipient-less rows then give way to it.
        if (readingOf(p.txid) == OutputReading::Read) {
            if (p.address.empty() || f.recipient) continue;
            standIn.insert(p.txid);
        }
        if (!present.insert(transactionRowKey(p)).second) continue;
        TransactionInfo row = p;
        if (f.any) {
            row.confirmations = std::max(row.confirmations, f.confirmations);
            if (row.timestamp == 0) row.timestamp = f.timestamp;
            if (row.fee == 0.0) row.fee = f.fee;
        } else if (row.confirmations > 0) {
            row.confirmations += blocksSince;
        }
        joining.push_back(std::move(row));
    }
    // Erased only after the loop, since the keys of fresh are views into rows.
    if (!standIn.empty()) {
        std::erase_if(rows, [&](const TransactionInfo& r) {
            return r.type == "send" && r.address.empty() && standIn.count(r.txid);
        });
    }
    for (TransactionInfo& row : joining) rows.push_back(std::move(row));
    return !joining.empty();
}

// Txids of previous sends neither settled nor pending, each once, in list order.
std::vector<std::string> unsettledSendTxids(const TransactionSnapshot& s) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const TransactionInfo& r : s.previousTransactions) {
        if (r.type != "send" || r.txid.empty() || s.settledTxids.count(r.txid) || s.pendingOperationIds.count(r.txid))
            continue;
        if (seen.insert(r.txid).second) out.push_back(r.txid);
    }
    return out;
}

void spreadFees(std::vector<TransactionInfo>& rows) { fillFees(rows, rows); }

void keepKnownFees(std::vector<TransactionInfo>& rows, const std::vector<TransactionInfo>& previous) {
    fillFees(rows, previous);
}

// Earlier lists give a txid's first known time; a time this list already has for the txid wins
// over it.
void keepKnownTimes(std::vector<TransactionInfo>& rows, const std::vector<TransactionInfo>& previous) {
    if (std::none_of(rows.begin(), rows.end(), [](const TransactionInfo& r) { return r.timestamp == 0; })) return;
    std::unordered_map<std::string, std::int64_t> known;
    for (const TransactionInfo& r : previous) {
        if (r.timestamp != 0 && !r.txid.empty()) known.emplace(r.txid, r.timestamp);
    }
    // Rows of this list that know their txid's time teach the others too.
    for (const TransactionInfo& r : rows) {
        if (r.timestamp != 0 && !r.txid.empty()) known.insert_or_assign(r.txid, r.timestamp);
    }
    for (TransactionInfo& r : rows) {
        if (r.timestamp != 0) continue;
        if (const auto it = known.find(r.txid); it != known.end()) r.timestamp = it->second;
    }
}

// Rows with neither a time nor a confirmation take now; a now of 0 or below stamps nothing. True
// when any row was stamped.
bool stampFirstSeen(std::vector<TransactionInfo>& rows, std::int64_t now) {
    if (now <= 0) return false;
    bool stamped = false;
    for (TransactionInfo& r : rows) {
        if (r.timestamp != 0 || r.confirmations != 0) continue;
        r.timestamp = now;
        stamped = true;
    }
    return stamped;
}

// Shielded addresses with a receipt or other non-send row that is short of kYoungRowConfirmations
// or has no time yet.
std::unordered_set<std::string> addressesWithYoungRows(const std::vector<TransactionInfo>& previous) {
    std::unordered_set<std::string> young;
    for (const TransactionInfo& r : previous) {
        if (!isShieldedText(r.address) || r.type == "send") continue;
        if (r.confirmations < kYoungRowConfirmations || r.timestamp == 0) young.insert(r.address);
    }
    return young;
}

// The hidden list is copied whole; with no new conversations nothing else changes.
ChatHarvestPlan decideChatHarvest(const ChatHarvestFacts& facts) {
    ChatHarvestPlan plan;
    plan.hidden = facts.hidden;
    if (facts.newConversationIds.empty()) return plan;
    // Each new conversation is taken out of the hidden list, every copy of it, and the settings
    // are saved only when something was removed.
    if (facts.haveSettings) {
        for (const std::string& cid : facts.newConversationIds) {
            const auto end = std::remove(plan.hidden.begin(), plan.hidden.end(), cid);
            if (end != plan.hidden.end()) {
                plan.hidden.erase(end, plan.hidden.end());
                plan.saveSettings = true;
            }
        }
    }
    // On the chat page no toast is shown; elsewhere one is shown when any new conversation is not
    // muted.
    if (!facts.onChatPage) {
        // Without settings nothing counts as muted.
        plan.toast = std::any_of(facts.newConversationIds.begin(), facts.newConversationIds.end(),
                                 [&](const std::string& cid) { return !facts.haveSettings || !contains(facts.muted, cid); });
    }
    return plan;
}

}  // namespace quorvex::services
