/*
 * Turns the node's JSON answers into the explorer's plain structs and moves the page state on each
 * search, answer, click and fetch outcome, without drawing anything or calling the node. The
 * anonymous helpers clamp numbers into the target integer type, so an out-of-range value saturates
 * instead of wrapping. The detail steps come in pairs: a begin step marks a fetch as posted, and
 * an apply step takes its answer and drops it when its txid or serial is no longer the latest. The
 * search bar runs stepSearchBar every frame, runSearch when that returns Run, and applyLookup when
 * a hash lookup answers. The recent-blocks table goes through planPage, heightsToFetch and
 * heightsToPost, and noteFetchOutcome updates the pacing state that the next heightsToPost reads.
 */
#include "ui/pages/explorer/explorer_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "i18n/i18n.h"
#include "util/time_format.h"
#include "util/utf8_text.h"

namespace quorvex::ui::explorer {

namespace {

using json = nlohmann::json;

// A number as the int it means, kept inside the int range; a boolean as 0 or
// 1; anything else throws nlohmann's type error.
template <typename Int>
Int clampedInteger(const json& v) {
    constexpr Int lo = std::numeric_limits<Int>::min();
    constexpr Int hi = std::numeric_limits<Int>::max();
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        // An unsigned value can only overflow upward, so only hi is checked; for int, 3000000000
        // becomes 2147483647.
        return u > static_cast<std::uint64_t>(hi) ? hi : static_cast<Int>(u);
    }
    if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        return i < static_cast<std::int64_t>(lo) ? lo : i > static_cast<std::int64_t>(hi) ? hi : static_cast<Int>(i);
    }
    if (v.is_number_float()) {
        // Truncation goes toward zero: 2.9 reads as 2 and -2.9 as -2 before the range checks.
        const double d = std::trunc(v.get<double>());
        // Non-finite values go to an end by their sign: +inf gives hi, while -inf and NaN (for
        // which d > 0 is false) give lo; a finite value at or below lo gives lo.
        if (!std::isfinite(d) || d <= static_cast<double>(lo)) return d > 0 ? hi : lo;
        return d >= static_cast<double>(hi) ? hi : static_cast<Int>(d);
    }
    return static_cast<Int>(v.get<int>());
}

// A member read with a default: the object must be one (nlohmann's value()
// throws otherwise), a present member must have the right kind.
template <typename T, typename Read>
T memberOr(const json& obj, const char* key, T fallback, Read read) {
    if (!obj.is_object()) return obj.value(key, fallback);
    const auto it = obj.find(key);
    // A present member always goes through read, so for intMember a null or string member reaches
    // get<int> and throws, while an absent one gives the fallback.
    return it == obj.end() ? fallback : read(*it);
}

int intMember(const json& obj, const char* key) {
    return memberOr(obj, key, 0, [](const json& v) { return clampedInteger<int>(v); });
}

std::string stringMember(const json& obj, const char* key) {
    return memberOr(obj, key, std::string(), [](const json& v) { return v.get<std::string>(); });
}

// The same without any throw: a member of the wrong kind is absent.
const json* numberAt(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    const auto it = obj.find(key);
    // is_number is false for booleans, so a true "size" reads as absent here, unlike in intMember.
    return it != obj.end() && it->is_number() ? &*it : nullptr;
}

}  // namespace

// ---- Readings ----

ExplorerBlockDetail readBlockDetail(const json& block) {
    ExplorerBlockDetail d;
    // Each read throws on a member of the wrong kind, so one bad member makes the whole reading
    // fail rather than return a partial detail.
    d.height = intMember(block, "height");
    d.hash = stringMember(block, "hash");
    // Time is read as 64-bit, so a block time beyond the int range keeps its value.
    d.time = memberOr(block, "time", std::int64_t{0}, [](const json& v) { return clampedInteger<std::int64_t>(v); });
    d.size = intMember(block, "size");
    d.difficulty = memberOr(block, "difficulty", 0.0, [](const json& v) { return v.get<double>(); });
    d.bits = util::printableText(stringMember(block, "bits"), 64);
    d.confirmations = intMember(block, "confirmations");
    d.merkleRoot = stringMember(block, "merkleroot");
    d.previousHash = stringMember(block, "previousblockhash");
    d.nextHash = stringMember(block, "nextblockhash");
    // find on a non-object returns end(), but for such a block the intMember calls above have
    // already thrown.
    const auto tx = block.find("tx");
    if (tx != block.end() && tx->is_array()) {
        for (const json& id : *tx) {
            // Non-string elements are skipped, so an index into txids may not match the element's
            // position in "tx".
            if (id.is_string()) d.txids.push_back(id.get<std::string>());
        }
    }
    return d;
}

TxView readTxView(const json& tx) {
    TxView view;
    // size is optional: hasSize tells a missing member apart from a real 0.
    if (const json* size = numberAt(tx, "size")) {
        view.hasSize = true;
        view.size = clampedInteger<int>(*size);
    }
    const auto vout = tx.is_object() ? tx.find("vout") : tx.end();
    // A non-object, or a vout that is missing or not an array, leaves hasOutputs false; only the
    // size may be set.
    if (!tx.is_object() || vout == tx.end() || !vout->is_array()) return view;
    view.hasOutputs = true;
    // outputCount is taken before the listing cap: a 250-output transaction has outputCount 250
    // and 100 entries in outputs.
    view.outputCount = static_cast<int>(std::min<std::size_t>(vout->size(), std::numeric_limits<int>::max()));
    for (const json& o : *vout) {
        if (static_cast<int>(view.outputs.size()) >= kMaxListedRows) break;
        TxOutput out;
        // An n or value that is missing or not a number keeps its default of 0 or 0.0.
        if (const json* n = numberAt(o, "n")) out.n = clampedInteger<int>(*n);
        if (const json* value = numberAt(o, "value")) out.value = value->get<double>();
        const auto script = o.is_object() ? o.find("scriptPubKey") : o.end();
        if (o.is_object() && script != o.end() && script->is_object()) {
            const auto addresses = script->find("addresses");
            // Only the first element of addresses is used, and only when it is a string; anything
            // else leaves the address empty.
            if (addresses != script->end() && addresses->is_array() && !addresses->empty() &&
                addresses->front().is_string()) {
                out.address = util::printableText(addresses->front().get_ref<const std::string&>(), 128);
            }
        }
        view.outputs.push_back(std::move(out));
    }
    return view;
}

// ---- The detail overlay's state steps ----

void beginBlockDetail(ExplorerDetailState& s) {
    s.detailLoading = true;
    // lookupPending drives the search bar's loading text, so that text also shows while any block
    // fetch is out.
    s.lookupPending = true;
    s.lastError.clear();
}

void applyBlockDetail(ExplorerDetailState& s, const json& block, const std::string& error) {
    s.detailLoading = false;
    s.lookupPending = false;
    // The focus is taken out before anything else, so every answer, failed or not, uses it up and
    // it never carries over to a later block.
    const std::string focusTxid = std::exchange(s.focusTxid, {});
    json focusTx = std::exchange(s.focusTx, nullptr);
    // A null block with no error text counts as an invalid answer.
    if (!error.empty() || block.is_null()) {
        s.lastError = error.empty() ? util::tr("explorer_invalid_response") : error;
        s.detailOpen = false;
        return;
    }
    s.block = readBlockDetail(block);
    s.detailOpen = true;
    s.lastError.clear();
    // Any row expanded in the previous block is collapsed.
    s.expandedTx = -1;
    if (focusTxid.empty()) return;
    // This is a linear search for the looked-up transaction; when the block does not list it, no
    // row expands and the prefetched transaction is dropped.
    for (std::size_t i = 0; i < s.block.txids.size(); ++i) {
        if (s.block.txids[i] != focusTxid) continue;
        s.expandedTx = static_cast<int>(i);
        s.txRequested = focusTxid;
        s.txDetailTxid = focusTxid;
        // The lookup's verbose transaction is reused, so the expanded row shows without a second
        // fetch: txRequested and txDetailTxid both match, and those are what shownTx and
        // txRowLoading check.
        s.txDetail = std::move(focusTx);
        s.txLoading = false;
        break;
    }
}

bool clickTxRow(ExplorerDetailState& s, int index) {
    // A click on the expanded row collapses it and asks for no fetch.
    if (index == s.expandedTx) {
        s.expandedTx = -1;
        return false;
    }
    // Any other row replaces the expanded one, so at most one row is open.
    s.expandedTx = index;
    return true;
}

void beginTxDetail(ExplorerDetailState& s, const std::string& txid) {
    s.txLoading = true;
    // The previous transaction is dropped, so shownTx returns null for every row until the answer
    // arrives.
    s.txDetail = nullptr;
    s.txDetailTxid.clear();
    s.txRequested = txid;
}

void applyTxDetail(ExplorerDetailState& s, const std::string& txid, json tx) {
    if (txid != s.txRequested) return;  // a newer fetch is under way
    s.txLoading = false;
    // A null tx from a failed fetch is stored as it comes, so shownTx reports nothing and
    // txRowLoading is false for that row.
    s.txDetail = std::move(tx);
    s.txDetailTxid = txid;
}

const json* shownTx(const ExplorerDetailState& s, const std::string& txid) {
    // Both conditions must hold, so a transaction fetched for another row is never shown under
    // this one.
    return !s.txDetail.is_null() && s.txDetailTxid == txid ? &s.txDetail : nullptr;
}

bool txRowLoading(const ExplorerDetailState& s, const std::string& txid) {
    return s.txLoading && s.txRequested == txid;
}

// ---- The search bar ----

std::string trimSpaces(std::string_view text) {
    // Only the space character is trimmed; tabs and other whitespace stay and make the query free
    // text.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

QueryKind classifyQuery(std::string_view query) {
    if (query.empty()) return QueryKind::Empty;
    // The cast to unsigned char keeps bytes above 127 from reaching isxdigit as negative values.
    const auto all = [&](int (*test)(int)) {
        return std::all_of(query.begin(), query.end(), [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
    };
    // Height is checked first, so 64 decimal digits classify as a height, not a hash.
    if (all([](int c) { return c >= '0' && c <= '9' ? 1 : 0; })) return QueryKind::Height;
    // Upper-case and lower-case hexadecimal digits both count.
    if (query.size() == 64 && all([](int c) { return std::isxdigit(c); })) return QueryKind::Hash;
    return QueryKind::FreeText;
}

int heightQueryTarget(std::string_view digits, int chainHeight) {
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (char c : digits) {
        // The loop stops at the first non-digit, so a stray character ends the number instead of
        // failing it.
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // The check runs after every digit, so value stays below about ten times INT_MAX and the
        // int64 cannot overflow.
        if (value > kMax) {
            value = kMax;  // beyond any chain: the tip
            break;
        }
    }
    int target = static_cast<int>(value);
    // For example, "5000" with chainHeight 1000 gives 1000, while chainHeight 0 (unknown) keeps
    // the typed 5000.
    if (chainHeight >= 1 && chainHeight < target) target = chainHeight;
    return target;
}

SearchStep stepSearchBar(ExplorerPageState& st, bool edited, bool submitted, double now) {
    // run bumps searchSerial, which outdates any lookup still out; it also ends the pending edit
    // and records the text so the pause timer does not run it again.
    const auto run = [&] {
        ++st.searchSerial;
        st.lastEditTime = -1;
        st.lastSearch = st.searchQuery;
        return SearchStep::Run;
    };
    if (edited) {
        // Every edit restarts the pause timer.
        st.lastEditTime = now;
        st.detail.lastError.clear();
        // Emptying the field resets the search at once: the serial bump drops any lookup answer
        // still out, and a target of -1 moves the table back to the tip.
        if (st.searchQuery.empty()) {
            ++st.searchSerial;
            st.lastSearch.clear();
            st.searchTargetHeight = -1;
            st.foundHeight = -1;
            st.lastEditTime = -1;
            return SearchStep::Cleared;
        }
        return submitted ? run() : SearchStep::None;
    }
    // Enter on an unchanged field runs the query again, even when it equals lastSearch.
    if (submitted) return st.searchQuery.empty() ? SearchStep::None : run();
    // This runs only after kSearchPause seconds with no edit: an edit at 10.0 runs at the first
    // frame with now >= 10.35.
    if (st.lastEditTime >= 0 && now - st.lastEditTime >= kSearchPause) {
        const QueryKind kind = classifyQuery(st.searchQuery);
        // Free text never runs by itself, so its error text waits for Enter or the button; a text
        // already searched does not run again.
        if ((kind == QueryKind::Height || kind == QueryKind::Hash) && st.searchQuery != st.lastSearch) return run();
    }
    return SearchStep::None;
}

SearchAction runSearch(ExplorerPageState& st, int chainHeight, bool connected, bool haveWorker, bool submitted) {
    ExplorerDetailState& d = st.detail;
    // The found mark is cleared first, so every outcome except an on-chain height leaves no row
    // marked.
    st.foundHeight = -1;
    switch (classifyQuery(st.searchQuery)) {
    case QueryKind::Height: {
        st.searchTargetHeight = heightQueryTarget(st.searchQuery, chainHeight);
        d.lastError.clear();
        // The table returns to page 0, which starts at the target height.
        st.recentPage = 0;
        // Only a block the chain holds is found; a height above it shows the tip.
        const bool onChain = chainHeight >= 1 && heightQueryTarget(st.searchQuery, 0) <= chainHeight;
        // For example, with chain 1000 and query "5000", the target is clamped to 1000 but the raw
        // 5000 is above the chain, so the table shows the tip with no row marked.
        if (!onChain) return SearchAction::None;
        st.foundHeight = st.searchTargetHeight;
        return submitted && connected && haveWorker ? SearchAction::OpenBlock : SearchAction::None;
    }
    case QueryKind::Hash:
        if (!connected) {
            d.lastError = util::tr("explorer_not_connected");
            return SearchAction::None;
        }
        if (!haveWorker) return SearchAction::None;
        d.lastError.clear();
        // This is set here so the loading text shows at once; the caller clears it when it cannot
        // post the lookup.
        d.lookupPending = true;
        // The lookup takes the current search serial, which applyLookup later compares with both
        // serials.
        st.lookupSerial = st.searchSerial;
        return SearchAction::Lookup;
    case QueryKind::FreeText: d.lastError = util::tr("explorer_invalid_query"); return SearchAction::None;
    case QueryKind::Empty: break;
    }
    return SearchAction::None;
}

int applyLookup(ExplorerPageState& st, const std::string& hash, const LookupAnswer& answer, std::uint64_t serial) {
    ExplorerDetailState& d = st.detail;
    if (serial != st.lookupSerial) return kNothingToOpen;
    d.lookupPending = false;
    if (serial != st.searchSerial) return kNothingToOpen;
    const auto heightOf = [](const json& j) {
        const json* h = numberAt(j, "height");
        // A height that is missing or not a number, as on a mempool transaction, reads as -1.
        return h ? clampedInteger<int>(*h) : -1;
    };
    if (answer.foundBlock) {
        const int height = heightOf(answer.block);
        // The overlay closes, and it reopens from the block fetch the caller posts for the
        // returned height.
        d.detailOpen = false;
        // A block without a usable height opens nothing and leaves no error text.
        if (height < 0) return kNothingToOpen;
        st.searchTargetHeight = height;
        st.foundHeight = height;
        st.recentPage = 0;
        return height;
    }
    if (answer.foundTx && !answer.tx.is_null()) {
        const int height = heightOf(answer.tx);
        if (height < 0) {
            d.lastError = util::tr("explorer_tx_unconfirmed");
            return kNothingToOpen;
        }
        st.searchTargetHeight = height;
        st.foundHeight = height;
        st.recentPage = 0;
        d.detailOpen = false;
        // The node's txid is used when present; otherwise the typed hash is lowercased so that
        // upper-case input can still match the exact comparison in applyBlockDetail.
        const auto txid = answer.tx.is_object() ? answer.tx.find("txid") : answer.tx.end();
        if (answer.tx.is_object() && txid != answer.tx.end() && txid->is_string()) {
            d.focusTxid = txid->get<std::string>();
        } else {
            d.focusTxid = hash;
            std::transform(d.focusTxid.begin(), d.focusTxid.end(), d.focusTxid.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        // This is kept for applyBlockDetail, which moves it into txDetail when the opened block
        // lists focusTxid.
        d.focusTx = answer.tx;
        return height;
    }
    // This is also reached when foundTx is set but tx is null.
    d.lastError = util::tr("explorer_hash_not_found");
    return kNothingToOpen;
}

// ---- The recent-blocks table ----

int pageSizeFor(float rowsHeight, float rowHeight) {
    // The negated comparisons also catch NaN, which gives one row.
    if (!(rowHeight > 0.0f) || !(rowsHeight > 0.0f)) return 1;
    // For example, 305 px of 30 px rows gives ceil(10.17) = 11, so a partly visible last row still
    // counts; the result is capped at 1000.
    const float rows = std::ceil(rowsHeight / rowHeight);
    return rows >= 1000.0f ? 1000 : std::max(1, static_cast<int>(rows));
}

PagePlan planPage(int chainHeight, int targetHeight, int page, int pageSize) {
    PagePlan p;
    // A page size of 0 or less becomes 1, which also keeps the division below from dividing by
    // zero.
    pageSize = std::max(1, pageSize);
    // A chain height of 0 is not known yet: nothing to show.
    if (chainHeight <= 0) return p;
    // A target outside 0..chainHeight, such as -1 after the field is cleared, anchors the table at
    // the tip.
    p.top = targetHeight >= 0 && targetHeight <= chainHeight ? targetHeight : chainHeight;
    // For example, top 250 with pageSize 100 gives lastPage 2: the pages start at 250, 150 and 50,
    // and the last one holds the 51 heights down to 0.
    p.lastPage = p.top / pageSize;  // top + 1 heights, the genesis block last
    p.page = std::clamp(page, 0, p.lastPage);
    const int first = p.top - p.page * pageSize;
    // Counting down stops at 0, so only the last page can be short.
    for (int i = 0; i < pageSize && first - i >= 0; ++i) p.heights.push_back(first - i);
    // The next page is planned so heightsToFetch can prefetch it; on page 0 of the example it runs
    // from 150 down to 51.
    if (p.page < p.lastPage) {
        const int next = first - pageSize;
        for (int i = 0; i < pageSize && next - i >= 0; ++i) p.nextHeights.push_back(next - i);
    }
    return p;
}

bool fetchDue(const std::map<int, double>& failedAt, int height, double now) {
    const auto it = failedAt.find(height);
    // A recorded failure time in the future means the clock went back, and the height is then due
    // at once instead of being blocked.
    return it == failedAt.end() || now - it->second >= kFetchRetrySeconds || now < it->second;
}

double fetchPause(int strikes) {
    if (strikes <= 0) return 0.0;
    double pause = kFetchRetrySeconds;
    // The pause doubles for each extra strike, starting at kFetchRetrySeconds: 1 strike gives 5 s,
    // 2 give 10, 3 give 20, 4 give 40, and 5 or more give 60 after the cap; the loop stops once
    // the cap is reached.
    for (int i = 1; i < strikes && pause < kFetchPauseMax; ++i) pause *= 2.0;
    return std::min(pause, kFetchPauseMax);
}

void noteFetchOutcome(ExplorerFetchPacing& p, int height, std::uint64_t round, FetchOutcome outcome, double now) {
    if (outcome == FetchOutcome::Stored) {
        // A stored block resets the strikes and the refused flag and clears this height's failure
        // time; other heights keep their failure times, and each still gates fetchDue.
        p.failedAt.erase(height);
        p.strikes = 0;
        p.refused = false;
        return;
    }
    // The failure time feeds both fetchDue for this height and the pause in heightsToPost.
    p.failedAt[height] = now;
    p.lastFailureAt = now;
    // Only the latest failure's kind counts, so a NoAnswer after a Refused clears the mismatch
    // notice.
    p.refused = outcome == FetchOutcome::Refused;
    if (round == p.round) {
        // The first failure of its round; its companions posted with it add
        // nothing more.
        p.strikes = std::min(p.strikes + 1, 30);
        // Fetches posted after this carry the new round, so the next failed round adds a strike
        // again.
        ++p.round;
    }
}

std::vector<int> heightsToPost(const ExplorerFetchPacing& p, const std::vector<int>& wanted, std::size_t inFlight,
                               double now) {
    std::vector<int> post;
    // While nothing has failed, every wanted height that is not held back by a recent failure is
    // posted at once.
    if (p.strikes == 0) {
        for (int h : wanted) {
            if (fetchDue(p.failedAt, h, now)) post.push_back(h);
        }
        return post;
    }
    // A clock that went back counts as the pause having passed.
    const bool paused = now >= p.lastFailureAt && now - p.lastFailureAt < fetchPause(p.strikes);
    // Only one probe is posted, and nothing more until it answers, so a failing node gets at most
    // one request per pause.
    if (inFlight == 0 && !paused && !wanted.empty()) post.push_back(wanted.front());
    return post;
}

// Refused alone is not enough: strikes must also be nonzero, and a stored block resets both.
bool answersMismatch(const ExplorerFetchPacing& p) { return p.strikes > 0 && p.refused; }

std::vector<int> heightsToFetch(const PagePlan& plan, const CachedRange& pageCached,
                                const std::function<CachedRange(int, int)>& readNext) {
    std::vector<int> missing;
    for (int h : plan.heights) {
        if (!pageCached.count(h)) missing.push_back(h);
    }
    // The next page is read only when the current one is complete, so the visible page is always
    // fetched first.
    if (!missing.empty() || plan.nextHeights.empty() || !readNext) return missing;
    // nextHeights counts down, so back() is its lowest height and front() its highest, which gives
    // readNext the range (low, high).
    const CachedRange next = readNext(plan.nextHeights.back(), plan.nextHeights.front());
    for (int h : plan.nextHeights) {
        if (!next.count(h)) missing.push_back(h);
    }
    return missing;
}

std::string blockAge(std::int64_t now, std::int64_t time) {
    long long count = 0;
    // Seconds is the default key in case relativeTime returns something outside the four cases.
    const char* key = "grpa_sec_ago";
    switch (util::relativeTime(static_cast<std::time_t>(time), static_cast<std::time_t>(now), count)) {
    case util::RelativeUnit::Seconds: key = "grpa_sec_ago"; break;
    case util::RelativeUnit::Minutes: key = "grpa_min_ago"; break;
    case util::RelativeUnit::Hours: key = "grpa_hr_ago"; break;
    case util::RelativeUnit::Days: key = "grpa_days_ago"; break;
    }
    char buf[64];
    // The translation service keeps these texts to one integer conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof(buf), util::tr(key), count);
#pragma GCC diagnostic pop
    // snprintf cuts the text at 63 characters, so a long translation is truncated rather than
    // written past buf.
    return buf;
}

std::optional<ExplorerCachedBlock> readBlockRow(const json& block, int height, const std::string& hash,
                                                std::string* why) {
    const auto refuse = [&](std::string reason) -> std::optional<ExplorerCachedBlock> {
        // why is optional; with a null pointer the reason is simply not reported.
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (!block.is_object()) return refuse("not an object");
    // A pointer-to-member test picks the required kind for each key, so a float height or time
    // refuses the block, unlike the lenient readers above.
    const auto member = [&](const char* key, bool (json::*kind)() const noexcept) -> const json* {
        const auto it = block.find(key);
        return it != block.end() && ((*it).*kind)() ? &*it : nullptr;
    };
    const json* h = member("height", &json::is_number_integer);
    const json* id = member("hash", &json::is_string);
    const json* time = member("time", &json::is_number_integer);
    const json* size = member("size", &json::is_number_integer);
    const json* difficulty = member("difficulty", &json::is_number);
    const json* tx = member("tx", &json::is_array);
    if (!h || !id || !time || !size || !difficulty || !tx) return refuse("a member is missing or of the wrong kind");
    // Hashes compare case-insensitively; the stored row keeps the node's spelling of the hash.
    const auto sameText = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    // The height is compared as 64-bit, so a huge value cannot clamp into a false match.
    if (clampedInteger<std::int64_t>(*h) != height) return refuse("another height");
    if (!sameText(id->get_ref<const std::string&>(), hash)) return refuse("another hash");
    const double d = difficulty->get<double>();
    // NaN, infinite and negative difficulties are refused, so the table never stores one.
    if (!std::isfinite(d) || d < 0.0) return refuse("difficulty out of range");
    ExplorerCachedBlock row;
    row.height = height;
    row.hash = id->get<std::string>();
    row.time = clampedInteger<std::int64_t>(*time);
    row.size = clampedInteger<int>(*size);
    row.difficulty = d;
    // Every element of tx is counted, string or not, and the count saturates at INT_MAX.
    row.tx_count = static_cast<int>(std::min<std::size_t>(tx->size(), std::numeric_limits<int>::max()));
    return row;
}

MempoolSummary readMempool(const json& info) {
    MempoolSummary m;
    // For a non-object, intMember throws through value().
    m.size = intMember(info, "size");
    // A present bytes member of the wrong kind throws in clampedInteger; an absent one leaves 0.
    if (info.contains("bytes")) m.bytes = clampedInteger<std::int64_t>(info.at("bytes"));
    return m;
}

}  // namespace quorvex::ui::explorer
