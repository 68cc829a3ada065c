#pragma once
// What the network page's drawing files share within one frame: the layout
// factors, fonts and colours, and the list panel's entry. Internal to the
// page; main thread only.
#include <imgui.h>

#include "ui/pages/network/peers_rules.h"
#include "ui/pages/network/peers_tab.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/glass.h"

namespace quorvex {
class App;
}

namespace quorvex::ui::peers_draw {

inline constexpr const char* kSection = "tabs.peers";

struct Frame {
    App* app = nullptr;
    PeersPageState* state = nullptr;
    PeersPageLayout* layout = nullptr;
    ImDrawList* dl = nullptr;  // the page's draw list
    const ColorScheme* cs = nullptr;

    float s = 1.0f;   // display scale x user font scale
    float d = 1.0f;   // density factor
    float w = 1.0f;   // width factor
    float pad = 0.0f;
    float gap = 0.0f;
    float xs = 0.0f, sm = 0.0f, md = 0.0f, lg = 0.0f, xl = 0.0f;  // spacing tokens x d
    GlassPanelSpec panel;

    ImFont* overline = nullptr;
    ImFont* caption = nullptr;
    ImFont* subtitle1 = nullptr;
    ImFont* body2 = nullptr;
    ImFont* icon14 = nullptr;
    ImFont* icon18 = nullptr;
    float overlineSize = 0.0f, captionSize = 0.0f, subtitle1Size = 0.0f, body2Size = 0.0f;
    float icon14Size = 0.0f, icon18Size = 0.0f;
};

ImU32 toneColour(const ColorScheme& cs, peers_rules::Tone tone);
float textWidth(ImFont* font, float size, const char* text);
// The size of a tabs.peers key; the fallback when absent or negative.
float schemaSize(const char* key, float fallback);

// The list panel from the cursor: the glass background over the available
// width and height panelHeight, the rows or the empty state inside a
// scrolling child, the edge fade, then "Clear All Bans" on a non-empty ban
// list.
void renderListPanel(const Frame& f, float panelHeight);

}  // namespace quorvex::ui::peers_draw
