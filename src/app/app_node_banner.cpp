// The node status banner at the top of the content area and the loading
// overlay drawn in place of a page while the node is not ready (or, after a
// wallet repair, the repair screen). The decisions live in status_rules.
#include "app/app.h"
#include "app/main_window_rules.h"
#include "app/node_rules.h"
#include "app/status_rules.h"

#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/settings.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorvex {

namespace {

using status_rules::BannerAction;
using status_rules::BannerKind;
using util::tr;

constexpr std::uint32_t kIconOffline = 0xE2C1;
constexpr std::uint32_t kIconCrashed = 0xE000;

// Reads a size from the "banners.node-status" schema section. A negative value means the schema
// gave none, so the fallback is used; for example, a missing "height" yields 30.
float bannerSize(const char* key, float fallback) {
    const float v = ui::UISchema::instance().get("banners.node-status", key).size;
    return v >= 0.0f ? v : fallback;
}

// Replaces only the alpha byte of a packed ImGui colour and keeps its RGB bytes. Callers here pass
// 0x33 or 0x26, which fit the 8-bit alpha field.
ImU32 withAlpha(ImU32 colour, unsigned alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

ImFont* styleFont(ui::TypeStyle style) { return ui::Typography::instance().getFont(style); }

// One text centred on cx at y in the font at its own size, wrapped at wrap
// when that is above 0; y moves past it and the gap.
void drawCenteredLine(ImDrawList* draw, ImFont* font, const std::string& text, ImU32 colour, float wrap, float gap,
                      float cx, float& y) {
    // Measures with the wrap width so a wrapped text's height counts every line. The left edge
    // uses the narrower of wrap and measured width, so short texts stay centred; for example, wrap
    // 400 and extent 250 give a left edge of cx - 125.
    const ImVec2 extent = ui::CalcTextSizeIn(font, text.c_str(), nullptr, wrap);
    const float width = wrap > 0.0f ? std::min(wrap, extent.x) : extent.x;
    draw->AddText(font, ui::FontDrawSize(font), ImVec2(cx - width * 0.5f, y), colour, text.c_str(), nullptr,
                  wrap > 0.0f ? wrap : 0.0f);
    // The caller's y advances by the full measured height plus gap, so successive calls stack
    // their texts down the overlay.
    y += extent.y + gap;
}

// Formats one double into a 256-byte buffer, and snprintf cuts longer results. The format comes
// from the translation table, so it must take exactly one double.
std::string formatted(const char* format, double a) {
    char buf[256];
    std::snprintf(buf, sizeof(buf), format, a);
    return buf;
}

// Picks the witness line. Phase 2 with progress over 1% gives the rebuild text, with blocks left
// when any remain; other phases over 1% give the initial-witness percentage; 1% or less gives a
// text with no number. For example, phase 2, p 0.42 and 1200 remaining print 42 and 1200.
std::string witnessText(const WalletState& ws, float p) {
    char buf[256];
    if (ws.witnessPhase == 2 && p > 0.01f) {
        if (ws.witnessRemaining > 0) {
            std::snprintf(buf, sizeof(buf), tr("appx_rebuilding_witness_cache_blocks_left"),
                          static_cast<double>(p) * 100.0, ws.witnessRemaining);
            return buf;
        }
        return formatted(tr("appx_rebuilding_witness_cache_pct"), static_cast<double>(p) * 100.0);
    }
    if (p > 0.01f) return formatted(tr("appx_setting_initial_sapling_witnesses"), static_cast<double>(p) * 100.0);
    return tr("appx_rebuilding_sapling_note_witnesses");
}

}  // namespace

// Same fallback rule as bannerSize, but read from the "screens.loading" schema section.
float App::loadingScreenMetric(const char* name, float fallback) {
    const float size = ui::UISchema::instance().get("screens.loading", name).size;
    return size >= 0.0f ? size : fallback;
}

// Snapshots app, wallet and daemon-controller state into the facts classifyBanner decides from.
// Each atomic member is read once with load.
status_rules::BannerFacts App::nodeBannerFacts() const {
    status_rules::BannerFacts f;
    f.sweepDemoActive = sweepDemoActive;
    f.shuttingDown = shuttingDown.load();
    f.wizardShowing = wizardPhase != WizardPhase::None;
    f.walletSwitching = walletSwitchPhase.load() != 0;
    f.restartInProgress = daemonRestartInProgress.load();
    f.warmingUp = walletState.warmingUp;
    f.nodeStarting = walletState.nodeStarting;
    f.connectInFlight = connectInFlight;
    f.connected = walletState.connected;
    f.blocks = walletState.blocks;
    f.longestChainKnown = walletState.longestChainReported;
    f.managesNode = useEmbeddedDaemon;
    f.hasController = daemonController != nullptr;
    // Run state, crash count and last error are asked of the controller only while disconnected;
    // when connected they keep the defaults of BannerFacts.
    if (daemonController && !f.connected) {
        f.nodeRunning = daemonController->isRunning();
        f.crashCount = daemonController->getCrashCount();
        f.lastError = status_rules::firstLine(daemonController->getLastError());
    }
    f.connectionStatus = connectionStatus;
    return f;
}

// Draws the banner as a child region of the current window: icon and title at the left, optional
// detail text after them, and an optional Restart or Reconnect button at the right edge. It draws
// nothing when classifyBanner returns None.
void App::renderNodeStatusBanner() {
    const status_rules::Banner banner = status_rules::classifyBanner(nodeBannerFacts());
    if (banner.kind == BannerKind::None) return;

    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const float dp = ui::Layout::currentEffectiveScale();
    const float density = ui::Layout::densityScale();
    const float sm = ui::LayoutTokens::spacingSm * density;
    const float md = ui::LayoutTokens::spacingMd * density;
    const float lg = ui::LayoutTokens::spacingLg * density;
    const ImU32 accent = banner.error ? scheme.error : scheme.warning;
    ImFont* iconFont = ui::IconFont(ui::IconSize::Small);
    ImFont* body2 = styleFont(ui::TypeStyle::Body2);
    // Uses the taller of the icon and Body2 fonts so both fit inside the band with sm above and
    // below.
    const float lineHeight = std::max(ui::FontDrawSize(iconFont), ui::FontDrawSize(body2));
    // A band over the page: the page keeps the rest.
    const float height = main_window_rules::bandIn(
        std::max({2.0f * sm + lineHeight,
                  bannerSize("height", 30.0f) * ui::Layout::vScale(ImGui::GetContentRegionAvail().y),
                  bannerSize("min-height", 26.0f) * dp}),
        ImGui::GetContentRegionAvail().y);

    // The background is the accent at alpha 0x33 for errors and 0x26 for warnings. It is pushed
    // only around BeginChild, which reads ChildBg when the child opens.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, withAlpha(accent, banner.error ? 0x33 : 0x26));
    const bool visible = ImGui::BeginChild("##NodeStatusBanner", ImVec2(0.0f, height), ImGuiChildFlags_None,
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    // EndChild must still be called when BeginChild reports the child as not visible, so the early
    // return closes it first.
    if (!visible) {
        ImGui::EndChild();
        return;
    }
    const float width = ImGui::GetWindowWidth();

    const std::string icon = status_rules::iconUtf8(banner.kind == BannerKind::Crashed ? kIconCrashed : kIconOffline);
    const float iconHeight = ui::CalcTextSizeIn(iconFont, icon.c_str()).y;
    // The icon is inset by lg and centred vertically. The max with 0 pins it to the top when the
    // icon is taller than the band.
    ImGui::SetCursorPos(ImVec2(lg, std::max(0.0f, (height - iconHeight) * 0.5f)));
    {
        ui::FontScope font(iconFont);
        ImGui::PushStyleColor(ImGuiCol_Text, accent);
        ImGui::TextUnformatted(icon.c_str());
        ImGui::PopStyleColor();
    }

    // Any kind other than Crashed or NoPeers gets the offline title.
    const char* title = tr(banner.kind == BannerKind::Crashed   ? "node_banner_crashed_title"
                           : banner.kind == BannerKind::NoPeers ? "node_banner_no_peers_title"
                                                                : "node_banner_offline_title");
    // Any action other than Restart or Reconnect gives no label. With no label there is no button
    // and no reserved width.
    const char* actionLabel = banner.action == BannerAction::Restart     ? tr("node_banner_restart")
                              : banner.action == BannerAction::Reconnect ? tr("node_banner_reconnect")
                                                                         : nullptr;
    float buttonWidth = 0.0f;
    if (actionLabel) {
        // The button is the label's width in the Button style plus 1.6 lg of padding.
        buttonWidth = ui::CalcTextSizeIn(styleFont(ui::TypeStyle::Button), actionLabel).x + 1.6f * lg;
    }
    // Keeps room for the button, its right inset lg and a gap md, so the detail text stops short
    // of the button.
    const float reserved = actionLabel ? buttonWidth + lg + md : 0.0f;

    {
        ui::FontScope font(body2);
        // Title and detail share this y, so both sit vertically centred in the band at Body2's
        // line height.
        const float textY = std::max(0.0f, (height - ImGui::GetTextLineHeight()) * 0.5f);
        ImGui::SameLine(0.0f, sm);
        ImGui::SetCursorPosY(textY);
        ImGui::PushStyleColor(ImGuiCol_Text, accent);
        ImGui::TextUnformatted(title);
        ImGui::PopStyleColor();

        if (!banner.detail.empty()) {
            ImGui::SameLine(0.0f, sm);
            // Room is the width left between the cursor after the title and the reserved button
            // area. fitBannerDetail measures candidate texts in the current font through the
            // lambda, and an empty result draws nothing.
            const float room = width - ImGui::GetCursorPosX() - reserved;
            const std::string shown = status_rules::fitBannerDetail(
                banner.detail, room, [](std::string_view text) {
                    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
                });
            if (!shown.empty()) {
                ImGui::SetCursorPosY(textY);
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceMedium);
                ImGui::TextUnformatted(shown.c_str());
                ImGui::PopStyleColor();
            }
        }
    }

    if (actionLabel) {
        const float buttonHeight = std::max(1.0f, height - 2.0f * sm);
        // The button sits lg from the right edge and is centred vertically. Its height is the band
        // minus sm above and below, and never less than 1.
        ImGui::SetCursorPos(ImVec2(width - buttonWidth - lg, (height - buttonHeight) * 0.5f));
        if (ui::DialogButton(actionLabel, ImVec2(buttonWidth, buttonHeight))) {
            // Only Restart and Reconnect produce a label, so any click that is not Restart means
            // Reconnect.
            if (banner.action == BannerAction::Restart)
                restartDaemon();
            else
                tryConnect();
        }
    }
    ImGui::EndChild();
}

// Draws straight onto the current window's draw list from a running y. Below a spinner it shows
// either the repair screen, or the status line, warmup detail, progress bars, encryption
// indicator, node error and the node's recent output. Nothing is drawn while the recovered dialog
// is open, and the spinner clock pauses then too.
void App::renderBlockingOverlays() {
    if (walletRecoveredDialogOpen) return;
    // Spinner time sums frame deltas, so it advances only on frames that reach this line.
    loadingSpinnerTime += ImGui::GetIO().DeltaTime;

    const float s = ui::Layout::currentEffectiveScale();
    const float radius = loadingScreenMetric("spinner-radius", 18.0f) * s;
    const float gap = loadingScreenMetric("vertical-gap", 8.0f) * s;
    const float barHeight = loadingScreenMetric("progress-bar", 6.0f) * s;
    const float barWidth = loadingScreenMetric("progress-width", 260.0f) * s;
    const float thickness = loadingScreenMetric("spinner-thickness", 2.5f) * s;
    const float speed = loadingScreenMetric("spinner-speed", 2.5f);
    const float barRounding = loadingScreenMetric("progress-bar", 3.0f) * s;

    const ui::UISchema& schema = ui::UISchema::instance();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const float cx = pos.x + size.x * 0.5f;
    const float g = ImGui::GetTextLineHeightWithSpacing();
    // Estimates the height of the spinner, two status lines, one bar and one caption. y starts
    // where that block is centred, but never above two text lines from the window top; for
    // example, a 600-tall window with a 150 block starts 225 down.
    const float block = 2.0f * radius + gap + 2.0f * g + gap + barHeight + gap + g;
    float y = pos.y + std::max(2.0f * g, (size.y - block) * 0.5f);

    {
        const ImVec2 centre(cx, y + radius + 2.0f * s);
        draw->AddCircle(centre, radius, schema.resolveColor("var(--spinner-track)", IM_COL32(255, 255, 255, 25)), 48,
                        thickness);
        const float start = loadingSpinnerTime * speed;
        // The active arc spans 4.712389 radians, three quarters of the circle. Its start turns by
        // time times speed, so speed is in radians per second.
        draw->PathArcTo(centre, radius, start, start + 4.712389f, 36);
        draw->PathStroke(schema.resolveColor("var(--spinner-active)", IM_COL32(255, 218, 0, 200)), ImDrawFlags_None,
                         thickness);
        // The 4 s covers the 2 s the circle was shifted down plus a further 2 s below its bottom
        // edge.
        y += 2.0f * radius + gap + 4.0f * s;
    }

    ImFont* subtitle = styleFont(ui::TypeStyle::Subtitle1);
    ImFont* caption = styleFont(ui::TypeStyle::Caption);
    ImFont* body2 = styleFont(ui::TypeStyle::Body2);
    // Holds only when a controller exists and reports Error. It suppresses the repair screen and
    // adds the error text further down.
    const bool nodeError = daemonController && daemonController->getState() == daemon::EmbeddedDaemon::State::Error;

    if (finishingRepair && !nodeError) {
        const double now = uiTime();
        // The first frame of the repair screen fixes the rescan start; a value at or below 0
        // counts as unset.
        if (recoveryRescanStartTime <= 0.0) recoveryRescanStartTime = now;
        // Worked out once per whole second, not every frame.
        static status_rules::RepairScreenTexts texts;
        // Supplies the wallet file size: the active wallet file from settings if it is a bare file
        // name, else "wallet.dat", joined to the daemon data directory.
        status_rules::updateRepairScreenTexts(texts, recoveryRescanStartTime, now, [this] {
            std::string name = settings ? settings->active_wallet_file : std::string();
            if (name.empty() || !isBareFileName(name)) name = "wallet.dat";
            return util::Platform::getFileSize(joinFolderAndName(util::Platform::getDaemonDataDir(), name));
        });
        const float wrap = std::min(620.0f * s, 0.8f * size.x);
        drawCenteredLine(draw, subtitle, tr("wallet_recovery_rescan_title"), IM_COL32(230, 210, 90, 235), 0.0f, gap,
                         cx, y);
        drawCenteredLine(draw, caption, tr("wallet_recovery_rescan_body"), IM_COL32(200, 200, 200, 220), wrap, gap, cx,
                         y);
        y += gap * 0.5f;
        drawCenteredLine(draw, caption, texts.elapsed, IM_COL32(150, 150, 150, 220), 0.0f, gap, cx, y);
        // The size line appears only when the texts carry one, and the slow hint only when they
        // are flagged slow.
        if (!texts.size.empty())
            drawCenteredLine(draw, caption, texts.size, IM_COL32(130, 130, 130, 210), 0.0f, gap, cx, y);
        if (texts.slow) {
            y += gap * 0.5f;
            drawCenteredLine(draw, caption, tr("wallet_recovery_rescan_slow"), IM_COL32(150, 150, 150, 200), wrap, gap,
                             cx, y);
        }
        // The repair screen replaces everything below, including the node output panel.
        return;
    }

    // Draws the track at full width, then a fill whose width progressFillWidth derives from
    // progress, skipped at 0 or less. It then moves y below the bar.
    auto progressBar = [&](double progress) {
        const float left = cx - barWidth * 0.5f;
        draw->AddRectFilled(ImVec2(left, y), ImVec2(left + barWidth, y + barHeight),
                            schema.resolveColor("var(--progress-track)", IM_COL32(255, 255, 255, 30)), barRounding);
        const float fill = status_rules::progressFillWidth(static_cast<float>(progress), barWidth);
        if (fill > 0.0f) {
            draw->AddRectFilled(ImVec2(left, y), ImVec2(left + fill, y + barHeight),
                                schema.resolveColor("var(--primary)", IM_COL32(255, 218, 0, 200)), barRounding);
        }
        y += barHeight + gap;
    };

    const WalletState& ws = walletState;
    {
        const float wrap = std::min(640.0f * s, 0.8f * size.x);
        // The status line wraps only when wider than the wrap width. Otherwise 0 lets
        // drawCenteredLine centre it on its measured width.
        const bool wider = ui::CalcTextSizeIn(subtitle, connectionStatus.c_str()).x > wrap;
        drawCenteredLine(draw, subtitle, connectionStatus, IM_COL32(220, 220, 220, 255), wider ? wrap : 0.0f, gap, cx,
                         y);
    }
    if ((ws.warmingUp || ws.nodeStarting) && !ws.warmupDetail.empty()) {
        drawCenteredLine(draw, caption, ws.warmupDetail, IM_COL32(160, 160, 160, 200), 0.0f, gap, cx, y);
    }
    if (ws.witnessBuild) {
        // Clamped to 0..1 before both the bar and the text, so a reported 1.3 shows a full bar and
        // 100.
        const float p = std::clamp(ws.witnessProgress, 0.0f, 1.0f);
        progressBar(p);
        drawCenteredLine(draw, caption, witnessText(ws, p), IM_COL32(150, 150, 150, 255), 0.0f, gap, cx, y);
    }
    // Sync progress goes to the bar as a fraction and into the text times 100, alongside blocks
    // and headers. When disconnected with at least one block, only the last block height is shown.
    if (ws.connected && ws.syncing) {
        progressBar(ws.verificationProgress);
        char buf[256];
        std::snprintf(buf, sizeof(buf), tr("appx_syncing_pct_block_n_of_n"), ws.verificationProgress * 100.0,
                      ws.blocks, ws.headers);
        drawCenteredLine(draw, caption, buf, IM_COL32(150, 150, 150, 255), 0.0f, gap, cx, y);
    } else if (!ws.connected && ws.blocks >= 1) {
        char buf[128];
        std::snprintf(buf, sizeof(buf), tr("appx_last_block_n"), ws.blocks);
        drawCenteredLine(draw, caption, buf, IM_COL32(130, 130, 130, 255), 0.0f, gap, cx, y);
    }

    // While encryption is pending, a line says whether it runs or waits for the daemon, over an
    // indeterminate bar. Its segment is 30% of the track and slides with sin(2t) between the left
    // edge and 0.7 w, so it never passes the right end. For example, w 156 puts the segment at
    // offsets 0 to 109.2, ending by 156.
    if (encryptionPending()) {
        y += gap;
        drawCenteredLine(draw, caption,
                         tr(encryptionRunning ? "appx_encrypting_wallet" : "appx_waiting_for_daemon_to_encrypt_wallet"),
                         IM_COL32(255, 218, 0, 200), 0.0f, gap * 0.5f, cx, y);
        const float w = 0.6f * barWidth;
        const float h = 4.0f * s;
        const float left = cx - w * 0.5f;
        draw->AddRectFilled(ImVec2(left, y), ImVec2(left + w, y + h), IM_COL32(255, 255, 255, 20), 2.0f);
        const float segment = 0.3f * w;
        const float segmentLeft = left + 0.7f * w * (0.5f + 0.5f * std::sin(2.0f * loadingSpinnerTime));
        draw->AddRectFilled(ImVec2(segmentLeft, y), ImVec2(segmentLeft + segment, y + h), IM_COL32(255, 218, 0, 200),
                            2.0f);
        y += h + gap;
    }

    // The error block and the output panel are both hidden once the wallet has been recovered.
    if (nodeError && !walletRecovered) {
        y += gap;
        drawCenteredLine(draw, body2, tr("appx_daemon_error"), IM_COL32(255, 90, 90, 255), 0.0f, gap, cx, y);
        // The crash report's first line: its launch details and output would
        // push the hint and the output panel out of the window, and the panel
        // below shows the node's last lines anyway.
        const std::string lastError = status_rules::firstLine(daemonController->getLastError());
        if (!lastError.empty()) {
            drawCenteredLine(draw, caption, lastError, IM_COL32(255, 180, 180, 220),
                             std::min(700.0f * s, 0.8f * size.x), gap, cx, y);
        }
        // The settings hint appears from the third crash on.
        if (daemonController->getCrashCount() > 2) {
            drawCenteredLine(draw, caption, tr("appx_use_settings_restart_daemon_hint"), IM_COL32(200, 200, 200, 180),
                             0.0f, gap, cx, y);
        }
    }

    if (daemonController && !walletRecovered) {
        // Up to 8 of the node's latest output lines; with none, the panel and its gap are skipped.
        const std::vector<std::string> lines = daemonController->getRecentLines(8);
        if (!lines.empty()) {
            y += gap;
            const float captionSize = ui::FontDrawSize(caption);
            const float step = captionSize + 4.0f * s;
            const float inset = 8.0f * s;
            const float panelWidth = std::min(900.0f * s, 0.85f * size.x);
            const ImVec2 min(cx - panelWidth * 0.5f, y);
            // Height grows with the line count: caption size plus 4 s per line, plus an inset
            // above and below. For example, 8 lines at caption 12 and s 1 give 144.
            const ImVec2 max(min.x + panelWidth, y + static_cast<float>(lines.size()) * step + 2.0f * inset);
            draw->AddRectFilled(min, max, schema.resolveColor("var(--shutdown-panel-bg)", IM_COL32(12, 14, 20, 180)),
                                6.0f);
            draw->AddRect(min, max, schema.resolveColor("var(--shutdown-panel-border)", IM_COL32(255, 255, 255, 15)),
                          6.0f, ImDrawFlags_None, 1.0f);
            // Clipping keeps any text that still overflows inside the panel's rounded box.
            draw->PushClipRect(min, max, true);
            float lineY = min.y + inset;
            const float available = panelWidth - 2.0f * inset;
            for (const auto& line : lines) {
                const float lineWidth = ui::CalcTextSizeIn(caption, line.c_str()).x;
                // Each line is passed with its measured width, so fitOutputLine can shorten it to
                // the inner width.
                const std::string shown = node_rules::fitOutputLine(line, available, lineWidth);
                draw->AddText(caption, captionSize, ImVec2(min.x + inset, lineY), IM_COL32(102, 199, 102, 217),
                              shown.c_str());
                lineY += step;
            }
            draw->PopClipRect();
            // Later content, if any, continues below the panel.
            y = max.y + gap;
        }
    }
}

}  // namespace quorvex
