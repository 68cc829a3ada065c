/*
 * Drives the chain-snapshot dialog as four screens kept in a static DialogState. Intro offers the
 * main host or the mirror, and startDownload stops the node and starts a util::Bootstrap. Progress
 * polls that run each frame and switches to Success or Failed once it is done; the result screens
 * then close, restart the node or retry. state() picks either the real state or a separate demo
 * state, so showDemo can draw any screen with fixed values without touching a real run.
 * App::bootstrapInProgress is set when a run starts, and cleared when a start fails, a result
 * closes, or the node restarts.
 */
#include "ui/pages/downloads/bootstrap_dialog.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#include <imgui.h>

#include "app/app.h"
#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "ui/pages/downloads/bootstrap_rules.h"
#include "ui/pages/downloads/download_bar.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "updates/bootstrap.h"
#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/outside_url.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;
using Screen = BootstrapDialog::Screen;

// One instance for real use and one for the sweep; every member function goes through state() to
// reach the active one.
struct DialogState {
    // Remembered from show() and render(), so the button handlers can reach the App.
    App* app = nullptr;
    bool open = false;
    Screen screen = Screen::Intro;
    // Owns the current run; null before a start and after a finished run has been read.
    std::unique_ptr<util::Bootstrap> bootstrap;
    std::string errorText;
    // Set by the progress screen's Cancel; disables that button until the run reports done.
    bool cancelRequested = false;
    // Result of stopDaemonForBootstrap; decides whether the success screen offers the restart.
    bool nodeWasRunning = false;
};

// Empty unless a test sets it; observe() calls it only when set.
std::function<void(const char*)>& itemObserver() {
    static std::function<void(const char*)> observer;
    return observer;
}

DialogState& realState() {
    static DialogState s;
    return s;
}

// The sweep's pictures draw from a state of their own, so a real run is
// never touched by them.
DialogState& demoState() {
    static DialogState s;
    return s;
}

bool& demoActive() {
    static bool active = false;
    return active;
}

// While a demo is active, every call, render() included, works on the demo state.
DialogState& state() { return demoActive() ? demoState() : realState(); }

// What the demonstration's progress screen shows: a download under way.
util::Bootstrap::Progress demoProgress() {
    util::Bootstrap::Progress p;
    p.state = util::Bootstrap::State::Downloading;
    p.downloaded = 1288490188.8;  // 1.20 GB
    p.total = 3113851289.6;       // 2.90 GB
    p.percent = 41.4f;  // as the run computes it from the two
    p.status = util::Bootstrap::formatBytes(p.downloaded) + " / " + util::Bootstrap::formatBytes(p.total);
    return p;
}

constexpr const char* kWarningIcon = "\xEE\x80\x82";  // U+E002
constexpr const char* kShieldIcon = "\xEE\xA3\xA8";   // U+E8E8

// Reports a button to the test observer after it is drawn.
void observe(const char* name) {
    if (itemObserver()) itemObserver()(name);
}

// The dialog's own buttons: an ImGui button in the Button style with the
// glass surface over it; fixed ids keep their state across a language switch.
bool dialogButton(const char* key, const char* id, float width) {
    const std::string label = std::string(tr(key)) + "##bootstrap_" + id;
    const bool pressed = GlassButton(label.c_str(), ImVec2(width, 0.0f));
    observe(id);
    return pressed;
}

void pushColour(ImU32 colour) { ImGui::PushStyleColor(ImGuiCol_Text, colour); }

// The head of a result screen: its title in H6 and the colour, then the text.
void drawResultHead(const char* titleKey, ImU32 colour, const char* text) {
    ImGui::Spacing();
    {
        FontScope font(TypeStyle::H6);
        pushColour(colour);
        ImGui::TextUnformatted(tr(titleKey));
        ImGui::PopStyleColor();
    }
    ImGui::Spacing();
    ImGui::TextWrapped("%s", text);
    ImGui::Spacing();
    ImGui::Spacing();
}

std::string mainUrl() { return util::outsideUrl(util::hosts::kBootstrapUrl); }
std::string mirrorUrl() { return util::outsideUrl(util::hosts::kBootstrapMirrorUrl); }

// Unlike close(), also clears App::bootstrapInProgress; used by the result screens' Close.
void closeResult() {
    DialogState& s = state();
    s.open = false;
    if (s.app) s.app->bootstrapInProgress = false;
}

}  // namespace

// Re-opening while a run is marked in progress keeps the run and its state; otherwise everything
// resets to a fresh intro.
void BootstrapDialog::show(App* app) {
    DialogState& s = state();
    s.app = app;
    s.open = true;
    if (app && app->bootstrapInProgress) {
        // Only Intro is moved on to Progress; a result screen stays as it was.
        if (s.screen == Screen::Intro) s.screen = Screen::Progress;
        return;
    }
    s.screen = Screen::Intro;
    s.bootstrap.reset();
    s.errorText.clear();
    s.nodeWasRunning = false;
    s.cancelRequested = false;
}

void BootstrapDialog::close() { state().open = false; }

// Sets demoActive first, so the render calls that follow draw from the demo state.
void BootstrapDialog::showDemo(App* app, Screen screen) {
    demoActive() = true;
    DialogState& s = demoState();
    s.app = app;
    s.open = true;
    s.screen = screen;
    s.cancelRequested = false;
    s.nodeWasRunning = screen == Screen::Success;  // the success screen offers the restart
    // The failure a run reports most: the download broke off.
    s.errorText = screen == Screen::Failed ? std::string("Download failed \xE2\x80\x94 check your internet connection")
                                           : std::string();
    // Non-progress screens drop any demo run; the progress screen creates one once and keeps it
    // across calls.
    if (screen != Screen::Progress) {
        s.bootstrap.reset();
    } else if (!s.bootstrap) {
        // Never started: it only holds the snapshot the screen reads.
        s.bootstrap = std::make_unique<util::Bootstrap>();
        s.bootstrap->setProgressForTesting(demoProgress());
    }
}

// Replacing the demo state destroys its Bootstrap; the real state was never touched and takes over
// again.
void BootstrapDialog::endDemo() {
    demoState() = DialogState{};
    demoActive() = false;
}

bool BootstrapDialog::demoShown() { return demoActive(); }

// The order matters: the node is stopped and the flag set before the run is created and started.
void BootstrapDialog::startDownload(const std::string& url) {
    DialogState& s = state();
    // Does nothing without an App or during a demo.
    if (!s.app || demoActive()) return;
    // Recorded before the run so that the success screen knows whether to offer the restart.
    s.nodeWasRunning = s.app->stopDaemonForBootstrap();
    s.app->bootstrapInProgress = true;
    s.bootstrap = std::make_unique<util::Bootstrap>();
    s.bootstrap->setNodeExitWait(s.app->bootstrapNodeExitWait());
    // Retry passes an empty url, so it uses the main host.
    const std::string source = url.empty() ? mainUrl() : url;
    try {
        // A throw here leaves no run; the catch shows the failure screen instead of progress.
        s.bootstrap->start(util::Platform::getDaemonDataDir(), source);
    } catch (const std::exception& e) {
        // The data folder cannot be created: nothing runs, say why.
        QLOG("[Bootstrap] Cannot start: %s\n", e.what());
        s.bootstrap.reset();
        s.app->bootstrapInProgress = false;
        s.errorText = e.what();
        s.cancelRequested = false;
        s.screen = Screen::Failed;
        return;
    }
    s.screen = Screen::Progress;
    s.errorText.clear();
    s.cancelRequested = false;
}

// With no run this is a no-op.
void BootstrapDialog::cancelRun() {
    DialogState& s = state();
    if (s.bootstrap) s.bootstrap->cancel();
}

bool BootstrapDialog::isOpen() { return state().open; }
BootstrapDialog::Screen BootstrapDialog::screen() { return state().screen; }
const std::string& BootstrapDialog::errorText() { return state().errorText; }
bool BootstrapDialog::cancelRequested() { return state().cancelRequested; }
bool BootstrapDialog::nodeWasRunning() { return state().nodeWasRunning; }
bool BootstrapDialog::hasRun() { return state().bootstrap != nullptr; }
// True only when a run exists and it reports done.
bool BootstrapDialog::runFinished() { return state().bootstrap && state().bootstrap->isDone(); }

void BootstrapDialog::setItemObserverForTesting(std::function<void(const char*)> observer) {
    itemObserver() = std::move(observer);
}

void BootstrapDialog::render(App* app) {
    DialogState& s = state();
    // A null argument keeps the App remembered earlier; with none at all nothing is drawn.
    if (app) s.app = app;
    if (!s.app) return;
    if (!s.open) {
        // Closed off the progress screen, for example on Success, the flag is cleared; closed
        // mid-download, it stays set and the run goes on.
        if (s.app->bootstrapInProgress && s.screen != Screen::Progress) s.app->bootstrapInProgress = false;
        return;
    }

    OverlayDialogSpec spec;
    spec.title = tr("download_bootstrap");
    spec.open = &s.open;
    spec.variant = 1;
    spec.maxWidth = 500.0f;
    spec.scrimAlpha = 0.92f;
    spec.provisionalHeight = 0.94f;
    spec.idSuffix = "bootstrap";
    if (!BeginOverlayDialog(spec)) return;
    // Escape closes it like the overlay's close control.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) s.open = false;

    const float scale = Layout::currentEffectiveScale();
    // Each screen draws itself and may switch screen; the new screen is drawn from the next frame.
    switch (s.screen) {
    case Screen::Intro: renderIntro(scale); break;
    case Screen::Progress: renderProgress(scale); break;
    case Screen::Success: renderSuccess(scale); break;
    case Screen::Failed: renderResult(scale); break;
    }
    EndOverlayDialog();
}

void BootstrapDialog::renderIntro(float s) {
    DialogState& st = state();
    const ColorScheme& scheme = GetColorScheme();

    ImGui::Spacing();
    ImGui::TextWrapped("%s", tr("bootstrap_desc"));
    ImGui::Spacing();

    pushColour(scheme.warning);
    {
        ImFont* icon = IconFont(IconSize::Large);
        const float iconHeight = FontDrawSize(icon);
        const float textHeight = ImGui::GetFontSize();
        {
            FontScope font(icon);
            ImGui::TextUnformatted(kWarningIcon);
        }
        ImGui::SameLine();
        // Centres the text against a taller icon: a 24 px icon and 16 px text move the text down 4
        // px.
        if (iconHeight > textHeight) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (iconHeight - textHeight) * 0.5f);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(tr("bootstrap_warning"));
        ImGui::PopTextWrapPos();
    }
    ImGui::PopStyleColor();

    ImGui::Spacing();
    pushColour(scheme.onSurfaceDisabled);
    {
        FontScope font(IconFont(IconSize::Small));
        ImGui::TextUnformatted(kShieldIcon);
    }
    ImGui::PopStyleColor();
    ImGui::SameLine();
    pushColour(scheme.onSurfaceMedium);
    TextWrappedWhole(tr("bootstrap_trust_warning"));  // the host names stay whole
    ImGui::PopStyleColor();

    ImGui::Spacing();
    ImGui::Spacing();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Two 140 px buttons, one 90 px button and two gaps. At scale 1 with 8 px spacing that is 386
    // px; 460 px available gives a 37 px indent.
    const float rowWidth = (2.0f * 140.0f + 90.0f) * s + 2.0f * spacing;
    const float free = ImGui::GetContentRegionAvail().x - rowWidth;
    if (free > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free * 0.5f);

    // An empty url selects the main host.
    if (dialogButton("download", "download", 140.0f * s)) startDownload("");
    ImGui::SameLine();
    if (dialogButton("bootstrap_mirror", "mirror", 140.0f * s)) startDownload(mirrorUrl());
    if (ImGui::IsItemHovered()) Tooltip("%s", tr("bootstrap_mirror_tooltip"));
    ImGui::SameLine();
    // Closes only the dialog; no run has started on this screen.
    if (dialogButton("cancel", "cancel", 90.0f * s)) st.open = false;
}

void BootstrapDialog::renderProgress(float s) {
    DialogState& st = state();
    // A progress screen without a run switches to Failed with a translated message.
    if (!st.bootstrap) {
        st.errorText = tr("grpc_bootstrap_not_initialized");
        st.screen = Screen::Failed;
        return;
    }
    const ColorScheme& scheme = GetColorScheme();
    const util::Bootstrap::Progress p = st.bootstrap->getProgress();

    {
        FontScope font(TypeStyle::Subtitle2);
        // Any state other than Downloading or Verifying shows the extracting title.
        const char* title = p.state == util::Bootstrap::State::Downloading ? "bootstrap_downloading"
                            : p.state == util::Bootstrap::State::Verifying ? "bootstrap_verifying"
                                                                           : "bootstrap_extracting";
        ImGui::TextUnformatted(tr(title));
    }
    ImGui::Spacing();

    DrawDownloadBar(p.percent, s);
    ImGui::Spacing();

    ImGui::TextUnformatted(p.status.c_str());
    char percent[32];
    // One decimal: 41.38 shows as "41.4%".
    std::snprintf(percent, sizeof(percent), "%.1f%%", p.percent);
    ImGui::SameLine();
    // Right-aligns the percentage on the status line; if there is no room, it follows right after.
    const float right = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(percent).x;
    if (right > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + right);
    ImGui::TextUnformatted(percent);

    if (p.state == util::Bootstrap::State::Extracting) {
        FontScope font(TypeStyle::Caption);
        pushColour(scheme.onSurfaceMedium);
        ImGui::TextUnformatted(tr("bootstrap_wallet_protected"));
        ImGui::PopStyleColor();
    }

    ImGui::Spacing();
    {
        const bool running = st.app->daemonController && st.app->daemonController->isRunning();
        // Stopping is read from the status text, as the controller only reports running.
        const bool stopping = st.app->daemonStatusText().find("Stopping") != std::string::npos;
        const bootstrap_rules::NodeLine line = bootstrap_rules::nodeLine(running, stopping);
        FontScope font(TypeStyle::Caption);
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        const float radius = 3.5f * s;
        // A small dot, vertically centred on the caption line, then the text 13 px further right,
        // both scaled.
        ImGui::GetWindowDrawList()->AddCircleFilled(
            ImVec2(pos.x + radius, pos.y + ImGui::GetTextLineHeight() * 0.5f), radius, line.dotColour);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 13.0f * s);
        pushColour(scheme.onSurfaceDisabled);
        ImGui::TextUnformatted(tr(line.textKey));
        ImGui::PopStyleColor();
    }

    ImGui::Spacing();
    ImGui::Spacing();
    // After a press the button stays disabled, as the run can take time to stop.
    ImGui::BeginDisabled(st.cancelRequested);
    if (dialogButton("cancel", "cancel", 100.0f * s)) {
        st.cancelRequested = true;
        st.bootstrap->cancel();
    }
    ImGui::EndDisabled();

    // Checked after drawing, so the final progress frame is still shown; the result screen appears
    // next frame.
    if (st.bootstrap->isDone()) {
        const util::Bootstrap::Progress last = st.bootstrap->getProgress();
        if (last.state == util::Bootstrap::State::Completed) {
            st.screen = Screen::Success;
            // Set only for a completed run; a failure or a cancel leaves it alone.
            st.app->bootstrapReconcilePending = true;
        } else {
            // A failure without its own message shows the generic translated text.
            st.errorText = last.error.empty() ? std::string(tr("grpc_bootstrap_failed")) : last.error;
            st.screen = Screen::Failed;
        }
        // The run is released here, and cancelRequested is cleared for a later retry.
        st.bootstrap.reset();
        st.cancelRequested = false;
    }
}

void BootstrapDialog::renderSuccess(float s) {
    DialogState& st = state();
    drawResultHead("bootstrap_success", GetColorScheme().success, tr("bootstrap_success_desc"));

    // Restart is offered only when the node was running before the run stopped it; in a demo, the
    // press is ignored.
    if (st.nodeWasRunning) {
        const std::string label = std::string(tr("bootstrap_restart_daemon")) + "##bootstrap_restart";
        const bool restart = DialogButton(label.c_str(), ImVec2(140.0f * s, 0.0f));
        observe("restart");
        if (restart && !demoActive()) {
            st.app->bootstrapInProgress = false;
            (void)st.app->startEmbeddedDaemon();
            st.open = false;
            // Returns before drawing Close, as the dialog has just been closed.
            return;
        }
        ImGui::SameLine();
    }
    if (dialogButton("close", "close", 90.0f * s)) closeResult();
}

void BootstrapDialog::renderResult(float s) {
    DialogState& st = state();
    drawResultHead("bootstrap_failed", GetColorScheme().error, st.errorText.c_str());
    // Always the main host, also after a failed mirror download.
    const bool retry = dialogButton("retry", "retry", 120.0f * s);
    ImGui::SameLine();
    const bool close = dialogButton("close", "close", 90.0f * s);
    if (retry) {
        startDownload("");
    } else if (close) {
        closeResult();
    }
}

}  // namespace quorvex::ui
