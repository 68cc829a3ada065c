#pragma once
// Decisions of the move from a wallet without a seed phrase to a new seed
// wallet, and of the seed-status probe and the backup reminder: pure
// functions over the node's answers and the App's facts.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvex {

enum class SeedMigrationStep : std::int32_t {
    Intro = 0,
    Creating = 1,
    ShowSeed = 2,
    Sweep = 3,
    Sweeping = 4,
    Confirming = 5,
    Adopting = 6,
    Done = 7,
    Error = 8,
};

enum class SeedMigrationPrecheck : std::int32_t {
    Checking = 0,
    Legacy = 1,       // no seed phrase: migration offered
    AlreadySeed = 2,  // nothing to migrate
    NodeTooOld = 3,   // the node lacks z_exportmnemonic
    CheckFailed = 4,
};

enum class WalletSeedStatus : std::int32_t {
    NotProbed = 0,
    Seed = 1,
    Legacy = 2,
    Unsupported = 3,  // the node cannot tell, or the probe kept failing
};

namespace seed_migration_rules {

// A balance at or below this is empty (it would not pay the sweep's fee);
// it is also the sweep's fee.
inline constexpr double kDustLimit = 0.0001;
inline constexpr float kPollSeconds = 5.0f;
// Failed probes (seed status, reminder) before they give up until the next connection.
inline constexpr int kMaxProbeFailures = 3;
inline constexpr float kReminderToastSeconds = 12.0f;
inline constexpr const char* kTaskCreate = "Create seed wallet";
inline constexpr const char* kTaskAdopt = "Adopt seed wallet";

inline constexpr const char* kLabelBalance = "Migrate / balance";
inline constexpr const char* kLabelSweep = "Migrate / sweep";
inline constexpr const char* kLabelConfirm = "Migrate / confirm";
inline constexpr const char* kLabelLocate = "Migrate / locate sweep";

inline constexpr const char* kStarting = "Starting\xE2\x80\xA6";
inline constexpr const char* kCreateFailed = "Could not create the seed wallet.";
inline constexpr const char* kNotConnected = "Not connected to the daemon.";
inline constexpr const char* kNoDestination = "No destination address for the sweep.";
inline constexpr const char* kBuildingSweep = "Building the sweep transaction\xE2\x80\xA6";
inline constexpr const char* kNoOperationId = "The daemon returned no operation id for the sweep.";
inline constexpr const char* kWaitingAccept = "Waiting for the sweep transaction to be accepted\xE2\x80\xA6";
inline constexpr const char* kSweepNotStarted = "The sweep failed to start.";
inline constexpr const char* kSweepFailed = "The sweep transaction failed.";
inline constexpr const char* kResumedFailure =
    "Couldn't confirm the earlier sweep \xE2\x80\x94 it may have already completed. Check your balance below before "
    "sweeping again.";
inline constexpr const char* kCheckingPrevious = "Checking on the previous sweep\xE2\x80\xA6";
inline constexpr const char* kAdoptingMessage =
    "Restarting with your new wallet \xE2\x80\x94 this rescan can take a while\xE2\x80\xA6";
inline constexpr const char* kAdoptFailed = "Adopting the new wallet failed.";
inline constexpr const char* kAdoptReason = "Adopting seed wallet";
inline constexpr const char* kStopTimeout = "The daemon did not stop in time; your wallet was not changed.";
inline constexpr const char* kNewFileMissing = "The new wallet file is missing; your wallet was not changed.";
inline constexpr const char* kBackupFailed = "Could not back up your current wallet; nothing was changed.";
inline constexpr const char* kInstallFailed = "Could not install the new wallet; your original wallet was restored.";
inline constexpr const char* kNoRestart =
    "Your wallet was swapped, but the daemon did not restart \xE2\x80\x94 start it from Settings.";
inline constexpr const char* kFailedPrefix = "Migration failed: ";
inline constexpr const char* kFailedUnexpected = "Migration failed due to an unexpected error.";
// Translation key of the note that an encrypted wallet was replaced by an unencrypted one.
inline constexpr const char* kNotEncryptedKey = "mig_done_not_encrypted";

// The node has no z_exportmnemonic: "Method not found" or code -32601.
bool isMethodMissing(const std::string& error);

// The precheck's verdict on a seed-phrase export.
SeedMigrationPrecheck precheckAnswer(bool ok, bool noSeed, const std::string& error);

struct ProbeAnswer {
    WalletSeedStatus status = WalletSeedStatus::NotProbed;  // NotProbed: ask again later
    int failures = 0;
};
// The seed-status probe's step: failuresBefore counts earlier failed probes.
ProbeAnswer seedStatusAnswer(bool ok, bool noSeed, const std::string& error, int failuresBefore);

struct ReminderAnswer {
    bool reminded = false;  // seed_backup_reminded becomes true
    bool toast = false;     // the wallet has a phrase: remind the user
    int failures = 0;       // kMaxProbeFailures or more: no more asking this connection
};
ReminderAnswer reminderAnswer(bool ok, bool noSeed, const std::string& error, int failuresBefore);
inline bool probeGaveUp(int failures) { return failures >= kMaxProbeFailures; }

// "total" of z_gettotalbalance: a decimal text, or a number taken as its
// value; nothing when absent or unreadable.
std::optional<double> totalOf(const nlohmann::json& answer);
// The balance the sweep step shows (0 when unknown) and the rest the
// confirmation poll shows (-1 when unknown).
inline double balanceOf(const nlohmann::json& answer) { return totalOf(answer).value_or(0.0); }
inline double remainingOf(const nlohmann::json& answer) { return totalOf(answer).value_or(-1.0); }
// "confirmations" of gettransaction when it is a number, else 0.
int confirmationsOf(const nlohmann::json& answer);
inline bool isEmptyBalance(double coins) { return coins <= kDustLimit; }

// The parameters of the one z_mergetoaddress that moves everything to destination.
nlohmann::json sweepParams(const std::string& destination);

// The txid of the sweep in a z_listsentbyaddress answer (array or object of
// entries): the last entry with a send to destination wins; empty when none.
std::string sweepTxidIn(const nlohmann::json& answer, const std::string& destination);

// The sweep's submission as the main thread sees it.
enum class SweepStart { Failed, Accepted, NotStarted };
SweepStart sweepStartOutcome(const std::string& error, const std::string& operationId);

// The sweep operation's end.
struct CompletionPlan {
    SeedMigrationStep step = SeedMigrationStep::Error;
    std::string message;
    bool takeTxid = false;       // ok: the txid is the sweep's
    bool refreshBalance = false; // resumed failure: look at the balance again
};
CompletionPlan completionPlan(bool ok, bool resumed, const std::string& text);

// Reopening the dialog with what the settings carried over.
struct ResumeFacts {
    bool pending = false;
    std::string destination;
    std::string txid;
    std::string operationId;
    bool connected = false;  // connection, main client and worker
    bool sweepSubmitted = false;
};
enum class ResumeAction { StartOver, Confirming, AwaitOperation, Sweep };
struct ResumePlan {
    ResumeAction action = ResumeAction::StartOver;
    bool locate = false;  // look for a sweep on the chain too
};
ResumePlan resumePlan(const ResumeFacts& facts);

// The Done message: the task's warning, and when the old wallet was
// encrypted a note that the new one is not.
std::string doneMessage(const std::string& taskMessage, bool wasEncrypted, const std::string& notEncryptedText);

// Bare name the old wallet is set aside under in the node data folder.
std::string legacyBackupName(const std::string& wallet, const std::string& stamp);

}  // namespace seed_migration_rules
}  // namespace quorvex
