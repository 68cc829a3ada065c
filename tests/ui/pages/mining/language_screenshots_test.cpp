// The mining page, dense with labels, drawn on a real OpenGL context (Xvfb +
// llvmpipe) in each carried language with the fonts we ship: saved as
// language_<code>.png in the test's HOME for a look by eye (tofu would show
// as boxes), after checking the language loaded whole and the page drew.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "app/app.h"
#include "i18n/i18n.h"
#include "log_capture.h"
#include "ui/pages/mining/mining_page.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/theme/color_scheme.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

TEST(LanguageScreenshots, MiningPageInEveryCarriedLanguage) {
    test::GlTestWindow window;
    if (!window.open(1280, 720, "languages")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->savesHeld = true;
    WalletState& w = app.walletState;
    w.connected = true;
    w.poolMining = true;
    w.poolConnected = true;
    w.poolUrl = "pool.quorvex.example:3433";
    w.poolHashrate10s = 2210.0;
    w.sharesAccepted = 57;
    w.minerThreads = 4;
    w.networkHashrate = 1.5e6;
    for (int i = 0; i < 40; ++i) w.poolHashrateHistory.push_back(2000.0 + 20.0 * (i % 9));
    ui::MiningPageState& page = ui::miningPageState();
    page.initialised = true;
    page.payoutDefaulted = true;
    page.threadsInitialised = true;
    page.selectedThreads = 4;
    page.poolMode = true;
    std::strcpy(page.payoutBuffer, "zs1languagescreenshotpayout");

    for (const char* code : {"es", "zh", "ru", "de", "fr", "pt", "ja", "ko"}) {
        SCOPED_TRACE(code);
        test::LogCapture log;
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        EXPECT_FALSE(log.containsText("i18n: dropping"));
        EXPECT_STRNE(util::tr("mining_threads"), "Mining Threads") << "the page's texts are translated";
        const std::string name = std::string("language_") + code + ".png";
        const auto rgba = test::renderAndSaveShot(window, 4, name.c_str(), [&] {
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1280, 720),
                                                          ui::GetColorScheme().background | IM_COL32_A_MASK);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 720));
            ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ui::RenderMiningTab(&app);
            ImGui::End();
        });
        EXPECT_GT(test::pixelsDrawnIn(rgba, 1280, ImVec2(0, 0), ImVec2(1280, 720)), 20000);
    }
    util::I18n::instance().loadLanguage("en");
}

}  // namespace
