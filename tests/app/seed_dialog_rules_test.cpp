// Decisions of the seed backup and migration dialogs by tables: the words of
// a phrase, when the phrase is asked for and which body shows, the Intro,
// Sweep and Confirming views, the wipe on an outside click, and which
// folders the migration may remove.
#include "app/seed_dialog_rules.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace sdr = seed_dialog_rules;
using Step = SeedMigrationStep;

// The blanks that separate words are spaces, tabs, carriage returns and newlines. Runs of them,
// and blanks at either end, never yield an empty word. So "  alpha  \t beta\r\ngamma\n" gives
// exactly three words, and an empty or all-blank phrase gives none.
TEST(SeedDialogRules, WordsSplitAtBlanksAndPointIntoThePhrase) {
    struct Case {
        std::string phrase;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"alpha beta", {"alpha", "beta"}},
        {"  alpha  \t beta\r\ngamma\n", {"alpha", "beta", "gamma"}},
        {"", {}},
        {" \t\r\n", {}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("phrase \"" + c.phrase + "\"");
        // The words point into c.phrase, so they stay valid only while that string lives. The
        // cases array outlives the whole loop, which keeps the pointer checks below meaningful.
        const auto words = sdr::seedWords(c.phrase);
        ASSERT_EQ(words.size(), c.words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(std::string(words[i]), c.words[i]);
            // A view into the phrase, not a copy.
            EXPECT_GE(words[i].data(), c.phrase.data());
            EXPECT_LE(words[i].data() + words[i].size(), c.phrase.data() + c.phrase.size());
        }
    }
    // The prefix has the same width for one- and two-digit numbers: 3 gets a leading space (" 3.
    // ") while 24 fills it ("24. "). Numbered words therefore line up in a column.
    EXPECT_EQ(sdr::wordNumberPrefix(3), " 3. ");
    EXPECT_EQ(sdr::wordNumberPrefix(24), "24. ");
}

// Each case checks whether the seed should be asked for and which body shows. The request is
// expected only before one was made, and only while the wallet is not both encrypted and locked. A
// locked flag without encryption counts for nothing. Until a phrase arrives, the body falls back
// to LoadError. Demo data with a phrase neither requests nor hides the phrase. Locked wins over a
// phrase already held.
TEST(SeedDialogRules, BackupRequestAndBody) {
    using B = sdr::BackupBody;
    struct Case {
        const char* name;
        sdr::BackupFacts facts;
        bool request;
        B body;
    };
    // requested, encrypted, locked, demoData, loading, noMnemonic, havePhrase
    const Case cases[] = {
        {"fresh opening", {false, false, false, false, false, false, false}, true, B::LoadError},
        {"encrypted and locked", {false, true, true, false, false, false, false}, false, B::Locked},
        {"encrypted, unlocked", {false, true, false, false, false, false, false}, true, B::LoadError},
        {"locked flag without encryption", {false, false, true, false, false, false, false}, true, B::LoadError},
        {"sweep demo data", {false, false, false, true, false, false, true}, false, B::Phrase},
        {"loading", {true, false, false, false, true, false, false}, false, B::Loading},
        {"no phrase in this wallet", {true, false, false, false, false, true, false}, false, B::NoMnemonic},
        {"phrase", {true, false, false, false, false, false, true}, false, B::Phrase},
        {"locked over a phrase", {true, true, true, false, false, false, true}, false, B::Locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sdr::shouldRequestSeed(c.facts), c.request);
        EXPECT_EQ(sdr::backupBody(c.facts), c.body);
    }
}

// The cases expect NotConnected whenever the first flag is clear. Locked needs both the second and
// third flags, since the second alone still shows the precheck verdict. After that, each precheck
// value maps to its own view.
TEST(SeedDialogRules, IntroViewAndPrecheckStart) {
    using V = sdr::IntroView;
    using P = SeedMigrationPrecheck;
    struct Case {
        sdr::IntroFacts facts;
        bool started;
        bool demo;
        V view;
        // Expected true only once: the view is Checking, no precheck was started yet and no demo
        // data is shown.
        bool start;
    };
    const Case cases[] = {
        {{false, false, false, P::Checking}, false, false, V::NotConnected, false},
        {{true, true, true, P::Checking}, false, false, V::Locked, false},
        {{true, false, false, P::Checking}, false, false, V::Checking, true},
        {{true, false, false, P::Checking}, true, false, V::Checking, false},
        {{true, false, false, P::Checking}, false, true, V::Checking, false},
        {{true, false, false, P::Legacy}, true, false, V::Eligible, false},
        {{true, false, false, P::AlreadySeed}, true, false, V::AlreadySeed, false},
        {{true, false, false, P::NodeTooOld}, true, false, V::NodeTooOld, false},
        {{true, true, false, P::CheckFailed}, true, false, V::CheckFailed, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        EXPECT_EQ(sdr::introView(c.facts), c.view);
        EXPECT_EQ(sdr::shouldStartPrecheck(c.facts, c.started, c.demo), c.start);
    }
}

TEST(SeedDialogRules, SweepViewByBalance) {
    using V = sdr::SweepView;
    struct Case {
        bool known;
        double balance;
        bool submitted;
        V view;
    };
    const Case cases[] = {
        {false, 5.0, false, V::CheckingBalance}, {true, 0.0, false, V::NoFunds},
        {true, 0.0001, false, V::NoFunds},       {true, 0.0001, true, V::SweepInFlight},
        {true, 0.00010001, false, V::Funds},     {true, 3.0, true, V::Funds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + (c.submitted ? " submitted" : ""));
        EXPECT_EQ(sdr::sweepView(c.known, c.balance, c.submitted), c.view);
    }
}

TEST(SeedDialogRules, ConfirmingViewByRestAndConfirmations) {
    using V = sdr::ConfirmingView;
    struct Case {
        double rest;
        int confirmations;
        V view;
    };
    // With zero confirmations the view is always WaitingForMining, whatever the rest. Once
    // confirmed, a rest up to 0.0001 allows Adopt and a larger one (0.5) shows Remainder. A rest
    // of -1 is treated as not read.
    const Case cases[] = {
        {-1.0, 0, V::WaitingForMining},
        // Confirmed but the rest not read yet: no claim that funds were left.
        {-1.0, 1, V::CheckingRest},
        {0.0, 0, V::WaitingForMining},
        {0.0, 1, V::Adopt},
        {0.0001, 3, V::Adopt},
        {0.5, 0, V::WaitingForMining},
        {0.5, 1, V::Remainder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rest " + std::to_string(c.rest) + ", confirmations " + std::to_string(c.confirmations));
        EXPECT_EQ(sdr::confirmingView(c.rest, c.confirmations), c.view);
    }
}

// The six resting steps wipe on an outside click unless the flag is set, and the flag stops the
// wipe everywhere. The three working steps never wipe, even with the flag clear.
TEST(SeedDialogRules, AnOutsideClickWipesExceptWhileAnOperationRuns) {
    for (Step s : {Step::Intro, Step::ShowSeed, Step::Sweep, Step::Confirming, Step::Done, Step::Error}) {
        EXPECT_TRUE(sdr::outsideCloseWipes(s, false)) << static_cast<int>(s);
        EXPECT_FALSE(sdr::outsideCloseWipes(s, true)) << static_cast<int>(s);
    }
    for (Step s : {Step::Creating, Step::Sweeping, Step::Adopting}) {
        EXPECT_FALSE(sdr::outsideCloseWipes(s, false)) << static_cast<int>(s);
    }
}

// The root itself, the root with a trailing slash, an existing child and a child not yet created
// all count as inside. Escapes through "..", the parent, "/" and an empty string do not.
TEST(SeedDialogRules, OnlyFoldersInsideTheRootMayBeRemoved) {
    test::TempDir tmp;
    const fs::path root = tmp.path() / "seed-migrate";
    fs::create_directories(root / "QUORVEX");
    // This sibling's name starts with the root's name, so a plain string-prefix test would wrongly
    // accept it.
    fs::create_directories(tmp.path() / "seed-migrate-other");
    fs::create_directories(tmp.path() / "home");
    // The link sits inside the root but its target is outside. The case expects it refused, so the
    // check must not stop at the link's own path.
    fs::create_symlink(tmp.path() / "home", root / "link");
    struct Case {
        std::string folder;
        bool within;
    };
    const Case cases[] = {
        {root.string(), true},
        {root.string() + "/", true},
        {(root / "QUORVEX").string(), true},
        {(root / "not-yet").string(), true},
        {(root / ".." / "home").string(), false},
        {(tmp.path() / "seed-migrate-other").string(), false},
        {(root / "link").string(), false},  // a link out of the folder
        {tmp.path().string(), false},
        {"/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(sdr::pathWithin(c.folder, root.string()), c.within);
    }
}

}  // namespace
}  // namespace quorvex
