#pragma once
// The decisions of the wallet restore and rebuild, the large-wallet toast and
// the funded-sibling scan, kept free of App state and of the disk: which
// backup is restored, where the rebuild tool is taken from, the names files
// are set aside under, what a result does to the recovery dialog, and when
// the two wallet-file checks run.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::wallet_recovery_rules {

// A wallet file with keys beside an empty open wallet.
struct FundedSibling {
    std::string fileName;  // bare file name
    std::uint32_t transparentKeys = 0;
    std::uint32_t shieldedKeys = 0;

    bool operator==(const FundedSibling&) const = default;
};

// How a restore or rebuild ended; the numbers are the dialog's outcome.
enum class ResultKind : std::int32_t {
    Ok = 0,       // installed, the node restarted
    Warning = 1,  // installed, but something after it went wrong
    Error = 2,    // nothing was installed
};

// The recovery dialog's states.
inline constexpr int kDialogChoose = 0;
inline constexpr int kDialogWorking = 1;
inline constexpr int kDialogDone = 2;
inline constexpr int kDialogFailed = 3;

// Strictly above this size the open wallet file gets the large-wallet toast.
inline constexpr std::uint64_t kLargeWalletBytes = 524288000;  // 500 MiB

// Toast lengths, in seconds.
inline constexpr float kRestoreStartedSeconds = 12.0f;
inline constexpr float kRebuildStartedSeconds = 15.0f;
inline constexpr float kNoHelperSeconds = 15.0f;
inline constexpr float kErrorResultSeconds = 25.0f;
inline constexpr float kWarningResultSeconds = 20.0f;
inline constexpr float kOkResultSeconds = 12.0f;
inline constexpr float kLargeWalletSeconds = 12.0f;

// ---- Files ----

// One entry of the node data folder: its name and, for a regular file, its
// size (0 for anything else or when it cannot be read).
struct FolderEntry {
    std::string name;
    std::uint64_t size = 0;
    bool regularFile = false;
};

// The node backup a restore puts back: among "wallet.<digits>.bak" the
// largest, on equal size the larger number. None when there is no such name.
std::optional<std::string> pickNodeBackup(const std::vector<FolderEntry>& entries);

// The file a rebuild reads: the active wallet or a node backup, a regular
// file, strictly larger than the best so far and a database file by the
// probe (asked only for such a candidate). None when nothing qualifies.
std::optional<std::string> pickRebuildSource(const std::vector<FolderEntry>& entries, const std::string& wallet,
                                             const std::function<bool(const std::string& name)>& isDatabaseFile);

// The local time as "%Y%m%d-%H%M%S"; empty when it cannot be formatted.
std::string stampText(std::time_t t);

// The names a restore and a rebuild set files aside under (bare names in the
// node data folder).
std::string salvagedName(const std::string& wallet, const std::string& stamp);
std::string databaseBeforeRestoreName(const std::string& stamp);
std::string rebuiltOutputName(const std::string& stamp);
std::string replacedByRebuildName(const std::string& wallet, const std::string& stamp);
std::string databaseBeforeRebuildName(const std::string& stamp);
// The database environment's region files, deleted after an install.
bool isDatabaseEnvironmentFile(std::string_view name);

// "wallet.dat" for an empty setting (or no settings), else the setting.
std::string activeWalletName(bool haveSettings, const std::string& setting);

// A rebuilt file is taken only when the tool succeeded and the file, read by
// the wallet's own reader, holds at least one key.
bool rebuildOutputUsable(int exitCode, bool summaryOk, std::uint32_t transparentKeys, std::uint32_t shieldedKeys);

// ---- The rebuild tool ----

// Where the tool may be found. The copy in the core-files folder is only
// looked at when the program carries no copy of its own: a carried one is
// written out and checked through carriedToolPath instead.
struct HelperPlaces {
    std::string programDir;  // the running program's folder; empty or "." is not used
    std::string coreDir;     // the folder of the extracted core files
    bool carried = false;    // the program carries the tool
};

// The first that exists of: the program's folder, the core-files folder
// (only without a carried copy), then carriedToolPath() (empty: none).
std::string pickRebuildHelper(const HelperPlaces& places, const std::string& toolName,
                              const std::function<bool(const std::string& path)>& exists,
                              const std::function<std::string()>& carriedToolPath);

// ---- Results ----

struct RecoveryResult {
    ResultKind kind = ResultKind::Ok;
    std::string text;
};

// An error wins over a warning; success carries okText.
RecoveryResult recoveryResult(const std::string& error, const std::string& warning, const std::string& okText);

// What a result does to the dialog: only a dialog that is open and working
// takes it (the state becomes Done or Failed); a success also brings up the
// repair screen.
struct DialogUpdate {
    bool apply = false;
    int state = kDialogChoose;
    int outcome = 0;
    bool finishingRepair = false;
};
DialogUpdate dialogAfterResult(bool dialogOpen, int dialogState, ResultKind kind);

enum class ToastKind : std::int32_t { Success, Warning, Error };
struct ResultToast {
    ToastKind kind = ToastKind::Success;
    float seconds = 0.0f;
    std::string text;
};
// okFallback is the success text for a result without one.
ResultToast resultToast(const RecoveryResult& result, const std::string& okFallback);

// ---- The two wallet-file checks ----

// The node and wallet as both checks need them.
struct WalletCheckFacts {
    bool sweepRunning = false;
    bool liteWallet = false;
    bool haveSettings = false;
    bool connected = false;
    bool encryptionStateKnown = false;
    bool warmingUp = false;
    bool nodeStarting = false;
    bool hasPeers = false;
    bool syncing = false;
    int blocks = 0;
    int headers = 0;
};
// Connected to a settled node that has caught up with the chain.
bool nodeSettled(const WalletCheckFacts& f);

// Once per program run.
bool largeWalletCheckDue(const WalletCheckFacts& f, bool alreadyChecked);

struct LargeWalletStep {
    bool showToast = false;    // and set large_wallet_warned
    bool clearWarned = false;  // the file shrank back: the toast may come again
};
LargeWalletStep largeWalletStep(std::uint64_t fileBytes, bool warned);

struct SiblingCheckFacts {
    WalletCheckFacts node;
    bool checkDone = false;
    bool scanRunning = false;
    bool warningShown = false;
    bool recoveryNoticePending = false;
    bool recoveryDialogOpen = false;
    bool balancesFetched = false;
    bool addressesFetched = false;
    bool hasAddresses = false;
    double totalBalance = 0.0;
    double confirmedTotal = 0.0;
    bool walletAcked = false;  // the user dismissed the warning for this file
};
enum class SiblingCheck : std::int32_t {
    Skip,   // not now
    Acked,  // would run, but the warning was dismissed for this file
    Scan,   // mark it done and scan
};
SiblingCheck siblingCheck(const SiblingCheckFacts& f);

// One summarized sibling file.
struct SiblingSummary {
    std::string fileName;
    bool ok = false;
    std::uint32_t transparentKeys = 0;
    std::uint32_t shieldedKeys = 0;
};
struct SiblingFindings {
    bool fundedNodeBackup = false;
    std::vector<FundedSibling> siblings;
};
// Files with keys: a node backup is remembered, other ".bak" files are left
// out, everything else is listed.
SiblingFindings classifySiblings(const std::vector<SiblingSummary>& summaries);

// What the scan's main-thread step shows, judged again as the App stands then.
struct EmptyWarningFacts {
    bool recoveryNoticePending = false;
    bool recoveryDialogOpen = false;
    bool connected = false;
    bool hasAddresses = false;
    double totalBalance = 0.0;
    double confirmedTotal = 0.0;
};
enum class EmptyWarning : std::int32_t { None, Salvage, Siblings };
EmptyWarning emptyWarning(const EmptyWarningFacts& f, const SiblingFindings& findings);

}  // namespace quorvex::wallet_recovery_rules
