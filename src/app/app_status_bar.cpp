// The status bar at the bottom of the main window and its alert-history
// popup. What the bar shows is decided in status_rules; this file draws it.
#include "app/app.h"
#include "app/main_window_rules.h"
#include "app/status_rules.h"

#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"
#include "util/time_format.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>

namespace quorvex {

namespace {

using status_rules::ConnectionDot;
using status_rules::SegmentTone;
using status_rules::StatusTextKind;
using util::tr;

// The schema section that every size, style and colour lookup in this file reads from.
constexpr const char* kSection = "components.status-bar";
constexpr std::uint32_t kIconBellFull = 0xE7F4;
constexpr std::uint32_t kIconBellEmpty = 0xE7F5;
constexpr std::uint32_t kIconHelp = 0xEB8B;
constexpr std::uint32_t kIconClear = 0xE0B8;

// Fixed tone colours that do not come from the colour scheme.
constexpr ImVec4 kAmber(1.0f, 0.8f, 0.0f, 1.0f);
constexpr ImVec4 kLightBlue(0.6f, 0.8f, 1.0f, 1.0f);
constexpr ImVec4 kGreen(0.3f, 0.8f, 0.3f, 1.0f);

// The schema reports a negative size for an unset key. Zero counts as set, so a key set to 0 gives
// 0 and not the fallback.
float sizeOr(const char* key, float fallback) {
    const float v = ui::UISchema::instance().get(kSection, key).size;
    return v >= 0.0f ? v : fallback;
}

// Any tone without its own colour uses the caller's text colour, which already carries the faded
// opacity.
ImVec4 toneColour(SegmentTone tone, const ImVec4& text) {
    switch (tone) {
        case SegmentTone::Amber: return kAmber;
        case SegmentTone::LightBlue: return kLightBlue;
        case SegmentTone::Green: return kGreen;
        default: return text;
    }
}

// Alpha comes from the schema's connection-dot opacity. Any dot value other than the two listed is
// drawn red.
ImVec4 dotColour(ConnectionDot dot, float alpha) {
    switch (dot) {
        case ConnectionDot::WarmingUp: return ImVec4(1.0f, 0.7f, 0.0f, alpha);
        case ConnectionDot::Connected: return ImVec4(0.2f, 0.8f, 0.2f, alpha);
        default: return ImVec4(0.8f, 0.2f, 0.2f, alpha);
    }
}

// A type without its own entry falls back to the scheme's primary colour.
ImU32 notificationColour(ui::NotificationType type, const ui::ColorScheme& scheme) {
    switch (type) {
        case ui::NotificationType::Success: return scheme.success;
        case ui::NotificationType::Warning: return scheme.warning;
        case ui::NotificationType::Error: return scheme.error;
        default: return scheme.primary;
    }
}

std::uint32_t notificationIcon(ui::NotificationType type) {
    switch (type) {
        case ui::NotificationType::Success: return 0xE86C;
        case ui::NotificationType::Warning: return 0xE002;
        case ui::NotificationType::Error: return 0xE000;
        default: return 0xE88E;
    }
}

// An icon of the small icon font, followed on the same line by the gap.
void drawIcon(std::uint32_t codePoint, const ImVec4& colour, float gap) {
    {
        // The font scope ends with the inner block, before SameLine, so only the glyph uses the
        // icon font and the gap is applied in the bar's font.
        ui::FontScope font(ui::IconFont(ui::IconSize::Small));
        const std::string icon = status_rules::iconUtf8(codePoint);
        ImGui::TextColored(colour, "%s", icon.c_str());
    }
    ImGui::SameLine(0.0f, gap);
}

}  // namespace

// Copies walletState field by field into a plain struct so status_rules can decide the segments
// without the App. Peers becomes a count, and a few fields take other names (witnessBuild becomes
// witnessRebuild, witnessPhase becomes witnessMode, generate becomes soloMining).
status_rules::StatusFacts App::statusBarFacts() const {
    const WalletState& ws = walletState;
    status_rules::StatusFacts f;
    f.connected = ws.connected;
    f.warmingUp = ws.warmingUp;
    f.nodeStarting = ws.nodeStarting;
    f.warmupStatus = ws.warmupStatus;
    f.blocks = ws.blocks;
    f.headers = ws.headers;
    f.longestChain = ws.longestChain;
    f.verificationProgress = ws.verificationProgress;
    f.syncing = ws.syncing;
    f.rescanning = ws.rescanning;
    f.rescanProgress = ws.rescanProgress;
    f.witnessRebuild = ws.witnessBuild;
    f.witnessMode = ws.witnessPhase;
    f.witnessProgress = ws.witnessProgress;
    f.peers = ws.peers.size();
    f.networkHashrate = ws.networkHashrate;
    f.soloMining = ws.generate;
    f.localHashrate = ws.localHashrate;
    f.poolMining = ws.poolMining;
    f.poolHashrate = ws.poolHashrate10s;
    // A send job is reported if any one of three signs of pending work is present. The progress
    // text is built only in that case.
    f.sendJob = sendSubmitting || pendingOperations > 0 || !pendingOperationIds.empty();
    if (f.sendJob) f.sendJobText = transactionProgressText();
    f.importingKeys = importingKeys;
    return f;
}

status_rules::StatusTextChoice App::statusTextShown() const {
    const WalletState& ws = walletState;
    // daemonRestartInProgress is atomic and is read once with load() for this decision.
    const bool settled = status_rules::connectionSettled(ws.connected, ws.warmingUp, ws.nodeStarting,
                                                         daemonRestartInProgress.load());
    return status_rules::statusTextChoice(connectionStatus, settled, finishingRepair, walletRecovered,
                                          daemonStatusText());
}

// Must be called inside the main window: the band height is limited by that window's height.
void App::renderStatusBar() {
    ui::UISchema& schema = ui::UISchema::instance();
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const float dp = ui::Layout::currentEffectiveScale();
    const double now = uiTime();

    const ui::WindowStyle windowStyle = schema.window(kSection, "window");
    // The band the frame left for it (an eighth of the main window at most).
    const float height = main_window_rules::bandIn((windowStyle.height > 0.0f ? windowStyle.height : 30.0f) * dp,
                                                   ImGui::GetWindowHeight());
    const ImVec2 padding(windowStyle.padding.x * dp, windowStyle.padding.y * dp);
    const float iconTextGap = sizeOr("icon-text-gap", 4.0f) * dp;
    const float sectionGap = sizeOr("section-gap", 16.0f) * dp;
    const float separatorGap = sizeOr("separator-gap", 8.0f) * dp;
    // A negative opacity means unset, which gives a fully opaque dot.
    const float dotOpacity = [&] {
        const float v = schema.get(kSection, "connection-dot").opacity;
        return v >= 0.0f ? v : 1.0f;
    }();

    // These are pushed before BeginChild so the child picks up the padding and the transparent
    // background and border.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    // In a translucent window the bar draws no background of its own.
    if (ui::IsWindowTranslucent()) flags |= ImGuiWindowFlags_NoBackground;
    const bool visible = ImGui::BeginChild("##StatusBar", ImVec2(0.0f, height), ImGuiChildFlags_AlwaysUseWindowPadding,
                                           flags);
    // Popped at once so the alert popup keeps the ordinary style.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    // ImGui requires EndChild even when BeginChild returns false.
    if (!visible) {
        ImGui::EndChild();
        return;
    }

    {
        // The bar's font, popped before the child ends.
        const ui::LabelStyle textStyle = schema.label(kSection, "text-style");
        // The schema's text-style font is tried first, with body2 when no font is named. If that
        // name does not resolve, the Typography Body2 font is used.
        ImFont* textFont = schema.resolveFont(textStyle.font.empty() ? std::string_view("body2") : std::string_view(textStyle.font));
        if (!textFont) textFont = ui::Typography::instance().getFont(ui::TypeStyle::Body2);
        ui::FontScope font(textFont);
        ImVec4 textColour = ImGui::GetStyle().Colors[ImGuiCol_Text];
        // The text alpha is multiplied by the schema opacity, or by 0.6 when unset: an opaque
        // style colour ends up at 0.6.
        textColour.w *= textStyle.opacity >= 0.0f ? textStyle.opacity : 0.6f;

        const float fontSize = ImGui::GetFontSize();
        // Centres the font in the part of the band below the top padding. For example, height 30,
        // padding 4 and font 14 give 4 + (30-4-14)/2 = 10.
        const float textY = padding.y + (height - padding.y - fontSize) * 0.5f;
        // When the font is too tall for the band, textY is not positive and the cursor stays where
        // the padding put it.
        if (textY > 0.0f) ImGui::SetCursorPosY(textY);

        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetWindowPos();
        const float barWidth = ImGui::GetWindowWidth();
        // A 1-pixel divider along the bar's top edge. The fallback is white at alpha 0x14.
        draw->AddLine(origin, ImVec2(origin.x + barWidth, origin.y),
                      schema.resolveColor("var(--status-divider)", IM_COL32(255, 255, 255, 0x14)), 1.0f);

        // ---- Left ----
        const auto segments = status_rules::leftSegments(statusBarFacts(), status_rules::processSyncSpeedEstimator(),
                                                         now);
        // Oscillates between 0.2 and 1.0 with a period of 2π/3, about 2.1 seconds, for pulsing
        // icons.
        const float pulse = 0.6f + 0.4f * std::sin(3.0f * static_cast<float>(now));
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const auto& segment = segments[i];
            // Between segments: a section gap, a dim bar, then the smaller separator gap.
            if (i > 0) {
                ImGui::SameLine(0.0f, sectionGap);
                ImGui::TextDisabled("|");
                ImGui::SameLine(0.0f, separatorGap);
            }
            if (segment.text.empty()) continue;
            if (segment.icon) {
                ImVec4 iconColour = toneColour(segment.tone, textColour);
                // Colour precedence for the icon: the pulse beats the connection dot, and the dot
                // beats the tone.
                if (segment.dot != ConnectionDot::None) iconColour = dotColour(segment.dot, dotOpacity);
                if (segment.pulsingIcon) iconColour = ImVec4(kLightBlue.x, kLightBlue.y, kLightBlue.z, pulse);
                drawIcon(segment.icon, iconColour, iconTextGap);
            }
            ImGui::TextColored(toneColour(segment.tone, textColour), "%s", segment.text.c_str());
        }
        // The right edge of the last item drawn, relative to the window. The right side uses it to
        // avoid overlapping the left segments.
        const float leftEnd = ImGui::GetItemRectMax().x - origin.x;

        // ---- Right ----
        ImFont* iconFont = ui::IconFont(ui::IconSize::Small);
        const float iconSize = ui::FontDrawSize(iconFont);
        // The bell shows the empty glyph only when the notification history is empty.
        const std::string bellIcon = status_rules::iconUtf8(
            ui::NotificationManager::instance().history().empty() ? kIconBellEmpty : kIconBellFull);
        const std::string helpIcon = status_rules::iconUtf8(kIconHelp);
        // Each button is its glyph width plus 10 dp wide and the icon size plus 4 dp tall.
        const ImVec2 bellSize(ui::CalcTextSizeIn(iconFont, bellIcon.c_str()).x + 10.0f * dp, iconSize + 4.0f * dp);
        const ImVec2 helpSize(ui::CalcTextSizeIn(iconFont, helpIcon.c_str()).x + 10.0f * dp, iconSize + 4.0f * dp);
        const std::string version = std::string("v") + Settings::kSettingsVersion;
        // Chat buffer text appears only on the Chat page. Empty text gives it zero width in the
        // layout.
        const std::string chat = currentPage == NavPage::Chat ? chatBufferStatusText() : std::string();

        status_rules::RightSideInput in;
        in.barWidth = barWidth;
        in.paddingX = padding.x;
        in.sectionGap = sectionGap;
        in.versionWidth = ImGui::CalcTextSize(version.c_str()).x;
        in.helpWidth = helpSize.x;
        in.bellWidth = bellSize.x;
        in.chatWidth = chat.empty() ? 0.0f : ImGui::CalcTextSize(chat.c_str()).x;
        in.leftEnd = leftEnd;
        in.minStatusWidth = 24.0f * dp;
        // rightSideLayout turns these widths into x positions for the version, help, bell and chat
        // items, plus the widest the status text may be.
        const auto layout = status_rules::rightSideLayout(in);
        // Falls back to the current cursor line when textY was not usable.
        const float lineY = textY > 0.0f ? textY : ImGui::GetCursorPosY();

        const auto status = statusTextShown();
        // Daemon-not-found text is drawn in full, in light red. Every other kind is shortened in
        // the middle to statusMaxWidth.
        if (status.kind == StatusTextKind::DaemonNotFound) {
            const float w = ImGui::CalcTextSize(status.text.c_str()).x;
            ImGui::SetCursorPos(ImVec2(status_rules::statusTextX(layout, in, w), lineY));
            ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.5f, 1.0f), "%s", status.text.c_str());
        } else if (status.kind != StatusTextKind::None) {
            const std::string shown = ui::truncateMiddle(status.text, ImGui::GetFont(), fontSize, layout.statusMaxWidth);
            const ImVec2 size = ImGui::CalcTextSize(shown.c_str());
            ImGui::SetCursorPos(ImVec2(status_rules::statusTextX(layout, in, size.x), lineY));
            if (status.kind == StatusTextKind::RecoveredLink) {
                const ImVec2 min = ImGui::GetCursorScreenPos();
                // ImGui rejects a zero-sized InvisibleButton, hence the 1-pixel minimum. The
                // button draws nothing, so the text is drawn over it through the draw list.
                if (ImGui::InvisibleButton("##RecoveredLink", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)))) {
                    walletRecoveredDialogOpen = true;
                    // status_rules decides the next recovery state after a click on the link.
                    walletRecoveryState = status_rules::recoveryStateAfterLinkClick(walletRecoveryState);
                }
                if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                draw->AddText(min, scheme.warning, shown.c_str());
            } else {
                ImGui::TextDisabled("%s", shown.c_str());
            }
        }

        if (!chat.empty()) {
            ImGui::SetCursorPos(ImVec2(layout.chatX, lineY));
            ImGui::TextColored(textColour, "%s", chat.c_str());
        }

        ui::FlatButtonStyle buttonStyle;
        buttonStyle.textColour = scheme.onSurfaceMedium;
        buttonStyle.hoverTextColour = scheme.onSurface;
        buttonStyle.hoverBackground = scheme.hoverOverlay;
        buttonStyle.rounding = 4.0f * dp;
        buttonStyle.handCursor = true;

        // Alert bell with its unread dot and the history popup above it.
        ui::NotificationManager& notifications = ui::NotificationManager::instance();
        // Centres the bell vertically in the band, never above the bar's top.
        ImGui::SetCursorPos(ImVec2(layout.bellX, std::max(0.0f, (height - bellSize.y) * 0.5f)));
        buttonStyle.tooltip = tr("alerts_history_tooltip");
        const bool bellClicked = ui::FlatButton("##AlertBell", bellIcon.c_str(), iconFont, bellSize, buttonStyle);
        const ImVec2 bellMin = ImGui::GetItemRectMin();
        const ImVec2 bellMax = ImGui::GetItemRectMax();
        if (bellClicked) {
            // Storing the total pushed so far marks every current alert as seen. unreadDot
            // compares against this count.
            alertsSeenCount = notifications.totalPushed();
            ImGui::OpenPopup("##AlertHistoryPopup");
        }
        const auto dot = status_rules::unreadDot(notifications.history(), notifications.totalPushed(), alertsSeenCount);
        if (dot != status_rules::UnreadDot::None) {
            const ImU32 colour = dot == status_rules::UnreadDot::Error     ? scheme.error
                                 : dot == status_rules::UnreadDot::Warning ? scheme.warning
                                                                           : scheme.primary;
            // A 3 dp dot just inside the bell's top-right corner.
            draw->AddCircleFilled(ImVec2(bellMax.x - 3.0f * dp, bellMin.y + 3.0f * dp), 3.0f * dp, colour);
        }
        // Pivot (1,1) places the popup's bottom-right corner at the bell's right edge, 4 dp above
        // it, so it opens upward, right-aligned. Its width is fixed at 320 dp and its height
        // capped at 360 dp.
        ImGui::SetNextWindowPos(ImVec2(bellMax.x, bellMin.y - 4.0f * dp), ImGuiCond_Always, ImVec2(1.0f, 1.0f));
        ImGui::SetNextWindowSizeConstraints(ImVec2(320.0f * dp, 0.0f), ImVec2(320.0f * dp, 360.0f * dp));
        if (ImGui::BeginPopup("##AlertHistoryPopup")) {
            {
                // The panel uses Body2 whatever font the bar's text style resolved to.
                ui::FontScope popupFont(ui::TypeStyle::Body2);
                renderAlertsPanel();
            }
            ImGui::EndPopup();
        }

        ImGui::SetCursorPos(ImVec2(layout.helpX, std::max(0.0f, (height - helpSize.y) * 0.5f)));
        buttonStyle.tooltip = tr("faq_open_tooltip");
        // Only sets the flag; the help dialog is drawn elsewhere.
        if (ui::FlatButton("##HelpFaq", helpIcon.c_str(), iconFont, helpSize, buttonStyle)) helpDialogOpen = true;

        ImGui::SetCursorPos(ImVec2(layout.versionX, lineY));
        ImGui::TextColored(textColour, "%s", version.c_str());

    }
    ImGui::EndChild();
}

// Drawn inside the alert popup: a header with a clear button, the rows newest first in a child
// sized to fit, then any action that was clicked.
void App::renderAlertsPanel() {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    ui::NotificationManager& notifications = ui::NotificationManager::instance();
    const float dp = ui::Layout::currentEffectiveScale();
    const float p = 8.0f * dp;
    ImFont* iconFont = ui::IconFont(ui::IconSize::Small);
    const float iconSize = ui::FontDrawSize(iconFont);
    ImFont* caption = ui::Typography::instance().getFont(ui::TypeStyle::Caption);
    const float captionHeight = ui::FontDrawSize(caption);
    const float spacingY = ImGui::GetStyle().ItemSpacing.y;

    ImGui::Dummy(ImVec2(0.0f, p));
    // Right edge of the content in window coordinates.
    const float contentRight = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(p);
    {
        ui::FontScope font(caption);
        ImGui::TextDisabled("%s", tr("alerts_recent"));
    }

    if (!notifications.history().empty()) {
        const ImVec2 size(iconSize + p, iconSize + 4.0f * dp);
        // SameLine with an absolute x right-aligns the clear button on the header line.
        ImGui::SameLine(contentRight - size.x);
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("##ClearAlerts", size);
        const bool hovered = ImGui::IsItemHovered();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (hovered) {
            // A hover overlay of 0 means the scheme has none, so no fill is drawn.
            if (scheme.hoverOverlay)
                draw->AddRectFilled(min, ImVec2(min.x + size.x, min.y + size.y), scheme.hoverOverlay, 4.0f * dp);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            ui::Tooltip("%s", tr("alerts_clear"));
        }
        const std::string icon = status_rules::iconUtf8(kIconClear);
        const ImVec2 iconExtent = ui::CalcTextSizeIn(iconFont, icon.c_str());
        draw->AddText(iconFont, iconSize,
                      ImVec2(min.x + (size.x - iconExtent.x) * 0.5f, min.y + (size.y - iconExtent.y) * 0.5f),
                      hovered ? scheme.onSurface : scheme.onSurfaceMedium, icon.c_str());
        if (clicked) {
            notifications.clearHistory();
            // After clearing, the seen count matches the total, so no unread dot remains.
            alertsSeenCount = notifications.totalPushed();
        }
    }

    ImGui::Separator();
    const auto& history = notifications.history();
    if (history.empty()) {
        ImGui::SetCursorPosX(p);
        {
            ui::FontScope font(caption);
            ImGui::TextDisabled("%s", tr("alerts_none"));
        }
        ImGui::Dummy(ImVec2(0.0f, p));
        return;
    }

    // Where the message, link and age start: past the icon at p plus a 6 dp gap.
    const float textX = iconSize + p + 6.0f * dp;
    // The wrap width used for measuring, never below 40 dp.
    const float measureWidth = std::max(ImGui::GetContentRegionAvail().x - 2.0f * p - iconSize - 6.0f * dp, 40.0f * dp);
    // Each row as it is drawn: icon and message, the action link, the age and
    // the spacing after it, so a short list needs no scrollbar.
    float rowsHeight = 0.0f;
    for (const auto& entry : history) {
        const float message = ui::CalcTextSizeIn(caption, entry.message.c_str(), nullptr, measureWidth).y;
        const bool link = entry.action && !entry.actionLabel.empty();
        // For example: icon 16, a two-line message 30, caption 12 and spacing 4 give 30 + 12 + 12
        // = 54, plus 16 with an action link.
        rowsHeight += std::max(iconSize, message) + captionHeight + 3.0f * spacingY +
                      (link ? captionHeight + spacingY : 0.0f);
    }
    // Capped at 300 dp; a longer list scrolls inside the child.
    rowsHeight = std::min(rowsHeight, 300.0f * dp);

    // An action may raise a toast, which changes the history: it runs after
    // the list is drawn.
    std::function<void()> chosenAction;
    if (ImGui::BeginChild("##AlertRows", ImVec2(0.0f, rowsHeight))) {
        const float rowsRight = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        const auto now = static_cast<std::time_t>(std::time(nullptr));
        for (std::size_t n = 0; n < history.size(); ++n) {
            // Walks the history from its end, so the newest entry is drawn first. Each row's ID is
            // its history index.
            const std::size_t index = history.size() - 1 - n;
            const auto& entry = history[index];
            ImGui::PushID(static_cast<int>(index));

            ImGui::SetCursorPosX(p);
            {
                ui::FontScope font(iconFont);
                const std::string icon = status_rules::iconUtf8(notificationIcon(entry.type));
                ImGui::PushStyleColor(ImGuiCol_Text, notificationColour(entry.type, scheme));
                ImGui::TextUnformatted(icon.c_str());
                ImGui::PopStyleColor();
            }
            ImGui::SameLine(0.0f, 6.0f * dp);
            {
                ui::FontScope font(caption);
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurface);
                // Messages wrap p short of the child's right edge.
                ImGui::PushTextWrapPos(rowsRight - p);
                ImGui::TextUnformatted(entry.message.c_str());
                ImGui::PopTextWrapPos();
                ImGui::PopStyleColor();

                if (entry.action && !entry.actionLabel.empty()) {
                    ImGui::SetCursorPosX(textX);
                    const ImVec2 min = ImGui::GetCursorScreenPos();
                    const ImVec2 size = ImGui::CalcTextSize(entry.actionLabel.c_str());
                    if (ImGui::InvisibleButton("##AlertAction", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f))))
                        chosenAction = entry.action;
                    ImDrawList* draw = ImGui::GetWindowDrawList();
                    draw->AddText(min, scheme.primary, entry.actionLabel.c_str());
                    if (ImGui::IsItemHovered()) {
                        draw->AddLine(ImVec2(min.x, min.y + size.y), ImVec2(min.x + size.x, min.y + size.y),
                                      scheme.primary, 1.0f);
                        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                    }
                }
                ImGui::SetCursorPosX(textX);
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
                // The age is measured against one time() reading taken for the whole list.
                ImGui::TextUnformatted(util::formatTimeAgoShort(static_cast<std::time_t>(entry.time), now).c_str());
                ImGui::PopStyleColor();
            }
            ImGui::Spacing();
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(0.0f, p));

    if (chosenAction) {
        // This call is still inside the popup's BeginPopup/EndPopup, so it closes the alert popup
        // before the action runs.
        ImGui::CloseCurrentPopup();
        chosenAction();
    }
}

}  // namespace quorvex
