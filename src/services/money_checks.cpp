/*
 * Checks whether node-reported money is plausible. Amounts are converted to whole base units and
 * bounded by kSupply, and balance readings are checked part by part. Transaction rows that fail
 * are partitioned out, and their txid and type are collected so rowsLeftOutAfter can track which
 * rows stay missing across answers. figureNoticeDue and figureNoticeKey decide when the
 * connection's one notice is shown and with which text.
 */
#include "services/money_checks.h"

#include "util/amount_address.h"

#include <algorithm>

namespace quorvex::services {

namespace {

constexpr std::int64_t kSupply = util::kMaxMoneyTandrels;

bool isMined(const std::string& type) { return type == "generate" || type == "immature" || type == "mined"; }

// Whole base units of an amount of at most the supply in size.
std::optional<std::int64_t> unitsOf(double coins) {
    const std::optional<std::int64_t> units = util::coinsToTandrels(coins);
    // The bound applies both ways, so a send larger than the supply fails just like such a
    // receipt; a failed conversion is nullopt as well.
    if (!units || *units < -kSupply || *units > kSupply) return std::nullopt;
    return units;
}

}  // namespace

const char* figureFaultText(FigureFault fault) {
    switch (fault) {
    case FigureFault::Unreadable: return "a figure that is no number";
    case FigureFault::Negative: return "a negative balance";
    case FigureFault::BeyondSupply: return "a figure beyond the coin's supply";
    case FigureFault::TotalNotParts: return "a total that is not the sum of its parts";
    default: return "none";
    }
}

FigureFault checkBalanceReading(const BalanceReading& r) {
    if (r.unreadable) return FigureFault::Unreadable;
    // Negatives are looked for in all parts before anything beyond supply, so a reading with one
    // of each reports Negative.
    for (const auto* part : {&r.shielded, &r.transparent, &r.total}) {
        if (*part && **part < 0) return FigureFault::Negative;
    }
    for (const auto* part : {&r.shielded, &r.transparent, &r.total}) {
        if (*part && **part > kSupply) return FigureFault::BeyondSupply;
    }
    // The sum is checked only when all three parts are present, and by this point each part lies
    // between 0 and the supply.
    if (r.shielded && r.transparent && r.total && *r.shielded + *r.transparent != *r.total) {
        return FigureFault::TotalNotParts;
    }
    return FigureFault::None;
}

bool withinSupply(double coins) { return unitsOf(coins).has_value(); }

bool plausibleTransaction(const TransactionInfo& row) {
    const std::optional<std::int64_t> amount = unitsOf(row.amount);
    const std::optional<std::int64_t> fee = unitsOf(row.fee);
    if (!amount || !fee || *fee < 0) return false;
    if (row.type == "send") return *amount <= 0;
    if (row.type == "receive" || isMined(row.type)) return *amount >= 0;
    // Any other type passes on its amount and fee alone, with either sign of amount.
    return true;
}

std::size_t dropImplausibleTransactions(std::vector<TransactionInfo>& rows, std::unordered_set<std::string>* leftOut) {
    // The partition is stable, so kept rows keep their order; the rejected rows end up from first
    // onward and are erased below.
    const auto first = std::stable_partition(rows.begin(), rows.end(), plausibleTransaction);
    const std::size_t dropped = static_cast<std::size_t>(rows.end() - first);
    if (leftOut) {
        // The key is txid, a 0x1F separator, then type, which is the same form rowsLeftOutAfter
        // builds.
        for (auto it = first; it != rows.end(); ++it) leftOut->insert(it->txid + '\x1f' + it->type);
    }
    rows.erase(first, rows.end());
    return dropped;
}

std::unordered_set<std::string> rowsLeftOutAfter(const std::unordered_set<std::string>& before,
                                                 const std::unordered_set<std::string>& droppedNow,
                                                 const std::vector<TransactionInfo>& kept, bool carriesEarlierRows) {
    std::unordered_set<std::string> out = droppedNow;
    // An answer that lists everything afresh leaves droppedNow alone as the result.
    if (!carriesEarlierRows || before.empty()) return out;
    std::unordered_set<std::string> back;
    for (const TransactionInfo& row : kept) {
        std::string key = row.txid + '\x1f' + row.type;
        if (before.count(key)) back.insert(std::move(key));
    }
    for (const std::string& key : before) {
        if (!back.count(key)) out.insert(key);
    }
    return out;
}

bool plausibleUnspent(double coins) {
    const std::optional<std::int64_t> units = unitsOf(coins);
    return units && *units >= 0;
}

bool figureNoticeDue(const FigureNotice& n, std::int64_t now) {
    // A raised notice never fires again, and none fires without recorded trouble; otherwise a
    // checked history makes it due at once, or else 30 seconds after the trouble began.
    if (n.raised || n.troubleSince == 0) return false;
    return n.historyChecked || now - n.troubleSince >= kFigureNoticeWaitSeconds;
}

const char* figureNoticeKey(std::size_t impossibleAmounts, std::size_t notAddresses) {
    if (impossibleAmounts > 0 && notAddresses > 0) return "node_figures_left_out_both";
    if (notAddresses > 0) return notAddresses == 1 ? "node_figures_no_address_one" : "node_figures_no_address";
    if (impossibleAmounts > 0) return impossibleAmounts == 1 ? "node_figures_left_out_one" : "node_figures_left_out";
    return "node_figures_inconsistent";
}

}  // namespace quorvex::services
