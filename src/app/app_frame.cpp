// The App's side of the frame loop: styling and font upkeep before the frame,
// the per-frame update in its fixed order. The frame itself is drawn in
// app_render.cpp. Steps whose owners are not built yet are marked at their
// place.
#include "app/app.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "rpc/rpc_worker.h"
#include "ui/pages/balance_layouts.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/time_format.h"
#include "util/logger.h"
#include "util/perf_log.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex {

void App::preFrame() {
    if (!ImGui::GetCurrentContext()) return;

    {
        // Edits to ui.toml or the active theme restyle the window here.
        PerfLog::Zone zone("PreFrame.SchemaHotReload");
        ui::pollFileChanges();
        ui::applyPendingReload();
    }
    ui::Layout::refreshTokens();
    // Lists derived from the schema are read again after it changed.
    if (const std::uint32_t generation = ui::UISchema::instance().generation(); generation != lastSchemaGeneration) {
        lastSchemaGeneration = generation;
        ui::invalidateBalanceLayouts();
    }

    // Every cause of the frame is named in the log, and the atlas is built
    // once for all of them: each build reads the current schema, scale and
    // emoji style.
    ui::Typography& typography = ui::Typography::instance();
    bool rebuild = false;
    if (ui::takeFontsChanged()) {
        rebuild = true;
        QLOG("App: Font atlas rebuilt after hot-reload\n");
    }
    if (ui::fontAtlasRebuildRequested) {
        ui::fontAtlasRebuildRequested = false;
        rebuild = true;
        QLOG("App: Font atlas rebuilt after user font-scale change (%.1fx)\n", static_cast<double>(ui::userFontScale));
    }
    if (settings) {
        // The emoji style takes effect at the next rebuild.
        typography.colorEmoji = settings->chat_emoji_color;
        util::setUse12HourClock(settings->time_format == 1);
    }
    if (fontRebuildRequested) {
        fontRebuildRequested = false;
        rebuild = true;
        QLOG("App: Font atlas rebuilt on request (chat emoji style)\n");
    }
    if (rebuild) typography.reload(ImGui::GetIO(), typography.dpiScale);
}

void App::update() {
    PerfLog::Zone zone("Update.Total");

    // Every timer and countdown below sees the clamped delta: one long stall
    // counts as at most a quarter second.
    float dt = 0.0f;
    if (ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = std::min(io.DeltaTime, kMaxFrameDeltaSeconds);
        dt = io.DeltaTime;
    }

    // The sweep shows frozen data: results stay queued, timers stand still.
    if (sweepRunning) return;

    handleWalletSwitchOutcome();

    noteUserActivity();

    // Before anything of this frame reads the state.
    if (rpcWorker) rpcWorker->drainResults();
    if (fastRpcWorker) fastRpcWorker->drainResults();
    // A call the node refused for a locked wallet: the lock screen shows.
    followNodeLockAnswers();
    // Without a light-wallet backend the controller never exists.
    if (liteController) updateLiteWallet();
    tasks.reapFinished();
    takeAddressBookNews();

    // The chat pumps, then the seed reminders and probes, the seed-migration
    // and wallet-recovery results, and the sweep-status poll of the seed
    // migration.
    maybeProvisionChatIdentity();
    refreshChatNoteBudgetNode();
    pumpChatSendQueue();
    // Wallet steps in their order: the seed-backup reminder, then these two,
    // then the seed-status probe and migration results, then the recovery
    // results.
    maybeRemindSeedBackup();
    maybeScanFundedSiblings();
    maybeWarnLargeWallet();
    probeWalletSeedStatus();
    processSeedMigrationResults();
    stepSeedMigrationPoll(dt);
    processWalletRecoveryResults();

    if (walletState.connected && walletState.encrypted && !walletState.locked) checkAutoLock();

    updateIdleMining();

    if (addressListChanged) {
        addressListChanged = false;
        walletState.rebuildAddressList();
    }

    runRefreshStep(dt);
    advanceChatFastScan(dt);

    // The pending appearance toggles are applied here.
}

bool App::isWalletSwitchInProgress() const {
    return walletSwitchInProgress.load() || walletSwitchStops.load() > 0;
}

bool App::isSendSubmitting() const { return sendSubmitting; }

int App::pendingSendCount() const { return pendingOperations; }

bool App::hasPendingOperations() const { return !pendingOperationIds.empty(); }

bool App::isTransactionRefreshInFlight() const { return refreshJobInFlight(2); }

bool App::isPeerRefreshInFlight() const {
    return refreshJobInFlight(static_cast<int>(services::NetworkRefreshService::Job::Peers));
}

bool App::isShuttingDown() const { return shuttingDown.load(); }

}  // namespace quorvex
