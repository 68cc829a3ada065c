// The explorer page's rules by tables: query kinds and heights, the search
// field's pause and repeats, runs and lookups, the page plan with its
// fetches, ages and the node objects the table reads.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/pages/explorer/explorer_rules.h"
#include "ui/pages/explorer/explorer_state.h"

namespace quorvex::ui {
namespace {

using json = nlohmann::json;
namespace ex = explorer;
using ex::QueryKind;

// Sixty-four hexadecimal characters in mixed case; the cases below cut one off or add one to show
// that only exactly 64 counts as a hash, and the lookup test expects its lower-case form as the
// focused transaction id.
const std::string kHex64 = "00000A1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7";

// Each typed text is trimmed of spaces before it is classified, as the page does; a height query
// is then mapped to the block the table starts at. Heights above the chain, including ones too
// large for an int, land on the tip. Leading zeros still read as a decimal height ("00007" is 7),
// while a sign or any letter makes the text free text.
TEST(ExplorerQuery, KindsAndHeights) {
    struct Case {
        std::string typed;
        QueryKind kind;
        int target;  // for a height query, with the chain at 300
    };
    // Target 0 on the non-height rows is a placeholder; the loop reads the target only for height
    // queries.
    const std::vector<Case> cases = {
        {"1234", QueryKind::Height, 300},  // above the chain: the tip
        {" 42 ", QueryKind::Height, 42},
        {"0", QueryKind::Height, 0},  // the genesis block
        {"00007", QueryKind::Height, 7},
        {"12ab", QueryKind::FreeText, 0},
        {"-5", QueryKind::FreeText, 0},
        {"\t42", QueryKind::FreeText, 0},  // only spaces are trimmed
        {kHex64, QueryKind::Hash, 0},
        {kHex64.substr(1), QueryKind::FreeText, 0},
        {kHex64 + "0", QueryKind::FreeText, 0},
        {"99999999999999999999", QueryKind::Height, 300},  // beyond 32 bits: the tip
        {"   ", QueryKind::Empty, 0},
    };
    // The trimmed text, not the typed one, is what both calls receive, so the tab case shows that
    // classifyQuery itself refuses whitespace other than spaces.
    for (const Case& c : cases) {
        const std::string query = ex::trimSpaces(c.typed);
        EXPECT_EQ(ex::classifyQuery(query), c.kind) << "'" << c.typed << "'";
        if (c.kind == QueryKind::Height) {
            EXPECT_EQ(ex::heightQueryTarget(query, 300), c.target) << c.typed;
        }
    }
    // Below the tip the height is kept as typed: 1234 on a chain of 5000 stays 1234.
    EXPECT_EQ(ex::heightQueryTarget("1234", 5000), 1234);
    // With a chain height of 0 there is no tip to clamp to, so a small height passes through
    // unchanged.
    EXPECT_EQ(ex::heightQueryTarget("5", 0), 5) << "no chain yet: kept";
    // Even with no chain known, a number too large for 32 bits still maps to INT_MAX rather than
    // being kept or wrapped.
    EXPECT_EQ(ex::heightQueryTarget("99999999999999999999", 0), INT_MAX) << "above any chain";
    // INT_MAX + 1 overflows an int and takes the same path as the 20-digit number.
    EXPECT_EQ(ex::heightQueryTarget("2147483648", 0), INT_MAX);
    EXPECT_EQ(ex::heightQueryTarget("2147483647", 0), INT_MAX);
}

// One frame of the search field.
struct Frame {
    // Label for SCOPED_TRACE, so a failure names the frame.
    const char* what;
    std::string text;
    // Whether the field's text changed in this frame; an edit restarts the pause and clears the
    // shown error.
    bool edited;
    // Whether Enter was pressed in this frame.
    bool submitted;
    // The page clock in seconds; only differences between frames matter.
    double now;
    // What stepSearchBar should return for this frame.
    ex::SearchStep step;
    // The expected lastSearch after the frame: it holds the query that last ran and is emptied
    // when the field is cleared.
    std::string lastSearch;
};

// The frames run in order on one state, so each row depends on the ones before it. The last edit
// at 1.10 runs nothing at 1.44 (0.34 s later) but runs at 1.46 (0.36 s later), so the pause lies
// between these. A query that has already run does not run again by waiting, but Enter repeats it.
// Free text runs only on Enter, and a hash runs after the pause just like a height.
TEST(ExplorerQuery, TheFieldWaitsRepeatsOnEnterAndForgetsWhenCleared) {
    using S = ex::SearchStep;
    const std::vector<Frame> frames = {
        {"typing 12", "12", true, false, 1.00, S::None, ""},
        {"typing 1234", "1234", true, false, 1.10, S::None, ""},
        {"not yet", "1234", false, false, 1.44, S::None, ""},
        {"0.35 s later", "1234", false, false, 1.46, S::Run, "1234"},
        {"waiting never repeats", "1234", false, false, 3.00, S::None, "1234"},
        {"Enter", "1234", false, true, 3.10, S::Run, "1234"},
        {"Enter again", "1234", false, true, 3.20, S::Run, "1234"},
        {"cleared", "", true, false, 3.30, S::Cleared, ""},
        {"the same height typed again", "1234", true, false, 3.40, S::None, ""},
        {"runs again", "1234", false, false, 3.80, S::Run, "1234"},
        {"free text", "12ab", true, false, 4.00, S::None, "1234"},
        {"never by itself", "12ab", false, false, 9.00, S::None, "1234"},
        {"only with Enter", "12ab", false, true, 9.10, S::Run, "12ab"},
        {"a hash", kHex64, true, false, 9.20, S::None, "12ab"},
        {"looked up after the pause", kHex64, false, false, 9.60, S::Run, kHex64},
        {"Enter while typing", "77", true, true, 9.70, S::Run, "77"},
        {"Enter on an empty field", "", false, true, 9.80, S::None, "77"},
    };
    // Non-default values, so the test can see them reset: the target by a clear and the error by
    // an edit.
    ExplorerPageState st;
    st.searchTargetHeight = 55;
    st.detail.lastError = "old";
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        // Each frame writes the field's text into the state first, as the input widget would
        // before the step reads it.
        st.searchQuery = f.text;
        EXPECT_EQ(ex::stepSearchBar(st, f.edited, f.submitted, f.now), f.step);
        EXPECT_EQ(st.lastSearch, f.lastSearch);
        if (f.edited) {
            EXPECT_TRUE(st.detail.lastError.empty()) << "an edit clears the error";
        }
        if (f.step == S::Cleared) {
            EXPECT_EQ(st.searchTargetHeight, -1) << "the table goes back to the tip";
            EXPECT_EQ(st.lastEditTime, -1);
        }
        // A run consumes the pending edit, so the pause is not counted again; this is why waiting
        // never repeats a query.
        if (f.step == S::Run) {
            EXPECT_EQ(st.lastEditTime, -1);
        }
    }
}

// runSearch is called on a chain of 300 with a state seeded as if an earlier search were shown
// (target 7, found row 99, page 4, error "old"). A height moves the table and marks its row even
// without a node, but a block opens only when the search was submitted, connected and with a
// worker. A height above the tip moves the table to 300 without marking a row. A hash needs both
// the connection and the worker: it sets lookupPending and leaves the target where it was.
TEST(ExplorerQuery, RunningEachKind) {
    struct Case {
        const char* what;
        std::string query;
        bool connected, worker;
        ex::SearchAction action;
        std::string error;
        int target;
        // Matches the default that runSearch itself has, which is why the lookup test below calls
        // it with four arguments.
        bool submitted = false;
        // -1 means no row is marked, which is what hashes and free text leave behind, replacing
        // the seeded 99.
        int found = -1;  // the row marked as found
    };
    const std::vector<Case> cases = {
        {"a height", "120", false, false, ex::SearchAction::None, "", 120, false, 120},
        {"a height submitted", "120", true, true, ex::SearchAction::OpenBlock, "", 120, true, 120},
        {"a height left to wait only moves the table", "120", true, true, ex::SearchAction::None, "", 120, false, 120},
        {"a height submitted while not connected", "120", false, true, ex::SearchAction::None, "", 120, true, 120},
        {"the genesis block", "0", true, true, ex::SearchAction::OpenBlock, "", 0, true, 0},
        {"the tip", "300", true, true, ex::SearchAction::OpenBlock, "", 300, true, 300},
        {"a height above the chain", "9000", true, true, ex::SearchAction::None, "", 300, true, -1},
        {"a hash while connected", kHex64, true, true, ex::SearchAction::Lookup, "", 7},
        {"a hash without a worker", kHex64, true, false, ex::SearchAction::None, "old", 7},
        {"a hash while not connected", kHex64, false, true, ex::SearchAction::None,
         "Not connected to daemon \xE2\x80\x94 cannot look up a block or transaction hash", 7},
        {"free text", "12ab", true, true, ex::SearchAction::None, "Enter a block height or 64-character hash", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExplorerPageState st;
        st.searchTargetHeight = 7;
        st.foundHeight = 99;
        st.recentPage = 4;
        st.detail.lastError = "old";
        st.searchQuery = c.query;
        EXPECT_EQ(ex::runSearch(st, 300, c.connected, c.worker, c.submitted), c.action);
        // Heights and successful lookups clear the old error, while a hash searched without a
        // worker keeps "old".
        EXPECT_EQ(st.detail.lastError, c.error);
        EXPECT_EQ(st.searchTargetHeight, c.target);
        EXPECT_EQ(st.foundHeight, c.found);
        // Set exactly when a lookup is posted, so a height search also cancels a lookup that is
        // still out.
        EXPECT_EQ(st.detail.lookupPending, c.action == ex::SearchAction::Lookup);
        // The page goes back to 0 only when the table is re-anchored, that is whenever the target
        // left 7.
        if (c.target != 7) {
            EXPECT_EQ(st.recentPage, 0);
        }
    }
}

// applyLookup returns the height to fetch and open, or kNothingToOpen. Each answer clears
// lookupPending and sets foundHeight equal to the target. A block with a height re-anchors the
// table at that height. A transaction with a "height" opens that block with the transaction
// focused. A transaction in the mempool, a missing answer or a null transaction each leave the
// target at -1 and set an error.
TEST(ExplorerQuery, WhatALookupFound) {
    struct Case {
        const char* what;
        ex::LookupAnswer answer;
        int fetch;
        int target;
        std::string error;
        std::string focus;
    };
    // The first flag and object describe a block answer; the second flag and object describe a
    // transaction answer.
    ex::LookupAnswer block{true, {{"height", 42}, {"hash", "h"}}, false, nullptr};
    ex::LookupAnswer genesis{true, {{"height", 0}, {"hash", "g"}}, false, nullptr};
    ex::LookupAnswer blockWithoutHeight{true, {{"hash", "h"}}, false, nullptr};
    // When the answer carries no txid, the focus falls back to the query in lower case, as the
    // noTxid row expects.
    ex::LookupAnswer inBlock{false, nullptr, true, {{"txid", "abc"}, {"height", 17}}};
    ex::LookupAnswer noTxid{false, nullptr, true, {{"height", 17}}};
    ex::LookupAnswer mempool{false, nullptr, true, {{"txid", "abc"}, {"confirmations", 0}}};
    ex::LookupAnswer nothing{};
    ex::LookupAnswer nullTx{false, nullptr, true, nullptr};
    const std::vector<Case> cases = {
        {"a block anchors the table and opens", block, 42, 42, "", ""},
        {"the genesis block", genesis, 0, 0, "", ""},
        {"a block without a height", blockWithoutHeight, ex::kNothingToOpen, -1, "", ""},
        {"a transaction in a block", inBlock, 17, 17, "", "abc"},
        {"its id from the query in lower case", noTxid, 17, 17, "", "00000a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7"},
        {"a transaction in the mempool", mempool, ex::kNothingToOpen, -1,
         "Transaction found in the mempool; not yet in a block", ""},
        {"nothing", nothing, ex::kNothingToOpen, -1, "No block or transaction found for this hash", ""},
        {"a null transaction", nullTx, ex::kNothingToOpen, -1, "No block or transaction found for this hash", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExplorerPageState st;
        st.recentPage = 3;
        st.detail.lookupPending = true;
        st.detail.detailOpen = true;
        // Passing the state's current serial makes this the answer to the latest search, so it is
        // applied rather than dropped.
        EXPECT_EQ(ex::applyLookup(st, kHex64, c.answer, st.lookupSerial), c.fetch);
        EXPECT_FALSE(st.detail.lookupPending);
        EXPECT_EQ(st.searchTargetHeight, c.target);
        EXPECT_EQ(st.detail.lastError, c.error);
        EXPECT_EQ(st.detail.focusTxid, c.focus);
        EXPECT_EQ(st.foundHeight, c.target) << "the found block's row is marked";
        if (c.target >= 0) {
            EXPECT_EQ(st.recentPage, 0);
            EXPECT_FALSE(st.detail.detailOpen) << "an open block view closes";
        }
    }
}

// Two lookups out at once (a pause and then Enter, or a second hash typed
// before the first answer): only the latest search's answer is shown.
TEST(ExplorerQuery, OnlyTheLatestSearchsLookupIsShown) {
    ExplorerPageState st;
    // Edited and submitted at once always returns Run (Enter while typing), so every call starts a
    // new search and gets a new lookupSerial.
    const auto runQuery = [&](const std::string& query) {
        st.searchQuery = query;
        EXPECT_EQ(ex::stepSearchBar(st, true, true, 1.0), ex::SearchStep::Run);
        return ex::runSearch(st, 300, true, true);
    };
    const ex::LookupAnswer nothing{};
    const ex::LookupAnswer block10{true, {{"height", 10}}, false, nullptr};
    const std::string unknown(64, 'f');

    ASSERT_EQ(runQuery(unknown), ex::SearchAction::Lookup);
    const std::uint64_t first = st.lookupSerial;
    ASSERT_EQ(runQuery(kHex64), ex::SearchAction::Lookup);
    const std::uint64_t second = st.lookupSerial;
    ASSERT_NE(first, second);

    // The answer carries the first serial, which no longer matches, so nothing about it is shown
    // and the newer lookup stays pending.
    EXPECT_EQ(ex::applyLookup(st, unknown, nothing, first), ex::kNothingToOpen);
    EXPECT_EQ(st.detail.lastError, "") << "the older answer is dropped";
    EXPECT_TRUE(st.detail.lookupPending) << "the newer lookup is still out";
    EXPECT_EQ(ex::applyLookup(st, kHex64, block10, second), 10);
    EXPECT_FALSE(st.detail.lookupPending);
    EXPECT_EQ(st.searchTargetHeight, 10);
    EXPECT_EQ(st.detail.lastError, "");

    // A height searched while a lookup is out keeps the table where it put it.
    ASSERT_EQ(runQuery(unknown), ex::SearchAction::Lookup);
    const std::uint64_t third = st.lookupSerial;
    // A height runs without a lookup; it re-anchors the table at 42 and clears lookupPending, so
    // the late "nothing" for the third serial neither sets an error nor moves the table.
    ASSERT_EQ(runQuery("42"), ex::SearchAction::None);
    EXPECT_EQ(ex::applyLookup(st, unknown, nothing, third), ex::kNothingToOpen);
    EXPECT_FALSE(st.detail.lookupPending);
    EXPECT_EQ(st.searchTargetHeight, 42);
    EXPECT_EQ(st.detail.lastError, "");

    // Clearing the field also leaves a late answer unshown.
    ASSERT_EQ(runQuery(kHex64), ex::SearchAction::Lookup);
    const std::uint64_t fourth = st.lookupSerial;
    st.searchQuery.clear();
    // Clearing the field ends the search as well: the fourth lookup's block answer is dropped and
    // the table stays on the tip (-1).
    EXPECT_EQ(ex::stepSearchBar(st, true, false, 2.0), ex::SearchStep::Cleared);
    EXPECT_EQ(ex::applyLookup(st, kHex64, block10, fourth), ex::kNothingToOpen);
    EXPECT_EQ(st.searchTargetHeight, -1);
    EXPECT_FALSE(st.detail.lookupPending);
}

// planPage(chain, target, page, size): the top is the target when it lies between 0 and the chain,
// otherwise the chain; -1 means the tip. lastPage is top / size, and the page is clamped to it.
// Worked example: chain 25 with size 10 gives 26 heights, so pages 25..16, 15..6 and 5..0, and
// lastPage is 2. Target 1234 with size 3 gives 1234 / 3 = 411. A chain of 0 plans no heights at
// all, whereas a search for height 0 plans {0}.
TEST(ExplorerTable, PagePlans) {
    struct Case {
        const char* what;
        int chain, target, page, size;
        int top, lastPage, pageOut;
        std::vector<int> heights, next;
    };
    const std::vector<Case> cases = {
        {"chain 25, first page", 25, -1, 0, 10, 25, 2, 0, {25, 24, 23, 22, 21, 20, 19, 18, 17, 16},
         {15, 14, 13, 12, 11, 10, 9, 8, 7, 6}},
        {"the last page ends at the genesis block", 25, -1, 2, 10, 25, 2, 2, {5, 4, 3, 2, 1, 0}, {}},
        {"a page beyond the last is clamped", 25, -1, 9, 10, 25, 2, 2, {5, 4, 3, 2, 1, 0}, {}},
        {"the genesis block alone on the last page", 20, -1, 2, 10, 20, 2, 2, {0}, {}},
        {"chain 0 (not known yet): nothing, one page", 0, -1, 3, 10, 0, 0, 0, {}, {}},
        {"a target below the tip", 5000, 1234, 0, 3, 1234, 411, 0, {1234, 1233, 1232}, {1231, 1230, 1229}},
        {"the tip dropped below the target", 1000, 1234, 0, 3, 1000, 333, 0, {1000, 999, 998}, {997, 996, 995}},
        {"the genesis block searched", 1000, 0, 0, 3, 0, 0, 0, {0}, {}},
        {"one block after the genesis block, one page", 1, -1, 0, 10, 1, 0, 0, {1, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ex::PagePlan p = ex::planPage(c.chain, c.target, c.page, c.size);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.lastPage, c.lastPage);
        EXPECT_EQ(p.page, c.pageOut);
        EXPECT_EQ(p.heights, c.heights);
        EXPECT_EQ(p.nextHeights, c.next);
    }
    // The row count is the available height divided by the row height, rounded up and at least 1:
    // 320 / 32 is 10, while 321 / 32 (about 10.03) is 11.
    EXPECT_EQ(ex::pageSizeFor(320.0f, 32.0f), 10);
    EXPECT_EQ(ex::pageSizeFor(321.0f, 32.0f), 11) << "rounded up";
    EXPECT_EQ(ex::pageSizeFor(0.0f, 32.0f), 1);
    // A row height of zero gives a single row instead of dividing by zero.
    EXPECT_EQ(ex::pageSizeFor(100.0f, 0.0f), 1);
}

// The plan is 25..21 with a next page of 20..16.
TEST(ExplorerTable, FetchesTheMissingAndPrefetchesOnlyACompletePage) {
    const ex::PagePlan plan = ex::planPage(25, -1, 0, 5);  // 25..21, next 20..16
    const auto range = [](std::vector<int> heights) {
        ex::CachedRange r;
        for (int h : heights) r[h] = ExplorerCachedBlock{h, "h", 1, 1, 1, 1.0};
        return r;
    };
    int nextReads = 0;
    ex::CachedRange nextCache = range({20, 18});
    const auto readNext = [&](int lo, int hi) {
        ++nextReads;
        EXPECT_EQ(lo, 16);
        EXPECT_EQ(hi, 20);
        return nextCache;
    };
    // While the shown page still lacks a height, only that height is fetched and the next page's
    // cache is not read at all.
    EXPECT_EQ(ex::heightsToFetch(plan, range({25, 24, 22, 21}), readNext), (std::vector<int>{23}))
        << "one missing height alone";
    EXPECT_EQ(nextReads, 0) << "the next page is not even read";
    // With the page complete, the next page is read once as the range 16..20, and its missing
    // heights are returned from the top down.
    EXPECT_EQ(ex::heightsToFetch(plan, range({25, 24, 23, 22, 21}), readNext), (std::vector<int>{19, 17, 16}));
    EXPECT_EQ(nextReads, 1);
    nextCache = range({20, 19, 18, 17, 16});
    EXPECT_TRUE(ex::heightsToFetch(plan, range({25, 24, 23, 22, 21}), readNext).empty());
    const ex::PagePlan last = ex::planPage(25, -1, 5, 5);
    EXPECT_EQ(last.heights, (std::vector<int>{0}));
    EXPECT_TRUE(ex::heightsToFetch(last, range({0}), readNext).empty()) << "no page after the last";

    // fetchDue: a height with no failure is always due; a failed one becomes due again only once
    // the retry pause has passed since its failure, which is 5 s here (104.9 is too early, 105.0
    // is due).
    std::map<int, double> failed = {{7, 100.0}};
    EXPECT_TRUE(ex::fetchDue(failed, 8, 100.0));
    EXPECT_FALSE(ex::fetchDue(failed, 7, 104.9)) << "a failed height waits";
    EXPECT_TRUE(ex::fetchDue(failed, 7, 105.0));
}

// The table's pace after answers it could not use: a whole page at first,
// then one height at a time with a pause that doubles up to a minute; a
// stored block brings the whole page back.
TEST(ExplorerTable, FetchPacingAfterRefusals) {
    // The pause starts at 5 s after the first strike, doubles with each strike and stops at the
    // one-minute cap; even 1000 strikes only reach the cap.
    const std::vector<double> pauses = {0.0, 5.0, 10.0, 20.0, 40.0, 60.0, 60.0};
    for (std::size_t strikes = 0; strikes < pauses.size(); ++strikes) {
        EXPECT_EQ(ex::fetchPause(static_cast<int>(strikes)), pauses[strikes]) << strikes;
    }
    EXPECT_EQ(ex::fetchPause(1000), ex::kFetchPauseMax);

    using O = ex::FetchOutcome;
    const std::vector<int> page = {25, 24, 23, 22};
    struct Step {
        const char* what;
        double now;
        // An outcome to note first (height, the round it was posted in),
        // or none (height -1).
        int height;
        // The round the answered fetch was posted in; only the first refusal of a round adds a
        // strike.
        int round;
        O outcome;
        // Fetches still out; while there are strikes, nothing more is posted until this is 0.
        std::size_t inFlight;
        std::vector<int> posted;  // what heightsToPost gives then
        int strikes;
        bool mismatch;
    };
    // Traced: the first refusal at 1.0 makes one strike, so the single top height goes again at
    // 6.0. A refusal at 7.0 makes two strikes, posting at 17.0. A lack of answer at 17.5 makes
    // three (20 s, due 37.5) but is not counted as a mismatch. A refusal at 38.0 makes four (40
    // s). A clock set back to 10.0 posts at once. Storing a block clears the strikes and brings
    // the whole page back.
    const std::vector<Step> steps = {
        {"nothing failed: the page", 0.0, -1, 0, O::Stored, 0, {25, 24, 23, 22}, 0, false},
        {"the first refusal of the round", 1.0, 25, 0, O::Refused, 3, {}, 1, true},
        {"its companions add no strike", 1.0, 24, 0, O::Refused, 2, {}, 1, true},
        {"", 1.0, 23, 0, O::Refused, 1, {}, 1, true},
        {"", 1.0, 22, 0, O::Refused, 0, {}, 1, true},
        {"within the pause nothing", 5.9, -1, 0, O::Stored, 0, {}, 1, true},
        {"after it one height", 6.0, -1, 0, O::Stored, 0, {25}, 1, true},
        {"not while it is out", 7.0, -1, 0, O::Stored, 1, {}, 1, true},
        {"refused again: 10 s", 7.0, 25, 1, O::Refused, 0, {}, 2, true},
        {"", 16.9, -1, 0, O::Stored, 0, {}, 2, true},
        {"", 17.0, -1, 0, O::Stored, 0, {25}, 2, true},
        {"no answer: still a strike, not a mismatch", 17.5, 25, 2, O::NoAnswer, 0, {}, 3, false},
        {"", 37.4, -1, 0, O::Stored, 0, {}, 3, false},
        {"", 37.5, -1, 0, O::Stored, 0, {25}, 3, false},
        {"refused: 40 s", 38.0, 25, 3, O::Refused, 0, {}, 4, true},
        {"a clock that went back waits no longer", 10.0, -1, 0, O::Stored, 0, {25}, 4, true},
        {"a stored block: the page again, failed heights after their own pause", 78.0, 25, 4, O::Stored, 0,
         {25, 24, 23, 22}, 0, false},
    };
    ExplorerFetchPacing p;
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.what) + " at " + std::to_string(st.now));
        // An outcome is noted before the posting check, so each row shows the pace that follows
        // its answer.
        if (st.height >= 0) ex::noteFetchOutcome(p, st.height, static_cast<std::uint64_t>(st.round), st.outcome, st.now);
        EXPECT_EQ(ex::heightsToPost(p, page, st.inFlight, st.now), st.posted);
        EXPECT_EQ(p.strikes, st.strikes);
        EXPECT_EQ(ex::answersMismatch(p), st.mismatch);
    }
    // A height that failed after the strikes were cleared waits its own pause.
    ex::noteFetchOutcome(p, 24, p.round - 1, O::NoAnswer, 100.0);
    // Strikes stay at 0 because the outcome names an earlier round than the current one.
    EXPECT_EQ(p.strikes, 0) << "an answer of an older round adds no strike";
    // 24, which failed at 100.0, waits for its own retry pause, while the rest of the page is
    // posted in full.
    EXPECT_EQ(ex::heightsToPost(p, page, 0, 101.0), (std::vector<int>{25, 23, 22}));
}

// Ages are whole units rounded down (3599 s is 59 min, 86399 s is 23 hr) and are not pluralised; a
// block time in the future shows as 0 sec.
TEST(ExplorerTable, Ages) {
    const std::int64_t now = 1'700'000'000;
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {59, "59 sec ago"},  {60, "1 min ago"},       {3599, "59 min ago"}, {3600, "1 hr ago"},
        {86399, "23 hr ago"}, {86400, "1 days ago"}, {-30, "0 sec ago"},   {0, "0 sec ago"},
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(ex::blockAge(now, now - age), text) << age;
}

// readBlockRow turns a getblock answer into a cache row only when its height and hash match what
// was asked for. It returns nothing otherwise and puts the reason in why. The row holds the
// height, the hash, the number of entries in "tx", then size, time and difficulty.
TEST(ExplorerTable, ARowIsStoredOnlyFromTheAnswerAskedFor) {
    const std::string h9 = "00ab" + std::string(60, '9');
    const json good = {{"height", 9}, {"hash", h9}, {"time", 1700000009}, {"size", 1600}, {"difficulty", 2.5},
                       {"tx", {"a", "b", "c"}}, {"confirmations", 4}};
    const auto row = ex::readBlockRow(good, 9, h9);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (ExplorerCachedBlock{9, h9, 3, 1600, 1700000009, 2.5}));
    std::string upper = h9;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Hashes are compared without regard to case.
    EXPECT_TRUE(ex::readBlockRow(good, 9, upper)) << "the same hash in another case";
    const auto genesis = ex::readBlockRow({{"height", 0}, {"hash", "g"}, {"time", 1}, {"size", 1}, {"difficulty", 1},
                                           {"tx", json::array()}},
                                          0, "g");
    ASSERT_TRUE(genesis);
    EXPECT_EQ(genesis->height, 0);

    // Each variant is the good answer with one member replaced or removed, so each refusal has
    // exactly one cause.
    const auto with = [&](const char* key, json value) {
        json b = good;
        b[key] = std::move(value);
        return b;
    };
    const auto without = [&](const char* key) {
        json b = good;
        b.erase(key);
        return b;
    };
    const struct {
        const char* what;
        json block;
        const char* why;
    } refused[] = {
        {"another height", with("height", 10), "another height"},
        {"a height beyond 64 bits", with("height", 18446744073709551615ull), "another height"},
        {"another hash", with("hash", std::string(64, 'f')), "another hash"},
        {"a difficulty as text", with("difficulty", "2.5"), "a member is missing or of the wrong kind"},
        {"a difficulty of null", with("difficulty", nullptr), "a member is missing or of the wrong kind"},
        {"a negative difficulty", with("difficulty", -1.0), "difficulty out of range"},
        {"a size as text", with("size", "big"), "a member is missing or of the wrong kind"},
        {"a fractional time", with("time", 17.5), "a member is missing or of the wrong kind"},
        {"a height as text", with("height", "9"), "a member is missing or of the wrong kind"},
        {"tx not a list", with("tx", "abc"), "a member is missing or of the wrong kind"},
        {"no difficulty", without("difficulty"), "a member is missing or of the wrong kind"},
        {"no time", without("time"), "a member is missing or of the wrong kind"},
        {"no hash", without("hash"), "a member is missing or of the wrong kind"},
        {"no tx", without("tx"), "a member is missing or of the wrong kind"},
        {"not an object", json::array({good}), "not an object"},
        {"null", nullptr, "not an object"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(ex::readBlockRow(c.block, 9, h9, &why));
        EXPECT_EQ(why, c.why);
    }
}

// readMempool reads the size and byte count; missing members default to 0, but a member of the
// wrong type throws json::exception instead of defaulting.
TEST(ExplorerTable, MempoolFromTheNode) {
    const ex::MempoolSummary m = ex::readMempool({{"size", 3}, {"bytes", 1536}, {"usage", 9000}});
    EXPECT_EQ(m.size, 3);
    EXPECT_EQ(m.bytes, 1536);
    EXPECT_EQ(ex::readMempool(json::object()).bytes, 0);
    EXPECT_THROW(ex::readMempool({{"size", "3"}}), json::exception);
}

}  // namespace
}  // namespace quorvex::ui
