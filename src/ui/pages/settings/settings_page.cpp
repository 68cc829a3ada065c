// The settings page's frame: edit copy upkeep, tab pills, the scrolling body
// with its edge fade, the active tab, then the confirmation dialogs.
#include "ui/pages/settings/settings_page.h"

#include <algorithm>
#include <vector>

#include "app/app.h"
#include "app/main_window_rules.h"
#include "ui/pages/chat/chat_settings_panel.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/settings_page_rules.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/scroll_fade.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

namespace rules = settings_rules;

// Schema section that every schemaSize lookup reads; the values it returns are unscaled.
constexpr const char* kSection = "components.settings-page";

// The id is an ImGui label whose leading "##" hides it, so only the translated labelKey text is
// drawn on the pill.
struct TabPill {
    const char* id;
    const char* labelKey;
};

// The order here must match the switch in drawActiveTab: st.activeTab indexes both, so index 3 is
// the node tab in each.
constexpr TabPill kTabs[kSettingsTabCount] = {
    {"##stabA", "grpa_tab_appearance"},    {"##stabW", "grpa_tab_wallet"}, {"##stabB", "grpa_tab_backup_data"},
    {"##stabN", "grpa_tab_node_security"}, {"##stabE", "grpa_tab_explorer"}, {"##stabC", "grpa_tab_chat"},
    {"##stabT", "grpa_tab_about"},
};

// One record for the process, rewritten each frame by drawTabBar and drawBody and read through
// settingsPageLayout.
SettingsPageLayout& layoutRecord() {
    static SettingsPageLayout r;
    return r;
}

// Callers multiply the result by dp themselves.
float schemaSize(const char* key) { return UISchema::instance().get(kSection, key).size; }

// Sets the effect switches for the frame and clears them again, so nothing
// points at an App between frames.
struct EffectsForFrame {
    explicit EffectsForFrame(const AppEffectsControl* fx) { setSettingsPageEffects(fx); }
    ~EffectsForFrame() { setSettingsPageEffects(nullptr); }
    // Copying is blocked because a copy's destructor would clear the effect switches while the
    // original still expects them set.
    EffectsForFrame(const EffectsForFrame&) = delete;
    EffectsForFrame& operator=(const EffectsForFrame&) = delete;
};

// Each pill is its label width plus 26dp wide and the tallest label plus 14dp high; layoutPills
// wraps them into rows with a 6dp gap, and the cursor ends 12dp below a divider under the whole
// block.
void drawTabBar(SettingsPageState& st, float dp) {
    SettingsPageLayout& rec = layoutRecord();
    const ColorScheme& cs = GetColorScheme();
    ImFont* font = Typography::instance().getFont(TypeStyle::Body2);
    const float fontSize = FontDrawSize(font);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    std::vector<float> widths;
    const char* labels[kSettingsTabCount];
    float labelHeight = 0.0f;
    for (int i = 0; i < kSettingsTabCount; ++i) {
        labels[i] = util::tr(kTabs[i].labelKey);
        const ImVec2 size = CalcTextSizeIn(font, labels[i]);
        labelHeight = std::max(labelHeight, size.y);
        widths.push_back(size.x + 26.0f * dp);
    }
    const float pillHeight = labelHeight + 14.0f * dp;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // bar.places holds each pill's offset from origin, and bar.height is the height of all rows
    // together.
    const rules::PillBar bar = rules::layoutPills(widths, pillHeight, ImGui::GetContentRegionAvail().x, 6.0f * dp);

    for (int i = 0; i < kSettingsTabCount; ++i) {
        const ImVec2 min(origin.x + bar.places[static_cast<std::size_t>(i)].x,
                         origin.y + bar.places[static_cast<std::size_t>(i)].y);
        const ImVec2 max(min.x + widths[static_cast<std::size_t>(i)], min.y + pillHeight);
        ImGui::SetCursorScreenPos(min);
        // A click updates activeTab before the highlight test below, so the new tab is lit in the
        // same frame it is chosen.
        if (ImGui::InvisibleButton(kTabs[i].id, ImVec2(max.x - min.x, max.y - min.y))) st.activeTab = i;
        const bool hovered = ImGui::IsItemHovered();
        const bool active = st.activeTab == i;
        // The active pill gets a primary tint at alpha 0x22, a hovered one a faint white wash, and
        // any other pill no background.
        if (active)
            dl->AddRectFilled(min, max, withAlphaByte(cs.primary, 0x22), 8.0f * dp);
        else if (hovered)
            dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 0x0c), 8.0f * dp);
        const ImVec2 text = CalcTextSizeIn(font, labels[i]);
        // Centres the label: a 100px pill with a 74px label puts the text 13px in from the left.
        dl->AddText(font, fontSize,
                    ImVec2(min.x + (max.x - min.x - text.x) * 0.5f, min.y + (max.y - min.y - text.y) * 0.5f),
                    active ? cs.onSurface : cs.onSurfaceMedium, labels[i]);
        rec.pillMin[i] = min;
        rec.pillMax[i] = max;
    }
    // Saved along with each pill's rectangle so other code can read the bar's shape after the
    // frame.
    rec.pillRows = bar.rows;

    const float width = ImGui::GetContentRegionAvail().x;
    // The divider sits 5dp below the last row of pills; its y is recorded as well.
    const float lineY = origin.y + bar.height + 5.0f * dp;
    dl->AddLine(ImVec2(origin.x, lineY), ImVec2(origin.x + width, lineY), cs.divider, 1.0f);
    rec.dividerY = lineY;
    ImGui::SetCursorScreenPos(ImVec2(origin.x, lineY + 12.0f * dp));
}

// An activeTab outside 0..6 draws no tab content.
void drawActiveTab(App* app, SettingsPageState& st) {
    switch (st.activeTab) {
        case 0: renderSettingsAppearanceTab(app, st); break;
        case 1: renderSettingsWalletTab(app, st); break;
        case 2: renderSettingsBackupTab(app, st); break;
        case 3: renderSettingsNodeTab(app, st); break;
        case 4: renderSettingsExplorerTab(app, st); break;
        // The chat tab uses the chat panel's own renderer at full available width; the FontScope
        // keeps Body2 in force until the break.
        case 5: {
            const FontScope body(TypeStyle::Body2);
            RenderChatSettings(app, ImGui::GetContentRegionAvail().x, true);
            break;
        }
        case 6: renderSettingsAboutTab(app, st); break;
        default: break;
    }
}

// Multiplies the alpha of the body's vertices inside an active fade zone by
// their depth into it.
void fadeBodyVertices(ImDrawList* dl, int first, float topY, float bottomY, const ScrollFadeZones& zones) {
    // Starts at the first vertex the body added, so content drawn before the body keeps its alpha.
    for (int v = first; v < dl->VtxBuffer.Size; ++v) {
        ImDrawVert& vert = dl->VtxBuffer.Data[v];
        float k = 1.0f;
        // With a 20px zone, a vertex 5px below topY gets k = 5/20 = 0.25, so alpha 200 becomes 50.
        if (zones.top > 0.0f && vert.pos.y < topY + zones.top) k = std::min(k, (vert.pos.y - topY) / zones.top);
        if (zones.bottom > 0.0f && vert.pos.y > bottomY - zones.bottom)
            k = std::min(k, (bottomY - vert.pos.y) / zones.bottom);
        // Vertices above topY or below bottomY give a negative k and become fully transparent.
        k = std::clamp(k, 0.0f, 1.0f);
        if (k >= 1.0f) continue;
        const float a = static_cast<float>((vert.col >> IM_COL32_A_SHIFT) & 0xFF) * k;
        // Adding 0.5 rounds the scaled alpha to the nearest byte.
        vert.col = withAlphaByte(vert.col, static_cast<int>(a + 0.5f));
    }
}

void drawBody(App* app, SettingsPageState& st, float dp, bool lowSpec) {
    // Both statics persist across frames, so the shader is created only once.
    static ScrollFadeShader shader;
    // A shader that failed once is not tried again this run.
    static bool shaderGaveUp = false;

    ImGui::BeginChild("##SettingsPageScroll", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    // The child's own wheel scrolling is switched off by its flags; scrolling here goes through
    // SmoothScrollCurrentWindow.
    SmoothScrollCurrentWindow(12.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Taken before any content is drawn, so the fade pass touches only this body's vertices.
    const int firstVertex = dl->VtxBuffer.Size;
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    layoutRecord().bodyMin = pos;
    layoutRecord().bodyMax = ImVec2(pos.x + size.x, pos.y + size.y);

    const float zone = schemaSize("edge-fade-zone") * dp;
    const float topY = pos.y + schemaSize("edge-fade-offset-top") * dp;
    const float bottomY = pos.y + size.y - schemaSize("edge-fade-offset-bottom") * dp;
    const ScrollFadeZones zones = ComputeScrollFadeZonesWithBand(ImGui::GetScrollY(), ImGui::GetScrollMaxY(), zone);

    bool shaderBound = false;
    // The shader is tried only outside low-spec mode, when it has not already failed, and when a
    // create hook exists.
    if (!lowSpec && !shaderGaveUp && GetScrollFadeHooks().create) {
        shaderBound = BeginScrollFade(&shader, dl, topY, bottomY, zones);
        // A shader that is not ready while the scrim is capturing is not counted as a failure.
        if (!shader.ready && !GetOverlayState().scrimCapturing) shaderGaveUp = true;
    }

    // A band above the tabs' content, as the frame's bands: the rest is the page's.
    const float topMargin = main_window_rules::bandIn(schemaSize("top-margin") * dp, size.y);
    if (topMargin > 0.0f) ImGui::Dummy(ImVec2(0.0f, topMargin));
    drawActiveTab(app, st);

    // The shader pass must end inside the child, and only when it actually began.
    if (shaderBound) EndScrollFade(dl);
    ImGui::EndChild();
    // The vertex fade runs whenever the zone is positive, whether or not the shader was bound.
    if (zone > 0.0f) fadeBodyVertices(dl, firstVertex, topY, bottomY, zones);
}

// Each while its flag is set, whatever the tab, in this order.
void drawConfirmations(App* app, SettingsPageState& st) {
    // Called after the body so these dialogs are drawn later in the frame than the page content.
    renderClearZtxConfirm(app, st);
    renderNodeConfirmations(app, st);
}

}  // namespace

// Read-only access for callers outside this file.
const SettingsPageLayout& settingsPageLayout() { return layoutRecord(); }

void RenderSettingsPage(App* app) {
    // Without an App nothing is drawn and no state changes.
    if (!app) return;
    // The effect switches stay set until RenderSettingsPage returns.
    const EffectsForFrame effects(&app->effects);
    SettingsPageState& st = settingsPageState();
    Settings* settings = app->settings.get();

    // A gap in the drawn frames means the user came back from another page:
    // what other screens wrote meanwhile is read again.
    const int frame = ImGui::GetFrameCount();
    // Example: last drawn frame 41 and now 42 means not entered; last drawn 30 and now 42 means
    // entered; a second draw in frame 42 also means not entered.
    const bool entered = st.lastDrawnFrame != frame - 1 && st.lastDrawnFrame != frame;
    st.lastDrawnFrame = frame;
    // The first draw loads the edit copy from settings; later entries only refresh it.
    if (!st.loaded)
        loadSettingsPageState(settings);
    else if (entered)
        refreshSettingsPageState(settings);

    // Uses the effects hook when there is one, otherwise the copy's stored low-spec switch.
    const bool lowSpec = app->effects.lowSpecMode ? app->effects.lowSpecMode() : st.lowSpecMode;
    syncSettingsPageLowSpec(st, lowSpec, settings);
    // In low-spec mode the effects are off for the mode, not by the user's
    // choice: the copy keeps the stored switch.
    if (!lowSpec && app->effects.effectsEnabled) st.themeEffects = app->effects.effectsEnabled();

    // Every dp-scaled size in this frame uses this scale.
    const float dp = Layout::currentEffectiveScale();
    drawTabBar(st, dp);
    drawBody(app, st, dp, lowSpec);
    drawConfirmations(app, st);
}

}  // namespace quorvex::ui
