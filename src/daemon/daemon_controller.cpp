/*
 * Wraps one owned EmbeddedDaemon behind a controller whose calls forward to it and fall back to a
 * neutral result (false, 0, -1, empty, Stopped) when there is none. Settings are turned into
 * daemon options before a start, with the wallet file name reduced to a plain name inside the
 * node's data folder. Static helpers read the last reported block height and the new part of the
 * daemon's output by cursor. runLifecycle drives stop, wait, chain deletion and start through
 * caller-supplied runtime and context objects, checking for cancellation between steps.
 * DaemonLifecycle removes the chain folders and node files, while the wallet's database folder is
 * moved aside.
 */
#include "daemon/daemon_controller.h"

#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <string_view>
#include <system_error>
#include <thread>

namespace quorvex::daemon {

namespace fs = std::filesystem;

DaemonController::DaemonController() : daemon_(std::make_unique<EmbeddedDaemon>()) {}

DaemonController::~DaemonController() = default;

void DaemonController::setStateCallback(EmbeddedDaemon::StateCallback callback) {
    if (daemon_) daemon_->setStateCallback(std::move(callback));
}

std::string DaemonController::resolveWalletFile(const std::string& activeWalletFile, const std::string& nodeDataDir) {
    // The name reaches the node as a file inside its data folder: anything
    // that could point elsewhere falls back to the default wallet.
    const std::string& name = activeWalletFile;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." || name == "..") {
        QLOG("[WARN] Ignoring wallet file name that is not a plain file name; using wallet.dat\n");
        return "wallet.dat";
    }
    // A "wallet-ip-" name is used only if that file already exists in the node's data folder; a
    // missing "wallet-ip-x.dat", for example, becomes wallet.dat.
    if (name.rfind("wallet-ip-", 0) == 0) {
        std::error_code ec;
        if (!fs::exists(fs::path(nodeDataDir) / name, ec)) return "wallet.dat";
    }
    return name;
}

void DaemonController::applySettings(const Settings* settings) {
    if (!settings || !daemon_) return;
    // Skipped when the daemon already returns the settings' own list object, so the list is never
    // assigned to itself.
    if (&daemon_->debugCategories() != &settings->debug_categories) daemon_->setDebugCategories(settings->debug_categories);
    daemon_->setMaxConnections(settings->max_connections);
    daemon_->setStratum(settings->stratum_host_enabled, settings->stratum_allowip);
    daemon_->setWalletFile(resolveWalletFile(settings->active_wallet_file, util::Platform::getDaemonDataDir()));
}

// Settings are applied before the start so the launch uses them; a null pointer starts with
// whatever the daemon already holds.
bool DaemonController::start(const Settings* settings) {
    if (!daemon_) return false;
    applySettings(settings);
    return daemon_->start(std::string());
}

void DaemonController::stop(int timeoutMs) {
    if (daemon_) daemon_->stop(timeoutMs);
}

void DaemonController::markStopRequested() {
    if (daemon_) daemon_->markStopRequested();
}

bool DaemonController::isRunning() const { return daemon_ && daemon_->isRunning(); }
bool DaemonController::isExternalDaemon() const { return daemon_ && daemon_->isExternalDaemon(); }
bool DaemonController::clearExternalDaemonFlag() { return daemon_ && daemon_->clearExternalDaemonFlag(); }
EmbeddedDaemon::State DaemonController::getState() const {
    return daemon_ ? daemon_->getState() : EmbeddedDaemon::State::Stopped;
}
std::string DaemonController::getLastError() const { return daemon_ ? daemon_->getLastError() : std::string(); }
int DaemonController::getCrashCount() const { return daemon_ ? daemon_->getCrashCount() : 0; }
bool DaemonController::lastExitWasClean() const { return daemon_ && daemon_->lastExitWasClean(); }
void DaemonController::resetCrashCount() {
    if (daemon_) daemon_->resetCrashCount();
}

// Reads the last "height=" in the output: "height=12 ... height=345x" gives 345. No digits after
// it, or a value of 0, gives -1.
int DaemonController::parseLastReportedHeight(const std::string& output) {
    std::size_t at = output.rfind("height=");
    if (at == std::string::npos) return -1;
    // Skips the seven characters of "height=".
    std::size_t pos = at + 7;
    long long value = 0;
    bool digits = false;
    while (pos < output.size() && output[pos] >= '0' && output[pos] <= '9') {
        digits = true;
        // Saturate instead of overflowing on an absurd run of digits.
        if (value <= INT_MAX) value = value * 10 + (output[pos] - '0');
        ++pos;
    }
    if (!digits || value == 0) return -1;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Returns the text from cursor to the end and moves cursor to the end: with 10 characters and
// cursor 4, characters 4 to 9 come back and cursor becomes 10. A cursor at or past the end returns
// nothing and is set to the current size.
std::string DaemonController::takeOutputSince(const std::string& output, std::size_t& cursor) {
    if (cursor < output.size()) {
        std::string text = output.substr(cursor);
        cursor = output.size();
        return text;
    }
    cursor = output.size();
    return {};
}

int DaemonController::getLastReportedHeight() const {
    if (!daemon_) return -1;
    int height = -1;
    // Parsing happens inside the callback, so only the height leaves it.
    daemon_->withOutput([&height](const std::string& out) { height = parseLastReportedHeight(out); });
    return height;
}

std::string DaemonController::getOutputSince(std::size_t& cursor) const {
    if (!daemon_) return {};
    std::string text;
    daemon_->withOutput([&](const std::string& out) { text = takeOutputSince(out, cursor); });
    return text;
}

double DaemonController::getMemoryUsageMB() const { return daemon_ ? daemon_->getMemoryUsageMB() : 0.0; }

std::vector<std::string> DaemonController::getRecentLines(int count) const {
    return daemon_ ? daemon_->getRecentLines(count) : std::vector<std::string>();
}

void DaemonController::setRescanOnNextStart(bool v) {
    if (daemon_) daemon_->setRescanOnNextStart(v);
}
bool DaemonController::isRescanOnNextStart() const { return daemon_ && daemon_->isRescanOnNextStart(); }
void DaemonController::setZapOnNextStart(bool v) {
    if (daemon_) daemon_->setZapOnNextStart(v);
}
bool DaemonController::isZapOnNextStart() const { return daemon_ && daemon_->isZapOnNextStart(); }
void DaemonController::setSalvageOnNextStart(bool v) {
    if (daemon_) daemon_->setSalvageOnNextStart(v);
}
void DaemonController::setReindexOnNextStart(bool v) {
    if (daemon_) daemon_->setReindexOnNextStart(v);
}
bool DaemonController::isReindexOnNextStart() const { return daemon_ && daemon_->isReindexOnNextStart(); }

// Only sets flags and never clears them here; settings are applied before the crash count is
// reset.
void DaemonController::prepareLifecycle(const LifecycleRequest& request, const Settings* settings) {
    if (settings) applySettings(settings);
    if (request.resetCrashCount) resetCrashCount();
    if (request.setRescan) setRescanOnNextStart(true);
    if (request.setZap) setZapOnNextStart(true);
}

// Checks in order: no daemon, keep running, external node not to be stopped, and otherwise stop.
// The first field is 1 only in the last case, e.g. an external node with stopExternal set.
DaemonController::DisconnectPlan DaemonController::planDisconnectFor(bool hasDaemon, bool keepDaemonRunning,
                                                                     bool externalNode, bool stopExternal) {
    if (!hasDaemon) return {0, "no embedded daemon", "Disconnecting..."};
    if (keepDaemonRunning) return {0, "keep_daemon_running enabled", "Disconnecting (daemon stays running)..."};
    if (externalNode && !stopExternal)
        return {0, "external daemon (not ours to stop)", "Disconnecting (daemon stays running)..."};
    return {1, "stopping managed daemon", "Sending stop command to daemon..."};
}

DaemonController::DisconnectPlan DaemonController::planDisconnect(bool keepDaemonRunning, bool stopExternal) const {
    return planDisconnectFor(daemon_ != nullptr, keepDaemonRunning, isExternalDaemon(), stopExternal);
}

// An unmanaged request returns a result with every flag false. StopForBootstrap stops through RPC
// only when the daemon was running and never waits or starts.
DaemonController::LifecycleResult DaemonController::runLifecycle(const LifecycleRequest& request,
                                                                 LifecycleRuntime& runtime,
                                                                 LifecycleTaskContext& context) {
    LifecycleResult result;
    if (!request.managed) return result;

    if (request.action == LifecycleAction::StopForBootstrap) {
        if (!request.wasRunning) {
            result.completed = true;
            return result;
        }
        runtime.stopViaRpc("Bootstrap daemon stop", "Bootstrap");
        result.completed = true;
        result.stopped = true;
        return result;
    }

    auto interrupted = [&context] { return context.isCancelled() || context.isShuttingDown(); };

    // Every action stops the daemon first, except a Restart of a daemon that was not running.
    if (request.action != LifecycleAction::Restart || request.wasRunning) {
        runtime.stopDaemon();
        result.stopped = true;
    }
    if (interrupted()) {
        result.cancelled = true;
        return result;
    }
    // The wait runs in 100 ms slices so an interruption is seen within one slice. The remainder
    // below 100 is dropped: 250 ms gives two sleeps, 200 ms in all, and under 100 ms gives none.
    if (request.waitMs >= 100) {
        for (int i = 0; i < request.waitMs / 100; ++i) {
            if (interrupted()) break;
            context.sleepMs(100);
        }
    }
    if (interrupted()) {
        result.cancelled = true;
        return result;
    }
    if (request.action == LifecycleAction::DeleteBlockchain) {
        result.removedCount = runtime.deleteChainData();
        if (interrupted()) {
            result.cancelled = true;
            return result;
        }
    }
    // Restart keeps the output cursor; every other action resets it before the start.
    if (request.action != LifecycleAction::Restart) runtime.resetOutputCursor();
    result.started = runtime.startDaemon();
    // The daemon may have started even when the result is marked cancelled, because started is set
    // before this check.
    if (context.isCancelled() || context.isShuttingDown()) result.cancelled = true;
    else result.completed = true;
    return result;
}

// A null token or flag reads as not cancelled or not shutting down.
bool AsyncLifecycleTaskContext::isCancelled() { return token_ && token_->isCancelled(); }

bool AsyncLifecycleTaskContext::isShuttingDown() { return shuttingDown_ && shuttingDown_->load(); }

void AsyncLifecycleTaskContext::sleepMs(int ms) {
    // sleep_for resumes after a signal until the whole time has passed.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Uses local time as "%Y%m%d-%H%M%S". If localtime_r fails, the stamp stays empty and the name
// becomes "database.pre-delete-.bak".
std::string DaemonLifecycle::databaseAsideName(std::time_t when) {
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&when, &local)) std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    return std::string("database.pre-delete-") + stamp + ".bak";
}

namespace {

// Entries below a folder and the folder itself.
int entriesIn(const fs::path& folder) {
    // Starts at 1 for the folder itself. Iteration stops at the first error, so the count covers
    // only what was reached.
    int count = 1;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
    return count;
}

// The wallet's database logs, out of the node's way but kept: a free dated
// name beside them ("-N" added when one is taken). 0 when nothing moved.
int setDatabaseAside(const fs::path& dataDir) {
    const fs::path folder = dataDir / "database";
    const int entries = entriesIn(folder);
    const std::string base = DaemonLifecycle::databaseAsideName(std::time(nullptr));
    // Tries the base name, then base-1 up to base-99, appended after ".bak". symlink_status counts
    // even a dangling link as a taken name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(dataDir / name, ec))) continue;
        fs::rename(folder, dataDir / name, ec);
        if (ec) {
            QLOG("[DaemonLifecycle] Failed to move database aside: %s\n", ec.message().c_str());
            return 0;
        }
        QLOG("[DaemonLifecycle] Moved database aside as %s (%d entries)\n", name.c_str(), entries);
        // Reports the entries counted before the rename as the number moved.
        return entries;
    }
    QLOG("[DaemonLifecycle] Failed to move database aside: no free name\n");
    return 0;
}

}  // namespace

int DaemonLifecycle::removeChainData(const fs::path& dataDir, bool nodeStoppedCleanly) {
    int count = 0;
    for (const char* name : {"blocks", "chainstate", "database", "notarizations"}) {
        fs::path folder = dataDir / name;
        std::error_code ec;
        // symlink_status examines a link itself, and remove_all then deletes the link, not its
        // target.
        auto st = fs::symlink_status(folder, ec);
        if (ec || !fs::exists(st)) continue;
        // The database folder is never deleted: after a clean stop it is renamed aside, otherwise
        // it stays in place.
        if (std::string_view(name) == "database") {
            if (nodeStoppedCleanly) {
                count += setDatabaseAside(dataDir);
            } else {
                QLOG("[DaemonLifecycle] Kept database: the node did not stop cleanly, its logs may hold wallet "
                     "changes\n");
            }
            continue;
        }
        std::uintmax_t removed = fs::remove_all(folder, ec);
        // The error_code overload of remove_all reports failure through ec or by returning the
        // all-ones value; such a folder adds nothing to the count.
        if (ec || removed == static_cast<std::uintmax_t>(-1)) {
            QLOG("[DaemonLifecycle] Failed to remove %s: %s\n", name, ec.message().c_str());
            continue;
        }
        count += static_cast<int>(removed);
        QLOG("[DaemonLifecycle] Removed %s (%d entries)\n", name, static_cast<int>(removed));
    }
    for (const char* name : {"peers.dat", "fee_estimates.dat", "banlist.dat", "db.log", ".lock"}) {
        std::error_code ec;
        // remove returns false without an error for a missing file, so absent files are neither
        // counted nor logged.
        if (fs::remove(dataDir / name, ec)) {
            ++count;
            QLOG("[DaemonLifecycle] Removed %s\n", name);
        } else if (ec) {
            QLOG("[DaemonLifecycle] Failed to remove %s: %s\n", name, ec.message().c_str());
        }
    }
    return count;
}

} // namespace quorvex::daemon
