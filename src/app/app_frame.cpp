// The App's side of the frame loop: styling and font upkeep before the frame,
// result draining and polls in update, the App's own dialogs and toasts in
// render. The pages join render as they are built.
#include "app/app.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "rpc/rpc_worker.h"
#include "ui/pages/balance_layouts.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/time_format.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex {

namespace {

// Theme ids come from the settings file: keep them to one safe path segment.
std::string fileSegment(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(std::isalnum(u) || c == '-' || c == '_' ? c : '_');
    }
    return out.empty() ? std::string("default") : out;
}

}  // namespace

void App::preFrame() {
    if (!ImGui::GetCurrentContext()) return;
    if (settings) util::setUse12HourClock(settings->time_format == 1);

    // Edits to ui.toml or the active theme restyle the window here.
    ui::pollFileChanges();
    ui::applyPendingReload();
    ui::Layout::refreshTokens();
    // Lists derived from the schema are read again after it changed.
    if (const std::uint32_t generation = ui::UISchema::instance().generation(); generation != lastSchemaGeneration) {
        lastSchemaGeneration = generation;
        ui::invalidateBalanceLayouts();
    }

    // The chat's emoji style first, so that a rebuild below already uses it.
    ui::Typography& typography = ui::Typography::instance();
    if (settings) typography.colorEmoji = settings->chat_emoji_color;

    // New sizes, a new user font scale or another emoji style are baked into
    // the atlas here, between frames, in one rebuild.
    bool rebuild = false;
    if (ui::takeFontsChanged()) {
        rebuild = true;
        QLOG("App: Font atlas rebuilt after hot-reload\n");
    }
    if (ui::fontAtlasRebuildRequested) {
        ui::fontAtlasRebuildRequested = false;
        rebuild = true;
    }
    if (fontRebuildRequested) {
        fontRebuildRequested = false;
        rebuild = true;
        QLOG("App: Font atlas rebuilt on request (chat emoji style)\n");
    }
    if (rebuild) typography.reload(ImGui::GetIO(), typography.dpiScale);
}

void App::update() {
    noteUserActivity();
    if (rpcWorker) rpcWorker->drainResults();
    if (fastRpcWorker) fastRpcWorker->drainResults();
    tasks.reapFinished();
    if (walletState.connected && walletState.encrypted && !walletState.locked) checkAutoLock();
    pollRescanProgress();
    checkClipboardAutoClear();
    // One long stall counts as at most a quarter second.
    runRefreshStep(ImGui::GetCurrentContext() ? std::min(ImGui::GetIO().DeltaTime, 0.25f) : 0.0f);
}

void App::render() {
    ensureHeaderLogo();
    handleGlobalShortcuts();
    announceDeletedChainEntries();
    if (lock_rules::lockScreenShown(walletState.encrypted, walletState.locked, isPoolMinerRunning())) {
        renderLockScreen();
        lockScreenDrawnLastFrame = true;
    } else {
        if (lockScreenDrawnLastFrame) {
            // The screen went away (unlocked, or the pool miner started):
            // nothing typed into it stays behind.
            wipeLockInputs();
            lockScreenDrawnLastFrame = false;
        }
        if (isConsolePage(static_cast<int>(currentPage))) {
            // Until the main window lays out the pages, the console fills a
            // window of its own over the work area.
            const ImGuiViewport* viewport = ImGui::GetMainViewport();
            ImGui::SetNextWindowPos(viewport->WorkPos);
            ImGui::SetNextWindowSize(viewport->WorkSize);
            const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove;
            if (ImGui::Begin("##PageContent", nullptr, flags)) renderConsolePage();
            ImGui::End();
        }
        console.renderCommandReferencePopup(consoleExecutor.get());
    }
    renderDaemonStopConfirm();
    ui::ExportTransactionsDialog::render(this);
    // Above every window, below the toast.
    if (effects.drawViewportEffects) effects.drawViewportEffects();
    ui::NotificationManager::instance().render();
}

bool App::isWalletSwitchInProgress() const {
    return walletSwitchInProgress.load() || walletSwitchStops.load() > 0;
}

bool App::isSendSubmitting() const { return sendSubmitting; }

int App::pendingSendCount() const { return pendingOperations; }

bool App::hasPendingOperations() const { return !pendingOperationIds.empty(); }

bool App::isTransactionRefreshInFlight() const { return refreshJobInFlight(2); }

bool App::isShuttingDown() const { return shuttingDown.load(); }

void App::startFullUiSweep() {
    const std::string theme = settings ? settings->theme : std::string("quorvex");
    const std::string dir = util::Platform::getAppDataPath() + "/screenshots-full/main";
    std::string error;
    if (!util::Platform::ensureDirectory(dir, &error)) {
        QLOG("[App] Screenshot sweep: cannot create %s: %s\n", dir.c_str(), error.c_str());
        return;
    }
    sweepScreenshotPath = dir + "/" + fileSegment(theme) + ".png";
    sweepActive = true;
    sweepCapturePending = true;
    QLOG("[App] Screenshot sweep started\n");
}

bool App::isScreenshotSweepActive() const { return sweepActive; }

bool App::isScreenshotCapturePending() const { return sweepActive && sweepCapturePending; }

std::string App::screenshotPath() const { return sweepScreenshotPath; }

void App::advanceScreenshotSweep() {
    sweepCapturePending = false;
    sweepActive = false;
    QLOG("[App] Screenshot sweep finished\n");
}

}  // namespace quorvex
