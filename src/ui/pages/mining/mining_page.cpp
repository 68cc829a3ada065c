/*
 * Draws one frame of the mining page inside a borderless child window, after bringing the page
 * state in step with the wallet and settings. Each frame settles the shown thread count, loads the
 * settings once, polls the miner release check, fills the payout with the wallet's first shielded
 * address when needsDefaultPayout asks, and commits edited pool texts. Only then does it advance a
 * running benchmark, run the test hook and draw the panels from top to bottom. The pool status
 * line is decided before the earnings panel, so that panel can leave room for it below. Exceptions
 * from the body are caught at the entry point, and the ImGui stacks are rolled back.
 */
#include "ui/pages/mining/mining_page.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/mining/mining_earnings.h"
#include "ui/pages/mining/mining_mode_config.h"
#include "ui/pages/mining/mining_page_rules.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/mining/mining_panel_draw.h"
#include "ui/pages/mining/mining_stats_panel.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/error_recovery.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

namespace rules = mining_page_rules;
using util::tr;
using mining_draw::iconFont;
using mining_draw::sizeOf;
using mining_draw::textSize;
using mining_draw::withAlpha;

constexpr const char* kIconCircle = "\xEE\xBD\x8A";  // U+EF4A

// A function-local static, so the hook exists on first use. While the function is empty, the page
// runs no hook.
std::function<void(App&)>& pageHook() {
    static std::function<void(App&)> hook;
    return hook;
}

// Picks the starting count once, then replaces it each frame with the count in effect while idle
// thread scaling applies. Without settings only the first step runs (with a saved pool count of
// 0), so the count keeps its start value.
void followThreads(App& app, MiningPageState& st, int hardwareThreads) {
    const WalletState& w = app.walletState;
    const Settings* settings = app.settings.get();
    if (!st.threadsInitialised) {
        rules::ThreadStartFacts f;
        f.soloMining = w.generate;
        f.genProcLimit = w.genProcLimit;
        f.poolThreadsSetting = settings ? settings->pool_threads : 0;
        f.hardwareThreads = hardwareThreads;
        st.selectedThreads = rules::startThreads(f);
        st.threadsInitialised = true;
    }
    if (!settings) return;
    rules::IdleFollowFacts f;
    f.mineWhenIdle = settings->mine_when_idle;
    f.idleThreadScaling = settings->idle_thread_scaling;
    f.gridDragActive = st.gridDragActive;
    f.benchmarkRunning = st.benchmark.isRunning();
    f.poolMode = st.poolMode;
    f.poolMinerRunning = w.poolMining;
    // A missing manager counts as zero threads, which makes idleFollowThreads fall back to the
    // count the wallet reports.
    f.managerThreads = app.xmrigManager() ? app.xmrigManager()->getThreadCount() : 0;
    f.reportedThreads = w.minerThreads;
    f.soloMining = w.generate;
    f.genProcLimit = w.genProcLimit;
    f.hardwareThreads = hardwareThreads;
    if (const std::optional<int> shown = rules::idleFollowThreads(f)) st.selectedThreads = *shown;
}

// Runs once, guarded by initialised, so later frames keep the user's edits in the buffers instead
// of reloading them. Texts longer than a buffer are cut to fit.
void loadFromSettings(const Settings& settings, MiningPageState& st) {
    st.poolMode = settings.pool_mode;
    mining_panel_rules::copyToBuffer(st.poolUrlBuffer, sizeof st.poolUrlBuffer, settings.pool_url);
    mining_panel_rules::copyToBuffer(st.payoutBuffer, sizeof st.payoutBuffer, settings.pool_worker);
    st.initialised = true;
}

// Starts the page's release check the first time pool mode is on, then polls it each frame until a
// latest version arrives. The checker is dropped once it is no longer busy, and the null pointer
// stops any further polling.
void releaseCheck(const Settings* settings, MiningPageState& st) {
    if (st.poolMode && !st.releaseCheckStarted) {
        st.releaseChecker = std::make_unique<util::XmrigUpdater>(settings ? settings->xmrig_signing_key : "");
        st.releaseChecker->startCheck(settings ? settings->xmrig_version : "");
        st.releaseCheckStarted = true;
    }
    if (st.releaseCheckStarted && st.latestMinerVersion.empty() && st.releaseChecker) {
        // Busy is read before the status, so a finished check's last word is seen.
        const bool finished = !st.releaseChecker->isBusy();
        std::string latest = st.releaseChecker->getStatus().latestVersion;
        if (!latest.empty()) st.latestMinerVersion = std::move(latest);
        if (finished) st.releaseChecker.reset();  // nothing more to read
    }
}

// Stores edits only when no widget is active, so a half-typed address is neither saved nor used to
// restart the miner mid-keystroke. The trimmed texts are written back into the buffers, so the
// fields show exactly what was stored.
void commitPoolSettings(App& app, MiningPageState& st) {
    rules::CommitFacts f;
    f.dirty = st.settingsDirty;
    f.anyItemActive = ImGui::IsAnyItemActive();
    f.poolMinerRunning = app.walletState.poolMining;
    const rules::CommitPlan plan = rules::commitPlan(f);
    if (!plan.commit) return;
    const std::string url = rules::trimPoolText(st.poolUrlBuffer);
    const std::string worker = rules::trimPoolText(st.payoutBuffer);
    mining_panel_rules::copyToBuffer(st.poolUrlBuffer, sizeof st.poolUrlBuffer, url);
    mining_panel_rules::copyToBuffer(st.payoutBuffer, sizeof st.payoutBuffer, worker);
    if (app.settings) {
        app.settings->pool_url = url;
        app.settings->pool_worker = worker;
        (void)app.settings->save();
    }
    st.settingsDirty = false;
    // A running pool miner is stopped and started again with the page's thread count, so it picks
    // up the new pool and payout.
    if (plan.restart) {
        stopPoolMining(app);
        startPoolMining(app, st.selectedThreads);
    }
}

// Adds a wrapped warning below the mode row only in pool mode, and only when the payout looks like
// a coin address that none of the wallet's addresses match. The gap above it appears only together
// with the warning.
void foreignPayoutWarning(App& app, const MiningPanelLayout& l, const MiningPageState& st) {
    if (!st.poolMode || !rules::payoutIsForeign(st.payoutBuffer, app.walletState.addresses)) return;
    ImGui::Dummy(ImVec2(0.0f, l.gap));
    ImGui::PushFont(l.caption, sizeOf(l.caption));
    ImGui::PushStyleColor(ImGuiCol_Text, GetColorScheme().warning);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + l.contentWidth);
    ImGui::TextUnformatted(tr("mining_payout_foreign"));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// One caption line plus a small scaled padding. The earnings panel reserves this same height
// whenever the line is shown.
float poolStatusHeight(const MiningPanelLayout& l) { return sizeOf(l.caption) + 4.0f * l.s; }

// Draws a dot (success colour when connected, error colour otherwise) and the text, both centred
// vertically in the line, then a full-width Dummy so the cursor moves below it. A translation key,
// when set, wins over the literal text.
void poolStatusLine(const MiningPanelLayout& l, const rules::PoolStatusLine& line) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = poolStatusHeight(l);
    ImFont* icons = iconFont();
    const ImVec2 icon = textSize(icons, kIconCircle);
    const ImU32 dot = withAlpha(line.connected ? cs.success : cs.error, 200);
    dl->AddText(icons, sizeOf(icons), ImVec2(at.x, at.y + (height - icon.y) * 0.5f), dot, kIconCircle);
    const char* text = line.textKey ? tr(line.textKey) : line.text.c_str();
    const ImVec2 size = textSize(l.caption, text);
    dl->AddText(l.caption, sizeOf(l.caption), ImVec2(at.x + icon.x + 4.0f * l.s, at.y + (height - size.y) * 0.5f),
                cs.onSurfaceMedium, text);
    ImGui::Dummy(ImVec2(l.contentWidth, height));
}

void renderMiningTabContent(App& app) {
    MiningPageState& st = miningPageState();
    const WalletState& w = app.walletState;
    Settings* settings = app.settings.get();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const MiningPanelLayout l = miningPanelLayout(avail);
    const int hardwareThreads = hardwareThreadCount();

    // Runs before the font check below, so the thread count is settled even on a frame that draws
    // nothing.
    followThreads(app, st, hardwareThreads);
    // Without all three fonts the panels cannot measure their text, so the frame stops here.
    if (!l.caption || !l.subtitle || !l.overline) return;
    if (!st.initialised && settings) loadFromSettings(*settings, st);
    releaseCheck(settings, st);
    // payoutDefaulted makes the default apply only once. Marking the state dirty lets the commit
    // just below store it in the same frame, provided no item is active.
    if (needsDefaultPayout(st.payoutBuffer, st.payoutDefaulted) && !w.addresses.empty()) {
        mining_panel_rules::copyToBuffer(st.payoutBuffer, sizeof st.payoutBuffer, firstShieldedAddress(w.addresses));
        st.settingsDirty = true;
        st.payoutDefaulted = true;
    }
    commitPoolSettings(app, st);
    const bool miningActive = isMiningActive(st.poolMode, w.poolMining, w.generate);

    // The benchmark is ticked with this frame's time step and the 10-second pool hash rate.
    // Whatever it asks for is applied before any panel draws, so the panels show its effect in the
    // same frame.
    if (st.benchmark.isRunning())
        applyMiningBenchmarkAction(app, st, st.benchmark.tick(ImGui::GetIO().DeltaTime, w.poolHashrate10s));
    if (pageHook()) pageHook()(app);

    renderMiningModeConfig(app, l, st);
    foreignPayoutWarning(app, l, st);

    MiningControlsView controls = miningControlsView(st, l, avail, hardwareThreads);
    controls.miningActive = miningActive;
    renderMiningControls(app, controls);

    renderMiningStatsPanel(app, l, st);

    rules::PoolStatusFacts status;
    status.poolMode = st.poolMode;
    status.poolMinerRunning = w.poolMining;
    status.minerOutputEmpty = w.minerOutput.empty();
    status.connected = w.poolConnected;
    status.poolUrl = w.poolUrl;
    const rules::PoolStatusLine line = rules::poolStatusLine(status);

    MiningEarningsView earnings;
    earnings.drawList = l.drawList;
    earnings.caption = l.caption;
    earnings.subtitle1 = l.subtitle;
    earnings.overline = l.overline;
    earnings.dp = l.s;
    earnings.rowScale = Layout::vScale(avail.y);
    earnings.gap = l.gap;
    earnings.padding = l.pad;
    earnings.miningActive = miningActive;
    earnings.poolMode = st.poolMode;
    earnings.payoutText = st.payoutBuffer;
    earnings.width = l.contentWidth;
    earnings.glass = l.card;
    // Space for the status line plus one item spacing is kept below the earnings panel only when
    // the line will actually be drawn.
    earnings.reservedBelow1 = line.shown ? poolStatusHeight(l) + ImGui::GetStyle().ItemSpacing.y : 0.0f;
    renderMiningEarnings(app, earnings);

    // Drawn last, into the space the earnings panel left free.
    if (line.shown) poolStatusLine(l, line);
}

}  // namespace

// Works through the action in a fixed order: stop the miner, keep the best count in the page and
// the settings, announce it, start the pool miner, resume solo mining, then warn if the run was
// inconclusive. after records which restart follows, with zero meaning none, so the success notice
// can mention it.
void applyMiningBenchmarkAction(App& app, MiningPageState& state, const MiningBenchmark::Action& action) {
    if (action.stopMiner) stopPoolMining(app);
    BenchmarkAfterRun after;
    after.poolThreads = action.startMiner ? action.startThreads : 0;
    after.soloThreads = action.resumeSolo ? action.soloThreads : 0;
    if (action.saveBest) {
        state.selectedThreads = action.bestThreads;
        if (app.settings) {
            app.settings->pool_threads = action.bestThreads;
            (void)app.settings->save();
        }
        QLOG("[Mining] Benchmark done: %d threads best (%.1f H/s)\n", action.bestThreads,
             state.benchmark.bestHashrate);
        // The run's result, with what becomes of the miner in the same line,
        // so that the restart's own notice does not cover it.
        NotificationManager::instance().push(benchmarkDoneText(action.bestThreads, state.benchmark.bestHashrate, after),
                                             NotificationType::Success,
                                             std::max(notificationDuration("duration-success", 2.5f), 6.0f));
    }
    if (action.startMiner) startPoolMining(app, action.startThreads, !action.saveBest);
    if (action.resumeSolo) resumeSoloMining(app, action.soloThreads);
    if (action.inconclusive) {
        QLOG("[Mining] Benchmark inconclusive: no hashrate samples\n");
        NotificationManager::instance().push(util::tr("grpc_benchmark_inconclusive"), NotificationType::Warning,
                                             notificationDuration("duration-warning", 3.5f));
    }
}

void setMiningPageHookForTesting(std::function<void(App&)> hook) { pageHook() = std::move(hook); }

// The child window is begun before the try and ended after it, so Begin and End stay paired
// whether or not the body throws. The recovery state is stored after BeginChild, so recovery
// unwinds only what the body pushed and leaves the child open for EndChild.
void RenderMiningTab(App* app) {
    if (!app) return;
    ImGui::BeginChild("##MiningScroll", ImGui::GetContentRegionAvail(), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    ImGuiErrorRecoveryState recovery;
    ImGui::ErrorRecoveryStoreState(&recovery);
    try {
        renderMiningTabContent(*app);
    } catch (const std::exception& e) {
        QLOG("[MiningTab] Exception: %s\n", e.what());
        recoverImGuiState(recovery);
    } catch (...) {
        QLOG("[MiningTab] Unknown exception\n");
        recoverImGuiState(recovery);
    }
    ImGui::EndChild();
}

}  // namespace quorvex::ui
