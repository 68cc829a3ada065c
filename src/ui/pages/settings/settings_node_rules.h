#pragma once
// Pure decisions of the settings page's Node & Security tab and its debug
// section, over small facts, so they can be tested by tables.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "ui/pages/updates/update_dialog_rules.h"

namespace quorvex::ui::settings_node {

// ---- Node section ----

// The wallet file whose size the tab shows: the active one, "wallet.dat"
// when none is set.
std::string walletFileName(const std::string& activeWalletFile);
// Bytes of the regular file at path (its length, also for a sparse file); 0
// when it is missing or no regular file.
std::uint64_t walletFileBytes(const std::string& path);
// Above 500 MiB the tab warns and offers to consolidate.
bool walletSizeWarns(std::uint64_t bytes);

// ---- Security section ----

inline constexpr std::array<int, 6> kAutoLockSeconds = {0, 60, 300, 900, 1800, 3600};
inline constexpr std::array<const char*, 6> kAutoLockKeys = {"timeout_off",   "timeout_1min",  "timeout_5min",
                                                             "timeout_15min", "timeout_30min", "timeout_1hour"};
// The item the combo shows for a stored value: the matching one, else the
// first (the stored value stays until the user picks).
int autoLockIndex(int storedSeconds);

// ---- Node binary and maintenance ----

enum class DaemonStatus { Hidden, None, Same, Different };
// The status word beside the node binary heading: only when the wallet
// carries a node program.
DaemonStatus daemonStatus(bool bundledAvailable, bool installedExists, std::uint64_t installedBytes,
                          std::uint64_t bundledBytes);
// The word's translation key (null while Hidden). The installed node that is
// the bundled one is "up to date" only once this run's release check found
// no newer stable release; until a check is made it reads "not checked".
const char* daemonStatusKey(DaemonStatus status, update_rules::CheckState check);

struct MaintenanceFacts {
    bool connected = false;        // the wallet state's connection flag
    bool clientConnected = false;  // the main client exists and says connected
    bool hasWorker = false;        // the main worker exists
    bool ownsNode = false;         // the wallet started the node and may stop it
    bool bundledAvailable = false; // the wallet carries a node program
};

struct MaintenanceEnabled {
    bool testConnection = false;
    bool rescan = false;
    bool repair = false;
    bool deleteChain = false;
    bool installBundled = false;
};
MaintenanceEnabled maintenanceEnabled(const MaintenanceFacts& facts);

// What the connection test does: run on the worker, or warn at once.
bool connectionTestRuns(const MaintenanceFacts& facts);

// The rescan dialog's case, from the lowest-block search.
struct RescanChoice {
    bool fullRescan = true;  // restart with the rescan option
    int height = 0;          // the runtime rescan's start otherwise
};
RescanChoice rescanFromDetection(bool found, int lowestHeight, bool fromGenesis);

// ---- Pool hosting ----

inline constexpr int kPoolHostingMinVersion = 1030000;
bool showsPoolHosting(int nodeVersion);
bool showsPoolExposureWarning(bool hostingOn, std::string_view allowList);

// ---- Debug section ----

enum class HeaderClick { Collapse, Expand, OpenGate };
HeaderClick debugHeaderClick(bool expanded, bool verifiedThisRun);

enum class GateConfirm {
    Nothing,     // empty secret, or a check already runs
    OpenAtOnce,  // nothing to prove: no PIN vault, wallet not encrypted
    Verify,      // hand the secret to the App's check
};
GateConfirm gateConfirm(bool canVerify, bool secretEmpty, bool verifying);

// The error line's clock: the time left after dt; the text goes at zero.
struct GateError {
    float timer = 0.0f;
    bool clear = false;
};
GateError tickGateError(float timer, float dt);
inline constexpr float kGateErrorSeconds = 4.0f;

struct DebugCategory {
    const char* name;
    const char* descriptionKey;
};
// In display order.
extern const std::array<DebugCategory, 22> kDebugCategories;
// Inserts name when missing, removes it when present; true when now set.
bool toggleDebugCategory(std::set<std::string>& categories, const std::string& name);

}  // namespace quorvex::ui::settings_node
