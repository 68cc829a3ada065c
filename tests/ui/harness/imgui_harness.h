#pragma once
// A headless Dear ImGui for tests: its own context, a font atlas built on the
// CPU (texture requests are acknowledged without a GPU), a fixed display size
// and frame time, and helpers that drive frames and input.
//
//   quorvex::test::ImGuiHarness h;                 // 1280 x 720, 60 fps
//   bool pressed = false;
//   auto ui = [&] {
//       ImGui::Begin("w");
//       pressed |= ImGui::Button("OK");
//       h.markLastItem("ok");
//       ImGui::End();
//   };
//   h.runFrame(ui);
//   h.click(h.itemCenter("ok"), ui);
//
// Input follows ImGui's event queue: every helper queues events and runs the
// frames needed for them to take effect. A misuse ImGui reports fails the
// test (see ImGuiHarnessOptions::failOnToolkitErrors).
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui.h>

struct ImGuiWindow;

namespace quorvex::test {

// The middle of a rectangle: where a test clicks an item.
inline ImVec2 centreOf(const ImVec2& min, const ImVec2& max) {
    return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
}


struct ImGuiHarnessOptions {
    ImVec2 displaySize{1280.0f, 720.0f};
    float deltaTime = 1.0f / 60.0f;
    // Load ImGui's built-in font into the atlas.
    bool defaultFont = true;
    // Every misuse ImGui reports (the red box of the shipped build) fails
    // the running test; a test that provokes one on purpose turns this off
    // and reads toolkitErrors().
    bool failOnToolkitErrors = true;
};

// Screen rectangle of a marked item.
struct ItemRect {
    ImVec2 min;
    ImVec2 max;
};

// The window whose name holds part and that was drawn in the latest frame
// of the current context; null when none was.
ImGuiWindow* drawnWindow(const char* part);

// The text drawn in a rendered frame (by default the current context's
// latest), read back from its glyph quads (ImGui::Text and draw-list AddText
// alike): one entry per run of glyphs on one baseline, in draw order, in
// UTF-8. A gap wider than the glyphs' own advance becomes one space. Run a
// frame or two first so that every glyph is baked; glyphs cut by a clip
// rectangle are left out, so only what reached the screen counts.
std::vector<std::string> drawnTextRuns(const ImDrawData* data = ImGui::GetDrawData());
// The same runs with the screen rectangle their glyphs cover.
struct DrawnTextBox {
    std::string text;
    ImVec2 min;
    ImVec2 max;
};
std::vector<DrawnTextBox> drawnTextBoxes(const ImDrawData* data = ImGui::GetDrawData());
// The same text as one string without blanks (blanks draw nothing).
std::string drawnText(const ImDrawData* data);
// The text, its spaces left out, is part of what the frame drew.
bool textDrawn(const ImDrawData* data, const std::string& text);

class ImGuiHarness {
public:
    using Ui = std::function<void()>;

    explicit ImGuiHarness(ImGuiHarnessOptions options = {});
    ~ImGuiHarness();
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    ImGuiContext* context() const { return context_; }
    ImGuiIO& io();

    void setDisplaySize(ImVec2 size) { options_.displaySize = size; }
    ImVec2 displaySize() const { return options_.displaySize; }
    void setDeltaTime(float seconds) { options_.deltaTime = seconds; }

    // One frame: NewFrame, ui (may be empty), Render, texture requests served.
    void runFrame(const Ui& ui = {});
    void runFrames(int count, const Ui& ui = {});
    // The split form, for tests that need to look inside a frame.
    void beginFrame();
    void endFrame();
    bool inFrame() const { return inFrame_; }

    // Input. Each runs frames with ui until ImGui has seen the events.
    void moveMouse(ImVec2 pos, const Ui& ui = {});
    void mouseDown(int button = 0, const Ui& ui = {});
    void mouseUp(int button = 0, const Ui& ui = {});
    // Move there, press and release: a click that ImGui buttons report.
    void click(ImVec2 pos, const Ui& ui, int button = 0);
    void doubleClick(ImVec2 pos, const Ui& ui);
    void wheel(float dy, const Ui& ui = {});
    // UTF-8 text into the focused text field.
    void typeText(const std::string& utf8, const Ui& ui = {});
    // A key press and release with optional modifiers (ImGuiMod_Ctrl, ...).
    void pressKey(ImGuiKey key, const Ui& ui = {}, ImGuiKeyChord mods = 0);

    // Call inside ui right after a widget to remember its rectangle under a
    // name; the rectangle of the latest frame that marked it is kept.
    void markLastItem(const std::string& name);
    bool itemRect(const std::string& name, ImVec2& min, ImVec2& max) const;
    // Centre of a marked item; (-1, -1) when nothing was marked by that name.
    ImVec2 itemCenter(const std::string& name) const;

    int frameCount() const { return frames_; }
    // ImGui's misuse reports so far, as "In window '<name>': <message>".
    const std::vector<std::string>& toolkitErrors() const { return toolkitErrors_; }
    ImDrawData* drawData() const;
    // Number of textures the renderer was asked to create so far.
    int texturesCreated() const { return texturesCreated_; }

private:
    void serveTextureRequests();

    ImGuiHarnessOptions options_;
    ImGuiContext* context_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    bool inFrame_ = false;
    int frames_ = 0;
    int texturesCreated_ = 0;
    int nextTextureId_ = 1;
    std::unordered_map<std::string, ItemRect> items_;
    std::vector<std::string> toolkitErrors_;
};

}  // namespace quorvex::test
