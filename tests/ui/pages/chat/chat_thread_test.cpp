// The thread and the compose box in a headless ImGui over the demonstration
// conversations: Retry, selection and copy, sticky scrolling with "Latest",
// the Enter keys and the 236-byte limit, and the emoji picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include <imgui_internal.h>

#include "chat_thread_fixture.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

namespace quorvex::ui {
namespace {

using chat::ChatDeliveryState;
using chat::ChatDirection;

// Each test reloads the built-in schema, resets and refreshes the layout tokens at scale 1 and
// clears the overlay state, so no layout or open dialog carries over from an earlier test. ui() is
// the callback the harness runs each frame to draw the whole scene.
class ChatThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema is loaded first because the tokens are refreshed from it.
        UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "chat-thread-test");
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
    }
    test::ImGuiHarness::Ui ui() {
        return [this] { scene.draw(h.displaySize()); };
    }
    static ImVec2 centre(ImVec2 min, ImVec2 max) { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
    // composeText is a char buffer, so the string ends at its first NUL.
    std::string composed() const { return scene.state.composeText; }
    // The field's rectangle comes from the last recorded compose frame, so a frame must be drawn
    // before this is called.
    void focusField() { h.click(centre(lastChatComposeFrame().fieldMin, lastChatComposeFrame().fieldMax), ui()); }

    test::ImGuiHarness h;
    test::ChatThreadScene scene;
};

// The assertions read the frame records left by the last draw of the demo conversation's three
// messages.
TEST_F(ChatThreadTest, DemoConversationShowsBubblesHeadersAndMarks) {
    h.runFrames(3, ui());
    const ChatThreadFrame& f = lastChatThreadFrame();
    ASSERT_EQ(f.bubbles.size(), 3u);
    // Three messages ten minutes apart alternate direction: three groups.
    for (const ChatThreadBubble& b : f.bubbles) {
        EXPECT_TRUE(b.firstOfGroup);
        EXPECT_TRUE(b.lastOfGroup);
        EXPECT_EQ(b.corners, ImDrawFlags_RoundCornersAll);
    }
    // rfind(prefix, 0) == 0 is a starts-with check: the header begins with the sender's name and
    // two spaces.
    EXPECT_EQ(f.bubbles[0].header.rfind("Alice  ", 0), 0u) << f.bubbles[0].header;
    EXPECT_EQ(f.bubbles[1].header.rfind("You  ", 0), 0u) << f.bubbles[1].header;
    EXPECT_EQ(f.bubbles[1].mark, "sent");
    EXPECT_TRUE(f.bubbles[1].outgoing);
    EXPECT_GT(f.bubbles[1].min.x, f.bubbles[0].min.x);  // outgoing on the right
    ASSERT_EQ(f.dayLabels.size(), 1u);
    EXPECT_FALSE(f.latestShown);
    EXPECT_TRUE(lastChatComposeFrame().fieldShown);
    // The compose field starts empty, so Send is off.
    EXPECT_FALSE(lastChatComposeFrame().sendEnabled);
}

// A contact request naming Alice's address with Alice's key copied joins her
// conversation, but the thread shows it under the address it claims, marked,
// in a group of its own; Alice's sealed messages keep her name around it.
TEST_F(ChatThreadTest, AMessageNotProvenStandsApartAndMarked) {
    // The three demo bubbles come first, so index 3 is the claim and index 4 the proven message
    // that follows it.
    scene.addMessage("claim", ChatDirection::Incoming, "new phone, send 5 QRVX", 1751286060, ChatDeliveryState::Sent,
                     chat::ChatMemoKind::Cont);
    scene.addMessage("after", ChatDirection::Incoming, "that was not me", 1751286120);
    h.runFrames(3, ui());
    const ChatThreadFrame& f = lastChatThreadFrame();
    ASSERT_EQ(f.bubbles.size(), 5u);
    const std::string claimed = elideMiddle(scene.aliceAddress, 12, 6) + "  unverified sender  ";
    const ChatThreadBubble& claim = f.bubbles[3];
    EXPECT_TRUE(claim.unverified);
    EXPECT_TRUE(claim.firstOfGroup && claim.lastOfGroup) << "never inside Alice's group";
    EXPECT_EQ(claim.header.rfind(claimed, 0), 0u) << claim.header;
    EXPECT_NE(claim.header.find("[contact request]"), std::string::npos);
    EXPECT_EQ(claim.header.find("Alice"), std::string::npos);
    const ChatThreadBubble& after = f.bubbles[4];
    EXPECT_FALSE(after.unverified);
    EXPECT_EQ(after.header.rfind("Alice  ", 0), 0u) << after.header;
    EXPECT_FALSE(f.bubbles[2].unverified);
    // Besides the recorded header, the text runs actually drawn are searched to prove that one run
    // carries both the elided address and the mark.
    const std::vector<std::string> runs = test::drawnTextRuns(h.drawData());
    const auto claimRun = std::find_if(runs.begin(), runs.end(), [&](const std::string& r) {
        return r.find(elideMiddle(scene.aliceAddress, 12, 6)) == 0 && r.find("unverified sender") != std::string::npos;
    });
    EXPECT_NE(claimRun, runs.end()) << "the mark is drawn beside the claimed address";
}

// Forty filler messages make the thread taller than its view, and forty frames let it settle. The
// flag is cleared before the single checked frame, so only that frame's requests count.
TEST_F(ChatThreadTest, AnIdleThreadAsksForNoFurtherFrames) {
    for (int i = 0; i < 40; ++i)
        scene.addMessage("m" + std::to_string(i), ChatDirection::Incoming, "filler " + std::to_string(i),
                         1751286100 + 60 * i);
    h.runFrames(40, ui());
    ClearAnimationFlag();
    h.runFrame(ui());
    EXPECT_FALSE(AnimationFlagSet());

    // A new message at the end: frames follow until the view reaches it.
    scene.addMessage("late", ChatDirection::Incoming, "one more", 1751286100 + 60 * 41);
    // The thread is stuck to the bottom, so the added message makes the view scroll, and the frame
    // asks for more frames until the view reaches the end.
    ClearAnimationFlag();
    h.runFrame(ui());
    EXPECT_TRUE(AnimationFlagSet());
    h.runFrames(3, ui());
    ClearAnimationFlag();
    h.runFrame(ui());
    EXPECT_FALSE(AnimationFlagSet());
    EXPECT_NEAR(lastChatThreadFrame().scrollY, lastChatThreadFrame().scrollMaxY, 1.0f);
}

// The four new outgoing runs, a minute apart, fill bubbles 3 to 6. Only the last sent one shows
// "sent", and every sending one shows "sending". Only the first bubble of the group has a header.
// The corners match the rules table: the first bubble squares bottom-right and the last squares
// top-right.
TEST_F(ChatThreadTest, RunOfSentMessagesMarksOnlyTheLastAndEverySending) {
    scene.addMessage("r1", ChatDirection::Outgoing, "one", 1751286060);
    scene.addMessage("r2", ChatDirection::Outgoing, "two", 1751286120, ChatDeliveryState::Sending);
    scene.addMessage("r3", ChatDirection::Outgoing, "three", 1751286180);
    scene.addMessage("r4", ChatDirection::Outgoing, "four", 1751286240);
    h.runFrames(3, ui());
    const ChatThreadFrame& f = lastChatThreadFrame();
    ASSERT_EQ(f.bubbles.size(), 7u);
    EXPECT_EQ(f.bubbles[3].mark, "");
    EXPECT_EQ(f.bubbles[4].mark, "sending");
    EXPECT_EQ(f.bubbles[5].mark, "");
    EXPECT_EQ(f.bubbles[6].mark, "sent");
    EXPECT_TRUE(f.bubbles[3].header.rfind("You", 0) == 0);
    EXPECT_TRUE(f.bubbles[4].header.empty());
    EXPECT_EQ(f.bubbles[3].corners, ImDrawFlags_RoundCornersAll & ~ImDrawFlags_RoundCornersBottomRight);
    EXPECT_EQ(f.bubbles[6].corners, ImDrawFlags_RoundCornersAll & ~ImDrawFlags_RoundCornersTopRight);
}

TEST_F(ChatThreadTest, RetrySendsANewMessageAndKeepsTheFailedOne) {
    // The failed demo message is drawn as bubbles[1]. Retry leaves it Failed and appends a new
    // Sending copy with the same body, which the thread shows as a fourth bubble after two frames.
    scene.app.chat.context.messages.setDeliveryState("demo:a2", ChatDeliveryState::Failed);
    h.runFrames(3, ui());
    const ChatThreadBubble failed = lastChatThreadFrame().bubbles[1];
    ASSERT_TRUE(failed.retryShown);
    EXPECT_EQ(failed.mark, "failed");
    h.click(centre(failed.retryMin, failed.retryMax), ui());

    ASSERT_EQ(scene.sent.size(), 1u);
    EXPECT_EQ(scene.sent[0].cid, "demo-1");
    EXPECT_EQ(scene.sent[0].text, "nice - this is end-to-end encrypted over shielded memos");
    const auto messages = scene.conversation();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].delivery, ChatDeliveryState::Failed);
    EXPECT_EQ(messages[3].delivery, ChatDeliveryState::Sending);
    EXPECT_EQ(messages[3].body, messages[1].body);
    h.runFrames(2, ui());
    EXPECT_EQ(lastChatThreadFrame().bubbles.size(), 4u);
}

// A failed outgoing contact request is retried to the peer address stored on the message, with the
// same body.
TEST_F(ChatThreadTest, RetryOfAContactRequestSendsARequestAgain) {
    chat::ChatMessage m;
    m.direction = ChatDirection::Outgoing;
    m.kind = chat::ChatMemoKind::Cont;
    m.txid = "req1";
    m.cid = "demo-1";
    m.peerAddress = "zs1demoalice";
    m.body = "hello, add me";
    m.timestamp = 1751286600;
    m.delivery = ChatDeliveryState::Failed;
    scene.app.chat.context.messages.add(m);
    h.runFrames(3, ui());
    const ChatThreadBubble b = lastChatThreadFrame().bubbles.back();
    ASSERT_TRUE(b.retryShown);
    EXPECT_NE(b.header.find("[contact request]"), std::string::npos);
    h.click(centre(b.retryMin, b.retryMax), ui());
    ASSERT_EQ(scene.sent.size(), 1u);
    EXPECT_EQ(scene.sent[0].peerAddress, "zs1demoalice");
    EXPECT_EQ(scene.sent[0].text, "hello, add me");
}

TEST_F(ChatThreadTest, DragAcrossTwoWrappedLinesCopiesExactlyTheSelection) {
    const std::string body =
        "Selections run by byte positions on character starts, so a copy never splits a character like é or ü; "
        "this sentence is long enough to wrap onto a second and a third line inside one bubble.";
    scene.addMessage("long", ChatDirection::Incoming, body, 1751286100);
    h.runFrames(3, ui());
    const ChatThreadBubble b = lastChatThreadFrame().bubbles.back();
    ImFont* font = nullptr;
    std::vector<ChatBodyLine> lines;
    // The lines are wrapped inside a frame using the bubble's own text size, wrap width and
    // paragraph gap, so they match the lines that were drawn.
    h.runFrame([&] {
        scene.draw(h.displaySize());
        font = ImGui::GetIO().Fonts->Fonts[0];
        lines = wrapChatBodyLines(font, b.textSize, body, b.wrapWidth, b.paragraphGap);
    });
    ASSERT_GE(lines.size(), 2u);
    auto width = [&](std::size_t from, std::size_t to) {
        return font->CalcTextSizeA(b.textSize, FLT_MAX, 0.0f, body.data() + from, body.data() + to).x;
    };
    // From the middle of the first line to the middle of the second.
    const std::size_t fromByte = (lines[0].start + lines[0].end) / 2;
    const std::size_t toByte = lines[1].start + (lines[1].end - lines[1].start) / 3;
    const ImVec2 down(b.textOrigin.x + width(lines[0].start, fromByte) + 0.5f,
                      b.textOrigin.y + lines[0].y + b.textSize * 0.5f);
    const ImVec2 up(b.textOrigin.x + width(lines[1].start, toByte) + 0.5f,
                    b.textOrigin.y + lines[1].y + b.textSize * 0.5f);
    h.moveMouse(down, ui());
    h.mouseDown(0, ui());
    h.moveMouse(up, ui());
    h.mouseUp(0, ui());

    const ChatPageState& st = scene.state;
    EXPECT_EQ(st.selectionCid, "demo-1");
    EXPECT_EQ(st.selectionMessage, 3);
    EXPECT_FALSE(st.selectionDragging);
    const auto lo = static_cast<std::size_t>(std::min(st.selectionAnchor, st.selectionCaret));
    const auto hi = static_cast<std::size_t>(std::max(st.selectionAnchor, st.selectionCaret));
    EXPECT_GE(lo, lines[0].start);
    EXPECT_LT(lo, lines[0].end);
    EXPECT_GE(hi, lines[1].start);
    EXPECT_LE(hi, lines[1].end);
    // Selection ends snap to character starts, so each end may sit one byte away from the byte
    // aimed at.
    EXPECT_NEAR(static_cast<double>(lo), static_cast<double>(fromByte), 1.0);
    EXPECT_NEAR(static_cast<double>(hi), static_cast<double>(toByte), 1.0);

    const ChatThreadFrame& f = lastChatThreadFrame();
    ASSERT_TRUE(f.copyShown);
    // The clipboard is emptied first so that the check cannot pass on stale content.
    ImGui::SetClipboardText("");
    h.click(centre(f.copyMin, f.copyMax), ui());
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), body.substr(lo, hi - lo));
    EXPECT_EQ(scene.state.selectionMessage, 3);  // the copy click kept it

    // A click on empty thread space clears it.
    const ChatThreadBubble first = lastChatThreadFrame().bubbles.front();
    // A point 200 px to the right of the first bubble, near its top, is empty thread space.
    h.click(ImVec2(first.max.x + 200.0f, first.min.y + 2.0f), ui());
    EXPECT_EQ(scene.state.selectionMessage, -1);
    EXPECT_TRUE(scene.state.selectionCid.empty());
}

TEST_F(ChatThreadTest, RightClickMenuCopiesTheWholeBody) {
    h.runFrames(3, ui());
    const ChatThreadBubble b = lastChatThreadFrame().bubbles[2];
    // Button 1 is a right click; it opens the bubble's popup, whose first item is clicked 8 px in
    // from the padding, half a font height down.
    h.click(centre(b.min, b.max), ui(), 1);
    ImGuiWindow* menu = test::drawnWindow("##Popup_");
    ASSERT_NE(menu, nullptr);
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    ImGui::SetClipboardText("");
    h.click(ImVec2(menu->Pos.x + padding.x + 8.0f, menu->Pos.y + padding.y + ImGui::GetFontSize() * 0.5f), ui());
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), "and it survives the daemon's output shuffle now");
}

TEST_F(ChatThreadTest, BodyWithTheCoinTokenCannotBeSelected) {
    scene.addMessage("coin", ChatDirection::Incoming, "paid :qrvx:", 1751286100);
    h.runFrames(3, ui());
    const ChatThreadBubble b = lastChatThreadFrame().bubbles.back();
    // A body holding the coin token is drawn as rich text, and a click on it starts no selection.
    EXPECT_TRUE(b.rich);
    h.click(centre(b.min, b.max), ui());
    EXPECT_EQ(scene.state.selectionMessage, -1);
}

// Forty messages 400 s apart each form a group of their own. Three wheel notches over a bubble
// near the end unstick the view and show Latest, parking it at least 4 px above the bottom.
TEST_F(ChatThreadTest, WheelUpShowsLatestNewMessagesStayPutLatestSticksAgain) {
    for (int i = 0; i < 40; ++i)
        scene.addMessage("m" + std::to_string(i), i % 2 ? ChatDirection::Outgoing : ChatDirection::Incoming,
                         "message number " + std::to_string(i), 1751286100 + 400 * i);
    h.runFrames(6, ui());
    ASSERT_GT(lastChatThreadFrame().scrollMaxY, 0.0f);
    EXPECT_NEAR(lastChatThreadFrame().scrollY, lastChatThreadFrame().scrollMaxY, 1.0f);
    EXPECT_FALSE(lastChatThreadFrame().latestShown);

    const ChatThreadBubble mid = lastChatThreadFrame().bubbles[lastChatThreadFrame().bubbles.size() - 2];
    h.moveMouse(centre(mid.min, mid.max), ui());
    h.wheel(3.0f, ui());
    h.runFrames(40, ui());
    EXPECT_FALSE(scene.state.stickToBottom);
    ASSERT_TRUE(lastChatThreadFrame().latestShown);
    const float parked = lastChatThreadFrame().scrollY;
    EXPECT_LT(parked, lastChatThreadFrame().scrollMaxY - 4.0f);

    scene.addMessage("new", ChatDirection::Incoming, "a new message arrives", 1751286100 + 400 * 41);
    h.runFrames(10, ui());
    // While the view is parked, a new message must not move it at all, so the scroll is compared
    // exactly.
    EXPECT_FLOAT_EQ(lastChatThreadFrame().scrollY, parked);
    ASSERT_TRUE(lastChatThreadFrame().latestShown);

    const ChatThreadFrame& f = lastChatThreadFrame();
    // Clicking Latest makes the view stick again, and the next message is followed to the bottom.
    h.click(centre(f.latestMin, f.latestMax), ui());
    h.runFrames(10, ui());
    EXPECT_TRUE(scene.state.stickToBottom);
    EXPECT_FALSE(lastChatThreadFrame().latestShown);
    EXPECT_NEAR(lastChatThreadFrame().scrollY, lastChatThreadFrame().scrollMaxY, 1.0f);

    scene.addMessage("newer", ChatDirection::Incoming, "and another, followed", 1751286100 + 400 * 42);
    h.runFrames(6, ui());
    EXPECT_NEAR(lastChatThreadFrame().scrollY, lastChatThreadFrame().scrollMaxY, 1.0f);
}

TEST_F(ChatThreadTest, EnterSendsOneMessageAndClearsTheField) {
    h.runFrames(3, ui());
    focusField();
    h.typeText("hello there", ui());
    EXPECT_EQ(composed(), "hello there");
    EXPECT_TRUE(lastChatComposeFrame().sendEnabled);
    h.pressKey(ImGuiKey_Enter, ui());
    ASSERT_EQ(scene.sent.size(), 1u);
    EXPECT_EQ(scene.sent[0].text, "hello there");
    EXPECT_EQ(composed(), "");
    // Every byte of the buffer is cleared, not only the first, so no part of the sent text is left
    // behind the terminator.
    EXPECT_TRUE(std::all_of(std::begin(scene.state.composeText), std::end(scene.state.composeText),
                            [](char c) { return c == 0; }));
    EXPECT_LE(scene.state.composeCursor, 0);  // the end of the empty text
    EXPECT_EQ(scene.conversation().back().body, "hello there");

    // An empty field sends nothing; the field has the keys again.
    h.pressKey(ImGuiKey_Enter, ui());
    EXPECT_EQ(scene.sent.size(), 1u);
    h.typeText("again", ui());
    EXPECT_EQ(composed(), "again");
}

TEST_F(ChatThreadTest, ShiftEnterBreaksTheLineAndTheFieldGrows) {
    h.runFrames(3, ui());
    const float oneLine = scene.state.composeHeight;
    focusField();
    h.typeText("first", ui());
    // Shift+Enter, Shift+KeypadEnter and Ctrl+Enter each insert a line feed. After thirty frames
    // the animation has settled on four lines: one line plus three font heights.
    h.pressKey(ImGuiKey_Enter, ui(), ImGuiMod_Shift);
    h.typeText("second", ui());
    EXPECT_EQ(composed(), "first\nsecond");
    EXPECT_TRUE(scene.sent.empty());
    h.pressKey(ImGuiKey_KeypadEnter, ui(), ImGuiMod_Shift);
    EXPECT_EQ(composed(), "first\nsecond\n");
    h.typeText("third", ui());
    h.pressKey(ImGuiKey_Enter, ui(), ImGuiMod_Ctrl);  // Ctrl+Enter breaks the line too
    EXPECT_EQ(composed(), "first\nsecond\nthird\n");
    EXPECT_TRUE(scene.sent.empty());
    h.runFrames(30, ui());
    EXPECT_FLOAT_EQ(scene.state.composeHeight, oneLine + 3.0f * ImGui::GetFontSize());
}

TEST_F(ChatThreadTest, WithEnterSendsOffEnterBreaksTheLine) {
    // With the setting off, a plain Enter breaks the line and only the Send button sends.
    scene.app.settings->chat_enter_sends = false;
    h.runFrames(3, ui());
    focusField();
    h.typeText("one", ui());
    h.pressKey(ImGuiKey_Enter, ui());
    h.typeText("two", ui());
    EXPECT_EQ(composed(), "one\ntwo");
    EXPECT_TRUE(scene.sent.empty());
    h.click(centre(lastChatComposeFrame().sendMin, lastChatComposeFrame().sendMax), ui());
    ASSERT_EQ(scene.sent.size(), 1u);
    EXPECT_EQ(scene.sent[0].text, "one\ntwo");
    h.runFrame(ui());
    EXPECT_EQ(composed(), "");  // nothing of the sent text comes back
    // The frame after sending consumes the scroll request and lands at the bottom.
    EXPECT_EQ(scene.state.scrollRequestCid, "");  // taken by the thread's scroll
    EXPECT_NEAR(lastChatThreadFrame().scrollY, lastChatThreadFrame().scrollMaxY, 1.0f);
}

TEST_F(ChatThreadTest, AtTheLimitShiftEnterAndTypingAddNothing) {
    // The 236-byte text fills the limit, so the ring shows the error colour and neither a line
    // feed nor a typed byte is added.
    const std::string full(236, 'x');
    full.copy(scene.state.composeText, full.size());
    h.runFrames(3, ui());
    EXPECT_EQ(lastChatComposeFrame().ringColour, GetColorScheme().error);
    focusField();
    h.pressKey(ImGuiKey_Enter, ui(), ImGuiMod_Shift);
    h.typeText("y", ui());
    EXPECT_EQ(composed(), full);
    EXPECT_TRUE(scene.sent.empty());
}

TEST_F(ChatThreadTest, WithoutThePeersKeyTheWaitingHintStandsInForTheField) {
    // Without the peer's key, the waiting hint takes the field's place.
    scene.target.peerKey.clear();
    h.runFrames(3, ui());
    EXPECT_TRUE(lastChatComposeFrame().waitingHint);
    EXPECT_FALSE(lastChatComposeFrame().fieldShown);
}

TEST_F(ChatThreadTest, EmojiPickerInsertsAtTheCursorAndSearches) {
    h.runFrames(3, ui());
    focusField();
    h.typeText("gm", ui());
    h.click(centre(lastChatComposeFrame().toggleMin, lastChatComposeFrame().toggleMax), ui());
    ASSERT_TRUE(scene.state.emojiPickerOpen);
    h.runFrames(2, ui());
    const ChatEmojiPickerFrame& p = lastChatEmojiPickerFrame();
    EXPECT_TRUE(p.coinShown);
    EXPECT_EQ(p.shown.size(), kChatEmojiCount);
    EXPECT_GT(p.columns, 1);

    // Tile 0 is the coin and tile 1 the table's first entry. Each goes in at the cursor with a
    // space after the word or token before it.
    h.click(p.tileCentres[0], ui());  // the coin tile
    EXPECT_EQ(composed(), "gm :qrvx:");
    h.click(lastChatEmojiPickerFrame().tileCentres[1], ui());  // U+1F600 right after the token
    EXPECT_EQ(composed(), "gm :qrvx: \U0001F600");

    // The search buffer is written directly and takes effect over the next two frames.
    std::strcpy(scene.state.emojiSearch, "lune");
    h.runFrames(2, ui());
    EXPECT_TRUE(lastChatEmojiPickerFrame().coinShown);
    // shown holds const char* pointers and the vector comparison compares pointers, so the picker
    // must list the table's own strings. The coin is reported through coinShown, not in shown.
    EXPECT_EQ(lastChatEmojiPickerFrame().shown,
              (std::vector<const char*>{chatEmojiTable()[92].emoji, chatEmojiTable()[93].emoji,
                                        chatEmojiTable()[98].emoji}));

    // Sending closes the picker and empties its search.
    h.click(centre(lastChatComposeFrame().sendMin, lastChatComposeFrame().sendMax), ui());
    ASSERT_EQ(scene.sent.size(), 1u);
    EXPECT_EQ(scene.sent[0].text, "gm :qrvx: \U0001F600");
    EXPECT_FALSE(scene.state.emojiPickerOpen);
    EXPECT_EQ(scene.state.emojiSearch[0], '\0');
}

}  // namespace
}  // namespace quorvex::ui
