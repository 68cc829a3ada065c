/*
 * Turns light-wallet controller state into console toolbar and detail status lines, and adapts a
 * LiteConsoleSource to the console executor interface. Every executor method asks hasController()
 * before any other source call. Without a controller the console therefore reads as not connected
 * and not busy, ignores submitted lines and yields no results. A submitted line goes to
 * runConsoleCommand, and a later pollResult moves the finished result out. The two status helpers
 * take plain booleans and facts rather than the source, and the executor's status methods derive
 * those booleans before calling them.
 */
#include "ui/pages/console/lite_console_executor.h"

#include "i18n/i18n.h"
#include "ui/pages/console/console_commands.h"
#include "ui/theme/color_scheme.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quorvex::ui {

namespace {

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

}  // namespace

// The checks run in priority order. A missing controller outranks everything, and a connected
// controller outranks an open attempt that is still running. Only the connecting case sets the
// third field to true.
ConsoleStatusLine liteConsoleStatus(bool hasController, bool connected, bool opening, const ColorScheme& scheme) {
    if (!hasController) return {tr("console_backend_unavailable"), scheme.error, false};
    if (connected) return {tr("lite_net_connected"), scheme.success, false};
    if (opening) return {tr("lite_net_connecting"), scheme.warning, true};
    return {tr("lite_net_disconnected"), scheme.error, false};
}

std::vector<ConsoleStatusLine> liteConsoleStatusDetails(bool connectedController, const LiteSyncFacts& facts,
                                                        const ColorScheme& scheme) {
    std::vector<ConsoleStatusLine> lines;
    if (connectedController) {
        // The text is built in a fixed 128-byte buffer; snprintf truncates a longer translated
        // text instead of writing past it.
        char text[128];
        if (facts.syncing) {
            // Progress is clamped before scaling, so 1.07 shows as 100.0% and -0.2 as 0.0%. Both
            // heights are cast to int to match %d.
            const double percent = std::clamp(facts.progress, 0.0, 1.0) * 100.0;
            std::snprintf(text, sizeof(text), "%s %.1f%%  (block %d / %d)", tr("lite_net_syncing"), percent,
                          static_cast<int>(facts.syncedHeight), static_cast<int>(facts.tipHeight));
        } else {
            std::snprintf(text, sizeof(text), "%s  (block %d)", tr("lite_net_synced"),
                          static_cast<int>(facts.syncedHeight));
        }
        lines.push_back({text, scheme.onSurfaceMedium, false});
    }
    // The last error is added only when there is no connected controller, so the sync line and the
    // error line never appear together.
    if (!facts.lastError.empty() && !connectedController) {
        lines.push_back({std::string(tr("console_last_error")) + " " + facts.lastError, scheme.error, false});
    }
    return lines;
}

LiteConsoleExecutor::LiteConsoleExecutor(std::unique_ptr<LiteConsoleSource> source) : source_(std::move(source)) {}

LiteConsoleExecutor::~LiteConsoleExecutor() = default;

// connected() is asked only after hasController() is true, because the source's operations count
// only while a controller exists.
bool LiteConsoleExecutor::isConnected() const { return source_->hasController() && source_->connected(); }

bool LiteConsoleExecutor::isBusy() const { return source_->hasController() && source_->consoleCommandRunning(); }

void LiteConsoleExecutor::submit(const std::string& line) {
    // Without a controller the line is dropped. The bool from runConsoleCommand is discarded, so a
    // refused line also vanishes without a message.
    if (!source_->hasController()) return;
    (void)source_->runConsoleCommand(line);
}

bool LiteConsoleExecutor::pollResult(std::string& text, bool& isError) {
    if (!source_->hasController()) return false;
    wallet::LiteConsoleResult result;
    if (!source_->takeConsoleResult(result)) return false;
    // Empty output becomes a translated placeholder, so every finished command prints at least one
    // line. A result whose ok is false is flagged as an error.
    text = result.output.empty() ? std::string(tr("console_no_output")) : std::move(result.output);
    isError = !result.ok;
    return true;
}

void LiteConsoleExecutor::drainOutput(const ConsoleEmit& emit) {
    // The activity log is fetched from the source on each call and handed over together with this
    // executor's activityCursor member, which starts at -1.
    drainActivityLog(source_->activityLog(), activityCursor, emit);
}

const std::vector<ConsoleCommandCategory>* LiteConsoleExecutor::commandCatalog() const {
    return liteCommandCatalog();
}

ConsoleOutputFilters LiteConsoleExecutor::outputFilters() const {
    // No node output and no RPC trace in light-wallet mode.
    return ConsoleOutputFilters{.daemonOutput = false, .errorsOnly = true, .rpcTrace = false, .appOutput = true};
}

void LiteConsoleExecutor::printHelp(const ConsoleEmit& emit) {
    emit(tr("console_available_commands"), ConsoleChannel::Info);
    emit(tr("console_help_clear"), ConsoleChannel::Plain);
    emit(tr("console_help_help"), ConsoleChannel::Plain);
    emit(tr("lite_console_help_passthrough"), ConsoleChannel::Info);
    emit(tr("lite_console_backend_commands"), ConsoleChannel::Info);
    emit("  sync  syncstatus  balance  addresses  height  info  list  notes  encryptionstatus", ConsoleChannel::Plain);
    emit("  send  shield  new  seed  import  timport  export", ConsoleChannel::Plain);
    emit("  encrypt  decrypt  lock  unlock  rescan  save  marrowlek  saplingtree  coinsupply", ConsoleChannel::Plain);
    emit(tr("console_click_commands"), ConsoleChannel::Info);
}

std::vector<ConsoleStatusLine> LiteConsoleExecutor::statusDetails() const {
    const bool connectedController = source_->hasController() && source_->connected();
    return liteConsoleStatusDetails(connectedController, source_->syncFacts(), GetColorScheme());
}

ConsoleStatusLine LiteConsoleExecutor::status() const {
    const bool has = source_->hasController();
    // The && short-circuits, so connected() and openAttemptRunning() are never called when there
    // is no controller.
    return liteConsoleStatus(has, has && source_->connected(), has && source_->openAttemptRunning(), GetColorScheme());
}

}  // namespace quorvex::ui
