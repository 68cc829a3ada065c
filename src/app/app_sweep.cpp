// The screenshot sweep's driver: renders the catalogue's surfaces in each
// theme, skin-major, one settled frame per surface captured by the frame
// loop, and puts the user's theme, page and (full sweep) wallet state back.
#include "app/app.h"

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_sweep_fit.h"
#include "app/status_rules.h"
#include "app/sweep_rules.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/theme/skin_manager.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/logger.h"
#include "util/platform.h"

namespace quorvex {

namespace {

// Runs a screenshot pass over a list of surfaces in one or more skins. startScreenshotSweep
// chooses the skins, builds and filters the catalogue, saves the user's skin and page, and shows
// the first surface. On every frame applyCurrentSweepSurface applies the surface again and counts
// down its settle frames, and holdSweepCaptureWhileMoving can withdraw a ready capture while
// animations run. advanceScreenshotSweep then logs the finished surface, notes windows reaching
// past the display, tears the surface down and moves on to the next surface, or to the next skin
// after the last one. After the last skin it puts the saved state back.
std::string sweepOnlyFilter() {
    // An unset variable gives an empty string, which startScreenshotSweep treats as no surface
    // filter; any other value goes both to the skin choice and to sweep_rules::keepsSurface.
    const char* value = std::getenv("QUORVEX_SWEEP_ONLY");
    return value ? std::string(value) : std::string();
}

std::vector<sweep_rules::SkinEntry> skinCatalogue(const SweepSkinSource& source) {
    // A set catalogue callback replaces the skin manager entirely; otherwise every skin the
    // manager lists is offered, in its order, with its id and validity, and
    // sweep_rules::chooseSkins decides which are used.
    if (source.catalogue) return source.catalogue();
    std::vector<sweep_rules::SkinEntry> out;
    for (const ui::SkinInfo& skin : ui::SkinManager::instance().skins()) out.push_back({skin.id, skin.valid});
    return out;
}

std::string activeSkin(const SweepSkinSource& source) {
    // Same pattern as skinCatalogue. startScreenshotSweep reads this twice: once for the skin
    // choice and once to save the skin restored at the end.
    return source.activeId ? source.activeId() : ui::SkinManager::instance().activeSkinId();
}

void activateSkin(const SweepSkinSource& source, const std::string& id) {
    // Every skin switch of the sweep, the restore at the end included, goes through this one
    // function.
    if (source.activate) {
        source.activate(id);
    } else {
        ui::SkinManager::instance().setActiveSkin(id);
    }
}

void toast(const std::string& text, ui::NotificationType type, const char* durationKey, float fallback) {
    // ui::notificationDuration resolves the display time from durationKey, falling back to the
    // given seconds; the sweep passes 1.0 for its start notice and 2.5 for its done notice.
    ui::NotificationManager::instance().push(text, type, ui::notificationDuration(durationKey, fallback));
}

// No hover, tooltip or hover outline in a picture: for the rest of this frame
// the pointer is nowhere over the window, and the next frame starts so too
// unless the platform reports it again.
void movePointerAway() {
    if (!ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    // Both axes at -FLT_MAX is the position ImGui treats as no mouse at all, so no item tests as
    // hovered.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
}

// Every overlay dialog's card window has this in its name.
constexpr std::string_view kDialogCardName = "##OverlayDialogContent";

// The top windows and dialog cards of the frame just drawn.
std::vector<sweep_rules::DrawnWindow> drawnWindows() {
    std::vector<sweep_rules::DrawnWindow> out;
    if (!ImGui::GetCurrentContext()) return out;
    // GImGui->Windows holds every window ImGui knows, including ones not drawn this frame; Active
    // and Hidden narrow it to what the last frame showed.
    for (const ImGuiWindow* w : GImGui->Windows) {
        if (!w->Active || w->Hidden) continue;
        // The card itself, not a list inside it that scrolls as designed.
        const std::string_view name(w->Name);
        const std::size_t slash = name.rfind('/');
        // Child windows are named after their parent, then a slash, then their own name, so only
        // the text after the last slash is compared; a name without a slash is compared whole. For
        // example "Dialog/##OverlayDialogContent_3F" counts as a card and "Dialog/List" does not.
        const bool card = name.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with(kDialogCardName);
        // Top-level windows are always kept; of the child windows only dialog cards are, so lists
        // scrolling inside pages never reach sweep_rules::windowsPastTheDisplay.
        if ((w->Flags & ImGuiWindowFlags_ChildWindow) && !card) continue;
        sweep_rules::DrawnWindow d;
        d.name = w->Name;
        d.x0 = w->Pos.x;
        d.y0 = w->Pos.y;
        d.x1 = w->Pos.x + w->Size.x;
        d.y1 = w->Pos.y + w->Size.y;
        d.dialogCard = card;
        // ScrollMax.y is how many pixels of content lie below the visible area; zero when
        // everything fits.
        d.hiddenBelow = w->ScrollMax.y;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

// One list for the whole process: cleared when a sweep starts, appended to by
// advanceScreenshotSweep with entries of the form "surface-id: window-name", and not cleared when
// the sweep ends.
std::vector<std::string>& sweepWindowsPastTheEdge() {
    static std::vector<std::string> found;
    return found;
}

std::string App::sweepScreenshotsDir() {
    return (std::filesystem::path(util::Platform::getAppDataPath()) / "screenshots").string();
}

std::string App::sweepFullScreenshotsDir() {
    return (std::filesystem::path(util::Platform::getAppDataPath()) / "screenshots-full").string();
}

void App::startTabsSweep() { startScreenshotSweep(false); }

void App::startFullUiSweep() { startScreenshotSweep(true); }

void App::startScreenshotSweep(bool full) {
    // A second start while a sweep runs is ignored and changes nothing.
    if (sweepRunning) return;
    const std::string only = sweepOnlyFilter();
    // Skins are chosen before anything else is touched, so an empty choice returns with no state
    // changed.
    sweepSkins = sweep_rules::chooseSkins(skinCatalogue(sweepSkinSource), sweepCurrentThemeOnly,
                                          activeSkin(sweepSkinSource), only);
    if (sweepSkins.empty()) return;

    // Must be set before buildSweepCatalog, which reads it to decide whether named surfaces join
    // the page rows.
    sweepFull = full;
    if (full) {
        sweepDemoActive = true;
        installSweepDemoData();
    }
    buildSweepCatalog();
    if (!only.empty()) {
        // With a filter, surfaces that sweep_rules::keepsSurface rejects are removed; the rest
        // keep their order.
        std::erase_if(sweepCatalog, [&](const SweepSurface& s) { return !sweep_rules::keepsSurface(s.id, only); });
    }
    if (sweepCatalog.empty()) {
        // Nothing left to capture: a full sweep takes its demonstration data and flags back out;
        // sweepRunning was never set, so no frame acts as if a sweep ran.
        if (full) {
            restoreSweepState();
            sweepFull = false;
            sweepDemoActive = false;
        }
        return;
    }

    sweepOutputDir = full ? sweepFullScreenshotsDir() : sweepScreenshotsDir();
    std::error_code ec;
    // Errors go into ec and are not looked at, so a folder that cannot be created does not stop
    // the start.
    std::filesystem::create_directories(sweepOutputDir, ec);

    // Saved before the activateSkin below, so the end returns to the user's skin and not the
    // sweep's first one.
    sweepSavedSkinId = activeSkin(sweepSkinSource);
    sweepRunning = true;
    sweepSkinIndex = 0;
    sweepWindowsPastTheEdge().clear();
    sweepSavedPage = currentPage;
    sweepSurfaceIndex = 0;
    sweepCaptureReady = false;
    // The first skin is active before beginSweepSurface runs the first set-up, so the first
    // surface is drawn in it.
    activateSkin(sweepSkinSource, sweepSkins.front());
    beginSweepSurface();

    toast(full ? "Full UI sweep running\xE2\x80\xA6" : "Screenshot sweep running\xE2\x80\xA6", ui::NotificationType::Info,
          "duration-info", 1.0f);
    QLOG("[Sweep] %s -> %s (%d skins x %d surfaces)\n", full ? "FULL" : "tabs", sweepOutputDir.c_str(),
         static_cast<int>(sweepSkins.size()), static_cast<int>(sweepCatalog.size()));
}

void App::beginSweepSurface() {
    // Both indices must be in range: the start enters with both at zero on a non-empty catalogue
    // and skin list, and advanceScreenshotSweep checks each bound before calling.
    SweepSurface& s = sweepCatalog[static_cast<std::size_t>(sweepSurfaceIndex)];
    // Full opacity at once, so no page fade shows in a capture.
    pageAlpha = 1.0f;
    currentPage = s.page;
    // The set-up runs here once and again on every frame in applyCurrentSweepSurface.
    if (s.setup) s.setup(*this);
    // Built from the output folder, the surface id and the skin id, so each surface and skin pair
    // gets its own file.
    sweepCapturePath =
        sweep_rules::imagePath(sweepOutputDir, s.id, sweepSkins[static_cast<std::size_t>(sweepSkinIndex)]);
    sweepCaptureReady = false;
    // The settle count restarts from the surface's own setting, and the moving count from zero,
    // for every surface in every skin.
    sweepSettleLeft = s.settleFrames;
    sweepMovingFrames = 0;
}

void App::applyCurrentSweepSurface() {
    if (!sweepRunning) return;
    SweepSurface& s = sweepCatalog[static_cast<std::size_t>(sweepSurfaceIndex)];
    pageAlpha = 1.0f;
    currentPage = s.page;
    if (s.setup) s.setup(*this);
    movePointerAway();
    // sweep_rules::settleStep turns the remaining settle frames into the next frame's count and
    // whether this frame may be captured; both fields take the result.
    const sweep_rules::SettleStep step = sweep_rules::settleStep(sweepSettleLeft);
    sweepCaptureReady = step.captureReady;
    sweepSettleLeft = step.settleLeft;
}

void App::holdSweepCaptureWhileMoving() {
    if (!sweepRunning || !sweepCaptureReady) return;
    // sweep_rules::holdWhileMoving weighs the animations running now against the frames already
    // held; the returned count carries over to the next frame.
    const sweep_rules::MovingHold hold = sweep_rules::holdWhileMoving(ui::AnimationFlagSet(), sweepMovingFrames);
    sweepMovingFrames = hold.movingFrames;
    // A hold withdraws this frame's readiness; applyCurrentSweepSurface decides again on the next
    // frame.
    if (hold.hold) sweepCaptureReady = false;
    if (hold.gaveUp) {
        QLOG("[Sweep] %s still moves after %d more frames; captured as it is\n",
             sweepCatalog[static_cast<std::size_t>(sweepSurfaceIndex)].id.c_str(), sweepMovingFrames);
    }
}

// During any sweep motion is reduced whatever the user chose; outside one the setting decides, and
// with no settings object it is off.
bool App::motionReduced() const { return sweepRunning || (settings && settings->reduce_motion); }

std::string App::sweepCaptureRecord() const {
    sweep_rules::CaptureFacts f;
    // Balances as the balance widgets last displayed them, so the record describes the picture
    // rather than the wallet's own figures.
    const ui::DisplayedBalanceValues& shown = ui::DisplayedBalances();
    f.shownTotal = shown.total;
    f.shownShielded = shown.shielded;
    f.shownTransparent = shown.transparent;
    status_rules::SyncSpeedEstimator scratch;  // the bar's own estimator stays untouched
    // The first left-hand status segment is taken as the connection text; with no segments it
    // keeps its default.
    const auto segments = status_rules::leftSegments(statusBarFacts(), scratch, uiTime());
    if (!segments.empty()) f.connectionText = segments.front().text;
    f.statusText = statusTextShown().text;
    return sweep_rules::captureRecord(f);
}

void App::advanceScreenshotSweep() {
    // Cleared before the running check, so no capture stays pending after this call, sweep or not.
    sweepCaptureReady = false;
    if (!sweepRunning) return;
    SweepSurface& s = sweepCatalog[static_cast<std::size_t>(sweepSurfaceIndex)];
    // Logged before the tear-down, while the state still matches the surface just captured.
    QLOG("[Sweep] %s/%s: %s\n", s.id.c_str(), sweepSkins[static_cast<std::size_t>(sweepSkinIndex)].c_str(),
         sweepCaptureRecord().c_str());
    if (ImGui::GetCurrentContext()) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // Windows of the frame just drawn are compared against the display size; each reported one
        // is logged and added to the sweep's list.
        for (const std::string& name : sweep_rules::windowsPastTheDisplay(drawnWindows(), display.x, display.y)) {
            QLOG("[Sweep] %s/%s: %s reaches past the window\n", s.id.c_str(),
                 sweepSkins[static_cast<std::size_t>(sweepSkinIndex)].c_str(), name.c_str());
            sweepWindowsPastTheEdge().push_back(s.id + ": " + name);
        }
    }
    // The tear-down runs before popups close and before the next set-up, so two surfaces' changes
    // never overlap.
    if (s.teardown) s.teardown(*this);
    // A popup the surface opened would otherwise stay over the next one.
    if (ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->OpenPopupStack.Size > 0) {
        // Level 0 closes every open popup; false leaves focus where it is instead of handing it
        // back to the window under the popup.
        ImGui::ClosePopupToLevel(0, false);
    }

    if (++sweepSurfaceIndex < static_cast<int>(sweepCatalog.size())) {
        beginSweepSurface();
        return;
    }
    // Past the last surface: back to the first surface and on to the next skin, which is activated
    // before that surface's set-up.
    sweepSurfaceIndex = 0;
    if (++sweepSkinIndex < static_cast<int>(sweepSkins.size())) {
        activateSkin(sweepSkinSource, sweepSkins[static_cast<std::size_t>(sweepSkinIndex)]);
        beginSweepSurface();
        return;
    }

    // Copied because sweepFull is cleared below while the rest of the ending still depends on it.
    const bool full = sweepFull;
    // Written while sweepCatalog and sweepSkins still hold the finished pass.
    if (full) writeSweepIndex();
    activateSkin(sweepSkinSource, sweepSavedSkinId);
    pageAlpha = 1.0f;
    currentPage = sweepSavedPage;
    if (full) restoreSweepState();
    sweepRunning = false;
    sweepFull = false;
    if (full) sweepDemoActive = false;
    toast((full ? "Full UI screenshots saved to " : "Screenshots saved to ") + sweepOutputDir,
          ui::NotificationType::Success, "duration-success", 2.5f);
    QLOG("[Sweep] done -> %s\n", sweepOutputDir.c_str());
}

void App::writeSweepIndex() {
    std::error_code ec;
    // Created again in case the folder went away during the sweep; errors again go into ec.
    std::filesystem::create_directories(sweepOutputDir, ec);
    std::vector<sweep_rules::IndexSurface> surfaces;
    surfaces.reserve(sweepCatalog.size());
    // Each surface goes in with its id and its page as a number, in catalogue order, alongside
    // every skin used.
    for (const SweepSurface& s : sweepCatalog) surfaces.push_back({s.id, static_cast<int>(s.page)});
    util::Platform::writeFileAtomic((std::filesystem::path(sweepOutputDir) / "index.md").string(),
                                    sweep_rules::indexMarkdown(surfaces, sweepSkins));
}

}  // namespace quorvex
