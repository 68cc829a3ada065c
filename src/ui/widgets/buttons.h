#pragma once
// The toolkit's buttons: glass (ImGui button with the glass state layer),
// flat, pill, a segmented control, the two standard button rows of dialogs
// and the dialog button. Sizes are pixels already scaled unless named "at
// 100 %"; the widgets scale their own metrics by the effective scale. Hover
// tests are ImGui's own: these widgets live inside the page or overlay that
// owns the input. Main thread only, inside an ImGui frame.
#include <imgui.h>

namespace quorvex::ui {

struct ColorScheme;

// An ImGui button in the Button type style (or font) with the glass state
// layer over it. An icon font with a full size centres the glyph (the label
// up to "##") by its measured box instead of the frame padding.
// A fixed width never cuts the label: a longer translation widens the button.
bool GlassButton(const char* label, const ImVec2& size = ImVec2(0.0f, 0.0f), ImFont* font = nullptr);
// The width GlassButton takes for a fixed width: the width, or the label's
// (up to "##") with the frame padding when that is wider.
float GlassButtonWidth(const char* label, float width, ImFont* font = nullptr);
// ImGui's small button in the font (Button style when null) with the state layer.
bool GlassSmallButton(const char* label, ImFont* font = nullptr);

// The fixed-width button that ends every App dialog: the Button type style
// and the glass state layer; size 0 is automatic.
bool DialogButton(const char* label, const ImVec2& size = ImVec2(0.0f, 0.0f));

// Colours are ImU32, 0 meaning "not set".
struct FlatButtonStyle {
    ImU32 textColour = 0;       // unset: on-surface-medium
    ImU32 hoverTextColour = 0;  // unset: textColour
    ImU32 hoverBackground = 0;  // unset: no fill while hovered
    ImU32 background = 0;       // unset: no resting fill
    float rounding = 0.0f;      // negative: half the height
    bool handCursor = false;
    const char* tooltip = nullptr;
};
// An invisible button with an optional fill and a centred label in the font
// (the current one when null); true on a left click.
bool FlatButton(const char* id, const char* label, ImFont* font, const ImVec2& size, const FlatButtonStyle& style);

// Pill variants; any other value draws only the label in on-surface.
enum PillVariant : int { PillPrimary = 0, PillNeutral = 1, PillSubtle = 2, PillDanger = 3 };

struct PillColors {
    ImU32 fill = 0;     // 0: none
    ImU32 outline = 0;  // 0: none
    ImU32 label = 0;
    bool stateLayer = false;
};
// Every alpha (the label's too) times the style alpha, capped at 255.
PillColors pillButtonColors(int variant, bool hovered, float styleAlpha, const ColorScheme& scheme);
// Frame height tall; as wide as the label in the Button font plus 2 x 9 s,
// plus the small icon and 6 s when it measures wider than 0; at least
// minWidth.
bool PillButton(const char* id, const char* label, const char* icon = nullptr, int variant = PillPrimary,
                float minWidth = 0.0f);
// The width PillButton takes, so callers can right-align or share a row.
float pillButtonWidth(const char* label, const char* icon = nullptr, float minWidth = 0.0f);

// A track of count equal segments at pos; the selected one highlighted (none
// when out of range). Returns the clicked segment or -1. unit scales the
// insets (usually the effective scale).
int SegmentedControl(ImDrawList* drawList, const ImVec2& pos, float width, float height, const char* const* labels,
                     int count, int selected, ImFont* font, const char* id, float unit);

// Two glass buttons side by side, centred as a pair when they fit (no shift
// when they don't). Width 0 or less is 130 at 100 %. The out flags are only
// ever set.
void CenteredButtonPair(const char* firstLabel, bool firstEnabled, const char* secondLabel, bool* firstClicked,
                        bool* secondClicked, float width = 0.0f);
// Two plain buttons sharing the row, components.overlay-dialog
// confirm-btn-height tall (40 at 100 % when unset); destructive paints the
// second red.
void OverlayConfirmButtons(const char* firstLabel, const char* secondLabel, bool destructive, bool* firstClicked,
                           bool* secondClicked);

// Button colours in the theme's error colour (alpha 210, hovered 255,
// pressed 160) while it lives.
class DangerButtonColors {
public:
    DangerButtonColors();
    ~DangerButtonColors();
    DangerButtonColors(const DangerButtonColors&) = delete;
    DangerButtonColors& operator=(const DangerButtonColors&) = delete;
};

}  // namespace quorvex::ui
