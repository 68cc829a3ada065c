/*
 * Small drawing helpers shared by the App's dialogs. They build the overlay spec, close a dialog
 * on Escape, scale dp lengths, draw busy, error and icon texts, and lay out centred buttons. The
 * button helpers report a click only for an enabled button and call the observer after each button
 * is drawn. Nothing is kept between calls: every helper works on ImGui's current window, so it
 * must run inside a frame on the main thread.
 */
#include "app/app_dialog_frame.h"

#include "app/status_rules.h"
#include "ui/pages/history/tx_page_rules.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"

#include <algorithm>

namespace quorvex::app_dialog {

ui::OverlayDialogSpec dialogSpec(const char* title, bool* open, float maxWidth, const char* idSuffix) {
    ui::OverlayDialogSpec spec;
    spec.title = title;
    spec.open = open;
    spec.variant = 1;
    spec.maxWidth = maxWidth;
    spec.idSuffix = idSuffix;
    return spec;
}

void closeOnEscape(bool& open) {
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) open = false;
}

float dp(float v) { return v * ui::Layout::currentEffectiveScale(); }

const char* busyDots(double uiTime) { return ui::loadingDots(uiTime); }

void busyText(const char* text, double uiTime, ImU32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::Text("%s%s", text ? text : "", busyDots(uiTime));
    ImGui::PopStyleColor();
}

void errorText(const std::string& text) {
    if (text.empty()) return;
    ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

void iconText(std::uint32_t icon, ImU32 colour, const char* text, bool wrap) {
    const std::string glyph = status_rules::iconUtf8(icon);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    {
        ui::FontScope font(ui::IconFont(ui::IconSize::Medium));
        ImGui::TextUnformatted(glyph.c_str());
    }
    ImGui::SameLine();
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text ? text : "");
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Both buttons are 130 dp wide. The row is centred by shifting the cursor by half the leftover
// space, never by a negative amount. With 400 px available, two 130 px buttons and an 8 px gap,
// the row is 268 px and the shift is 66 px.
PairClicks buttonPair(const char* firstLabel, bool firstEnabled, const char* secondLabel, const ItemObserver& observe,
                      const char* firstName, const char* secondName) {
    PairClicks clicks;
    const float width = dp(130.0f);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float row = ui::GlassButtonWidth(firstLabel, width) + gap + ui::GlassButtonWidth(secondLabel, width);
    const float shift = std::max(0.0f, (avail - row) * 0.5f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + shift);
    ImGui::BeginDisabled(!firstEnabled);
    // A click on the disabled first button is ignored even if ImGui reports one.
    clicks.first = ui::DialogButton(firstLabel, ImVec2(width, 0.0f)) && firstEnabled;
    ImGui::EndDisabled();
    if (observe) observe(firstName);
    ImGui::SameLine(0.0f, gap);
    clicks.second = ui::DialogButton(secondLabel, ImVec2(width, 0.0f));
    if (observe) observe(secondName);
    return clicks;
}

int buttonRow(std::initializer_list<RowButton> buttons, bool centred, const ItemObserver& observe) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    if (centred) {
        float total = 0.0f;
        for (const RowButton& b : buttons) total += ui::GlassButtonWidth(b.label, dp(b.widthDp));
        // n buttons have n - 1 gaps. The check keeps an empty list at zero gaps instead of letting
        // size() - 1 wrap around.
        total += gap * static_cast<float>(buttons.size() > 0 ? buttons.size() - 1 : 0);
        const float shift = std::max(0.0f, (ImGui::GetContentRegionAvail().x - total) * 0.5f);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + shift);
    }
    int clicked = -1;
    int index = 0;
    for (const RowButton& b : buttons) {
        if (index > 0) ImGui::SameLine(0.0f, gap);
        ImGui::BeginDisabled(!b.enabled);
        // Only an enabled button can set the index. If more than one reports a click, the later
        // one wins.
        if (ui::DialogButton(b.label, ImVec2(dp(b.widthDp), 0.0f)) && b.enabled) clicked = index;
        ImGui::EndDisabled();
        if (observe) observe(b.name);
        ++index;
    }
    return clicked;
}

// Clears the alpha bits and puts in the alpha clamped to 0..255, so 300 becomes 255 and -5 becomes
// 0.
ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

}  // namespace quorvex::app_dialog
