// ImGuiAcrylic without a GPU: neutral values before Init, clamps, the slider
// and the presets, the capture countdowns and which fill each fallback draws.
// The back end is initialised without a renderer, so every GPU step is a
// no-op and the logic around it is what is checked.
#include <gtest/gtest.h>

#include <vector>

#include <imgui_internal.h>

#include "harness/imgui_harness.h"
#include "main/acrylic.h"

namespace quorvex::ui {
namespace {

namespace IA = ImGuiAcrylic;

// ResetState runs before and after each test, so state that the singleton AcrylicBackend and the
// facade carry does not leak between tests and each test starts from the values NeutralBeforeInit
// checks.
class AcrylicFacade : public testing::Test {
protected:
    void SetUp() override { IA::detail::ResetState(); }
    void TearDown() override { IA::detail::ResetState(); }

    static void initHeadless() {
        ASSERT_TRUE(AcrylicBackend::instance().initWithoutRenderer());
        ASSERT_TRUE(IA::Init());
    }
    static AcrylicBackend& backend() { return AcrylicBackend::instance(); }
};

TEST_F(AcrylicFacade, NeutralBeforeInit) {
    EXPECT_FALSE(IA::IsAvailable());
    EXPECT_FALSE(IA::IsEnabled());
    // Before Init the getters report quality 0, while the back end still holds quality 2 (checked
    // below), so the facade does not read back-end settings until Init succeeds.
    EXPECT_EQ(IA::GetQuality(), 0);
    EXPECT_FLOAT_EQ(IA::GetBlurAmount(), 1.0f);
    EXPECT_FLOAT_EQ(IA::GetUiOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(IA::GetNoiseOpacity(), 1.0f);
    EXPECT_FALSE(IA::IsReducedTransparency());
    EXPECT_EQ(IA::GetCurrentLevel(), 0);

    // Setters leave the back end alone.
    IA::SetBlurFromSlider(3.0f);
    IA::SetUiOpacity(0.5f);
    IA::ApplyLevel(5);
    IA::BeginFrame(800, 600);
    IA::InvalidateCapture();
    EXPECT_FLOAT_EQ(backend().settings.blurMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(backend().settings.uiOpacity, 1.0f);
    EXPECT_EQ(backend().settings.quality, 2);
    EXPECT_EQ(backend().viewportWidth(), 0);
    // The start-up recapture count stays at 3 because BeginFrame is ignored before Init.
    EXPECT_EQ(IA::detail::StartupRecaptureFrames(), 3);

    // The capture callbacks do nothing either.
    IA::GetCaptureCallback()(nullptr, nullptr);
    IA::GetForceCaptureCallback()(nullptr, nullptr);
    EXPECT_FALSE(IA::CapturedThisFrame());
    EXPECT_EQ(backend().captureCountdown(), 2);
}

TEST_F(AcrylicFacade, InitWithoutContextFailsAndStaysNeutral) {
    // Init fails without a GL context, and nothing it touched makes the getters leave their
    // neutral values.
    EXPECT_FALSE(IA::Init());  // no GL context in this process
    EXPECT_FALSE(IA::IsAvailable());
    EXPECT_FLOAT_EQ(IA::GetBlurAmount(), 1.0f);
}

TEST_F(AcrylicFacade, SettersClamp) {
    initHeadless();
    EXPECT_TRUE(IA::IsAvailable());
    struct Case {
        void (*set)(float);
        float (*get)();
        float in, out;
    };
    // The cases fix the ranges: UI opacity is clamped to 0.3 to 1 (0.1 becomes 0.3), and blur and
    // noise opacity to 0 to 5 (7 becomes 5, -2 becomes 0).
    const Case cases[] = {
        {IA::SetUiOpacity, IA::GetUiOpacity, 0.1f, 0.3f},     {IA::SetUiOpacity, IA::GetUiOpacity, 2.0f, 1.0f},
        {IA::SetUiOpacity, IA::GetUiOpacity, 0.65f, 0.65f},   {IA::SetBlurAmount, IA::GetBlurAmount, -1.0f, 0.0f},
        {IA::SetBlurAmount, IA::GetBlurAmount, 7.0f, 5.0f},   {IA::SetBlurAmount, IA::GetBlurAmount, 2.5f, 2.5f},
        {IA::SetNoiseOpacity, IA::GetNoiseOpacity, 9.0f, 5.0f}, {IA::SetNoiseOpacity, IA::GetNoiseOpacity, -2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        c.set(c.in);
        EXPECT_FLOAT_EQ(c.get(), c.out) << c.in;
    }
    // Quality is clamped to 0 to 3.
    IA::SetQuality(9);
    EXPECT_EQ(IA::GetQuality(), 3);
    IA::SetQuality(-4);
    EXPECT_EQ(IA::GetQuality(), 0);
    IA::SetEnabled(false);
    EXPECT_FALSE(IA::IsEnabled());
    IA::SetReducedTransparency(true);
    EXPECT_TRUE(IA::IsReducedTransparency());
}

TEST_F(AcrylicFacade, SliderMapping) {
    initHeadless();
    // 0.0005 counts as off: it disables acrylic and zeroes quality and blur. 0.001 already enables
    // it, so the cut-off lies between the two. 7 is clamped to the blur maximum of 5 and gives
    // quality 1.
    IA::SetBlurFromSlider(0.0005f);
    EXPECT_FALSE(IA::IsEnabled());
    EXPECT_EQ(IA::GetQuality(), 0);
    EXPECT_FLOAT_EQ(IA::GetBlurAmount(), 0.0f);

    IA::SetBlurFromSlider(7.0f);
    EXPECT_TRUE(IA::IsEnabled());
    EXPECT_EQ(IA::GetQuality(), 1);
    EXPECT_FLOAT_EQ(IA::GetBlurAmount(), 5.0f);

    IA::SetBlurFromSlider(0.001f);
    EXPECT_TRUE(IA::IsEnabled());
    EXPECT_FLOAT_EQ(IA::GetBlurAmount(), 0.001f);
}

TEST_F(AcrylicFacade, LevelsTable) {
    const char* names[] = {"Off", "Subtle", "Light", "Standard", "Strong", "Frosted"};
    const int qualities[] = {0, 1, 2, 2, 3, 3};
    const float blurs[] = {0.0f, 0.6f, 1.0f, 1.5f, 2.5f, 4.0f};
    for (int i = 0; i < IA::kLevelCount; ++i) {
        EXPECT_STREQ(IA::GetLevelName(i), names[i]);
        EXPECT_EQ(IA::GetLevelQuality(i), qualities[i]);
        EXPECT_FLOAT_EQ(IA::GetLevelBlur(i), blurs[i]);
    }
    // Any index outside 0 to 5 falls back to the name "?", quality 2 and blur 1.0.
    for (int bad : {-1, 6, 100}) {
        EXPECT_STREQ(IA::GetLevelName(bad), "?");
        EXPECT_EQ(IA::GetLevelQuality(bad), 2);
        EXPECT_FLOAT_EQ(IA::GetLevelBlur(bad), 1.0f);
    }

    struct Case {
        int quality;
        float blur;
        int level;
    };
    // Quality 0 gives Off whatever the blur, and quality 1 gives Subtle. Quality 2 picks between
    // Light (1.0) and Standard (1.5) by the nearer blur, and the midpoint 1.25 goes to Light.
    // Quality 3 picks between Strong (2.5) and Frosted (4.0) around 3.25. An out-of-range quality
    // such as 7 gives Standard.
    const Case cases[] = {
        {0, 0.0f, 0}, {0, 3.0f, 0}, {1, 5.0f, 1}, {2, 1.25f, 2},  // tie goes to the lower level
        {2, 1.3f, 3}, {2, 0.0f, 2}, {3, 3.25f, 4}, {3, 3.3f, 5},  {3, 9.0f, 5}, {7, 1.0f, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(IA::LevelFromValues(c.quality, c.blur), c.level) << c.quality << " " << c.blur;
}

TEST_F(AcrylicFacade, ApplyLevelAndCurrentLevel) {
    initHeadless();
    // An unknown level applies Standard: enabled, quality 2, blur 1.5.
    IA::ApplyLevel(9);  // unknown: Standard
    EXPECT_TRUE(IA::IsEnabled());
    EXPECT_EQ(IA::GetQuality(), 2);
    EXPECT_FLOAT_EQ(IA::GetBlurAmount(), 1.5f);
    EXPECT_EQ(IA::GetCurrentLevel(), 3);

    IA::ApplyLevel(0);
    EXPECT_FALSE(IA::IsEnabled());
    EXPECT_EQ(IA::GetQuality(), 0);
    EXPECT_FLOAT_EQ(IA::GetBlurAmount(), 0.0f);
    EXPECT_EQ(IA::GetCurrentLevel(), 0);

    IA::ApplyLevel(5);
    EXPECT_EQ(IA::GetCurrentLevel(), 5);
    // The current level is derived from the live quality and blur, not remembered from ApplyLevel,
    // so changing the blur moves it from Frosted to Light, then to Standard.
    IA::SetQuality(2);
    IA::SetBlurAmount(1.25f);
    EXPECT_EQ(IA::GetCurrentLevel(), 2);
    IA::SetBlurAmount(1.3f);
    EXPECT_EQ(IA::GetCurrentLevel(), 3);
}

TEST_F(AcrylicFacade, SettingsRoundTrip) {
    initHeadless();
    // Only these four fields are set and compared; the other settings keep their defaults and are
    // not checked.
    AcrylicSettings s;
    s.enabled = false;
    s.quality = 3;
    s.uiOpacity = 0.5f;
    s.batterySaver = true;
    IA::ApplySettings(s);
    const AcrylicSettings back = IA::GetSettings();
    EXPECT_FALSE(back.enabled);
    EXPECT_EQ(back.quality, 3);
    EXPECT_FLOAT_EQ(back.uiOpacity, 0.5f);
    EXPECT_TRUE(back.batterySaver);
}

// During the three start-up frames, BeginFrame keeps the countdown at 2 even though each frame
// runs a counted capture. Frames 3 and 4 then take it to 1 and then 0.
TEST_F(AcrylicFacade, BeginFrameResizesOnceAndRecapturesThreeFrames) {
    initHeadless();
    for (int frame = 0; frame < 5; ++frame) {
        IA::BeginFrame(1200, 720);
        if (frame < 3) {
            EXPECT_EQ(backend().captureCountdown(), 2) << frame;
        }
        IA::GetCaptureCallback()(nullptr, nullptr);
        EXPECT_TRUE(IA::CapturedThisFrame());
    }
    EXPECT_EQ(IA::detail::StartupRecaptureFrames(), 0);
    EXPECT_EQ(backend().viewportWidth(), 1200);
    EXPECT_EQ(backend().viewportHeight(), 720);
    // Quality 2 uses half-size targets: 1200 / 2 = 600 and 720 / 2 = 360.
    EXPECT_EQ(backend().blurWidth(), 600);  // quality 2: half size
    EXPECT_EQ(backend().blurHeight(), 360);
    // After the start-up frames the counted captures run the countdown out.
    EXPECT_EQ(backend().captureCountdown(), 0);

    // BeginFrame clears the per-frame capture flag; no callback runs in this frame to set it
    // again.
    IA::BeginFrame(1200, 720);
    EXPECT_FALSE(IA::CapturedThisFrame());
}

TEST_F(AcrylicFacade, CaptureCountdown) {
    initHeadless();
    IA::BeginFrame(640, 480);
    IA::BeginFrame(640, 480);
    // Three frames use up the start-up recapture, so later countdown changes come only from the
    // callbacks.
    IA::BeginFrame(640, 480);  // start-up recapture over
    backend().setCaptureCountdown(2);
    auto counted = IA::GetCaptureCallback();
    auto forced = IA::GetForceCaptureCallback();
    counted(nullptr, nullptr);
    EXPECT_EQ(backend().captureCountdown(), 1);
    forced(nullptr, nullptr);  // never counts
    EXPECT_EQ(backend().captureCountdown(), 1);
    // Two counted captures from 1 leave the countdown at 0, not -1.
    counted(nullptr, nullptr);
    counted(nullptr, nullptr);
    EXPECT_EQ(backend().captureCountdown(), 0);

    // InvalidateCapture restores the countdown to 2, the same value a fresh start uses.
    IA::InvalidateCapture();
    EXPECT_EQ(backend().captureCountdown(), 2);

    // Reduced transparency and quality 0 take no captures at all.
    IA::SetReducedTransparency(true);
    counted(nullptr, nullptr);
    EXPECT_EQ(backend().captureCountdown(), 2);
    IA::SetReducedTransparency(false);
    IA::SetQuality(0);
    counted(nullptr, nullptr);
    EXPECT_EQ(backend().captureCountdown(), 2);

    // A resize that makes targets starts the countdown again.
    IA::SetQuality(1);
    // At quality 1 a counted capture takes the countdown from 2 to 1. The new 800 x 600 size
    // rebuilds the targets at quarter size (200 x 150) and resets the countdown to 2.
    counted(nullptr, nullptr);
    EXPECT_EQ(backend().captureCountdown(), 1);
    IA::BeginFrame(800, 600);
    EXPECT_EQ(backend().captureCountdown(), 2);
    EXPECT_EQ(backend().blurWidth(), 200);
    EXPECT_EQ(backend().blurHeight(), 150);
}

TEST_F(AcrylicFacade, QualityZeroRecordsSizeWithoutTargets) {
    initHeadless();
    IA::SetQuality(0);
    IA::BeginFrame(300, 200);
    EXPECT_EQ(backend().viewportWidth(), 300);
    // At quality 0 the viewport size is stored but no blur targets exist, so the blur width reads
    // 0.
    EXPECT_EQ(backend().blurWidth(), 0);
    IA::SetQuality(1);  // now the targets follow the recorded size
    // Raising the quality builds targets from the stored 300 x 200. The width is 300 / 4 = 75,
    // while the height comes out as 64 rather than 50.
    EXPECT_EQ(backend().blurWidth(), 75);
    EXPECT_EQ(backend().blurHeight(), 64);
}

// The colour of the first vertex each DrawAcrylicRect call adds.
class AcrylicDraw : public AcrylicFacade {
protected:
    // Runs one harness frame and draws a single rectangle with no rounding. It records the colour
    // of every fourth new vertex, which gives one entry per quad, and notes whether any non-empty
    // command uses texture id 77, the id that fakeNoise returns.
    std::vector<ImU32> draw(const AcrylicMaterial& m) {
        std::vector<ImU32> colors;
        harness_.runFrame([&] {
            ImDrawList* list = ImGui::GetForegroundDrawList();
            const int before = list->VtxBuffer.Size;
            IA::DrawAcrylicRect(list, ImVec2(10, 10), ImVec2(110, 60), m, 0.0f);
            for (int i = before; i < list->VtxBuffer.Size; i += 4) colors.push_back(list->VtxBuffer[i].col);
            // The flag is cleared before scanning, so a previous draw cannot leave it true.
            usedNoise_ = false;
            for (const ImDrawCmd& cmd : list->CmdBuffer)
                if (cmd.ElemCount > 0 && cmd.TexRef._TexID == static_cast<ImTextureID>(77)) usedNoise_ = true;
        });
        return colors;
    }

    // Keeps the RGB channels of c, replaces the alpha and packs the result the way ImGui stores
    // vertex colours.
    static ImU32 rgba(const ImVec4& c, float alpha) {
        return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, alpha));
    }

    test::ImGuiHarness harness_;
    bool usedNoise_ = false;
};

TEST_F(AcrylicDraw, BeforeInitDrawsFallbackColourUnscaled) {
    AcrylicMaterial m;
    m.fallbackColor = ImVec4(0.2f, 0.4f, 0.6f, 0.5f);
    const auto colors = draw(m);
    // Before Init, one quad is drawn in the fallback colour at its own alpha of 0.5, not scaled by
    // UI opacity.
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0], rgba(m.fallbackColor, 0.5f));
    // A null draw list returns without drawing.
    IA::DrawAcrylicRect(nullptr, ImVec2(0, 0), ImVec2(1, 1), m);  // no list: nothing, no crash
}

TEST_F(AcrylicDraw, FallbackFills) {
    initHeadless();
    // A UI opacity of 0.5 shows which fills are scaled by it and which are not.
    IA::SetUiOpacity(0.5f);
    AcrylicMaterial m;
    m.tint = ImVec4(0.3f, 0.2f, 0.1f, 1.0f);
    m.tintOpacity = 0.8f;
    m.fallbackColor = ImVec4(0.2f, 0.4f, 0.6f, 0.9f);
    m.noiseOpacity = 0.0f;

    // Disabled material: the fallback colour as it is, even with blur available.
    m.enabled = false;
    EXPECT_EQ(draw(m), std::vector<ImU32>{rgba(m.fallbackColor, 0.9f)});
    m.enabled = true;

    // Acrylic switched off: the same unscaled fallback from the facade.
    IA::SetEnabled(false);
    EXPECT_EQ(draw(m), std::vector<ImU32>{rgba(m.fallbackColor, 0.9f)});
    IA::SetEnabled(true);

    // No capture yet: the tint at tint alpha x opacity x 0.9 x UI opacity.
    EXPECT_EQ(draw(m), std::vector<ImU32>{rgba(m.tint, 1.0f * 0.8f * 0.9f * 0.5f)});
    EXPECT_EQ(backend().fallbackMode(), acrylic::kFullAcrylic);

    // Reduced transparency: solid fallback scaled by the UI opacity.
    IA::SetReducedTransparency(true);
    // 0.9 x 0.5 = 0.45 alpha.
    EXPECT_EQ(draw(m), std::vector<ImU32>{rgba(m.fallbackColor, 0.9f * 0.5f)});
    EXPECT_EQ(backend().fallbackMode(), acrylic::kSolidFallback);
    IA::SetReducedTransparency(false);

    // Quality 0: tint fallback.
    IA::SetQuality(0);
    // The fill is the same as for a missing capture, but the mode now reports the tint fallback.
    EXPECT_EQ(draw(m), std::vector<ImU32>{rgba(m.tint, 1.0f * 0.8f * 0.9f * 0.5f)});
    EXPECT_EQ(backend().fallbackMode(), acrylic::kTintFallback);
}

// Returns id 77 only when asked for 1280 x 720, so usedNoise_ shows that the grain was requested
// at that size.
ImTextureID fakeNoise(int width, int height) {
    return (width == 1280 && height == 720) ? static_cast<ImTextureID>(77) : ImTextureID_Invalid;
}

TEST_F(AcrylicDraw, TintFallbackAddsGrainFromTheNoiseTexture) {
    initHeadless();
    AcrylicMaterial m;
    m.noiseOpacity = 0.02f;
    // Without a noise texture: the fill only.
    EXPECT_EQ(draw(m).size(), 1u);

    IA::SetNoiseTextureProvider(&fakeNoise);
    const auto colors = draw(m);
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[1], IM_COL32(255, 255, 255, 6));  // 0.02 x 1 x 6 x 50
    EXPECT_TRUE(usedNoise_);

    // 0.25 x 0.5 x 6 x 50 = 37.5, which becomes 37.
    m.noiseOpacity = 0.25f;
    IA::SetNoiseOpacity(0.5f);
    EXPECT_EQ(draw(m)[1], IM_COL32(255, 255, 255, 37));  // 37.5 truncates
    // A facade noise opacity of 0 drops the grain quad completely.
    IA::SetNoiseOpacity(0.0f);
    EXPECT_EQ(draw(m).size(), 1u);
}

} // namespace
} // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// Scans every vertex of the list for an exact packed colour.
bool hasVertexColor(ImDrawList* list, ImU32 color) {
    for (const ImDrawVert& v : list->VtxBuffer)
        if (v.col == color) return true;
    return false;
}

// Every Begin/End pair leaves ImGui's colour stack as it found it, draws the
// material behind the content and hides ImGui's own background.
TEST_F(AcrylicDraw, PopupWindowAndChildHelpersBalanceTheColourStack) {
    AcrylicMaterial m;
    m.fallbackColor = ImVec4(0.2f, 0.4f, 0.6f, 1.0f);
    const ImU32 fill = ImGui::ColorConvertFloat4ToU32(m.fallbackColor);
    // Each flag records whether a helper drew the fallback fill into its own window's draw list.
    bool popupOpen = false, modalOpen = false, windowDrawn = false, childDrawn = false, scrim = false;
    // The PopupBg alpha is saved so that, after the helpers change it, the test can confirm it was
    // put back.
    const ImVec4 popupBg = ImGui::GetStyle().Colors[ImGuiCol_PopupBg];

    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        if (IA::BeginAcrylicWindow("glass", nullptr, ImGuiWindowFlags_NoSavedSettings, m)) {
            windowDrawn = hasVertexColor(ImGui::GetWindowDrawList(), fill);
            if (IA::BeginAcrylicChild("inner", ImVec2(120, 80), ImGuiChildFlags_None, ImGuiWindowFlags_None, m))
                childDrawn = hasVertexColor(ImGui::GetWindowDrawList(), fill);
            // Like ImGui's EndChild and End, EndAcrylicChild and EndAcrylicWindow are called
            // whatever Begin returned, while EndAcrylicPopup runs only when its Begin returned
            // true.
            IA::EndAcrylicChild();
            ImGui::Button("item");
            // The menu opens on frame 2 and closes from frame 4. The modal opens on frame 6 and is
            // never closed, so it stays open through frame 10.
            if (ImGui::GetFrameCount() == 2) ImGui::OpenPopup("menu");
            if (IA::BeginAcrylicPopup("menu", ImGuiWindowFlags_None, m)) {
                popupOpen = hasVertexColor(ImGui::GetWindowDrawList(), fill);
                ImGui::TextUnformatted("entry");
                if (ImGui::GetFrameCount() >= 4) ImGui::CloseCurrentPopup();
                IA::EndAcrylicPopup();
            }
            if (ImGui::GetFrameCount() == 6) ImGui::OpenPopup("modal");
            if (IA::BeginAcrylicPopupModal("modal", nullptr, ImGuiWindowFlags_None, m)) {
                modalOpen = hasVertexColor(ImGui::GetWindowDrawList(), fill);
                // Looks for vertices in white at alpha 12 inside the modal's draw list.
                scrim = hasVertexColor(ImGui::GetWindowDrawList(), IM_COL32(255, 255, 255, 12));
                ImGui::TextUnformatted("sure?");
                IA::EndAcrylicPopup();
            }
        }
        IA::EndAcrylicWindow();
        // The bar is drawn after the window has ended, so the stack checks below also cover it.
        IA::DrawAcrylicBar(40.0f, m);
    };
    harness_.runFrames(10, ui);
    EXPECT_TRUE(windowDrawn);
    EXPECT_TRUE(childDrawn);
    EXPECT_TRUE(popupOpen);
    EXPECT_TRUE(modalOpen);
    EXPECT_TRUE(scrim);
    const ImVec4 after = ImGui::GetStyle().Colors[ImGuiCol_PopupBg];
    EXPECT_EQ(after.w, popupBg.w);
    // An empty colour stack shows that every push made by the helpers was popped.
    EXPECT_EQ(ImGui::GetCurrentContext()->ColorStack.Size, 0);
}

} // namespace
} // namespace quorvex::ui
