// The remove-encryption dialog: the passphrase prompt, the step rows of a
// running workflow and the failure view. A running workflow cannot be
// dismissed; the passphrase field is wiped every frame while it is closed.
#include "app/app.h"

#include "app/decrypt_rules.h"
#include "app/status_rules.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/widget_fonts.h"

#include <imgui.h>
#include <sodium.h>

#include <cmath>
#include <string>

namespace quorvex {

namespace {

using util::tr;
namespace dr = decrypt_rules;

constexpr float kDialogWidth = 480.0f;
constexpr float kButtonHeight = 40.0f;
constexpr ImVec4 kRed(1.0f, 0.4f, 0.4f, 1.0f);
constexpr ImVec4 kDoneIcon(0.3f, 0.9f, 0.4f, 1.0f);
constexpr ImVec4 kDoneText(0.6f, 0.8f, 0.6f, 1.0f);
constexpr ImVec4 kCurrentText(1.0f, 0.9f, 0.6f, 1.0f);
constexpr ImVec4 kPendingIcon(0.5f, 0.5f, 0.5f, 0.5f);
constexpr ImU32 kBarTrack = 0x19FFFFFFu;
constexpr ImU32 kBarSegment = 0xC800DAFFu;

constexpr std::uint32_t kWarningGlyph = 0xE002;
constexpr std::uint32_t kErrorGlyph = 0xE000;
constexpr std::uint32_t kDoneGlyph = 0xE86C;
constexpr std::uint32_t kCurrentGlyph = 0xEF64;
constexpr std::uint32_t kPendingGlyph = 0xE836;

constexpr const char* kRowKeys[] = {"decrypt_step_unlock", "decrypt_step_export", "decrypt_step_stop",
                                    "decrypt_step_backup", "decrypt_step_restart"};

// Splits the row between two buttons with one item-spacing gap between them: 400 px available and
// 8 px spacing give (400 - 8) / 2 = 196 px each.
float halfButtonWidth() { return (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f; }

// Height follows the effective scale: at scale 1.5 the 40 px height becomes 60 px.
ImVec2 buttonSize() { return ImVec2(halfButtonWidth(), kButtonHeight * ui::Layout::currentEffectiveScale()); }

// Turns the code point into UTF-8 with status_rules::iconUtf8 and draws it in the icon font of the
// given size. The font change is scoped to this call.
void glyph(ui::IconSize size, std::uint32_t code, const ImVec4& colour) {
    const std::string text = status_rules::iconUtf8(code);
    ui::FontScope font(ui::IconFont(size));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

// The icon with its text beside it, vertically centred on it.
void iconBeside(ui::IconSize size, std::uint32_t code, const ImVec4& colour, const char* text, bool wrap) {
    // Both heights are measured before drawing so the text can be shifted down by half the
    // difference. For example, a 32 px icon beside 16 px text moves the text 8 px below the icon's
    // top. When the icon is not taller, the text stays where SameLine put it.
    const float iconHeight = ui::FontDrawSize(ui::IconFont(size));
    const float textHeight = ImGui::GetFontSize();
    const float top = ImGui::GetCursorPosY();
    glyph(size, code, colour);
    ImGui::SameLine();
    if (iconHeight > textHeight) ImGui::SetCursorPosY(top + (iconHeight - textHeight) * 0.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // A wrap position of 0 wraps at the window's right edge, so a long warning breaks beside the
    // icon instead of running off the dialog.
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Draws the full-width track, then the moving segment that dr::barSegment computes from the left
// edge, the width and the UI time.
void indeterminateBar() {
    const float height = 6.0f * ui::Layout::currentEffectiveScale();
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + width, p.y + height), kBarTrack, 3.0f);
    const dr::Segment seg = dr::barSegment(p.x, width, ImGui::GetTime());
    // The segment can be hidden for part of its cycle, so it is drawn only when seg.visible is
    // set.
    if (seg.visible) dl->AddRectFilled(ImVec2(seg.left, p.y), ImVec2(seg.right, p.y + height), kBarSegment, 3.0f);
    // Draw-list rectangles do not move the cursor. Without this Dummy, the text that follows would
    // be drawn over the bar.
    ImGui::Dummy(ImVec2(width, height));
}

}  // namespace

// Does nothing while the dialog is open. Once it is closed, the ImGui copies are wiped only on the
// first closed frame after the field was drawn, and the buffer is zeroed on every closed frame.
void App::wipeClosedDecryptDialog() {
    if (decryptDialogOpen) return;
    if (decryptFieldDrawn) {
        // ImGui's copies go once; wiping them every frame would take the
        // focus from secret fields elsewhere (the lock screen).
        ui::WipeSecretInput(decryptPassInput, sizeof(decryptPassInput));
        decryptFieldDrawn = false;
    }
    // Runs on every closed frame, so the buffer stays zeroed whatever wrote to it after the last
    // wipe.
    sodium_memzero(decryptPassInput, sizeof(decryptPassInput));
}

// Chooses one of three views from the controller's status: the prompt, the running steps, or the
// failure view for any other status.
void App::renderDecryptWalletDialog() {
    if (!decryptDialogOpen) {
        wipeClosedDecryptDialog();
        return;
    }
    // A single copy of the state per frame means every branch below, and the running check, see
    // the same status and step.
    const services::DecryptWorkflowState state = securityController.decryptState();
    const bool running = state.status == services::DecryptWorkflowState::kRunning;

    ui::OverlayDialogSpec spec;
    spec.title = tr("decrypt_title");
    // A null open flag gives the overlay no close control, so only the prompt and failure views
    // can be closed from the frame.
    spec.open = running ? nullptr : &decryptDialogOpen;
    spec.variant = 1;
    spec.maxWidth = kDialogWidth;
    spec.idSuffix = "decrypt";
    if (ui::BeginOverlayDialog(spec)) {
        // A running workflow cannot be dismissed, by Escape neither.
        if (!running && ImGui::IsKeyPressed(ImGuiKey_Escape, true)) decryptDialogOpen = false;
        // Asks for focus on field 0, the passphrase field, each time the dialog window appears.
        if (ImGui::IsWindowAppearing()) securityDialogFocus.decrypt = 0;
        if (state.status == services::DecryptWorkflowState::kPrompt) {
            iconBeside(ui::IconSize::Large, kWarningGlyph, ImGui::ColorConvertU32ToFloat4(ui::GetColorScheme().warning),
                       tr("decrypt_warning"), true);
            ImGui::Spacing();
            ImGui::TextWrapped("%s", tr("decrypt_desc"));
            ImGui::Spacing();
            ImGui::TextUnformatted(tr("change_pass_current"));
            ImGui::SetNextItemWidth(-1.0f);
            // Set before the field is drawn so that wipeClosedDecryptDialog knows ImGui may now
            // hold copies of the passphrase.
            decryptFieldDrawn = true;
            ui::FocusFieldWhenAsked(securityDialogFocus.decrypt, 0);
            const bool entered = ui::SecretInputText("##decrypt_pass", decryptPassInput, sizeof(decryptPassInput),
                                                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
            if (!state.message.empty()) {
                ImGui::PushStyleColor(ImGuiCol_Text, kRed);
                ImGui::TextWrapped("%s", state.message.c_str());
                ImGui::PopStyleColor();
            }
            ImGui::Spacing();
            const bool empty = decryptPassInput[0] == '\0';
            const ImVec2 size = buttonSize();
            // Disabling only guards the button. Return in the field still reports entered, so the
            // same conditions are checked again before starting.
            ImGui::BeginDisabled(empty || state.active);
            const bool pressed = ui::GlassButton(tr("settings_remove_encryption"), size);
            ImGui::EndDisabled();
            ImGui::SameLine();
            // Cancel is checked first and wins over a press or Return in the same frame. The final
            // wipeClosedDecryptDialog call then zeroes the buffer in this frame.
            if (ui::GlassButton(tr("cancel"), size)) {
                ui::WipeSecretInput(decryptPassInput, sizeof(decryptPassInput));
                decryptDialogOpen = false;
            } else if ((pressed || entered) && !empty && !state.active) {
                startDecryptWorkflow();
            } else if (entered) {
                // Return in an empty field asks for focus again so that typing stays in the field.
                securityDialogFocus.decrypt = 0;  // Return in the empty field keeps the keys there
            }
        } else if (running) {
            ImGui::Spacing();
            // The time is read once so the current row and the total elapsed line agree within the
            // frame.
            const std::int64_t now = steadyNowNs();
            for (int row = 0; row < 5; ++row) {
                const char* label = tr(kRowKeys[row]);
                switch (dr::rowState(state.step, row)) {
                case dr::RowState::Done:
                    glyph(ui::IconSize::Medium, kDoneGlyph, kDoneIcon);
                    ImGui::SameLine();
                    ImGui::TextColored(kDoneText, "%s", label);
                    break;
                case dr::RowState::Current: {
                    // The alpha pulses as sin(4t) * 0.5 + 0.5, which stays within 0 to 1 and
                    // repeats about every 1.57 s; at t = 0 it is 0.5.
                    const float alpha = static_cast<float>(std::sin(4.0 * ImGui::GetTime()) * 0.5 + 0.5);
                    glyph(ui::IconSize::Medium, kCurrentGlyph, ImVec4(1.0f, 0.85f, 0.0f, alpha));
                    ImGui::SameLine();
                    const std::string text = dr::currentRowText(label, dr::elapsedSeconds(now, state.stepStartedAt));
                    ImGui::TextColored(kCurrentText, "%s", text.c_str());
                    break;
                }
                case dr::RowState::Pending:
                    glyph(ui::IconSize::Medium, kPendingGlyph, kPendingIcon);
                    ImGui::SameLine();
                    ImGui::TextDisabled("%s", label);
                    break;
                }
            }
            ImGui::Spacing();
            ImGui::Separator();
            ImGui::Spacing();
            indeterminateBar();
            ImGui::Spacing();
            const bool restarting = state.step == static_cast<int>(services::DecryptStep::RestartDaemon);
            ImGui::TextWrapped("%s", tr(restarting ? "decrypt_wait_restart" : "decrypt_wait_general"));
            ImGui::Spacing();
            // Whole seconds since the workflow started, shown as minutes and seconds: 125 s gives
            // 2 and 5.
            const int total = dr::elapsedSeconds(now, state.startedAt);
            ImGui::TextDisabled(tr("sec_total_elapsed_fmt"), total / 60, total % 60);
        } else {
            iconBeside(ui::IconSize::Medium, kErrorGlyph, kRed, tr("decrypt_error_title"), false);
            ImGui::Spacing();
            ImGui::TextWrapped("%s", state.message.c_str());
            ImGui::Spacing();
            const ImVec2 size = buttonSize();
            if (ui::GlassButton(tr("try_again"), size)) {
                // Resets the controller's decrypt state and asks for focus on field 0, the
                // passphrase field of the prompt view.
                securityController.resetDecryptState();
                securityDialogFocus.decrypt = 0;
            }
            ImGui::SameLine();
            if (ui::GlassButton(tr("close"), size)) decryptDialogOpen = false;
        }
        ui::EndOverlayDialog();
    }
    // Runs after drawing so that a close in this frame (Cancel, Close, Escape or the overlay's own
    // flag) is wiped in the same frame.
    wipeClosedDecryptDialog();
}

}  // namespace quorvex
