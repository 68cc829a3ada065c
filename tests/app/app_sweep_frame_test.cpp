// The full sweep through the App's own frames in a headless ImGui: what each
// picture holds when it is taken (the home page's cards at the demonstration
// balances from the first frame on, one connection state on both sides of the
// status bar, nothing hovered although the pointer rests on the window) and
// that a frame which still animates is drawn again instead of captured.
#include "app/app.h"
#include "app/app_sweep_fit.h"
#include "app/sweep_rules.h"
#include "harness/imgui_harness.h"
#include "ui/theme/typography.h"
#include "i18n/i18n.h"
#include "test_support.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"
#include "widgets/widget_test_util.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <vector>

namespace quorvex {
namespace {

struct Picture {
    std::string id;
    ui::DisplayedBalanceValues shown;
    std::string record;
    bool pointerValid = true;
    ImGuiID hovered = 0;
    int frames = 0;  // drawn since the surface began
};

class SweepFrames : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetMainWindowGlobals();
        app.settings = std::make_unique<Settings>();
        SweepSkinSource skins;
        skins.catalogue = [] { return std::vector<sweep_rules::SkinEntry>{{"dark", true}}; };
        skins.activeId = [] { return std::string("dark"); };
        skins.activate = [](const std::string&) {};
        app.setSweepSkinSourceForTesting(skins);
        // As the frame loop: the animation mark is cleared before each frame.
        ui = [this] {
            ui::ClearAnimationFlag();
            app.render();
        };
    }

    // The frame loop's part: a frame still ready after render is captured,
    // then the sweep moves on.
    std::map<std::string, Picture> run(int maxFrames = 2000) {
        std::map<std::string, Picture> pictures;
        int frames = 0;
        for (int i = 0; i < maxFrames && app.sweepRunning; ++i) {
            harness.runFrame(ui);
            ++frames;
            if (!app.sweepCaptureReady) continue;
            Picture p;
            p.id = app.sweepCatalog[static_cast<std::size_t>(app.sweepSurfaceIndex)].id;
            p.shown = ui::DisplayedBalances();
            p.record = app.sweepCaptureRecord();
            p.pointerValid = ImGui::IsMousePosValid();
            p.hovered = GImGui->HoveredId;
            p.frames = frames;
            pictures[p.id] = p;
            app.advanceScreenshotSweep();
            frames = 0;
        }
        return pictures;
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::ImGuiHarness harness;
    App app;
    test::ImGuiHarness::Ui ui;
};

TEST_F(SweepFrames, PicturesHoldTheDemonstrationValuesOneConnectionStateAndNoHover) {
    const test::ScopedEnv only("QUORVEX_SWEEP_ONLY",
                               "overview,history,modal-transfer,modal-address-label,overlay-warmup,overlay-not-ready");
    // The pointer rests on the middle of the window, over the dialogs.
    harness.moveMouse(ImVec2(640.0f, 360.0f), ui);
    ui::DisplayedBalances() = {};  // a wallet that starts from nothing
    app.startFullUiSweep();
    ASSERT_TRUE(app.sweepRunning);
    const std::map<std::string, Picture> pictures = run();
    EXPECT_FALSE(app.sweepRunning);
    ASSERT_EQ(pictures.size(), 6u);

    // The very first picture: the cards at the demonstration balances, not
    // on their way up from 0.
    const Picture& overview = pictures.at("overview");
    EXPECT_EQ(overview.shown.total, 15.75);
    EXPECT_EQ(overview.shown.shielded, 12.5);
    EXPECT_EQ(overview.shown.transparent, 3.25);
    EXPECT_EQ(overview.record, "shown 15.75000000 / 12.50000000 / 3.25000000; connection Connected; status -");

    // Both sides of the status bar say the same, whatever the surface.
    EXPECT_EQ(pictures.at("overlay-warmup").record,
              "shown 15.75000000 / 12.50000000 / 3.25000000; connection Processing blocks\xE2\x80\xA6; status "
              "Processing blocks\xE2\x80\xA6");
    EXPECT_EQ(pictures.at("overlay-not-ready").record,
              "shown 15.75000000 / 12.50000000 / 3.25000000; connection Disconnected; status Disconnected");
    for (const auto& [id, p] : pictures) {
        EXPECT_FALSE(p.pointerValid) << id;
        EXPECT_EQ(p.hovered, 0u) << id;
        if (id != "overlay-warmup" && id != "overlay-not-ready") {
            EXPECT_NE(p.record.find("; connection Connected; status -"), std::string::npos) << id << ": " << p.record;
        }
    }
    // After the sweep the user's wallet state is back.
    EXPECT_EQ(app.connectionStatus, "Disconnected");
}

// The sweep's picture of a pool start the system refused: the help and the
// failure toast under it, in English and in German, in Linux words and with
// the data folder in its default form; the next surface shows no toast.
TEST_F(SweepFrames, TheBlockedMinerHelpAndItsToastSpeakOfThisSystem) {
    for (const char* code : {"en", "de"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        const test::ScopedEnv only("QUORVEX_SWEEP_ONLY", "modal-antivirus,modal-switch-stopnode");
        std::string text;
        ui = [&] {
            ui::ClearAnimationFlag();
            ImGui::LogToBuffer();
            app.render();
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        };
        app.startFullUiSweep();
        ASSERT_TRUE(app.sweepRunning);
        std::map<std::string, std::string> texts;
        std::map<std::string, std::string> toasts;
        std::map<std::string, int> foreground;
        for (int i = 0; i < 400 && app.sweepRunning; ++i) {
            harness.runFrame(ui);
            if (!app.sweepCaptureReady) continue;
            const std::string id = app.sweepCatalog[static_cast<std::size_t>(app.sweepSurfaceIndex)].id;
            texts[id] = text;
            toasts[id] = app.sweepErrorToast;
            foreground[id] = ImGui::GetForegroundDrawList(ImGui::GetMainViewport())->VtxBuffer.Size;
            app.advanceScreenshotSweep();
        }
        ASSERT_EQ(texts.size(), 2u);
        const std::string& help = texts.at("modal-antivirus");
        EXPECT_NE(help.find(util::tr("av_title")), std::string::npos) << help;
        EXPECT_NE(help.find("~/.config/Corvalune/"), std::string::npos) << help;
        EXPECT_NE(help.find("~/.config/Corvalune/quorvex/xmrig"), std::string::npos) << help;
        const std::string& toast = toasts.at("modal-antivirus");
        EXPECT_EQ(toast, "The system blocked xmrig. Allow it to run from ~/.config/Corvalune/");
        EXPECT_GT(foreground.at("modal-antivirus"), 0) << "the toast is drawn";
        for (const std::string* shown : {&help, &toast}) {
            for (const char* windowsOnly : {"Windows", "APPDATA", ".exe", "Defender", "\\"})
                EXPECT_EQ(shown->find(windowsOnly), std::string::npos) << windowsOnly << " in\n" << *shown;
        }
        EXPECT_TRUE(toasts.at("modal-switch-stopnode").empty());
        EXPECT_EQ(foreground.at("modal-switch-stopnode"), 0) << "no toast on the next picture";
    }
    util::I18n::instance().loadLanguage("en");
}

// Every surface of the full sweep in a 1280 x 800 window: no window and no
// dialog reaches past it; and a window that does is named with its surface.
TEST_F(SweepFrames, NoSurfaceReachesPastA1280By800Window) {
    harness.setDisplaySize(ImVec2(1280.0f, 800.0f));
    // The wallet's own type scale: the cards are measured as users see them.
    ASSERT_TRUE(ui::Typography::instance().reload(harness.io(), 1.0f));
    app.startFullUiSweep();
    ASSERT_TRUE(app.sweepRunning);
    const std::map<std::string, Picture> pictures = run(20000);
    EXPECT_FALSE(app.sweepRunning);
    EXPECT_GT(pictures.size(), 100u);
    EXPECT_EQ(sweepWindowsPastTheEdge(), std::vector<std::string>{});

    app.setSweepCatalogForTesting([](bool) {
        std::vector<SweepSurface> surfaces;
        surfaces.push_back({"overview", NavPage::Overview, {}, {}, 2});
        surfaces.push_back({"too-tall", NavPage::Overview,
                            [](App&) {
                                ImGui::SetNextWindowPos(ImVec2(100.0f, 60.0f));
                                ImGui::SetNextWindowSize(ImVec2(400.0f, 900.0f));
                                ImGui::Begin("Too tall", nullptr, ImGuiWindowFlags_NoSavedSettings);
                                ImGui::End();
                            },
                            {}, 2});
        return surfaces;
    });
    app.startTabsSweep();
    run();
    EXPECT_EQ(sweepWindowsPastTheEdge(), std::vector<std::string>{"too-tall: Too tall"});
}

TEST_F(SweepFrames, AFrameThatStillAnimatesIsDrawnAgain) {
    const test::ScopedEnv only("QUORVEX_SWEEP_ONLY", "settings");
    app.startTabsSweep();
    ASSERT_TRUE(app.sweepRunning);
    // Something on the page keeps animating for 12 frames after it would be ready.
    int animatedFrames = 0;
    int frames = 0;
    bool captured = false;
    for (int i = 0; i < 200 && !captured; ++i) {
        harness.runFrame([&] {
            ui();
            if (app.sweepCaptureReady && animatedFrames < 12) {
                ui::SetAnimationFlag();
                ++animatedFrames;
                app.holdSweepCaptureWhileMoving();
            }
        });
        ++frames;
        captured = app.sweepCaptureReady;
    }
    ASSERT_TRUE(captured);
    EXPECT_EQ(animatedFrames, 12);
    EXPECT_EQ(frames, 5 + 12);
    app.advanceScreenshotSweep();
    EXPECT_FALSE(app.sweepRunning);
}

TEST_F(SweepFrames, AnEndlessAnimationIsCapturedAfterTheLimit) {
    const test::ScopedEnv only("QUORVEX_SWEEP_ONLY", "settings");
    app.startTabsSweep();
    int frames = 0;
    bool captured = false;
    for (int i = 0; i < 200 && !captured; ++i) {
        harness.runFrame([&] {
            ui();
            ui::SetAnimationFlag();
            app.holdSweepCaptureWhileMoving();
        });
        ++frames;
        captured = app.sweepCaptureReady;
    }
    ASSERT_TRUE(captured);
    EXPECT_EQ(frames, 5 + sweep_rules::kMaxMovingFrames);
    app.advanceScreenshotSweep();
}

}  // namespace
}  // namespace quorvex
