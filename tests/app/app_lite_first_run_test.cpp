// The light-wallet first run over a fake controller, in a headless ImGui:
// entry rules, create and its failures, the phrase shown and confirmed by
// tapping, the two-press skip, the restore form, and that nothing of the
// phrase is left behind once it is finished.
#include "app/app.h"
#include "app/lite_first_run.h"
#include "app_dialog_harness.h"
#include "imgui_secret_copies.h"
#include "lite_port_fake.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
namespace fr = lite_first_run;
using ui::NotificationType;

// History is cleared in SetUp, so index 0 is always the first notification raised by the running
// test.
std::vector<std::pair<NotificationType, std::string>> toasts() {
    std::vector<std::pair<NotificationType, std::string>> out;
    for (const auto& e : ui::NotificationManager::instance().history()) out.emplace_back(e.type, e.message);
    return out;
}

// Splits the fixture phrase on spaces. Empty runs between repeated spaces are dropped, and the
// last word is flushed when the terminating NUL is reached, before the loop ends.
std::vector<std::string> phraseWords() {
    std::vector<std::string> out;
    std::string w;
    for (const char* p = qt::kFirstRunPhrase;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (*p == '\0') break;
        } else {
            w += *p;
        }
    }
    return out;
}

class LiteFirstRun : public ::testing::Test {
protected:
    // The first-run state is shared, so it is cleared and its restore buffer zeroed before each
    // test. The dialog observer lets the harness find, press and inspect the flow's items by id.
    void SetUp() override {
        fr::clearState(fr::state());
        std::memset(fr::state().restoreInput, 0, sizeof(fr::state().restoreInput));
        ui::NotificationManager::instance().clearHistory();
        app.appDialogItemObserver = dialogs.observer();
    }
    // Clearing on exit keeps the phrase from carrying over into the next test.
    void TearDown() override { fr::clearState(fr::state()); }
    fr::State& s() { return fr::state(); }

    // Create, with the wallet opening and its phrase exported.
    void createAndShowSeed() {
        // After Create is pressed the fake port reports an open wallet with an exported phrase.
        // The seed fields are the success flag, the phrase, birthday 812000 and an empty error.
        // Two frames let the flow take the export and move on to ShowSeed.
        dialogs.press("create");
        ASSERT_TRUE(s().creating);
        port.open = true;
        port.seed = {true, qt::kFirstRunPhrase, 812000, ""};
        dialogs.frames(2);
        ASSERT_EQ(s().step, fr::Step::ShowSeed);
    }
    // Taps the tiles in the phrase's order.
    void tapAll() {
        // For each phrase word in order, the first unused tile holding an equal word is pressed,
        // so repeated words are matched by whichever copy comes first.
        const auto words = phraseWords();
        for (std::size_t next = 0; next < words.size(); ++next) {
            for (std::size_t t = 0; t < s().tiles.size(); ++t) {
                if (!s().tiles[t].used && s().words[s().tiles[t].word] == words[next]) {
                    dialogs.press("tile-" + std::to_string(t));
                    break;
                }
            }
        }
    }

    qt::FakeLitePort port;
    App app;
    // The render callback reads usePort on every frame, so a test can switch between the fake
    // controller and the app's own path between frames.
    qt::AppDialogHarness dialogs{[this] {
        if (usePort) app.renderLiteFirstRunWith(port);
        else app.renderLiteFirstRun();
    }};
    bool usePort = true;
};

TEST_F(LiteFirstRun, NothingWithoutAControllerOrWithAWalletOnDisk) {
    usePort = false;
    EXPECT_FALSE(dialogs.shown("create"));
    EXPECT_FALSE(app.liteFirstRunDismissed);
    usePort = true;
    port.exists = true;
    // A wallet that already exists on disk, or one that is already open, keeps the welcome buttons
    // hidden.
    EXPECT_FALSE(dialogs.shown("create"));
    port.exists = false;
    port.open = true;
    EXPECT_FALSE(dialogs.shown("create"));
    port.open = false;
    EXPECT_TRUE(dialogs.shown("create"));
    EXPECT_EQ(s().step, fr::Step::Welcome);
}

TEST_F(LiteFirstRun, CreateThatCannotStartOrFails) {
    port.createStarts = false;
    dialogs.press("create");
    EXPECT_FALSE(s().creating);
    ASSERT_EQ(toasts().size(), 1u);
    // A create that does not start raises a warning and never enters the busy state.
    EXPECT_EQ(toasts()[0].first, NotificationType::Warning);

    port.createStarts = true;
    dialogs.press("create");
    EXPECT_TRUE(s().creating);
    EXPECT_FALSE(dialogs.shown("create")) << "busy: no buttons";
    // An empty status together with a last error ends the create: the error is shown in a warning
    // toast with the "Couldn't create the wallet: " prefix and the buttons return.
    port.status = "";
    port.lastError = "no usable lite servers are configured";
    dialogs.frames(2);
    EXPECT_FALSE(s().creating);
    EXPECT_EQ(toasts().back(), std::make_pair(NotificationType::Warning,
                                              std::string("Couldn't create the wallet: no usable lite servers are configured")));
    EXPECT_TRUE(dialogs.shown("create")) << "the buttons are back";
}

TEST_F(LiteFirstRun, AnOpenWalletWithoutAnExportGoesToSettings) {
    dialogs.press("create");
    port.open = true;
    // The wallet opens but the phrase export fails. The flow still finishes: it opens Settings and
    // shows a success toast that stays for 8 seconds.
    port.seed = {false, "", 0, "seed export failed"};
    dialogs.frames(2);
    EXPECT_TRUE(app.liteFirstRunDismissed);
    EXPECT_EQ(app.currentPage, NavPage::Settings);
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back().first, NotificationType::Success);
    EXPECT_FLOAT_EQ(ui::NotificationManager::instance().toasts().back().durationSec, 8.0f);
}

TEST_F(LiteFirstRun, LaterFinishesForThisRun) {
    dialogs.press("later");
    dialogs.frames(2);
    EXPECT_TRUE(app.liteFirstRunDismissed);
    EXPECT_FALSE(dialogs.shown("create"));
}

TEST_F(LiteFirstRun, ThePhraseIsConfirmedByTappingItsWordsInOrder) {
    ASSERT_NO_FATAL_FAILURE(createAndShowSeed());
    ASSERT_EQ(s().words.size(), 24u);
    EXPECT_EQ(s().birthday, 812000u);
    // The flow leaves the port's phrase as it was.
    EXPECT_TRUE(port.seed.seedPhrase == qt::kFirstRunPhrase) << "the port's copy is the test's";
    dialogs.press("written");
    ASSERT_EQ(s().step, fr::Step::ConfirmSeed);
    EXPECT_TRUE(dialogs.disabled("done"));

    // A wrong tile: the hint, nothing confirmed.
    const auto words = phraseWords();
    std::size_t wrong = 0;
    while (s().words[s().tiles[wrong].word] == words[0]) ++wrong;
    dialogs.press("tile-" + std::to_string(wrong));
    EXPECT_EQ(s().progress, 0);
    EXPECT_TRUE(dialogs.shown("wrong-word-hint"));

    // Back keeps the order; "I've written it down" makes a new one.
    std::vector<std::size_t> order;
    for (const auto& t : s().tiles) order.push_back(t.word);
    dialogs.press("back");
    ASSERT_EQ(s().step, fr::Step::ShowSeed);
    std::vector<std::size_t> kept;
    for (const auto& t : s().tiles) kept.push_back(t.word);
    EXPECT_EQ(kept, order);
    dialogs.press("written");
    tapAll();
    EXPECT_EQ(s().progress, 24);
    EXPECT_FALSE(dialogs.disabled("done"));
    dialogs.press("tile-0");  // every tile used: nothing happens
    EXPECT_EQ(s().progress, 24);
    // Done clears the words, the tiles and the seed text once the flow finishes.
    dialogs.press("done");
    dialogs.frames(2);
    EXPECT_TRUE(app.liteFirstRunDismissed);
    EXPECT_EQ(toasts().back(), std::make_pair(NotificationType::Success, std::string("Wallet created and backed up.")));
    EXPECT_TRUE(s().words.empty());
    EXPECT_TRUE(s().tiles.empty());
    EXPECT_TRUE(s().seedText.empty());
}

TEST_F(LiteFirstRun, TappingRules) {
    // The pure rule on a fixed order: equal words interchange, the hint lasts 1.5 s.
    fr::State st;
    std::string phrase = "cat dog cat";
    // takeSeed empties the string it is given, so the caller keeps no copy of the phrase.
    fr::takeSeed(st, phrase, 5);
    EXPECT_TRUE(phrase.empty());
    // Each tile is a word index and a used flag. Tile 0 holds the second "cat", which is accepted
    // in place of the first.
    st.tiles = {{2, false}, {1, false}, {0, false}};
    EXPECT_TRUE(fr::tapTile(st, 0, 10.0)) << "the second cat stands in for the first";
    EXPECT_FALSE(fr::tapTile(st, 2, 10.0)) << "a cat where the dog is next";
    // The wrong tap at 10.0 keeps the hint up for 1.5 s, until 11.5.
    EXPECT_DOUBLE_EQ(st.wrongWordUntil, 11.5);
    EXPECT_TRUE(fr::tapTile(st, 1, 10.2));
    EXPECT_TRUE(fr::tapTile(st, 2, 10.3));
    EXPECT_TRUE(fr::allConfirmed(st));
    EXPECT_FALSE(fr::tapTile(st, 1, 12.0)) << "a used tile";
    fr::clearState(st);
}

TEST_F(LiteFirstRun, SkipTakesTwoPresses) {
    ASSERT_NO_FATAL_FAILURE(createAndShowSeed());
    // The first press only arms the skip and shows the warning; leaving the step disarms it, so
    // two presses on the same step are needed to finish.
    dialogs.press("skip");
    EXPECT_TRUE(s().skipArmed);
    EXPECT_TRUE(dialogs.shown("skip-warning"));
    dialogs.press("written");
    EXPECT_FALSE(s().skipArmed) << "leaving the step disarms";
    dialogs.press("skip");
    dialogs.press("skip");
    dialogs.frames(2);
    EXPECT_TRUE(app.liteFirstRunDismissed);
    EXPECT_EQ(toasts().back().first, NotificationType::Success);
}

TEST_F(LiteFirstRun, RestoreForm) {
    dialogs.press("restore");
    ASSERT_EQ(s().step, fr::Step::Restore);
    EXPECT_TRUE(dialogs.disabled("restore-btn"));
    EXPECT_FALSE(dialogs.shown("word-count-hint")) << "nothing typed, no hint";
    const std::string phrase = qt::kFirstRunPhrase;
    // Dropping the last word gives 23 words; appending one gives 25. Both show the word-count hint
    // and keep the button disabled.
    const std::string twentyThree = phrase.substr(0, phrase.rfind(' '));
    for (const std::string& text : {twentyThree, phrase + " extra"}) {
        std::snprintf(s().restoreInput, sizeof(s().restoreInput), "%s", text.c_str());
        EXPECT_TRUE(dialogs.shown("word-count-hint"));
        EXPECT_TRUE(dialogs.disabled("restore-btn"));
    }
    // A negative birthday is clamped to 0 after a single frame.
    s().restoreBirthday = -5;
    dialogs.frames(1);
    EXPECT_EQ(s().restoreBirthday, 0);

    // Spaces at both ends are trimmed before the phrase reaches the port, as the check on the
    // second recorded restore shows.
    std::snprintf(s().restoreInput, sizeof(s().restoreInput), "  %s  ", phrase.c_str());
    s().restoreBirthday = 812000;
    port.exists = true;
    // A restore that does not start still records its call and sets the fixed message, since two
    // calls are on record after the second press.
    port.restoreStarts = false;
    port.lastError = "";
    dialogs.press("restore-btn");
    EXPECT_EQ(s().restoreError, "Could not start the restore — check the lite server connection and try again.");
    EXPECT_TRUE(dialogs.shown("restore-error"));
    port.restoreStarts = true;
    dialogs.press("restore-btn");
    ASSERT_EQ(port.restores.size(), 2u);
    EXPECT_EQ(port.restores[1].seedPhrase, phrase) << "normalized";
    EXPECT_EQ(port.restores[1].birthday, 812000u);
    // The port's existing-wallet flag is passed along with the restore.
    EXPECT_TRUE(port.restores[1].walletExists);
    EXPECT_TRUE(s().restoring);
    EXPECT_TRUE(s().restoreError.empty());

    // It ends with an error: the form again, with the error.
    port.lastError = "lite wallet lifecycle bridge call failed";
    dialogs.frames(2);
    EXPECT_FALSE(s().restoring);
    EXPECT_TRUE(dialogs.shown("restore-error"));
    dialogs.press("back");
    EXPECT_EQ(s().step, fr::Step::Welcome);
    // Going back to Welcome zeroes the typed phrase.
    EXPECT_TRUE(qt::allZero(s().restoreInput, sizeof(s().restoreInput)));
}

TEST_F(LiteFirstRun, RestoreSucceeds) {
    dialogs.press("restore");
    std::snprintf(s().restoreInput, sizeof(s().restoreInput), "%s", qt::kFirstRunPhrase);
    dialogs.press("restore-btn");
    ASSERT_TRUE(s().restoring);
    port.open = true;
    dialogs.frames(2);
    EXPECT_TRUE(app.liteFirstRunDismissed);
    EXPECT_EQ(toasts().back().first, NotificationType::Success);
    EXPECT_TRUE(qt::allZero(s().restoreInput, sizeof(s().restoreInput)));
}

// Typed into the field, then finished: neither the lists nor ImGui's text
// state hold a word of the phrase.
TEST_F(LiteFirstRun, NothingOfThePhraseIsLeftBehind) {
    dialogs.press("restore");
    // The seed field is focused before typing so that ImGui edits the text through its own state.
    dialogs.press("restore-seed");
    dialogs.type("zebra quantum lantern");
    dialogs.frames(1);
    // While the field is being edited, ImGui keeps its own copy of the typed text.
    EXPECT_FALSE(qt::imguiCopiesHolding("lantern").empty()) << "ImGui holds the typed text while editing";
    dialogs.press("back");
    // Leaving the form removes that copy as well as the buffer's contents.
    EXPECT_TRUE(qt::imguiCopiesHolding("lantern").empty());
    EXPECT_TRUE(qt::allZero(s().restoreInput, sizeof(s().restoreInput)));

    // The create path finished by the two-press skip must also leave no word of the phrase in the
    // flow's lists or in ImGui.
    ASSERT_NO_FATAL_FAILURE(createAndShowSeed());
    dialogs.press("written");
    dialogs.press("skip");
    dialogs.press("skip");
    dialogs.frames(2);
    EXPECT_TRUE(s().words.empty());
    EXPECT_TRUE(s().tiles.empty());
    EXPECT_TRUE(s().seedText.empty());
    for (const std::string& word : phraseWords()) EXPECT_TRUE(qt::imguiCopiesHolding(word).empty()) << word;
}

}  // namespace
}  // namespace quorvex
