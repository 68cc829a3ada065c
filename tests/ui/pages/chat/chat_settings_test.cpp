// The chat settings panel and its preview in a headless ImGui: columns by
// width, the slider clamp, the emoji style and its font rebuild, the
// timestamp segment and the preview in the same frame, a stored accent out of
// range, and every change saved at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "log_capture.h"
#include "ui/pages/chat/chat_settings_panel.h"
#include "ui/pages/chat/chat_thread.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

class ChatSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // refreshTokens reads its values from UISchema, so the built-in schema is loaded before
        // the tokens are reset and refreshed at scale 1.
        UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "chat-settings-test");
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        app.settings = std::make_unique<Settings>();
        // Saving before any test step means saved() always has a file to load, even in a test that
        // changes nothing. ASSERT ends the test at once if the write fails.
        ASSERT_TRUE(app.settings->save());
    }
    // Returns the body the harness runs each frame: a borderless window the size of the display,
    // with the panel drawn inside it. The width and card arguments go straight to
    // RenderChatSettings. The lambda captures this, so app and h are the fixture's own.
    test::ImGuiHarness::Ui ui(float width = 0.0f, bool card = true) {
        return [this, width, card] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(h.displaySize());
            ImGui::Begin("chat settings", nullptr, ImGuiWindowFlags_NoDecoration);
            RenderChatSettings(&app, width, card);
            ImGui::End();
        };
    }
    // The settings as saved on disk.
    Settings saved() const {
        Settings s;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(s.loadFrom(Settings::getDefaultPath()));
        return s;
    }
    // Midpoint of a widget's rectangle; clicks aim here so they land inside the control.
    static ImVec2 centre(ImVec2 min, ImVec2 max) { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }

    test::ImGuiHarness h;
    App app;
};

// 760 is the last width with one column and 761 the first with two; card false keeps the card
// insets out of the arithmetic.
TEST_F(ChatSettingsTest, TwoColumnsOnlyAbove760) {
    h.runFrames(2, ui(760.0f, false));
    ChatSettingsFrame f = lastChatSettingsFrame();
    EXPECT_FALSE(f.twoColumns);
    EXPECT_FLOAT_EQ(f.messagingHeader.x, f.appearanceHeader.x);
    // With one column, the messaging section sits below the appearance section, past the bottom of
    // the font slider.
    EXPECT_GT(f.messagingHeader.y, f.fontSliderMax.y);

    h.runFrames(2, ui(761.0f, false));
    f = lastChatSettingsFrame();
    EXPECT_TRUE(f.twoColumns);
    EXPECT_FLOAT_EQ(f.messagingHeader.y, f.appearanceHeader.y);
    // Two columns split the width less a 24 gap: (761 - 24) / 2 = 368.5 each. The second header
    // starts 368.5 + 24 = 392.5 to the right of the first.
    EXPECT_NEAR(f.messagingHeader.x - f.appearanceHeader.x, (761.0f - 24.0f) / 2.0f + 24.0f, 0.01f);
    // Controls stand right-aligned in their column, 250 wide.
    EXPECT_NEAR(f.fontSliderMax.x - f.fontSliderMin.x, 250.0f, 0.5f);
    // The slider's right edge meets the first column's right edge, header x + 368.5.
    EXPECT_NEAR(f.fontSliderMax.x, f.appearanceHeader.x + (761.0f - 24.0f) / 2.0f, 0.5f);

    // Card mode: the cards' insets come off the width first.
    h.runFrames(2, ui(761.0f + 2.0f * Layout::cardInnerPadding(), true));
    // Both cards' inner padding was added back to the width, so the content width is again 761 and
    // the layout stays at two columns.
    EXPECT_TRUE(lastChatSettingsFrame().twoColumns);
    EXPECT_TRUE(lastChatPreviewFrame().drawn);
    // The preview is laid out below the whole settings block.
    EXPECT_GT(lastChatPreviewFrame().min.y, lastChatSettingsFrame().max.y);
}

TEST_F(ChatSettingsTest, TypingTwoIntoTheTextSizeStoresTheMaximumAndSaves) {
    h.runFrames(2, ui());
    const ChatSettingsFrame& f = lastChatSettingsFrame();
    // Ctrl+click turns the slider into a text field with its text selected.
    h.io().AddKeyEvent(ImGuiMod_Ctrl, true);
    h.click(centre(f.fontSliderMin, f.fontSliderMax), ui());
    h.io().AddKeyEvent(ImGuiMod_Ctrl, false);
    // One frame between the click and the typing, so the slider has become a text field before any
    // key arrives.
    h.runFrame(ui());
    h.typeText("2", ui());
    h.pressKey(ImGuiKey_Enter, ui());
    // The typed 2 is above the slider's top, so it is clamped to 1.5. That value is both in memory
    // and on disk right after Enter.
    EXPECT_FLOAT_EQ(app.settings->chat_font_scale, 1.5f);
    EXPECT_FLOAT_EQ(saved().chat_font_scale, 1.5f);
    // The preview takes its text size from the same currentChatAppearance the thread uses, so both
    // show the clamped value.
    EXPECT_FLOAT_EQ(lastChatPreviewFrame().textSize, currentChatAppearance(app.settings.get()).textSize);
}

TEST_F(ChatSettingsTest, ColourEmojiRebuildsTheFontOnlyOnAChange) {
    // The test relies on colour emoji being the default.
    ASSERT_TRUE(app.settings->chat_emoji_color);
    h.runFrames(2, ui());
    // Clicking the segment that is already chosen changes nothing and requests no font rebuild.
    h.click(lastChatSettingsFrame().emojiSegments[1], ui());  // already colour
    EXPECT_TRUE(app.settings->chat_emoji_color);
    EXPECT_FALSE(app.fontRebuildRequested);

    h.click(lastChatSettingsFrame().emojiSegments[0], ui());
    EXPECT_FALSE(app.settings->chat_emoji_color);
    EXPECT_FALSE(saved().chat_emoji_color);
    EXPECT_TRUE(app.fontRebuildRequested);
    // The flag is cleared here so the next click's request is seen on its own.
    app.fontRebuildRequested = false;

    h.click(lastChatSettingsFrame().emojiSegments[1], ui());
    EXPECT_TRUE(app.settings->chat_emoji_color);
    EXPECT_TRUE(saved().chat_emoji_color);
    EXPECT_TRUE(app.fontRebuildRequested);

    // The App's next frame rebuilds the atlas once, in colour.
    ASSERT_TRUE(Typography::instance().reload(h.io(), 1.0f));
    test::LogCapture log;
    app.preFrame();
    // A second preFrame shows the first one cleared the request: the rebuild line must appear
    // exactly once.
    app.preFrame();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "App: Font atlas rebuilt on request (chat emoji style)\n"), 1);
    EXPECT_TRUE(Typography::instance().colorEmoji);
    EXPECT_FALSE(app.fontRebuildRequested);
}

TEST_F(ChatSettingsTest, TwentyFourHourSegmentChangesThePreviewAtOnce) {
    app.settings->time_format = 1;  // the app-wide clock is 12-hour
    // With chat_time_format 0, the preview follows the app-wide setting and shows the 12-hour
    // form.
    app.settings->chat_time_format = 0;
    h.runFrames(2, ui());
    EXPECT_EQ(lastChatPreviewFrame().firstTime, "9:41 AM");
    const ImVec2 segment = lastChatSettingsFrame().timestampSegments[1];
    h.moveMouse(segment, ui());
    // Press and release come in separate frames, so the assertions below see the release frame
    // alone.
    h.mouseDown(0, ui());
    // The release frame stores the choice and draws the preview with it.
    h.io().AddMouseButtonEvent(0, false);
    h.runFrame(ui());
    EXPECT_EQ(app.settings->chat_time_format, 1);
    EXPECT_EQ(lastChatPreviewFrame().firstTime, "09:41");
    EXPECT_EQ(saved().chat_time_format, 1);
    // Segment 2 gives the 12-hour form again; the second preview message is one minute after the
    // first.
    h.click(lastChatSettingsFrame().timestampSegments[2], ui());
    EXPECT_EQ(lastChatPreviewFrame().firstTime, "9:41 AM");
    EXPECT_EQ(lastChatPreviewFrame().secondTime, "9:42 AM");
}

TEST_F(ChatSettingsTest, AccentOutOfRangeShowsTheThemeAndAClickStoresAValidIndex) {
    // Index 9 is past the accent list. The panel labels it as the theme accent, and the appearance
    // falls back to the theme's primary colour.
    app.settings->chat_bubble_accent = 9;
    h.runFrames(2, ui());
    EXPECT_EQ(lastChatSettingsFrame().accentPreview, util::tr("chat_accent_theme"));
    EXPECT_EQ(currentChatAppearance(app.settings.get()).accent, GetColorScheme().primary);
    h.click(centre(lastChatSettingsFrame().accentComboMin, lastChatSettingsFrame().accentComboMax), ui());
    // An extra frame after opening the combo, so its items are laid out and their positions
    // recorded before one is clicked.
    h.runFrame(ui());
    h.click(lastChatSettingsFrame().accentItems[3], ui());
    EXPECT_EQ(app.settings->chat_bubble_accent, 3);
    EXPECT_EQ(saved().chat_bubble_accent, 3);
    // One more frame, so the combo's label is drawn from the stored index 3.
    h.runFrame(ui());
    EXPECT_EQ(lastChatSettingsFrame().accentPreview, util::tr("chat_accent_purple"));
}

TEST_F(ChatSettingsTest, PreviewSharesTheThreadsAppearance) {
    app.settings->chat_bubble_style = 1;
    app.settings->chat_density = 1;
    h.runFrames(2, ui());
    const ChatAppearance a = currentChatAppearance(app.settings.get());
    // Bubble style 1 gives a 2-pixel radius; density 1 gives a 6 inset, a 4 gap between groups and
    // a 2 gap between messages.
    EXPECT_FLOAT_EQ(lastChatPreviewFrame().radius, 2.0f);
    EXPECT_FLOAT_EQ(a.inset, 6.0f);
    EXPECT_FLOAT_EQ(a.groupGap, 4.0f);
    EXPECT_FLOAT_EQ(a.messageGap, 2.0f);
}

TEST_F(ChatSettingsTest, NothingWithoutSettings) {
    app.settings.reset();
    h.runFrames(2, ui());
    // Without settings, neither the panel nor the preview records a drawn frame.
    EXPECT_FALSE(lastChatSettingsFrame().drawn);
    EXPECT_FALSE(lastChatPreviewFrame().drawn);
    // A direct call with no App at all, outside any window, must return without fault.
    RenderChatSettings(nullptr, 0.0f, true);
}

}  // namespace
}  // namespace quorvex::ui
