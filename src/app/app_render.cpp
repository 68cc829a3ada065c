// The main window's frame: the order of one frame's steps, the header band,
// the sidebar's size and animation, the content area with its page and the
// two passes over the page's foreground vertices, and the status bar. What
// the content area shows is in app_page_gate.cpp, the dialogs and the
// overlay latch in app_dialog_order.cpp; the decisions in main_window_rules.
#include "app/app.h"

#include "app/main_window_rules.h"
#include "util/perf_log.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/element_styles.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace quorvex {

namespace {

namespace mw = main_window_rules;

constexpr const char* kMainWindow = "components.main-window";
constexpr const char* kContentArea = "components.content-area";
constexpr const char* kProgramTitle = "Corvalune";

float schemaSize(const char* section, const char* key) { return ui::UISchema::instance().get(section, key).size; }

// The edge-fade zone, read again only after a schema reload.
float edgeFadeZoneSize() {
    static bool read = false;
    static std::uint32_t generation = 0;
    static float zone = -1.0f;
    const std::uint32_t now = ui::UISchema::instance().generation();
    if (!read || now != generation) {
        zone = schemaSize(kContentArea, "edge-fade-zone");
        generation = now;
        read = true;
    }
    return zone;
}

mw::FrameMetrics frameMetrics(float scale) {
    ui::UISchema& schema = ui::UISchema::instance();
    mw::FrameSchema raw;
    const ui::WindowStyle main = schema.window(kMainWindow, "window");
    raw.windowPadX = main.padding.x;
    raw.windowPadY = main.padding.y;
    raw.paddingBottom = schemaSize(kMainWindow, "padding-bottom");
    raw.collapseHysteresis = schemaSize(kMainWindow, "collapse-hysteresis");
    raw.pageFadeSpeed = schemaSize(kMainWindow, "page-fade-speed");
    raw.statusBarHeight = schema.window("components.status-bar", "window").height;
    const ui::WindowStyle content = schema.window(kContentArea, "window");
    raw.contentPadX = content.padding.x;
    raw.contentPadY = content.padding.y;
    raw.contentMarginTop = schemaSize(kContentArea, "margin-top");
    raw.contentMarginBottom = schemaSize(kContentArea, "margin-bottom");
    raw.edgeFadeZone = edgeFadeZoneSize();
    raw.contentMaxWidth = schemaSize("layout", "content-max-width");
    const ImGuiStyle& style = ImGui::GetStyle();
    return mw::resolveFrameMetrics(raw, scale, style.WindowPadding.x, style.WindowPadding.y);
}

std::optional<float> extraNumber(const ui::ElementStyle& style, const char* key) {
    const auto it = style.extraNumbers.find(key);
    if (it == style.extraNumbers.end()) return std::nullopt;
    return it->second;
}

// Logo and program title in the main window's top padding.
void drawHeaderBand(const App& app, const mw::FrameMetrics& m, float scale) {
    ui::UISchema& schema = ui::UISchema::instance();
    const ui::ElementStyle title = schema.get(kMainWindow, "header-title");
    mw::HeaderFacts f;
    f.schema.padX = extraNumber(title, "pad-x");
    f.schema.padY = extraNumber(title, "pad-y");
    f.schema.logoGap = extraNumber(title, "logo-gap");
    f.schema.offsetY = extraNumber(title, "offset-y");
    f.schema.opacity = title.opacity;
    f.schema.size = title.size;
    f.scale = scale;
    f.band = m.windowPadY;
    f.windowPadXUnscaled = m.windowPadXUnscaled;
    const ui::Typography& type = ui::Typography::instance();
    ImFont* labelFont = schema.resolveFont(schema.label(kMainWindow, "header-title").font);
    if (!labelFont) labelFont = type.getFont(ui::TypeStyle::Subtitle1);
    f.fallbackTitleSize = labelFont ? labelFont->LegacySize : ImGui::GetFontSize();
    f.hasLogo = app.headerLogoTexture != ImTextureID_Invalid;
    f.logoWidth = app.headerLogoWidth;
    f.logoHeight = app.headerLogoHeight;
    const mw::HeaderLayout h = mw::layoutHeader(f);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetWindowPos();
    if (h.drawLogo) {
        const ImVec2 a(origin.x + h.logoX, origin.y + h.logoY);
        dl->AddImage(app.headerLogoTexture, a, ImVec2(a.x + h.logoW, a.y + h.logoH));
    }
    ImFont* font = type.getFont(ui::TypeStyle::Subtitle2);
    const ImU32 onSurface = ui::GetColorScheme().onSurface;
    const float alpha = static_cast<float>((onSurface >> IM_COL32_A_SHIFT) & 0xFF) * std::clamp(h.opacity, 0.0f, 1.0f);
    const ImU32 colour = (onSurface & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
    dl->AddText(font, h.titleSize, ImVec2(origin.x + h.titleX, origin.y + h.titleY), colour, kProgramTitle);
}

// Every foreground vertex from first to last gets its alpha times what the
// edge of the content area leaves of it.
void fadeEdges(ImDrawList* dl, int first, int last, float top, float bottom, float zone) {
    if (!(zone > 0.0f)) return;
    for (int i = first; i < last; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        const float t = mw::edgeFadeFactor(v.pos.y, top, bottom, zone);
        if (t >= 1.0f) continue;
        const auto a = static_cast<std::uint8_t>((v.col >> IM_COL32_A_SHIFT) & 0xFF);
        v.col = (v.col & ~IM_COL32_A_MASK) | (static_cast<ImU32>(mw::scaleAlpha(a, t)) << IM_COL32_A_SHIFT);
    }
}

void fadeVertices(ImDrawList* dl, int first, int last, float alpha) {
    for (int i = first; i < last; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        const auto a = static_cast<std::uint8_t>((v.col >> IM_COL32_A_SHIFT) & 0xFF);
        v.col = (v.col & ~IM_COL32_A_MASK) | (static_cast<ImU32>(mw::scaleAlpha(a, alpha)) << IM_COL32_A_SHIFT);
    }
}

}  // namespace

void App::render() {
    // 1. The screenshot sweep's surface, before the header logo; whether the
    //    frame is still enough to capture is decided once it is drawn.
    applyCurrentSweepSurface();
    struct SweepFrameEnd {
        App& app;
        ~SweepFrameEnd() { app.holdSweepCaptureWhileMoving(); }
    } sweepFrameEnd{*this};
    ensureHeaderLogo();
    handleGlobalShortcuts();

    // 2. The first-run wizard: while its phase is neither None nor Done it
    //    draws the whole window and the frame ends.
    if (wizardPhase != WizardPhase::None && wizardPhase != WizardPhase::Done) {
        renderFirstRunWizard();
        // What start-up had to tell (a settings file kept aside) shows over it.
        if (!sweepRunning) ui::NotificationManager::instance().render();
        return;
    }
    // 3. The wizard's last frame hands over to normal operation.
    if (wizardPhase == WizardPhase::Done) handOverFromWizard();
    // 4. The deferred encryption.
    processDeferredEncryption();
    // 5. A finished chain-data deletion.
    announceDeletedChainEntries();
    // 6.
    beginOverlayLatch();

    const float scale = ui::Layout::currentEffectiveScale();
    const float dt = ImGui::GetIO().DeltaTime;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const mw::FrameMetrics m = mw::fitFrameToWindow(frameMetrics(scale), viewport->WorkSize.x, viewport->WorkSize.y);
    const bool translucent = ui::IsWindowTranslucent();

    // 7. The main window over the viewport's work area.
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(m.windowPadX, m.windowPadY));
    ImGuiWindowFlags mainFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (translucent) mainFlags |= ImGuiWindowFlags_NoBackground;
    ImGui::Begin("MainContent", nullptr, mainFlags);
    ImGui::PopStyleVar();
    const ImVec2 windowPos = ImGui::GetWindowPos();
    const ImVec2 windowSize = ImGui::GetWindowSize();

    // 8.
    drawHeaderBand(*this, m, scale);

    // 9. Heights.
    float contentH = mw::contentHeight(ImGui::GetContentRegionAvail().y, m.statusBarHeight,
                                             ImGui::GetStyle().ItemSpacing.y, m.contentMarginTop,
                                             m.contentMarginBottom);

    // 10. Sidebar: collapse rule, width animation, badges, height.
    {
        const float threshold = sidebarScaledMetric(scale, "auto-collapse-threshold", 800.0f);
        const mw::CollapseState collapse = mw::applyCollapseRule({sidebarCollapsed, sidebarCollapseOverride},
                                                                 viewport->WorkSize.x, threshold, m.collapseHysteresis);
        sidebarCollapsed = collapse.collapsed;
        sidebarCollapseOverride = collapse.override;
        const float target = mw::sidebarWidthInWindow(sidebarCollapsed
                                                          ? sidebarScaledMetric(scale, "collapsed-width", 64.0f)
                                                          : sidebarScaledMetric(scale, "width", 160.0f),
                                                      viewport->WorkSize.x);
        const float speed = sidebarScaledMetric(scale, "collapse-anim-speed", 10.0f);
        sidebarWidth = motionReduced() ? target
                                       : mw::stepSidebarWidth(sidebarWidth, target, scale, sidebarLastScale, speed, dt);
        sidebarLastScale = scale;
        if (std::fabs(sidebarWidth - target) > 0.5f) ui::SetAnimationFlag();
    }
    refreshPendingTxCount();
    SidebarStatus status;
    status.pendingTxCount = pendingTxCount;
    status.miningActive = walletState.generate || walletState.poolMining;
    status.peerCount = static_cast<int>(walletState.peers.size());
    status.chatUnread = chatUnreadCount();
    status.logoTexture = headerLogoTexture;
    status.logoWidth = headerLogoTexture != ImTextureID_Invalid ? headerLogoWidth : 0;
    status.logoHeight = headerLogoTexture != ImTextureID_Invalid ? headerLogoHeight : 0;
    status.backgroundTexture = themeBackgroundTexture;

    const float sidebarTop = ImGui::GetCursorScreenPos().y;
    const float sidebarH =
        mw::sidebarHeight(windowPos.y, windowSize.y, m.statusBarHeight, m.paddingBottom, sidebarTop);
    NavPage picked = currentPage;
    const bool collapsedBefore = sidebarCollapsed;
    {
        const PerfLog::Zone zone("Render.Sidebar");
        renderSidebar(picked, sidebarWidth, sidebarH, status, sidebarCollapsed,
                      walletState.encrypted && walletState.locked);
    }
    if (picked != currentPage) setCurrentPage(picked);

    // 11.
    if (status.exitRequested) beginShutdown();
    if (sidebarCollapsed != collapsedBefore) sidebarCollapseOverride = true;

    // 12. The content area to the right of the sidebar, from its top.
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, sidebarTop));

    // 13. Page change and fade.
    {
        mw::PageChangeFacts f;
        f.previous = previousPage;
        f.current = currentPage;
        f.lowSpec = effects.lowSpecMode && effects.lowSpecMode();
        f.haveSettings = settings != nullptr;
        f.reduceMotion = motionReduced();
        f.consoleAutoFocus = settings && settings->console_auto_focus;
        const mw::PageChangePlan change = mw::planPageChange(f);
        if (change.changed) {
            pageAlpha = change.pageAlpha;
            if (change.focusConsole) console.requestInputFocus();
            if (change.cancelMiningBenchmark) ui::cancelMiningBenchmark(*this);
            previousPage = currentPage;
        }
        pageAlpha = mw::advancePageAlpha(pageAlpha, dt, m.pageFadeSpeed);
        if (pageAlpha < 1.0f) ui::SetAnimationFlag();
    }

    // 14. Content area.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + m.contentMarginTop);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * pageAlpha);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(m.contentPadX, m.contentPadY));
    const mw::ContentSpan span = mw::contentSpan(ImGui::GetContentRegionAvail().x, m.contentMaxWidth);
    if (span.offsetX > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + span.offsetX);
    const float contentTop = ImGui::GetCursorScreenPos().y;
    contentH = mw::contentHeightAbove(contentH, contentTop,
                                      windowPos.y + windowSize.y - m.statusBarHeight - m.paddingBottom);
    ImGuiWindowFlags contentFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (translucent) contentFlags |= ImGuiWindowFlags_NoBackground;
    ImGui::BeginChild("##ContentArea", ImVec2(span.width, contentH), ImGuiChildFlags_None, contentFlags);

    // 15.
    renderNodeStatusBanner();
    // 16-18. The page, between two marks on the foreground draw list.
    ImDrawList* foreground = ImGui::GetForegroundDrawList();
    const int pageStart = foreground->VtxBuffer.Size;
    renderActivePage();
    const int pageEnd = foreground->VtxBuffer.Size;
    // 19. Window-wide theme effects (timed as "Render.ThemeEffects" by the shell).
    if (effects.drawViewportEffects) effects.drawViewportEffects();
    // 20.
    {
        const PerfLog::Zone zone("Render.EdgeFade");
        fadeEdges(foreground, pageStart, pageEnd, contentTop, contentTop + contentH, m.edgeFadeZone);
    }
    // 21. The fade-in covers the effects too.
    if (pageAlpha < 1.0f) fadeVertices(foreground, pageStart, foreground->VtxBuffer.Size, pageAlpha);

    // 22.
    ImGui::EndChild();
    ImGui::PopStyleVar(2);

    // 23. Status bar at the foot of the window.
    {
        const PerfLog::Zone zone("Render.StatusBar");
        ImGui::SetCursorScreenPos(ImVec2(windowPos.x + m.windowPadX,
                                         windowPos.y + windowSize.y - m.statusBarHeight - m.paddingBottom));
        renderStatusBar();
    }

    // 24.
    {
        const PerfLog::Zone zone("Render.Dialogs");
        renderDialogsInMainWindow();
    }

    // 25.
    ImGui::End();

    // 26-27.
    if (demoWindowOpen) ImGui::ShowDemoWindow(&demoWindowOpen);
    renderDialogsAfterMainWindow();

    // 28-29. A sweep's pictures show the wallet, not passing toasts (its
    //        own start message among them); they stay in the alert history.
    //        A surface that is about a toast pins its own.
    if (!sweepRunning) {
        ui::NotificationManager::instance().render();
    } else if (!sweepErrorToast.empty()) {
        ui::DrawToast(sweepErrorToast, ui::NotificationType::Error);
    }
    endOverlayLatch();
}

}  // namespace quorvex
