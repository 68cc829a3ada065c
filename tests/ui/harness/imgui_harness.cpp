/*
 * Drives Dear ImGui without a window or GPU so tests can run UI code frame by frame. The harness
 * owns its own context and makes it current before each ImGui call. beginFrame and endFrame must
 * alternate, guarded by inFrame_, and endFrame answers the atlas texture requests in place of a
 * renderer. Input helpers queue an event, then run one or more frames so the UI callback sees it.
 * The free functions at the end read text back out of draw data by matching vertex UVs to baked
 * glyphs.
 */
#include "harness/imgui_harness.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "ui/widgets/toolkit_errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <stdexcept>
#include <utility>

namespace quorvex::test {

// The context current before construction is kept in previous_ and made current again by the
// destructor.
ImGuiHarness::ImGuiHarness(ImGuiHarnessOptions options) : options_(options) {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // never read or write imgui.ini from a test
    io.LogFilename = nullptr;
    io.BackendPlatformName = "quorvex_headless";
    io.BackendRendererName = "quorvex_headless";
    // The atlas is built on the CPU; serveTextureRequests stands in for the
    // GPU upload, so glyphs of any size can be baked on demand as in the app.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    // Display size and delta time are also reapplied by each beginFrame, overwriting any change
    // made through io() between frames.
    io.DisplaySize = options_.displaySize;
    io.DeltaTime = options_.deltaTime;
    if (options_.defaultFont) io.Fonts->AddFontDefault();
    // Each toolkit error report is kept in toolkitErrors_; it also fails the test only when
    // failOnToolkitErrors is set. The callback captures this, so the destructor unroutes it before
    // the context goes away.
    ui::routeToolkitErrors(context_, [this](const char* window, const char* message) {
        std::string report = std::string("In window '") + window + "': " + message;
        if (options_.failOnToolkitErrors) ADD_FAILURE() << "ImGui reports a misuse: " << report;
        toolkitErrors_.push_back(std::move(report));
    });
}

ImGuiHarness::~ImGuiHarness() {
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    // An open frame is ended first so the context is not destroyed mid-frame.
    if (inFrame_) ImGui::EndFrame();
    ui::routeToolkitErrors(context_, {});
    ImGui::DestroyContext(context_);
    // Leaves no current context rather than one pointing at the destroyed context.
    ImGui::SetCurrentContext(previous_ != context_ ? previous_ : nullptr);
}

// Makes this harness's context current before returning its IO, so the events land in the right
// context when several contexts exist.
ImGuiIO& ImGuiHarness::io() {
    ImGui::SetCurrentContext(context_);
    return ImGui::GetIO();
}

void ImGuiHarness::beginFrame() {
    if (inFrame_) throw std::logic_error("ImGuiHarness: frame already open");
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = options_.displaySize;
    io.DeltaTime = options_.deltaTime;
    ImGui::NewFrame();
    inFrame_ = true;
}

void ImGuiHarness::endFrame() {
    if (!inFrame_) throw std::logic_error("ImGuiHarness: no frame open");
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
    // Runs after Render, so textures requested during this frame are marked ready before the next
    // one starts.
    serveTextureRequests();
    inFrame_ = false;
    ++frames_;
}

// A null ui callback still runs an empty frame.
void ImGuiHarness::runFrame(const Ui& ui) {
    beginFrame();
    if (ui) ui();
    endFrame();
}

void ImGuiHarness::runFrames(int count, const Ui& ui) {
    for (int i = 0; i < count; ++i) runFrame(ui);
}

void ImGuiHarness::serveTextureRequests() {
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
        switch (tex->Status) {
        case ImTextureStatus_WantCreate:
            // Each created texture gets the next counter value as its id; no pixels are uploaded
            // anywhere.
            tex->SetTexID(static_cast<ImTextureID>(static_cast<std::intptr_t>(nextTextureId_++)));
            tex->SetStatus(ImTextureStatus_OK);
            ++texturesCreated_;
            break;
        case ImTextureStatus_WantUpdates:
            tex->SetStatus(ImTextureStatus_OK);
            break;
        case ImTextureStatus_WantDestroy:
            tex->SetTexID(ImTextureID_Invalid);
            tex->SetStatus(ImTextureStatus_Destroyed);
            break;
        default:
            break;
        }
    }
}

ImDrawData* ImGuiHarness::drawData() const {
    ImGui::SetCurrentContext(context_);
    return ImGui::GetDrawData();
}

void ImGuiHarness::moveMouse(ImVec2 pos, const Ui& ui) {
    io().AddMousePosEvent(pos.x, pos.y);
    runFrame(ui);
}

// One frame per event, so the UI sees the position before the press and the press before the
// release.
void ImGuiHarness::mouseDown(int button, const Ui& ui) {
    io().AddMouseButtonEvent(button, true);
    runFrame(ui);
}

void ImGuiHarness::mouseUp(int button, const Ui& ui) {
    io().AddMouseButtonEvent(button, false);
    runFrame(ui);
}

void ImGuiHarness::click(ImVec2 pos, const Ui& ui, int button) {
    moveMouse(pos, ui);
    mouseDown(button, ui);
    mouseUp(button, ui);
}

// Five frames: a move, then two press-release pairs.
void ImGuiHarness::doubleClick(ImVec2 pos, const Ui& ui) {
    moveMouse(pos, ui);
    for (int i = 0; i < 2; ++i) {
        mouseDown(0, ui);
        mouseUp(0, ui);
    }
}

void ImGuiHarness::wheel(float dy, const Ui& ui) {
    io().AddMouseWheelEvent(0.0f, dy);
    runFrame(ui);
}

// utf8.size() counts bytes, so "ab" runs 3 frames and multibyte characters get extra frames.
void ImGuiHarness::typeText(const std::string& utf8, const Ui& ui) {
    io().AddInputCharactersUTF8(utf8.c_str());
    // Characters arrive over as many frames as the queue trickles them.
    runFrames(static_cast<int>(utf8.size()) + 1, ui);
}

// Modifiers go down before the key and are held for one frame with it. After they are released,
// two more frames let the UI see the release. Example: Ctrl+S runs 3 frames in all.
void ImGuiHarness::pressKey(ImGuiKey key, const Ui& ui, ImGuiKeyChord mods) {
    ImGuiIO& io = this->io();
    const bool ctrl = (mods & ImGuiMod_Ctrl) != 0;
    const bool shift = (mods & ImGuiMod_Shift) != 0;
    const bool alt = (mods & ImGuiMod_Alt) != 0;
    const bool super = (mods & ImGuiMod_Super) != 0;
    if (ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, true);
    if (shift) io.AddKeyEvent(ImGuiMod_Shift, true);
    if (alt) io.AddKeyEvent(ImGuiMod_Alt, true);
    if (super) io.AddKeyEvent(ImGuiMod_Super, true);
    io.AddKeyEvent(key, true);
    runFrame(ui);
    io.AddKeyEvent(key, false);
    if (ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, false);
    if (shift) io.AddKeyEvent(ImGuiMod_Shift, false);
    if (alt) io.AddKeyEvent(ImGuiMod_Alt, false);
    if (super) io.AddKeyEvent(ImGuiMod_Super, false);
    runFrames(2, ui);
}

// Must run inside the ui callback right after the item is submitted; a repeated name overwrites
// the earlier rect.
void ImGuiHarness::markLastItem(const std::string& name) {
    ImGui::SetCurrentContext(context_);
    items_[name] = ItemRect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

bool ImGuiHarness::itemRect(const std::string& name, ImVec2& min, ImVec2& max) const {
    auto it = items_.find(name);
    if (it == items_.end()) return false;
    min = it->second.min;
    max = it->second.max;
    return true;
}

// An unknown name gives (-1, -1). Example: min (10, 20) and max (30, 40) give (20, 30).
ImVec2 ImGuiHarness::itemCenter(const std::string& name) const {
    ImVec2 min, max;
    if (!itemRect(name, min, max)) return ImVec2(-1.0f, -1.0f);
    return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
}

namespace {

// Standard UTF-8 encoding, one to four bytes; example: 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, unsigned int c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Only space, tab and newline are removed, so comparisons ignore where runs split and where blanks
// were inferred.
std::string withoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') out.push_back(c);
    }
    return out;
}

}  // namespace

// Indexes every live baked glyph by its top-left UV, then scans each draw list for quads whose
// first vertex has a known corner. Each match contributes one glyph, with its scale and origin
// recovered from the drawn width. Uses the current context's atlas, so the harness context must be
// current. Example: 13 px font at scale 1, pen ends at 50. An origin at 54 (gap 4) adds a space;
// at 80 (gap 30, over 26) it starts a new run.
std::vector<DrawnTextBox> drawnTextBoxes(const ImDrawData* data) {
    // Every baked glyph, with its font's size, by the corner of its place in the atlas.
    struct Baked {
        const ImFontGlyph* glyph;
        float fontSize;
    };
    std::map<std::pair<float, float>, Baked> byCorner;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas && atlas->Builder) {
        ImStableVector<ImFontBaked, 32>& pool = atlas->Builder->BakedPool;
        for (int i = 0; i < pool.Size; ++i) {
            if (pool[i].WantDestroy) continue;
            for (const ImFontGlyph& g : pool[i].Glyphs) {
                // Invisible or zero-width glyphs draw no quad; when two glyphs share a corner, the
                // first found is kept.
                if (g.Visible && g.U1 != g.U0) byCorner.emplace(std::make_pair(g.U0, g.V0), Baked{&g, pool[i].Size});
            }
        }
    }
    std::vector<DrawnTextBox> runs;
    if (!data) return runs;
    for (const ImDrawList* list : data->CmdLists) {
        const ImVector<ImDrawVert>& v = list->VtxBuffer;
        bool open = false;
        float penX = 0.0f, baseY = 0.0f, fontPx = 0.0f;
        // The bound leaves room for all four vertices of a quad.
        for (int i = 0; i + 3 < v.Size; ++i) {
            const auto it = byCorner.find(std::make_pair(v[i].uv.x, v[i].uv.y));
            if (it == byCorner.end()) continue;
            const ImFontGlyph& g = *it->second.glyph;
            // The third vertex of the quad must carry the glyph's opposite UV corner; a zero glyph
            // width is rejected before the division below.
            if (v[i + 2].uv.x != g.U1 || v[i + 2].uv.y != g.V1 || g.X1 == g.X0) continue;
            const float scale = (v[i + 2].pos.x - v[i].pos.x) / (g.X1 - g.X0);
            const float originX = v[i].pos.x - g.X0 * scale;
            const float originY = v[i].pos.y - g.Y0 * scale;
            const bool sameLine = open && std::fabs(originY - baseY) < 0.5f;
            const float gap = originX - penX;
            const ImVec2 min = v[i].pos, max = v[i + 2].pos;
            if (sameLine && gap > 0.5f && gap < 2.0f * fontPx) {
                runs.back().text += ' ';  // a blank draws nothing: only its advance shows
            } else if (!sameLine || std::fabs(gap) > 0.5f) {
                runs.push_back(DrawnTextBox{{}, min, max});
            }
            DrawnTextBox& run = runs.back();
            appendUtf8(run.text, g.Codepoint);
            run.min = ImVec2(std::min(run.min.x, min.x), std::min(run.min.y, min.y));
            run.max = ImVec2(std::max(run.max.x, max.x), std::max(run.max.y, max.y));
            open = true;
            penX = originX + g.AdvanceX * scale;
            baseY = originY;
            fontPx = it->second.fontSize * scale;
            // Together with the loop's increment this skips the whole four-vertex quad.
            i += 3;
        }
    }
    return runs;
}

std::vector<std::string> drawnTextRuns(const ImDrawData* data) {
    std::vector<std::string> runs;
    for (DrawnTextBox& box : drawnTextBoxes(data)) runs.push_back(std::move(box.text));
    return runs;
}

std::string drawnText(const ImDrawData* data) {
    std::string out;
    // Runs are joined with all blanks removed, so text split across runs still matches.
    for (const std::string& run : drawnTextRuns(data)) out += withoutSpaces(run);
    return out;
}

bool textDrawn(const ImDrawData* data, const std::string& text) {
    // Blanks are stripped on both sides, so "Send all" matches "Send" and "all" drawn as separate
    // runs.
    return drawnText(data).find(withoutSpaces(text)) != std::string::npos;
}

// Returns the first window, in context order, whose name contains part and that was active in the
// current frame, or null if none was; reads the current context through GImGui.
ImGuiWindow* drawnWindow(const char* part) {
    for (ImGuiWindow* w : GImGui->Windows) {
        if (std::strstr(w->Name, part) && w->LastFrameActive == ImGui::GetFrameCount()) return w;
    }
    return nullptr;
}

}  // namespace quorvex::test
