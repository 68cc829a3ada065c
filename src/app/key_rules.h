#pragma once
// Decisions of the key import, sweep, export, backup and seed-phrase actions:
// trimming, the node method for a key, the error hint, the sweep's amount and
// outcome texts, the backup text and its verdict. Pure; the App glue and the
// worker tasks (key_tasks.h) use them.
#include "app/wallet_state.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::key_rules {

using json = nlohmann::json;

// The sweep's progress as the import-key dialog reads it (App::sweepState).
enum KeySweepState : int { kSweepIdle = 0, kSweepRunning = 1, kSweepDone = 2, kSweepFailed = 3 };

// The sweep's network fee: 0.0001 coin, 10000 tandrels.
inline constexpr double kSweepFee = 0.0001;
inline constexpr std::int64_t kSweepFeeTandrels = 10000;

// Call-source labels.
inline constexpr const char* kImportLabel = "Settings / Import key";
inline constexpr const char* kSweepLabel = "Settings / Sweep key";
inline constexpr const char* kExportKeyLabel = "Settings / Export private key";
inline constexpr const char* kExportSeedLabel = "Settings / Export seed phrase";

// Markers the sweep task throws for its ordinary outcomes.
inline constexpr const char* kNoFunds = "__NOFUNDS__";
inline constexpr const char* kUnconfirmed = "__UNCONFIRMED__";
inline constexpr const char* kAlready = "__ALREADY__";
inline constexpr const char* kDust = "__DUST__";
// The import got no answer in time; the node may still be importing.
inline constexpr const char* kStillImporting = "__STILLIMPORTING__";

inline constexpr const char* kImportNotConnected = "Not connected";
inline constexpr const char* kNotRecognized =
    "Not a recognized Quorvex private key or viewing key. Check for missing or mistyped characters, and that "
    "this is a Quorvex key (not another coin).";
inline constexpr const char* kImportUnknownError = "Import failed (unknown error)";
inline constexpr const char* kSweepNotConnected = "Not connected to the daemon.";
inline constexpr const char* kSweepNeedsSpendingKey = "Enter a spending key (a viewing key can't move funds).";
inline constexpr const char* kSweepImporting = "Importing key & rescanning…";
inline constexpr const char* kSweepSending = "Sweeping funds to your address…";
inline constexpr const char* kSweepUnknownError = "Sweep failed (unknown error)";
inline constexpr const char* kSweepSendFailed = "The sweep transaction failed.";
inline constexpr const char* kSweepListingFailed =
    "Couldn't read the wallet's addresses to identify the swept key. Try again.";
inline constexpr const char* kSweepAmbiguous = "Could not identify the key's address after import.";
inline constexpr const char* kSweepNoAddress = "Could not determine the key's address.";
inline constexpr const char* kSweepNoDestination = "No destination address for the sweep.";
inline constexpr const char* kSeedNotConnected = "Not connected to the daemon.";
inline constexpr const char* kNoSeedReturned = "The daemon returned no seed phrase.";
inline constexpr const char* kNoSeedMarker = "not derived from a mnemonic";
inline constexpr const char* kBackupNotConnected = "Not connected";
inline constexpr const char* kBackupHeader =
    "# Quorvex Wallet Private Keys Export\n"
    "# WARNING: Keep this file secure! Anyone with these keys can spend your coins!\n"
    "\n";
inline constexpr const char* kNoAddressesText = "# No addresses to export\n";

// The key text without leading and trailing space, tab, CR and LF.
std::string trimKey(std::string_view text);

// The node call that imports a key of a kind.
struct ImportCall {
    const char* method = "";
    json params;  // holds a copy of the key: the caller wipes it after the call
};
ImportCall importCall(const std::string& key, bool viewing, bool shielded, int startHeight);

// A node error that looks like a bad key of another coin gets advice.
std::string withKeyHint(std::string error);

// The address an import answered with: an object's "address", or a string.
std::string importedAddress(const json& result);

// A balance answer: a number, or a string holding a decimal number.
std::optional<double> readBalance(const json& result);

// What the sweep sends: the balance less the fee, in tandrels and as text.
struct SweepAmount {
    bool dust = true;  // nothing is left once the fee is paid
    std::int64_t tandrels = 0;
    double amount = 0.0;
    std::string text;  // "%lld.%08lld"
};
SweepAmount sweepAmount(double balance);

// The key's address among the shielded addresses after its import: the one
// that was not there before. error is a marker or a failure text.
struct NewAddress {
    std::string address;
    std::string error;
};
NewAddress findNewAddress(const std::vector<std::string>& before, const std::vector<std::string>& after);

// The user's text for a sweep failure: the markers' own texts, anything else unchanged.
std::string sweepFailureText(const std::string& error);

// The seed-phrase failure means the wallet was made before seed phrases.
bool isNoSeedError(const std::string& error);

// z_exportkey for a shielded address, dumpprivkey otherwise.
const char* exportMethod(const std::string& address);

// The addresses a key backup covers: transparent ones, then shielded ones, in list order.
std::vector<std::string> backupAddresses(const WalletState& state);

// Appends prefix + address, a line feed, the key and two line feeds, growing
// text without leaving a copy of its earlier keys in freed memory.
void appendKeyBlock(std::string& text, std::string_view prefix, std::string_view address, std::string_view key);

// The backup text growing one key at a time.
class KeyBackupText {
public:
    explicit KeyBackupText(int total);
    ~KeyBackupText();
    KeyBackupText(const KeyBackupText&) = delete;
    KeyBackupText& operator=(const KeyBackupText&) = delete;

    // One address's answer; an empty key adds nothing. True when it was the last one.
    bool add(const std::string& address, const std::string& key);
    const std::string& text() const { return text_; }
    int exported() const { return exported_; }
    int total() const { return total_; }
    // Overwrites the text with zeros and empties it.
    void wipe();

private:
    std::string text_;
    int total_ = 0;
    int pending_ = 0;
    int exported_ = 0;
};

// What the backup does with a finished export.
enum class BackupStep { Write, NothingExported, NoAddresses };
BackupStep backupStep(int exported, int total);

struct BackupVerdict {
    bool ok = false;
    std::string message;
};
// The outcome text; written says whether the file write succeeded (only read for Write).
BackupVerdict backupVerdict(int exported, int total, const std::string& path, bool written);

// A relative backup path belongs in the home folder, not in whatever working
// folder the desktop started the program in.
std::string resolveBackupPath(const std::string& path, const std::string& home);

}  // namespace quorvex::key_rules
