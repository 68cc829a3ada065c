// The in-window modal overlay in a headless ImGui, frame by frame: when the
// card shows and where, what closes it, the latch of tall content, popups
// opened from inside, the hover test of what lies beneath and the blurred
// scrim's capture requests.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ui/widgets/overlay_dialog.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::ImGuiHarness;
using quorvex::test::resetWidgetGlobals;

// Runs BeginOverlayDialog and EndOverlayDialog inside an ImGuiHarness, one runFrame per frame.
// Each test's lambda holds the dialog code and writes what it saw into captured locals.
// OverlayTest resets the overlay's shared state before and after each test, so no test starts with
// state left by another. Table-driven suites replay frame sequences, orders of the hover-blocking
// probe, and placement inputs. The plain tests cover focus for popups and fields inside the card,
// the header close button, and the capture callbacks that the blurred scrim and DrawModalBackdrop
// add through the hook installed by SetAcrylicHooks. PlaceOverlayCard and RecordOverlayHeight are
// also called directly, outside any frame.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetWidgetGlobals();
        ui::detail::ResetOverlayState();
    }
    void TearDown() override { ui::detail::ResetOverlayState(); }

    ImGuiHarness h;
};

// What one frame of the dialog showed.
struct Seen {
    bool drawn = false;    // BeginOverlayDialog returned true
    bool visible = false;  // the content's probe item was not clipped
    ImVec2 pos;            // content region
    ImVec2 size;
    // Scroll range and offset of the content window. A range above 0 means the content is taller
    // than the card can show.
    float scrollMaxY = 0.0f;
    float scrollY = 0.0f;
};

// One frame of a sequence: the input applied before runFrame, and what is expected after it.
struct Step {
    bool show = true;
    bool press = false;  // left button goes down this frame at the row's mouse point
    float wheel = 0.0f;
    bool visible = false;  // the probe at the top of the content showed
    bool open = true;      // the open flag after the frame (rows with a flag)
};

// contentHeight is the total height of the probe plus the dummy below it. A fixedHeight above 0
// sets the card's height instead. tooTall expects the latched, scrolling layout in the final
// frame.
struct SequenceCase {
    const char* name;
    float contentHeight;
    float fixedHeight;
    bool withFlag;
    ImVec2 mouse;
    std::vector<Step> steps;
    bool tooTall;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// Build a Step in field order. hidden leaves open true because no check runs on a hidden frame.
Step shown(bool visible, bool open = true) { return Step{true, false, 0.0f, visible, open}; }
Step pressed(bool visible, bool open) { return Step{true, true, 0.0f, visible, open}; }
Step hidden() { return Step{false, false, 0.0f, false, true}; }
// The probe scrolls out of sight: only the scroll position is checked.
Step wheeled(float wheel) { return Step{true, false, wheel, false, true}; }

// kOutside is near the top-left corner, off a centred card 460 px wide. kInside is the centre of
// the display, which lies inside any centred card.
constexpr ImVec2 kOutside{40.0f, 40.0f};
constexpr ImVec2 kInside{640.0f, 360.0f};

class OverlaySequence : public OverlayTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(OverlaySequence, FramesShowAndCloseAsSpecified) {
    const SequenceCase& c = GetParam();
    bool open = true;
    Seen seen;
    bool show = true;
    auto ui = [&] {
        // seen is reset every frame, so a frame in which the dialog is not drawn leaves drawn
        // false.
        seen = Seen{};
        if (!show) return;
        ui::OverlayDialogSpec spec;
        // Without a flag the spec gets nullptr, and the rows expect a press outside the card to
        // close nothing.
        spec.open = c.withFlag ? &open : nullptr;
        spec.fixedHeight = c.fixedHeight;
        spec.idSuffix = "seq";
        if (!ui::BeginOverlayDialog(spec)) return;
        seen.drawn = true;
        seen.pos = ImGui::GetWindowPos();
        seen.size = ImGui::GetWindowSize();
        seen.scrollMaxY = ImGui::GetScrollMaxY();
        seen.scrollY = ImGui::GetScrollY();
        ImGui::Button("probe", ImVec2(100.0f, 20.0f));
        seen.visible = ImGui::IsItemVisible();
        // The dummy fills the rest of contentHeight. For 200, probe 20 + spacing + (180 - spacing)
        // adds up to 200.
        ImGui::Dummy(ImVec2(10.0f, c.contentHeight - 20.0f - ImGui::GetStyle().ItemSpacing.y));
        ui::EndOverlayDialog();
    };
    show = false;
    // A first frame with the dialog hidden puts the mouse at the row's point, so the pointer is
    // already in place on the first step.
    h.moveMouse(c.mouse, ui);

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        show = step.show;
        // The button goes down before the frame and up after it, so the dialog sees a press during
        // exactly that frame.
        if (step.press) h.io().AddMouseButtonEvent(0, true);
        if (step.wheel != 0.0f) h.io().AddMouseWheelEvent(0.0f, step.wheel);
        h.runFrame(ui);
        if (step.press) h.io().AddMouseButtonEvent(0, false);
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        if (!step.show) continue;
        EXPECT_TRUE(seen.drawn);
        if (step.wheel != 0.0f) {
            EXPECT_GT(seen.scrollY, 0.0f) << "a wheel step scrolls the latched content";
        } else {
            EXPECT_EQ(seen.visible, step.visible);
        }
        if (c.withFlag) {
            EXPECT_EQ(open, step.open);
        }
    }

    // Run one more frame to read the settled geometry.
    show = true;
    h.runFrame(ui);
    const ImVec2 display = h.displaySize();
    const float padding = 24.0f;
    // A card too tall for the display is latched with a 16 px margin at the top and bottom, and
    // its content scrolls.
    if (c.tooTall) {
        EXPECT_FLOAT_EQ(seen.pos.y, 16.0f);
        EXPECT_FLOAT_EQ(seen.size.y, display.y - 32.0f);
        EXPECT_GT(seen.scrollMaxY, 0.0f);
    } else if (c.fixedHeight > 0.0f) {
        EXPECT_FLOAT_EQ(seen.size.y, c.fixedHeight);
        // A fixed-height card keeps that height and is centred vertically.
        EXPECT_FLOAT_EQ(seen.pos.y, (display.y - c.fixedHeight) * 0.5f);
    } else {
        // An auto-sized card is its content plus 24 px of padding above and below: 200 gives about
        // 248.
        EXPECT_NEAR(seen.size.y, c.contentHeight + 2.0f * padding, 1.0f);
        EXPECT_NEAR(seen.pos.y, (display.y - seen.size.y) * 0.5f, 0.5f);
    }
    // The width is 460 in every row, centred horizontally.
    EXPECT_FLOAT_EQ(seen.size.x, 460.0f);
    EXPECT_FLOAT_EQ(seen.pos.x, (display.x - 460.0f) * 0.5f);
}

// The first opening stays invisible for two measuring frames; a reopening after one hidden frame
// stays invisible for only one. The fixed-height row shows its probe on the first frame, and
// ignores the press on that frame but not the later one. The tall row expects the wheel to scroll
// the latched content.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlaySequence,
    ::testing::Values(
        SequenceCase{"first_open_measures_two_frames", 200.0f, 0.0f, true, kOutside,
                     {shown(false), shown(false), shown(true), shown(true)}, false},
        SequenceCase{"reopen_shows_after_one_frame", 200.0f, 0.0f, true, kOutside,
                     {shown(false), shown(false), shown(true), hidden(), shown(false), shown(true)}, false},
        SequenceCase{"press_outside_closes_a_flagged_dialog", 200.0f, 0.0f, true, kOutside,
                     {shown(false), shown(false), shown(true), pressed(true, false)}, false},
        SequenceCase{"press_inside_keeps_it", 200.0f, 0.0f, true, kInside,
                     {shown(false), shown(false), shown(true), pressed(true, true), shown(true)}, false},
        SequenceCase{"press_outside_without_flag_does_nothing", 200.0f, 0.0f, false, kOutside,
                     {shown(false), shown(false), shown(true), pressed(true, true), shown(true)}, false},
        SequenceCase{"press_on_the_appearing_frame_is_ignored", 0.0f, 300.0f, true, kOutside,
                     {pressed(true, true), shown(true), pressed(true, false)}, false},
        SequenceCase{"tall_content_latches_and_scrolls", 1000.0f, 0.0f, true, kInside,
                     {shown(false), shown(false), shown(true), wheeled(-1.0f)}, true}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, MeasuringFramesShowNothingOfTheCard) {
    bool open = true;
    ImGuiWindow* content = nullptr;
    auto ui = [&] {
        ui::OverlayDialogSpec spec;
        spec.title = "Title";
        spec.open = &open;
        spec.idSuffix = "measure";
        if (!ui::BeginOverlayDialog(spec)) return;
        content = ImGui::GetCurrentWindow();
        ImGui::TextUnformatted("Body text");
        ImGui::Button("Button");
        ui::EndOverlayDialog();
    };
    // Distinct colours that show in a window's draw list.
    auto colours = [](const ImGuiWindow* w) {
        const ImVector<ImDrawVert>& v = w->DrawList->VtxBuffer;
        return quorvex::test::visibleColors(std::vector<ImDrawVert>(v.begin(), v.end())).size();
    };
    std::vector<std::size_t> inContent;
    std::vector<std::size_t> onScrim;
    std::vector<bool> asksForFrames;
    for (int i = 0; i < 3; ++i) {
        // The flag is cleared before each frame, so AnimationFlagSet reports only that frame's
        // request.
        ui::ClearAnimationFlag();
        h.runFrame(ui);
        ASSERT_NE(content, nullptr);
        inContent.push_back(colours(content));
        // The content window's ParentWindow is the scrim window that the card is drawn onto.
        onScrim.push_back(colours(content->ParentWindow));
        asksForFrames.push_back(ui::AnimationFlagSet());
    }
    // The two measuring frames draw no colours in the content. The third frame's count is taken as
    // it is and checked below.
    EXPECT_EQ(inContent, (std::vector<std::size_t>{0, 0, inContent[2]}));
    // An invisible card gets the frames it needs without waiting for input.
    EXPECT_EQ(asksForFrames, (std::vector<bool>{true, true, false}));
    EXPECT_GT(inContent[2], 2u) << "header, title, text and button once settled";
    // The scrim's own background first, then the card on it.
    EXPECT_EQ(onScrim[0], onScrim[1]);
    EXPECT_GT(onScrim[2], onScrim[1]);
}

TEST_F(OverlayTest, ComboInsideKeepsFocusAndItsItemsHoverAndPick) {
    bool open = true;
    int picked = 0;
    bool itemHoverUnblocked = false;
    ImVec2 comboCentre;
    ImVec2 cardBottom;
    std::vector<ImVec2> itemCentres;
    auto ui = [&] {
        ui::OverlayDialogSpec spec;
        spec.open = &open;
        spec.idSuffix = "combo";
        if (!ui::BeginOverlayDialog(spec)) return;
        cardBottom = ImVec2(ImGui::GetWindowPos().x, ImGui::GetWindowPos().y + ImGui::GetWindowSize().y);
        ImGui::TextUnformatted("Pick one");
        itemCentres.clear();
        if (ImGui::BeginCombo("##pick", std::to_string(picked).c_str())) {
            for (int i = 0; i < 6; ++i) {
                if (ImGui::Selectable(std::to_string(i).c_str(), picked == i)) picked = i;
                const ImVec2 min = ImGui::GetItemRectMin();
                const ImVec2 max = ImGui::GetItemRectMax();
                itemCentres.push_back(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
                // The unblocked test is recorded only for the item under the mouse, so after the
                // move it holds the last item's result.
                if (ImGui::IsMouseHoveringRect(min, max)) itemHoverUnblocked = ui::IsMouseHoveringRectUnblocked(min, max);
            }
            ImGui::EndCombo();
        } else {
            comboCentre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                                 (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        }
        ui::EndOverlayDialog();
    };
    // Four frames carry the card past its measuring frames before the combo's centre is read for
    // the click.
    h.runFrames(4, ui);
    h.click(comboCentre, ui);
    h.runFrames(3, ui);
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) << "the scrim must not take focus from the combo";
    ASSERT_EQ(itemCentres.size(), 6u);

    // The last item hangs past the card's bottom edge.
    const ImVec2 last = itemCentres.back();
    // The last item lies below the card, so hovering it checks that a popup reaching past the card
    // is not treated as blocked by the scrim.
    ASSERT_GT(last.y, cardBottom.y);
    h.moveMouse(last, ui);
    EXPECT_TRUE(itemHoverUnblocked);
    h.click(last, ui);
    EXPECT_EQ(picked, 5);
    EXPECT_TRUE(open) << "picking from a popup over the scrim is not a click outside";
}

TEST_F(OverlayTest, TextTypedIntoAFieldInsideLands) {
    char text[32] = "";
    ImVec2 field;
    auto ui = [&] {
        ui::OverlayDialogSpec spec;
        spec.title = "Title";
        // open is a fresh local set true on every frame, so the card cannot stay closed in this
        // test.
        bool open = true;
        spec.open = &open;
        if (!ui::BeginOverlayDialog(spec)) return;
        ImGui::InputText("##field", text, sizeof text);
        field = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                       (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        ui::EndOverlayDialog();
    };
    h.runFrames(4, ui);
    h.click(field, ui);
    h.typeText("zs1abc", ui);
    h.pressKey(ImGuiKey_Backspace, ui);
    // Six typed characters minus one Backspace leave five, which shows that keys reach a field
    // inside the card.
    EXPECT_STREQ(text, "zs1ab");
}

TEST_F(OverlayTest, HeaderCloseButtonClearsTheFlag) {
    bool open = true;
    ImVec2 windowMax;
    ImVec2 windowPos;
    auto ui = [&] {
        ui::OverlayDialogSpec spec;
        spec.title = "Title";
        spec.open = &open;
        if (!ui::BeginOverlayDialog(spec)) return;
        windowPos = ImGui::GetWindowPos();
        windowMax = ImVec2(windowPos.x + ImGui::GetWindowSize().x, windowPos.y + ImGui::GetWindowSize().y);
        ImGui::TextUnformatted("Body");
        ui::EndOverlayDialog();
    };
    h.runFrames(4, ui);
    ASSERT_TRUE(open);
    // The 24 px square ends 12 px from the right edge, centred in the 36 px band.
    h.click(ImVec2(windowMax.x - 24.0f, windowPos.y + 18.0f), ui);
    EXPECT_FALSE(open);
}

// overlayShown says, for each frame, whether the dialog is drawn; unblocked is the probe result
// expected on that frame.
struct BlockCase {
    const char* name;
    bool probeAfterOverlay;
    std::vector<bool> overlayShown;
    std::vector<bool> unblocked;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class OverlayBlocking : public OverlayTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(OverlayBlocking, RectangleUnderTheOverlayIsBlindWhileItIsUpAndOneFrameAfter) {
    const BlockCase& c = GetParam();
    bool show = false;
    bool unblocked = false;
    auto probe = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 300));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        unblocked = ui::IsMouseHoveringRectUnblocked(ImVec2(10, 10), ImVec2(200, 200));
        ImGui::End();
    };
    auto ui = [&] {
        // The probe runs either before or after the overlay within the same frame, and that order
        // shifts the first blocked frame.
        if (!c.probeAfterOverlay) probe();
        if (show) {
            ui::OverlayDialogSpec spec;
            if (ui::BeginOverlayDialog(spec)) {
                ImGui::TextUnformatted("Overlay");
                ui::EndOverlayDialog();
            }
        }
        if (c.probeAfterOverlay) probe();
    };
    h.moveMouse(ImVec2(50, 50), ui);
    for (std::size_t i = 0; i < c.overlayShown.size(); ++i) {
        show = c.overlayShown[i];
        h.runFrame(ui);
        EXPECT_EQ(unblocked, c.unblocked[i]) << "frame " << i + 1;
    }
}

// Drawn after the overlay, the probe is blocked from the overlay's first frame. Drawn before it,
// the probe is blocked only from the second frame, because on the first frame it runs before the
// overlay has begun. In both rows the probe stays blocked one frame after the overlay goes, and is
// clear on the frame after that.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayBlocking,
    ::testing::Values(BlockCase{"drawn_after_the_overlay", true, {false, true, true, false, false},
                                {true, false, false, false, true}},
                      BlockCase{"drawn_before_the_overlay", false, {false, true, true, false, false},
                                {true, true, false, false, true}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, HoverInsideTheOverlayCountsAndAModalPopupBlocksOthers) {
    bool insideUnblocked = false;
    bool pageUnblocked = true;
    bool modalUnblocked = false;
    bool withModal = false;
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 720));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        pageUnblocked = ui::IsMouseHoveringRectUnblocked(ImVec2(0, 0), ImVec2(1280, 720), false);
        // OpenPopup is called every frame while withModal is set; BeginPopupModal is called every
        // frame but only draws once the popup has been opened.
        if (withModal) ImGui::OpenPopup("modal");
        if (ImGui::BeginPopupModal("modal", nullptr, ImGuiWindowFlags_NoDecoration)) {
            modalUnblocked = ui::IsMouseHoveringRectUnblocked(ImVec2(0, 0), ImVec2(1280, 720), false);
            ImGui::EndPopup();
        }
        ImGui::End();
        if (!withModal) {
            ui::OverlayDialogSpec spec;
            if (ui::BeginOverlayDialog(spec)) {
                insideUnblocked = ui::IsMouseHoveringRectUnblocked(ImVec2(0, 0), ImVec2(1280, 720), false);
                ui::EndOverlayDialog();
            }
        }
    };
    h.moveMouse(ImVec2(640, 360), ui);
    h.runFrames(3, ui);
    // Inside the overlay the whole display counts as unblocked, while the page underneath is
    // blocked.
    EXPECT_TRUE(insideUnblocked);
    EXPECT_FALSE(pageUnblocked);

    withModal = true;
    h.runFrames(4, ui);
    // With the modal open and no overlay, hovering inside the modal counts as unblocked, while the
    // page under it stays blocked.
    EXPECT_TRUE(modalUnblocked);
    EXPECT_FALSE(pageUnblocked);
}

// A recognisable stand-in for the back end's capture callback.
int g_spyCalls = 0;
// captureCallbacks identifies the hook's commands in the command list by this function's address.
void spyCapture(const ImDrawList*, const ImDrawCmd*) {}
// Counts each call the overlay makes to the hook, and hands back spyCapture as the callback to
// insert.
ImDrawCallback spyHook() {
    ++g_spyCalls;
    return &spyCapture;
}

// Capture callbacks in the scrim's draw list this frame, each checked to be
// followed by the reset-render-state callback.
int captureCallbacks(const char* scrimName) {
    ImGuiWindow* w = ImGui::FindWindowByName(scrimName);
    // If no window has that name, nothing was captured this frame, and the count is 0.
    if (!w) return 0;
    int n = 0;
    const ImVector<ImDrawCmd>& cmds = w->DrawList->CmdBuffer;
    for (int i = 0; i < cmds.Size; ++i) {
        if (cmds[i].UserCallback != &spyCapture) continue;
        ++n;
        // Each capture command must be followed directly by ImGui's reset-render-state callback,
        // so the draws after it start from reset render state.
        EXPECT_TRUE(i + 1 < cmds.Size && cmds[i + 1].UserCallback == ImDrawCallback_ResetRenderState);
    }
    return n;
}

TEST_F(OverlayTest, BlurredScrimCapturesOnItsFirstThreeFramesAndAfterAResize) {
    ui::AcrylicHooks hooks;
    hooks.forceCaptureCallback = &spyHook;
    ui::SetAcrylicHooks(hooks);
    bool open = true;
    auto ui = [&] {
        ui::OverlayDialogSpec spec;
        spec.blurBackdrop = true;
        spec.open = &open;
        spec.idSuffix = "blur";
        if (ui::BeginOverlayDialog(spec)) {
            ImGui::TextUnformatted("Blurred");
            ui::EndOverlayDialog();
        }
    };
    std::vector<int> perFrame;
    std::vector<bool> capturing;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            h.runFrame(ui);
            // The scrim window's name is ##OverlayScrim followed by an underscore and the spec's
            // idSuffix; with no suffix, as below, it is just ##OverlayScrim.
            perFrame.push_back(captureCallbacks("##OverlayScrim_blur"));
            capturing.push_back(ui::GetOverlayState().scrimCapturing);
        }
    };
    run(5);
    // Changing the display size starts another run of three capturing frames.
    h.setDisplaySize(ImVec2(1000.0f, 600.0f));
    run(5);
    // Captures happen on frames 1 to 3 and, after the resize, on frames 6 to 8; scrimCapturing
    // follows the same pattern.
    EXPECT_EQ(perFrame, (std::vector<int>{1, 1, 1, 0, 0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(capturing, (std::vector<bool>{true, true, true, false, false, true, true, true, false, false}));

    // The latch reads the request and the open flag, then clears them.
    EXPECT_TRUE(ui::GetOverlayState().blurOverlayActive);
    EXPECT_EQ(ui::GetOverlayState().blurOverlayOpen, &open);
    EXPECT_TRUE(ui::BlurOverlayStands());
    open = false;
    // BlurOverlayStands reads the open flag when called, so setting open to false turns it off
    // without running another frame.
    EXPECT_FALSE(ui::BlurOverlayStands());
    ui::ClearBlurOverlay();
    EXPECT_FALSE(ui::GetOverlayState().blurOverlayActive);
    EXPECT_EQ(ui::GetOverlayState().blurOverlayOpen, nullptr);
}

TEST_F(OverlayTest, WithoutTheHookTheBlurredScrimAsksForNoCapture) {
    auto ui = [&] {
        ui::OverlayDialogSpec spec;
        spec.variant = 1;
        if (ui::BeginOverlayDialog(spec)) ui::EndOverlayDialog();
    };
    // g_spyCalls is zeroed here because earlier tests may have raised it.
    g_spyCalls = 0;
    h.runFrames(3, ui);
    EXPECT_EQ(g_spyCalls, 0);
    ImGuiWindow* w = ImGui::FindWindowByName("##OverlayScrim");
    ASSERT_NE(w, nullptr);
    for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer) EXPECT_EQ(cmd.UserCallback, nullptr);
}

TEST_F(OverlayTest, ModalBackdropOfAnOwnWindowCapturesLikeTheScrimAndKeepsItsWidgetsHoverable) {
    ui::AcrylicHooks hooks;
    hooks.forceCaptureCallback = &spyHook;
    ui::SetAcrylicHooks(hooks);
    bool show = true;
    bool pageUnblocked = true;
    bool hostUnblocked = false;
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 720));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        pageUnblocked = ui::IsMouseHoveringRectUnblocked(ImVec2(0, 0), ImVec2(1280, 720), false);
        ImGui::End();
        if (!show) return;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 720));
        ImGui::Begin("##host", nullptr, ImGuiWindowFlags_NoDecoration);
        ui::DrawModalBackdrop(ImGui::GetWindowDrawList(), "##host-record");
        hostUnblocked = ui::IsMouseHoveringRectUnblocked(ImVec2(0, 0), ImVec2(1280, 720), false);
        ImGui::End();
    };
    h.moveMouse(ImVec2(640, 360), ui);
    std::vector<int> perFrame;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            h.runFrame(ui);
            // -1 marks a frame without the host window, on which no draw list is read.
            perFrame.push_back(show ? captureCallbacks("##host") : -1);
        }
    };
    run(4);
    EXPECT_TRUE(hostUnblocked);
    // The host window's own widgets stay hoverable behind its backdrop, while the page under it is
    // blocked.
    EXPECT_FALSE(pageUnblocked);
    // It stands while drawn: there is no open flag to clear.
    EXPECT_TRUE(ui::BlurOverlayStands());
    EXPECT_EQ(ui::GetOverlayState().blurOverlayOpen, nullptr);

    // Gone for a frame, then back: three captures again.
    show = false;
    run(1);
    show = true;
    run(4);
    // The mouse move was the first of the three capturing frames.
    EXPECT_EQ(perFrame, (std::vector<int>{1, 1, 0, 0, -1, 1, 1, 1, 0}));
}

// ---- the placement rule as a plain function ----

struct PlaceCase {
    const char* name;
    // measured, stable, sinceAppear and settled seed the OverlayAutoSize record, and appearing is
    // the frame's flag. measuring, y0, bottom and tooTall are the expected results.
    float measured;
    int stable;
    int sinceAppear;
    bool settled;
    bool appearing;
    bool measuring;
    float y0;
    float bottom;
    bool tooTall;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class OverlayPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OverlayPlacement, CardRectangleAndRecord) {
    const PlaceCase& c = GetParam();
    ui::OverlayDialogSpec spec;
    ui::OverlayAutoSize a;
    a.measuredHeight = c.measured;
    a.stableFrames = c.stable;
    a.framesSinceAppear = c.sinceAppear;
    a.settled = c.settled;
    // The area is 1000 by 700 at the origin with scale 1, so the 460 px card sits at x0 = (1000 -
    // 460) / 2 = 270.
    const ui::OverlayCardRect r = ui::PlaceOverlayCard(spec, ImVec2(0, 0), ImVec2(1000, 700), 1.0f, c.appearing, &a);
    EXPECT_EQ(r.measuring, c.measuring);
    EXPECT_FLOAT_EQ(r.y0, c.y0);
    EXPECT_FLOAT_EQ(r.bottom, c.bottom);
    EXPECT_EQ(a.tooTall, c.tooTall);
    EXPECT_FLOAT_EQ(r.width, 460.0f);
    EXPECT_FLOAT_EQ(r.x0, 270.0f);
}

// An unmeasured card spans 15 % to 85 % of 700, from 105 to 595. A settled 300 px card is centred,
// (700 - 300) / 2 = 200 to 500. An unstable record settles anyway when sinceAppear is 7. The room
// is 700 minus 16 px on each side, 668: exactly 668 fits, while 900 latches at 16 to 684.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayPlacement,
    ::testing::Values(
        // Nothing measured yet: the provisional rectangle 15 % .. 85 %.
        PlaceCase{"unmeasured", 0.0f, 0, 1, false, true, true, 105.0f, 595.0f, false},
        PlaceCase{"one_stable_frame_settles", 300.0f, 1, 2, false, false, false, 200.0f, 500.0f, false},
        PlaceCase{"unstable_measures_again", 300.0f, 0, 2, false, false, true, 105.0f, 595.0f, false},
        PlaceCase{"eighth_frame_settles_anyway", 300.0f, 0, 7, false, false, false, 200.0f, 500.0f, false},
        PlaceCase{"reappearing_resets_the_settle", 300.0f, 5, 3, true, true, true, 105.0f, 595.0f, false},
        PlaceCase{"exactly_the_room_is_not_too_tall", 668.0f, 1, 2, false, false, false, 16.0f, 684.0f, false},
        PlaceCase{"taller_than_the_room_latches", 900.0f, 1, 2, false, false, false, 16.0f, 684.0f, true}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(OverlayPlacementFixed, FixedHeightNeverMeasuresAndIsClamped) {
    ui::OverlayDialogSpec spec;
    spec.fixedHeight = 2000.0f;
    spec.maxWidth = 2000.0f;
    // In an 800 by 600 area at (10, 20), the width is clamped to 800 - 32 = 768 at x0 = 10 + 16 =
    // 26. The height is clamped to 568, from y 36 to y 604. No auto-size record is needed.
    const ui::OverlayCardRect r = ui::PlaceOverlayCard(spec, ImVec2(10, 20), ImVec2(800, 600), 1.0f, true, nullptr);
    EXPECT_FALSE(r.measuring);
    EXPECT_FLOAT_EQ(r.width, 768.0f);
    EXPECT_FLOAT_EQ(r.x0, 26.0f);
    EXPECT_FLOAT_EQ(r.y0, 36.0f);
    EXPECT_FLOAT_EQ(r.bottom, 604.0f);
}

TEST(OverlayHeightRecord, StableOnlyWithinOnePixel) {
    ui::OverlayAutoSize a;
    // Each height is compared with the previous one: a change within 1 px adds a stable frame, and
    // a larger change resets the count to 0. 48 then 49 gives the first stable frame; 49 then 51
    // resets it.
    ui::RecordOverlayHeight(a, 48.0f);
    EXPECT_EQ(a.stableFrames, 0);
    ui::RecordOverlayHeight(a, 49.0f);
    EXPECT_EQ(a.stableFrames, 1);
    ui::RecordOverlayHeight(a, 49.0f);
    EXPECT_EQ(a.stableFrames, 2);
    ui::RecordOverlayHeight(a, 51.0f);
    EXPECT_EQ(a.stableFrames, 0);
    ui::RecordOverlayHeight(a, 0.0f);
    ui::RecordOverlayHeight(a, 0.0f);
    EXPECT_EQ(a.stableFrames, 0) << "a height of 0 is never stable";
}

}  // namespace
