// A sample dialog drawn through the modal overlay over a page, on a real
// OpenGL context (Xvfb + llvmpipe) with the wallet's fonts and theme. Saved
// as overlay_dialog.png in the test's HOME (or QUORVEX_OVERLAY_DIALOG_SHOT)
// for a person to look at, and checked for a dimmed page and a centred card.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"

namespace {

using namespace quorvex;

// The frame size used for the window, the readbacks and the PNG; at() indexes every buffer with
// this width, so each buffer must be exactly kWidth pixels wide.
constexpr int kWidth = 1024;
constexpr int kHeight = 640;

using test::Pixel;

Pixel at(const std::vector<std::uint8_t>& rgba, int x, int y) { return test::pixelAt(rgba, kWidth, x, y); }

// Averages luma over the half-open rectangle [x0,x1) x [y0,y1); the sidebar strip 20..180 x
// 20..600 averages 160 * 580 = 92800 pixels, and an empty rectangle would divide by zero.
double meanLuma(const std::vector<std::uint8_t>& rgba, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += at(rgba, x, y).luma();
    return sum / ((x1 - x0) * (y1 - y0));
}

// A wallet-like page: a sidebar, balance cards, a list and some buttons.
void drawPage() {
    // The background draw list is painted behind every window, so this gradient fills the whole
    // frame under the page window.
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    bg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(30, 40, 90, 255),
                                IM_COL32(90, 40, 110, 255), IM_COL32(20, 90, 120, 255), IM_COL32(20, 30, 60, 255));

    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    // NoBackground lets the gradient show through the full-frame window that holds the page.
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ui::GlassPanelSpec glass;
    glass.rounding = 12.0f;
    ui::DrawGlassPanel(dl, ImVec2(12, 12), ImVec2(190, kHeight - 12), glass);
    const char* nav[] = {"Overview", "Send", "Receive", "History", "Mining", "Settings"};
    for (int i = 0; i < 6; ++i) {
        ImGui::SetCursorScreenPos(ImVec2(36, 40.0f + 44.0f * static_cast<float>(i)));
        ui::Typography::instance().text(ui::TypeStyle::Body1, nav[i]);
    }
    const char* cards[][2] = {{"Shielded", "12.50000000 QRVX"}, {"Transparent", "3.25000000 QRVX"},
                              {"Total", "15.75000000 QRVX"}};
    for (int i = 0; i < 3; ++i) {
        // Cards start at x = 214, 478 and 742 and are 248 wide with 16 px gaps; the last ends at
        // 990, inside the list panel's right edge at 1000.
        const float x = 214.0f + 264.0f * static_cast<float>(i);
        ui::DrawGlassPanel(dl, ImVec2(x, 24), ImVec2(x + 248, 134), glass);
        ImGui::SetCursorScreenPos(ImVec2(x + 18, 42));
        ui::Typography::instance().text(ui::TypeStyle::Caption, cards[i][0]);
        ImGui::SetCursorScreenPos(ImVec2(x + 18, 70));
        ui::Typography::instance().text(ui::TypeStyle::H5, cards[i][1]);
    }
    ui::DrawGlassPanel(dl, ImVec2(214, 152), ImVec2(kWidth - 24, kHeight - 24), glass);
    for (int i = 0; i < 9; ++i) {
        ImGui::SetCursorScreenPos(ImVec2(236, 172.0f + 46.0f * static_cast<float>(i)));
        ImGui::Text("zs1qv8%02dexamplepaymentaddress   %s%d.%08d QRVX", i * 7, i % 3 ? "+" : "-", i + 1, i * 1234567);
    }
    ImGui::SetCursorScreenPos(ImVec2(820, 172));
    ui::PillButton("##send", "Send", nullptr, ui::PillPrimary);
    ImGui::End();
}

void drawDialog(bool* open) {
    ui::OverlayDialogSpec spec;
    spec.title = "Export Private Key";
    spec.open = open;
    spec.maxWidth = 560.0f;
    spec.idSuffix = "sample";
    // Returns before EndOverlayDialog when Begin reports nothing to draw, so End is only called
    // after a true Begin.
    if (!ui::BeginOverlayDialog(spec)) return;
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    ui::WarningLabel(
        "Keep this key SECRET! Anyone with this key can spend your funds. Never share it online or with untrusted "
        "parties.",
        scheme.warning);
    ImGui::Spacing();
    const char* segments[] = {"Shielded", "Transparent"};
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // Its segments' buttons leave the cursor below it.
    ui::SegmentedControl(ImGui::GetWindowDrawList(), pos, width, 30.0f, segments, 2, 0, nullptr, "##kind", 1.0f);
    ImGui::Spacing();
    ImGui::TextUnformatted("Address:");
    ui::CopyValueField("##addr", "zs1qv8exampleshieldedpaymentaddress0f3k9");
    ImGui::Spacing();
    // The click results are never read; the test judges only pixels.
    bool exportClicked = false;
    bool closeClicked = false;
    ui::CenteredButtonPair("Export", true, "Close", &exportClicked, &closeClicked);
    ui::EndOverlayDialog();
}

TEST(OverlayScreenshot, SampleDialogOverAPage) {
    test::GlTestWindow window;
    // A missing GL 3.3 core context skips the test instead of failing it.
    if (!window.open(kWidth, kHeight, "overlay dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();

    ASSERT_TRUE(test::loadWalletLook(window));

    // Several frames pass before the readback, and this undimmed page is the reference for the
    // dimming check below.
    for (int i = 0; i < 3; ++i) window.render(drawPage);
    const std::vector<std::uint8_t> page = window.readBackBuffer();

    // The dialog gets this flag by pointer, so it could clear it; the ASSERT after the frames
    // checks that it stayed open.
    bool open = true;
    for (int i = 0; i < 6; ++i)
        window.render([&] {
            drawPage();
            drawDialog(&open);
        });
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    ASSERT_TRUE(open);

    const std::string shot = test::screenshotPath("overlay_dialog.png", "QUORVEX_OVERLAY_DIALOG_SHOT");
    // Rows are kWidth * 4 bytes of RGBA; stbi_write_png returns 0 when it cannot write the file.
    ASSERT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "overlay dialog: " << shot << "\n";

    // The page beneath is dimmed: its sidebar strip is much darker.
    EXPECT_LT(meanLuma(rgba, 20, 20, 180, 600), 0.35 * meanLuma(page, 20, 20, 180, 600));

    // A card across the middle row, as far from the left edge as from the right.
    const int y = kHeight / 2;
    // Column 4 is taken as the scrim reference for the row.
    const Pixel scrim = at(rgba, 4, y);
    // A luma gap above 6 from that reference marks a pixel as part of the card, so small shifts
    // across the scrim are not counted.
    auto differs = [&](const Pixel& p) { return std::abs(p.luma() - scrim.luma()) > 6; };
    int left = -1;
    int right = -1;
    // left keeps the first differing column and right the last, so gaps inside the card do not
    // split it.
    for (int x = 0; x < kWidth; ++x) {
        if (!differs(at(rgba, x, y))) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0) << "no card across the middle";
    EXPECT_GT(right - left, 400);
    // Left and right margins must match within 3 px: a 560-wide card at 232..791 gives 232 on the
    // left and 1023 - 791 = 232 on the right.
    EXPECT_NEAR(left, kWidth - 1 - right, 3);
}

}  // namespace
