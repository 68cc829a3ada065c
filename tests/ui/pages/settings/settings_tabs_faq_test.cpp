// The settings page's Explorer and About tabs and the help dialog: the topic
// lists and their search by tables, then the tabs and the dialog drawn in a
// headless ImGui and clicked through, with the settings file and a stand-in
// URL opener in the test's own HOME.
#include "ui/pages/settings/about_dialog.h"
#include "ui/pages/settings/faq_dialog.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;

// Adds up the entries of every section, so the total counts questions rather than sections. An
// empty list gives 0.
std::size_t questionCount(const std::vector<FaqSection>& list) {
    std::size_t n = 0;
    for (const FaqSection& s : list) n += s.entries.size();
    return n;
}

// Scans every entry of every section and compares the untranslated key. A match therefore means
// the key itself is listed, whichever language is loaded.
bool hasQuestion(const std::vector<FaqSection>& list, const std::string& key) {
    for (const FaqSection& s : list)
        for (const FaqEntry& e : s.entries)
            if (e.question == key) return true;
    return false;
}

// ---- topic lists and search ----

TEST(FaqLists, CountsAndVariants) {
    // Each row holds a label for failure messages, a pointer to the list under test, and the
    // section and question totals that list must have.
    struct Case {
        const char* what;
        const std::vector<FaqSection>* list;
        std::size_t sections;
        std::size_t questions;
    };
    // The bool argument picks the wallet variant: true gives 8 sections and 30 questions, false
    // gives 9 sections and 32 questions.
    const Case cases[] = {
        {"node", &faqNodeSections(), 8, 25},
        {"full wallet", &faqWalletSections(true), 8, 30},
        {"light wallet", &faqWalletSections(false), 9, 32},
    };
    // Besides the totals, every title, question and answer key in each variant is looked up in the
    // translation table.
    for (const Case& c : cases) {
        EXPECT_EQ(c.list->size(), c.sections) << c.what;
        EXPECT_EQ(questionCount(*c.list), c.questions) << c.what;
        // Every key has its English text (an unknown key reads as itself).
        for (const FaqSection& s : *c.list) {
            EXPECT_STRNE(util::tr(s.title.c_str()), s.title.c_str()) << s.title;
            for (const FaqEntry& e : s.entries) {
                EXPECT_STRNE(util::tr(e.question.c_str()), e.question.c_str()) << e.question;
                EXPECT_STRNE(util::tr(e.answer.c_str()), e.answer.c_str()) << e.answer;
            }
        }
    }
    // The false-argument list ends on its own lite section and opens on its own getting-started
    // question. Its fifth section starts with a security answer, and it leaves out a seed question
    // that the true variant lists.
    const auto& light = faqWalletSections(false);
    EXPECT_EQ(light.back().title, "faq_l_lite_title");
    EXPECT_EQ(light.front().entries.front().question, "faq_l_gs_1_q");
    EXPECT_EQ(light[4].entries.front().answer, "faq_l_sec_1_a");
    EXPECT_FALSE(hasQuestion(light, "faq_w_seed_2_q"));
    EXPECT_TRUE(hasQuestion(faqWalletSections(true), "faq_w_seed_2_q"));
    // Equal addresses show that the call returns a reference to one stored vector rather than
    // building a new list each time.
    EXPECT_EQ(&faqNodeSections(), &faqNodeSections()) << "built once";
}

// Matching ignores case, since SEED and seed find the same number of questions. An empty query
// keeps all 30 questions and a query that matches nothing leaves no sections at all.
TEST(FaqLists, Search) {
    const auto& wallet = faqWalletSections(true);
    const auto upper = faqMatches(wallet, "SEED");
    const auto lower = faqMatches(wallet, "seed");
    ASSERT_FALSE(lower.empty());
    EXPECT_EQ(questionCount(upper), questionCount(lower));
    EXPECT_EQ(questionCount(faqMatches(wallet, "")), 30u);
    EXPECT_TRUE(faqMatches(wallet, "zzqqxxnothing").empty());

    // A word only in an answer still finds its question.
    ASSERT_EQ(std::strstr(util::tr("faq_d_upd_3_q"), "SHA-256"), nullptr);
    // The assert above proves the question text lacks the term, so finding this key means answers
    // are searched too, with a lowercase query matching the answer's capitals.
    EXPECT_TRUE(hasQuestion(faqMatches(faqNodeSections(), "sha-256"), "faq_d_upd_3_q"));
}

// ---- the tabs and the dialog in a headless ImGui ----

class SettingsTabsMore : public ::testing::Test {
protected:
    // Schema, layout tokens, notification history, page state and FAQ state are process-wide
    // singletons, so each test resets them. The settings file is saved in HOME first, so reloads
    // and file reads start from known values.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "settings-tabs-more"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        app.settings->path = home() + "/settings-tabs-more.json";
        app.settings->tx_explorer_url = "https://explorer.quorvex.example/tx/";
        ASSERT_TRUE(app.settings->save());
        settingsPageState() = SettingsPageState{};
        loadSettingsPageState(app.settings.get());
        faqDialogState() = FaqDialogState{};
        // Each named item the settings code reports is marked in the harness, so its rectangle can
        // be found later. Its name is also recorded as drawn.
        setSettingsItemObserverForTesting([this](const char* name) {
            imgui.markLastItem(name);
            drawn.insert(name);
        });
        // A few frames let the layout settle, so item rectangles exist before the first click.
        imgui.runFrames(3, frame);
    }
    // Undoes the observer, the opener and the FAQ state that tests change, so nothing carries into
    // the next test.
    void TearDown() override {
        setSettingsItemObserverForTesting({});
        util::Platform::setOpenerForTesting("xdg-open");
        faqDialogState() = FaqDialogState{};
    }

    static std::string home() { return std::getenv("HOME"); }
    // Parses the file on disk each time. It shows only what has been saved, never edits held in
    // page state.
    nlohmann::json fileJson() const {
        std::ifstream in(app.settings->path);
        return nlohmann::json::parse(in);
    }
    // Clearing first means the result lists only the items drawn in that single frame.
    std::set<std::string> drawnNow() {
        drawn.clear();
        imgui.runFrame(frame);
        return drawn;
    }
    // itemCenter gives a negative x for a name that was never drawn, which the assert reports. The
    // two frames after the click let its effect show up in state and on disk.
    void click(const std::string& item) {
        const ImVec2 at = imgui.itemCenter(item);
        ASSERT_GE(at.x, 0.0f) << item << " was never drawn";
        imgui.click(at, frame);
        imgui.runFrames(2, frame);
    }
    // Only sets the flag; the frame function draws the dialog for as long as the flag stays set.
    void openFaq() {
        app.helpDialogOpen = true;
        imgui.runFrames(4, frame);  // the overlay settles
    }

    // Any value other than 1 or 4 draws the About tab.
    int tab = 4;  // 1 Wallet, 4 Explorer, 6 About
    // The wrap test narrows this to 420 to force the explorer button onto its own line.
    float pageWidth = 1100.0f;
    test::ImGuiHarness imgui;
    App app;
    std::set<std::string> drawn;
    std::function<void()> frame = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(pageWidth, 700));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        if (tab == 1) renderSettingsWalletTab(&app, settingsPageState());
        else if (tab == 4) renderSettingsExplorerTab(&app, settingsPageState());
        else renderSettingsAboutTab(&app, settingsPageState());
        ImGui::End();
        // The dialog gets the flag's address and clears it itself when closed by button or Escape.
        if (app.helpDialogOpen) RenderFaqDialog(&app, &app.helpDialogOpen);
    };
};

// A URL edit is held in page state until a page save. A reload brings back the file value, and a
// save started from another tab writes the held URL as well.
TEST_F(SettingsTabsMore, HeldUrlGoesBackOnReloadAndRidesAlongWithAPageSave) {
    const std::string before = settingsPageState().txExplorerUrl;
    click("##TxExplorer");
    imgui.typeText("extra", frame);
    imgui.runFrames(2, frame);
    EXPECT_EQ(std::string(settingsPageState().txExplorerUrl), before + "extra");
    EXPECT_EQ(fileJson().value("tx_explorer_url", std::string()), before) << "held: nothing written yet";

    tab = 6;
    imgui.runFrames(2, frame);
    // The reset pill on About reloads page state from the file, discarding the typed "extra".
    click("##aboutreset");
    EXPECT_EQ(std::string(settingsPageState().txExplorerUrl), before) << "reload takes the last saved value";
    EXPECT_EQ(NotificationManager::instance().history().back().message, util::tr("settings_reloaded"));

    tab = 4;
    imgui.runFrames(2, frame);
    click("##TxExplorer");
    imgui.typeText("again", frame);
    // The "again" edit is still only held when the tab changes. Toggling keep_dmn on the Wallet
    // tab saves the page, and both values reach the file.
    tab = 1;
    imgui.runFrames(2, frame);
    click("keep_dmn");
    EXPECT_EQ(fileJson().value("tx_explorer_url", std::string()), before + "again");
    EXPECT_TRUE(fileJson().value("keep_daemon_running", false));
}

TEST_F(SettingsTabsMore, LinksOpenTheirAddressesAndFaqRaisesTheDialog) {
    const fs::path script = fs::path(home()) / "opener";
    const fs::path record = fs::path(home()) / "opened";
    // The script appends its first argument as one line to the record file, so every address the
    // app opens can be read back.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << record.string() << "\"\n";
    // owner_all grants read, write and execute to the owner, which running the script needs.
    fs::permissions(script, fs::perms::owner_all);
    util::Platform::setOpenerForTesting(script.string());

    click("block_explorer");
    tab = 6;
    imgui.runFrames(2, frame);
    click("##aboutweb");
    click("##aboutsrc");
    click("##aboutbug");
    const std::set<std::string> expected = {
        "https://explorer.quorvex.example/", "https://www.quorvex.example",
        "https://code.quorvex.example/quorvex/Corvalune", "https://code.quorvex.example/quorvex/Corvalune/issues"};
    std::set<std::string> opened;
    // The record may be written after the click returns, so it is reread every 10 ms for up to 500
    // tries, about five seconds. Polling stops once four distinct lines appear.
    for (int i = 0; i < 500 && opened.size() < expected.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::string line;
        opened.clear();
        while (std::getline(in, line)) opened.insert(line);
    }
    // A set, so the order of opening does not matter. The block explorer button opens the site
    // root derived from the configured tx URL, not the tx path.
    EXPECT_EQ(opened, expected);

    EXPECT_FALSE(app.helpDialogOpen);
    click("##aboutfaq");
    // The FAQ pill only sets the flag; the dialog itself is drawn on the following frames.
    EXPECT_TRUE(app.helpDialogOpen);
}

// At 1100 wide the button's top lies above the checkbox's bottom, so they share a line. At 420 the
// button must start at or below that bottom.
TEST_F(SettingsTabsMore, BlockExplorerButtonWrapsUnderTheCheckboxesWhenNarrow) {
    ImVec2 boxMin, boxMax, buttonMin, buttonMax;
    ASSERT_TRUE(imgui.itemRect("fetch_prices", boxMin, boxMax));
    ASSERT_TRUE(imgui.itemRect("block_explorer", buttonMin, buttonMax));
    EXPECT_LT(buttonMin.y, boxMax.y) << "on the checkboxes' line while it fits";
    pageWidth = 420.0f;
    imgui.runFrames(2, frame);
    ASSERT_TRUE(imgui.itemRect("fetch_prices", boxMin, boxMax));
    ASSERT_TRUE(imgui.itemRect("block_explorer", buttonMin, buttonMax));
    EXPECT_GE(buttonMin.y, boxMax.y);
}

TEST_F(SettingsTabsMore, AboutHeaderWithoutALogoStartsAtTheCardEdge) {
    tab = 6;
    imgui.runFrames(2, frame);
    ImVec2 nameMin, nameMax, pillMin, pillMax;
    ASSERT_TRUE(imgui.itemRect("about_tab_name", nameMin, nameMax));
    ASSERT_TRUE(imgui.itemRect("##aboutweb", pillMin, pillMax));
    // With no logo drawn, the program name and the pill row begin at the same x.
    EXPECT_FLOAT_EQ(nameMin.x, pillMin.x);
}

// The tab the user reaches shows the version the About dialog gives, right
// of the name and ending on its line.
TEST_F(SettingsTabsMore, AboutHeaderShowsTheVersion) {
    tab = 6;
    imgui.runFrames(2, frame);
    ImVec2 nameMin, nameMax, versionMin, versionMax;
    ASSERT_TRUE(imgui.itemRect("about_tab_name", nameMin, nameMax));
    ASSERT_TRUE(imgui.itemRect("about_tab_version", versionMin, versionMax));
    // The version starts right of the name's right edge, and the two share the same bottom edge.
    EXPECT_GT(versionMin.x, nameMax.x);
    EXPECT_FLOAT_EQ(versionMax.y, nameMax.y);
    EXPECT_STREQ(aboutProgramVersion(), "2.0.2");
}

// The help names the mining button as the button reads, in every language.
TEST(FaqTexts, MiningAnswerNamesTheMineButton) {
    // Each case pairs a language code with the exact phrase its mining answer uses to tell the
    // user to press the button.
    struct Case {
        const char* code;
        const char* click;  // how the answer says to press the button
    };
    const Case cases[] = {
        {"en", "click Mine"},
        {"es", "clic en Minar"},
        {"zh", "点击“挖矿”"},
        {"ru", "нажмите «Майнить»"},
        {"de", "auf „Minen“"},
        {"fr", "cliquez sur Miner"},
        {"pt", "clique em Minerar"},
        {"ja", "「マイニング」をクリック"},
        {"ko", "채굴을 클릭"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(c.code));
        // The phrase must contain the button's translated label, so the answer and the button
        // cannot drift apart.
        EXPECT_NE(std::string(c.click).find(util::tr("mining_mine")), std::string::npos) << "the button's label";
        EXPECT_NE(std::string(util::tr("faq_d_mine_1_a")).find(c.click), std::string::npos)
            << util::tr("faq_d_mine_1_a");
    }
    // The loaded language is process-wide, and the other tests compare English text.
    util::I18n::instance().loadLanguage("en");
}

TEST_F(SettingsTabsMore, SaveSettingsPillWritesHeldEdits) {
    // Set only in page state; the file still holds false until the save pill runs.
    settingsPageState().useTor = true;
    tab = 6;
    imgui.runFrames(2, frame);
    click("##aboutsave");
    EXPECT_TRUE(fileJson().value("use_tor", false));
    EXPECT_EQ(NotificationManager::instance().history().back().message, util::tr("settings_saved"));
}

// Open answers live in faqDialogState, which persists across group switches and across closing and
// reopening, because the test never resets it in between.
TEST_F(SettingsTabsMore, FaqAccordionKeepsItsStateAcrossGroupsAndReopening) {
    openFaq();
    std::set<std::string> now = drawnNow();
    // Rows are named by question key, and an answer item is drawn only while its row is open.
    EXPECT_TRUE(now.count("faq_row:faq_w_gs_1_q"));
    EXPECT_FALSE(now.count("faq_answer:faq_w_gs_1_q"));
    click("faq_row:faq_w_gs_1_q");
    EXPECT_TRUE(drawnNow().count("faq_answer:faq_w_gs_1_q"));

    click("faq_group_daemon");
    now = drawnNow();
    EXPECT_TRUE(now.count("faq_row:faq_d_node_1_q"));
    EXPECT_FALSE(now.count("faq_row:faq_w_gs_1_q"));
    click("faq_group_wallet");
    EXPECT_TRUE(drawnNow().count("faq_answer:faq_w_gs_1_q"));

    click("faq_close");
    EXPECT_FALSE(app.helpDialogOpen);
    openFaq();
    EXPECT_TRUE(drawnNow().count("faq_answer:faq_w_gs_1_q"));
}

TEST_F(SettingsTabsMore, FaqSearchOpensMatchesAndClearingRestoresTheAccordion) {
    openFaq();
    click("faq_search");
    imgui.typeText("seed", frame);
    imgui.runFrames(2, frame);
    std::set<std::string> now = drawnNow();
    // While searching, each match is drawn already open, with its answer item and no collapsed
    // row.
    EXPECT_TRUE(now.count("faq_answer:faq_w_seed_1_q")) << "every match shows open";
    EXPECT_FALSE(now.count("faq_row:faq_w_seed_1_q"));

    // The click takes focus off the field, so the active input does not write its own copy over
    // the buffer set directly below.
    click("faq_group_wallet");  // the field lets go of its text
    std::strcpy(faqDialogState().search, "zzqqxxnothing");
    now = drawnNow();
    EXPECT_TRUE(now.count("faq_no_results"));
    // rfind at position 0 tests for a prefix. With no results, no section header is drawn.
    for (const std::string& item : now) EXPECT_NE(item.rfind("faq_section:", 0), 0u) << item;

    faqDialogState().search[0] = '\0';
    now = drawnNow();
    EXPECT_FALSE(now.count("faq_no_results"));
    EXPECT_TRUE(now.count("faq_row:faq_w_seed_1_q"));
    // Emptying the query brings back the accordion with the open state from before the search,
    // where this answer was closed.
    EXPECT_FALSE(now.count("faq_answer:faq_w_seed_1_q")) << "closed as before the search";
}

TEST_F(SettingsTabsMore, FaqSearchFieldTakes127CharactersAndEscapeClosesWhileTyping) {
    openFaq();
    click("faq_search");
    imgui.typeText(std::string(130, 'a'), frame);
    imgui.runFrames(2, frame);
    // 130 characters are typed but only 127 are kept, which leaves room for the terminator.
    EXPECT_EQ(std::strlen(faqDialogState().search), 127u);
    // Escape closes the dialog even while the search field has focus.
    imgui.pressKey(ImGuiKey_Escape, frame);
    imgui.runFrames(2, frame);
    EXPECT_FALSE(app.helpDialogOpen);
}

// Passing nullptr for the app gives the light variant. There is no group switch, the sections use
// wallet titles, and the rows use the light question keys.
TEST_F(SettingsTabsMore, FaqWithoutAnAppIsTheLightVariant) {
    bool open = true;
    std::function<void()> light = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1100, 700));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::End();
        RenderFaqDialog(nullptr, &open);
    };
    imgui.runFrames(4, light);
    drawn.clear();
    imgui.runFrame(light);
    EXPECT_FALSE(drawn.count("faq_group_wallet"));
    EXPECT_TRUE(drawn.count("faq_section:faq_w_gs_title"));
    EXPECT_TRUE(drawn.count("faq_row:faq_l_gs_1_q"));
}

}  // namespace
}  // namespace quorvex::ui
