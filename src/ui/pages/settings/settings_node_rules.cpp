/*
 * Implements the Node & Security tab's decisions declared in settings_node_rules.h as plain
 * functions over flags, sizes and numbers, so the tab, its debug section and its confirmations can
 * ask them without touching ImGui. The one that reaches outside is walletFileBytes, which asks the
 * filesystem for a file's size. The rest read only their arguments and the constants declared
 * alongside them (auto-lock values, pool version threshold, debug categories). kDebugCategories is
 * defined here against the count of 22 fixed by its extern declaration; the two must change
 * together.
 */
#include "ui/pages/settings/settings_node_rules.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/wallet_recovery_rules.h"

namespace quorvex::ui::settings_node {

std::string walletFileName(const std::string& activeWalletFile) {
    // An empty active name falls back to "wallet.dat"; any other name is returned unchanged, path
    // parts included.
    return activeWalletFile.empty() ? std::string("wallet.dat") : activeWalletFile;
}

std::uint64_t walletFileBytes(const std::string& path) {
    std::error_code ec;
    // The error_code overloads keep filesystem failures from throwing; a missing path, a directory
    // or an unreadable entry all give 0.
    if (!std::filesystem::is_regular_file(path, ec)) return 0;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    // A failed size read also gives 0, so the tab cannot tell an empty wallet file from a missing
    // one and shows both as not found.
    return ec ? 0 : static_cast<std::uint64_t>(bytes);
}

// Strictly greater: a file of exactly the limit does not warn.
bool walletSizeWarns(std::uint64_t bytes) { return bytes > wallet_recovery_rules::kLargeWalletBytes; }

int autoLockIndex(int storedSeconds) {
    // Linear match against the six choices; a stored value not among them, such as 120, yields
    // index 0, the "off" entry.
    for (std::size_t i = 0; i < kAutoLockSeconds.size(); ++i) {
        if (kAutoLockSeconds[i] == storedSeconds) return static_cast<int>(i);
    }
    return 0;
}

// Sameness is judged by byte size alone; an installed binary of the same length as the bundled one
// counts as Same.
DaemonStatus daemonStatus(bool bundledAvailable, bool installedExists, std::uint64_t installedBytes,
                          std::uint64_t bundledBytes) {
    if (!bundledAvailable) return DaemonStatus::Hidden;
    if (!installedExists) return DaemonStatus::None;
    return installedBytes == bundledBytes ? DaemonStatus::Same : DaemonStatus::Different;
}

const char* daemonStatusKey(DaemonStatus status, update_rules::CheckState check) {
    using C = update_rules::CheckState;
    switch (status) {
    case DaemonStatus::Hidden: return nullptr;
    case DaemonStatus::None: return "daemon_status_none";
    case DaemonStatus::Different: return "daemon_status_diff";
    case DaemonStatus::Same: break;
    }
    // Only Same consults the release check: UpToDate gives the ok word, UpdateAvailable the update
    // word, anything else "not checked".
    return check == C::UpToDate          ? "daemon_status_ok"
           : check == C::UpdateAvailable ? "daemon_status_update"
                                         : "daemon_status_not_checked";
}

MaintenanceEnabled maintenanceEnabled(const MaintenanceFacts& facts) {
    MaintenanceEnabled e;
    // Connection test and rescan need a connected wallet; repair and delete need a node the wallet
    // started; installing the bundled node also needs one carried by the wallet.
    e.testConnection = facts.connected;
    e.rescan = facts.connected;
    e.repair = facts.ownsNode;
    e.deleteChain = facts.ownsNode;
    e.installBundled = facts.ownsNode && facts.bundledAvailable;
    return e;
}

// Both the client and the worker must exist, since the test posts its call to the worker and makes
// it through the client.
bool connectionTestRuns(const MaintenanceFacts& facts) { return facts.clientConnected && facts.hasWorker; }

RescanChoice rescanFromDetection(bool found, int lowestHeight, bool fromGenesis) {
    RescanChoice c;
    // Full rescan when the search found nothing or the node holds blocks from genesis. Example:
    // found=true, lowestHeight=250000, fromGenesis=false gives fullRescan=false, height=250000;
    // found=false gives fullRescan=true, height=0.
    c.fullRescan = !found || fromGenesis;
    // A negative lowest height from the search is raised to 0.
    c.height = c.fullRescan ? 0 : std::max(lowestHeight, 0);
    return c;
}

// Inclusive: version 1030000 itself shows the pool card.
bool showsPoolHosting(int nodeVersion) { return nodeVersion >= kPoolHostingMinVersion; }

// An empty allow list means no warning, even with hosting on.
bool showsPoolExposureWarning(bool hostingOn, std::string_view allowList) { return hostingOn && !allowList.empty(); }

HeaderClick debugHeaderClick(bool expanded, bool verifiedThisRun) {
    // An expanded header always collapses; a collapsed one expands directly only after this run's
    // proof, otherwise the credential gate opens.
    if (expanded) return HeaderClick::Collapse;
    return verifiedThisRun ? HeaderClick::Expand : HeaderClick::OpenGate;
}

GateConfirm gateConfirm(bool canVerify, bool secretEmpty, bool verifying) {
    // A check already in flight wins over everything, so a second confirm click while verifying
    // does nothing.
    if (verifying) return GateConfirm::Nothing;
    // When there is nothing to verify against, the gate opens even with an empty secret.
    if (!canVerify) return GateConfirm::OpenAtOnce;
    return secretEmpty ? GateConfirm::Nothing : GateConfirm::Verify;
}

GateError tickGateError(float timer, float dt) {
    // A timer at or below zero is idle: the default {0, false} is returned, so clear fires only on
    // the tick that crosses zero.
    if (timer <= 0.0f) return {};
    const float left = timer - dt;
    // Example: timer 0.01, dt 0.016 gives {0, true}; timer 1.0, dt 0.016 gives {0.984, false}.
    if (left <= 0.0f) return {0.0f, true};
    return {left, false};
}

// Names are the node's debug category words and stay in this order on screen; the element count
// must match the declaration's 22.
const std::array<DebugCategory, 22> kDebugCategories = {{
    {"addrman", "grpa_dbg_addrman"},
    {"alert", "grpa_dbg_alert"},
    {"bench", "grpa_dbg_bench"},
    {"coindb", "grpa_dbg_coindb"},
    {"db", "grpa_dbg_db"},
    {"estimatefee", "grpa_dbg_estimatefee"},
    {"http", "grpa_dbg_http"},
    {"libevent", "grpa_dbg_libevent"},
    {"lock", "grpa_dbg_lock"},
    {"mempool", "grpa_dbg_mempool"},
    {"net", "grpa_dbg_net"},
    {"paymentdisclosure", "grpa_dbg_paymentdisclosure"},
    {"pow", "grpa_dbg_pow"},
    {"proxy", "grpa_dbg_proxy"},
    {"prune", "grpa_dbg_prune"},
    {"rand", "grpa_dbg_rand"},
    {"reindex", "grpa_dbg_reindex"},
    {"rpc", "grpa_dbg_rpc"},
    {"selectcoins", "grpa_dbg_selectcoins"},
    {"tor", "grpa_dbg_tor"},
    {"zmq", "grpa_dbg_zmq"},
    {"zrpc", "grpa_dbg_zrpc"},
}};

bool toggleDebugCategory(std::set<std::string>& categories, const std::string& name) {
    // erase reports how many were removed, so one lookup both detects presence and removes it; a
    // duplicate insert cannot happen because a present name is removed first.
    if (categories.erase(name) > 0) return false;
    categories.insert(name);
    return true;
}

}  // namespace quorvex::ui::settings_node
