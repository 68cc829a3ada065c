// A release body drawn with the wallet's fonts and theme on a real OpenGL
// context (Xvfb + llvmpipe), saved as release_notes.png in the test's HOME
// (or QUORVEX_RELEASE_NOTES_SHOT) for a person to look at. Checks only the
// height it reserved.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ui/widgets/release_notes.h"
#include "../../main/gl_wallet_look.h"

namespace {

using namespace quorvex;

// The PNG is written as kWidth by kHeight RGBA pixels with a row stride of kWidth * 4 bytes, so
// the back buffer read below must have exactly this size.
constexpr int kWidth = 720;
constexpr int kHeight = 520;

// Uses CRLF endings throughout and covers one-hash and two-hash headings, bullets led by "-", "*"
// and "+", bold, inline code, a paragraph long enough to wrap, an unclosed bold marker and one
// word wider than the box.
constexpr const char* kBody =
    "# Velmora 5.1.0\r\n"
    "\r\n"
    "## Highlights\r\n"
    "- **Faster** block validation on machines with many cores\r\n"
    "- New `z_gettotalbalance` field `minconf` for shielded balances\r\n"
    "* Peers that send malformed headers are banned for a day\r\n"
    "\r\n"
    "## Fixes\r\n"
    "+ Rescans no longer stall when the wallet is locked\r\n"
    "A plain paragraph line that is long enough to wrap onto a second line inside the box, with an unclosed "
    "**marker kept as text.\r\n"
    "Averyveryveryveryveryveryveryveryveryveryveryverylongwordthatoverflowstherightedge\r\n";

TEST(ReleaseNotesScreenshot, FormattedBody) {
    test::GlTestWindow window;
    // Skips rather than fails when no OpenGL 3.3 core context opens, so the test depends on the
    // machine having one.
    if (!window.open(kWidth, kHeight, "release notes")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();

    // The wallet's fonts and theme must be loaded before the first frame is drawn.
    ASSERT_TRUE(test::loadWalletLook(window));

    // Written inside every frame that draws, so after the loop it holds the last frame's value.
    float used = 0.0f;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(40, 30));
        // The box is kHeight - 60 = 460 px tall, which is the upper bound checked for used at the
        // end.
        ImGui::SetNextWindowSize(ImVec2(520, kHeight - 60));
        ImGui::Begin("notes", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        const float y0 = ImGui::GetCursorPosY();
        ui::RenderReleaseNotes(kBody, 0.0f);
        // The height reserved is how far RenderReleaseNotes moved the cursor down from where it
        // started.
        used = ImGui::GetCursorPosY() - y0;
        ImGui::End();
    };
    // Draws the same frame three times; the back buffer is read only after the last one.
    for (int i = 0; i < 3; ++i) window.render(draw);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();

    std::string shot = "release_notes.png";
    // A non-empty HOME puts the file in that directory; otherwise the relative name is kept.
    if (const char* home = std::getenv("HOME"); home && *home) shot = std::string(home) + "/" + shot;
    // Checked after HOME, so a non-empty QUORVEX_RELEASE_NOTES_SHOT replaces the whole path.
    if (const char* env = std::getenv("QUORVEX_RELEASE_NOTES_SHOT"); env && *env) shot = env;
    // stbi_write_png returns 0 when it fails to write the file.
    ASSERT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "release notes: " << shot << "\n";

    // The reserved height must lie strictly between 200 px and the box height of 460 px.
    EXPECT_GT(used, 200.0f);
    EXPECT_LT(used, static_cast<float>(kHeight - 60));
}

}  // namespace
