// What the user sees while the wallet closes: the keep-the-node-running
// question asked before a witness rebuild would be thrown away, and the
// full-window overlay with a spinner, the current step, the elapsed time,
// the node's last output and, once closing drags on, Force Quit.
#include "app/app.h"

#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/logger.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

namespace {

using util::tr;

// The DPI scale from the typography singleton. Pixel sizes such as the spinner's radius, padding
// and button widths are multiplied by it. Speeds and fractions are not.
float displayScale() { return ui::Typography::instance().dpiScale; }

// The pivot (0.5, 0.5) puts the next window's centre on the viewport's centre. ImGuiCond_Appearing
// applies this only on the frame the popup appears.
void centreNextWindow() {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

}  // namespace

// Reads one size of components.shutdown from the UI schema. A size below zero counts as unset and
// yields the fallback. For example, an unset "spinner-radius" gives 20, which the caller then
// multiplies by the display scale.
float App::lookupShutdownOverlayStyle(const char* key, float fallback) {
    const float size = ui::UISchema::instance().get("components.shutdown", key).size;
    return size >= 0.0f ? size : fallback;
}

// Runs every frame. beginShutdown only raises daemonStopConfirmRequested. The popup is opened here
// on the next frame, and daemonStopConfirmOpen keeps it drawn on later frames. With neither flag
// set, nothing is drawn.
void App::renderDaemonStopConfirm() {
    if (daemonStopConfirmRequested) {
        ImGui::OpenPopup("##DaemonStopConfirm");
        daemonStopConfirmRequested = false;
        daemonStopConfirmOpen = true;
    } else if (!daemonStopConfirmOpen) {
        return;
    }

    centreNextWindow();
    // A false return means the modal is no longer open, so the flag is dropped and later frames
    // return early.
    if (!ImGui::BeginPopupModal("##DaemonStopConfirm", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize)) {
        daemonStopConfirmOpen = false;
        return;
    }
    ui::Typography::instance().text(ui::TypeStyle::Subtitle1, tr("appx_node_rebuilding_witness_cache"));
    ImGui::Spacing();
    // Wraps the body at 26 font sizes from the cursor. Without this, the auto-resizing modal would
    // grow as wide as the sentence.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetFontSize() * 26.0f);
    ImGui::TextUnformatted(tr("appx_stopping_node_discards_rebuild"));
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::Spacing();

    bool quit = false;
    // keepDaemonRunningOnQuit is ORed into keepRunning by beginShutdown, so the node is left
    // running. daemonStopConfirmAnswered makes beginShutdown skip this question on its second
    // call.
    if (ui::DialogButton(tr("appx_keep_node_running_and_quit"))) {
        daemonStopConfirmOpen = false;
        daemonStopConfirmAnswered = true;
        keepDaemonRunningOnQuit = true;
        ImGui::CloseCurrentPopup();
        quit = true;
    }
    ImGui::SameLine();
    {
        ui::DangerButtonColors danger;
        // Marks the question answered without the keep flag, so the disconnect plan follows the
        // settings alone.
        if (ui::DialogButton(tr("appx_stop_anyway_and_quit"))) {
            daemonStopConfirmOpen = false;
            daemonStopConfirmAnswered = true;
            ImGui::CloseCurrentPopup();
            quit = true;
        }
    }
    ImGui::SameLine();
    if (ui::DialogButton(tr("appx_cancel"))) {
        // The close request is dropped; the wallet stays open.
        daemonStopConfirmOpen = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    // beginShutdown runs only after EndPopup, with the question answered. It now proceeds straight
    // to stopping instead of asking again.
    if (quit) beginShutdown();
}

// Drawn every frame once shutdown has begun. shutdownElapsed is summed from frame deltas and
// drives the spinner, the elapsed text and the Force Quit offer. isShutdownComplete uses the
// separate steady-clock start time.
void App::renderShutdownOverlay() {
    const float dt = ImGui::GetIO().DeltaTime;
    const float s = displayScale();
    shutdownElapsed += dt;
    const std::string status = shutdownStatusText();
    // The timer is fed the status each frame. This lets it notice a step that does not change,
    // which statusStuck reports below.
    shutdownForceQuitTimer.advance(status, dt);
    const bool offerForceQuit = shutdownForceQuitTimer.offerForceQuit(shutdownElapsed);

    const float spinnerRadius = lookupShutdownOverlayStyle("spinner-radius", 20.0f) * s;
    const float spinnerThickness = lookupShutdownOverlayStyle("spinner-thickness", 3.0f) * s;
    const float spinnerSpeed = lookupShutdownOverlayStyle("spinner-speed", 2.5f);
    const float separatorPad = lookupShutdownOverlayStyle("separator-pad-fraction", 0.25f);
    const float panelWidthFraction = lookupShutdownOverlayStyle("panel-width-fraction", 0.7f);
    const float panelHeight = lookupShutdownOverlayStyle("panel-max-height", 160.0f);
    const float panelRounding = lookupShutdownOverlayStyle("panel-rounding", 6.0f);
    const float panelPadding = lookupShutdownOverlayStyle("panel-padding", 12.0f);
    const ui::UISchema& schema = ui::UISchema::instance();
    const ui::ColorScheme& scheme = ui::GetColorScheme();

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // Kept in front, but not while its own question is open: taking focus
    // back would close it.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        ImGui::SetNextWindowFocus();
    }
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::OverlayScrimColor(0.92f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings;
    // Keyboard navigation stays off until there is a Force Quit button to reach.
    if (!offerForceQuit) flags |= ImGuiWindowFlags_NoNavInputs;
    ImGui::Begin("##ShutdownOverlay", nullptr, flags);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 windowPos = ImGui::GetWindowPos();
    const float windowWidth = ImGui::GetWindowWidth();
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    ImFont* titleFont = ui::Typography::instance().getFont(ui::TypeStyle::H5);
    const float titleSize = titleFont ? titleFont->LegacySize : ImGui::GetFontSize();
    // An estimate of the content's height, used to centre it vertically. The top is never set
    // above two line heights. Example: a 900 px window with 500 px of content starts at 200. A 300
    // px window would give a negative value, so the clamp wins.
    const float contentHeight = titleSize + 2.0f * spinnerRadius + 12.0f * s + 7.0f * lineHeight + panelHeight;
    ImGui::SetCursorPosY(std::max(2.0f * lineHeight, (ImGui::GetWindowHeight() - contentHeight) * 0.5f));

    {
        ui::FontScope font(ui::TypeStyle::H5);
        ui::TextCentered(util::trOr("shutting_down", "Shutting Down"), scheme.warning);
    }
    ImGui::Spacing();
    ImGui::Spacing();
    ImGui::Spacing();

    // Spinner: a faint ring with a three-quarter arc turning over it.
    {
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        // The spinner is centred horizontally in the window, one radius plus 2·s below the cursor.
        const ImVec2 centre(windowPos.x + windowWidth * 0.5f, cursor.y + spinnerRadius + 2.0f * s);
        draw->AddCircle(centre, spinnerRadius, schema.resolveColor("var(--spinner-track)", 0x19FFFFFF), 48,
                        spinnerThickness);
        // The angle in radians grows with elapsed time times speed. At speed 2.5, two seconds in,
        // the arc starts at 5 rad. 4.712389 is 3π/2, so the arc covers three quarters of the ring.
        const float start = shutdownElapsed * spinnerSpeed;
        draw->PathArcTo(centre, spinnerRadius, start, start + 4.712389f, 36);
        draw->PathStroke(schema.resolveColor("var(--spinner-active)", 0xC800DAFF), ImDrawFlags_None,
                         spinnerThickness);
        // Draw-list calls do not move the cursor, so the spinner's height (diameter plus 8·s) is
        // reserved explicitly.
        ImGui::Dummy(ImVec2(0.0f, 2.0f * spinnerRadius + 8.0f * s));
    }
    ImGui::Spacing();

    if (!status.empty()) ui::TextCentered(status, scheme.onSurfaceMedium);
    ImGui::Spacing();
    {
        ui::FontScope font(ui::TypeStyle::Caption);
        ui::TextCentered(node_rules::elapsedText(shutdownElapsed), scheme.onSurfaceDisabled);
    }

    if (offerForceQuit) {
        ImGui::Spacing();
        ImGui::Spacing();
        if (shutdownForceQuitTimer.statusStuck()) {
            const std::string still =
                std::string(tr("appx_still_status_prefix")) + status + tr("appx_still_status_suffix");
            ui::TextCentered(still, scheme.warning);
            ImGui::Spacing();
        }
        const char* label = tr("force_quit");
        float width = 0.0f;
        {
            ui::FontScope font(ui::TypeStyle::Button);
            // The label is measured in the Button style with 32·s of padding. The button is then
            // centred at (windowWidth − width) / 2, clamped at 0 for narrow windows.
            width = ImGui::CalcTextSize(label).x + 32.0f * s;
        }
        ImGui::SetCursorPosX(std::max(0.0f, (windowWidth - width) * 0.5f));
        {
            ui::DangerButtonColors danger;
            // Only requests the confirmation. The modal below is begun every frame whether or not
            // the button is offered, so an open confirmation stays up.
            if (ui::DialogButton(label, ImVec2(width, 0.0f))) forceQuitConfirmRequested = true;
        }
        if (ImGui::IsItemHovered()) ui::Tooltip("%s", tr("force_quit_warning"));
    }

    if (forceQuitConfirmRequested) {
        ImGui::OpenPopup("##ForceQuitConfirm");
        forceQuitConfirmRequested = false;
    }
    centreNextWindow();
    if (ImGui::BeginPopupModal("##ForceQuitConfirm", nullptr,
                               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize)) {
        ui::Typography::instance().text(ui::TypeStyle::Subtitle1, tr("force_quit_confirm_title"));
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("force_quit_confirm_msg"));
        ImGui::Spacing();
        ImGui::Spacing();
        const float buttonWidth = 120.0f * s;
        // Two buttons plus the item spacing between them, centred as a pair.
        const float pairWidth = 2.0f * buttonWidth + ImGui::GetStyle().ItemSpacing.x;
        ImGui::SetCursorPosX(std::max(0.0f, (ImGui::GetWindowWidth() - pairWidth) * 0.5f));
        if (ui::DialogButton(tr("cancel"), ImVec2(buttonWidth, 0.0f))) ImGui::CloseCurrentPopup();
        ImGui::SameLine();
        {
            ui::DangerButtonColors danger;
            if (ui::DialogButton(tr("force_quit_yes"), ImVec2(buttonWidth, 0.0f))) {
                QLOG("Force quit confirmed by user after %.0fs\n", static_cast<double>(shutdownElapsed));
                // Setting shutdownDone lets isShutdownComplete return true once its one-second
                // minimum has passed. It does this even if the shutdown thread has not finished
                // stopping the node.
                shutdownDone.store(true);
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndPopup();
    }

    ImGui::Spacing();
    ImGui::Spacing();
    {
        const float y = ImGui::GetCursorScreenPos().y;
        // A divider across the middle of the window. With a pad fraction of 0.25, it runs from a
        // quarter to three quarters of the width.
        draw->AddLine(ImVec2(windowPos.x + windowWidth * separatorPad, y),
                      ImVec2(windowPos.x + windowWidth * (1.0f - separatorPad), y),
                      schema.resolveColor("var(--status-divider)", 0x1EFFFFFF), 1.0f);
        ImGui::Dummy(ImVec2(0.0f, 4.0f * s));
    }
    ImGui::Spacing();

    if (daemonController) {
        // The controller's own recent output comes first. If that is empty, the last eight lines
        // of debug.log are used. With neither, no panel is drawn.
        std::vector<std::string> lines = daemonController->getRecentLines(8);
        if (lines.empty()) lines = readDebugLogTail(8);
        if (!lines.empty()) {
            const float panelWidth = windowWidth * panelWidthFraction;
            // The panel is centred horizontally at the cursor's height and has a fixed height.
            // More lines than fit are cut off by the loop below.
            const ImVec2 panelMin(windowPos.x + (windowWidth - panelWidth) * 0.5f, ImGui::GetCursorScreenPos().y);
            const ImVec2 panelMax(panelMin.x + panelWidth, panelMin.y + panelHeight);
            draw->AddRectFilled(panelMin, panelMax, schema.resolveColor("var(--shutdown-panel-bg)", 0xDC140E0C),
                                panelRounding);
            draw->AddRect(panelMin, panelMax, schema.resolveColor("var(--shutdown-panel-border)", 0x12FFFFFF),
                          panelRounding, ImDrawFlags_None, 1.0f);

            ui::FontScope font(ui::TypeStyle::Caption);
            ImGui::SetCursorScreenPos(ImVec2(panelMin.x + panelPadding, panelMin.y + panelPadding));
            ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
            ImGui::TextUnformatted(tr("appx_quorvexd_output"));
            ImGui::PopStyleColor();
            ImGui::Spacing();

            const float available = panelWidth - 2.0f * panelPadding;
            const float bottom = panelMax.y - panelPadding;
            ImGui::PushClipRect(panelMin, panelMax, true);
            ImGui::PushStyleColor(ImGuiCol_Text, scheme.success);
            for (const auto& line : lines) {
                // Stops before a line whose bottom would pass the panel's inner padding. Fewer
                // than eight lines may therefore show.
                if (ImGui::GetCursorScreenPos().y + ImGui::GetTextLineHeight() > bottom) break;
                const float textWidth = ImGui::CalcTextSize(line.c_str()).x;
                const std::string shown = node_rules::fitOutputLine(line, available, textWidth);
                // After each text line, the cursor returns to the window's left edge, so every
                // line is moved back inside the panel.
                ImGui::SetCursorScreenPos(ImVec2(panelMin.x + panelPadding, ImGui::GetCursorScreenPos().y));
                ImGui::TextUnformatted(shown.c_str());
            }
            ImGui::PopStyleColor();
            ImGui::PopClipRect();
            // Moves the cursor below the panel. The empty Dummy then submits an item so ImGui
            // records the extent that SetCursorScreenPos reached.
            ImGui::SetCursorScreenPos(ImVec2(windowPos.x, panelMax.y + 4.0f * s));
            ImGui::Dummy(ImVec2(0.0f, 0.0f));
        }
    }

    ImGui::End();
    // These pops match the two style vars and the one colour pushed before Begin.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

}  // namespace quorvex
