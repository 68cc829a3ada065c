#pragma once
// Decisions of the seed backup and seed migration dialogs, free of ImGui and
// of App state: the words of a phrase, what each dialog's body shows, and
// when closing wipes the new wallet's phrase.
#include "app/seed_migration_rules.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::seed_dialog_rules {

// The grid's columns: at least this wide, and this much wider than the widest label (dp).
inline constexpr float kMinColumnDp = 130.0f;
inline constexpr float kColumnPaddingDp = 20.0f;
inline constexpr std::size_t kWordsPerRow = 4;

// The words of a phrase, split at spaces, tabs, CR and LF; views into the
// phrase itself, so wiping the phrase leaves no other copy.
std::vector<std::string_view> seedWords(std::string_view phrase);

// "%2zu. " for the 1-based number n: the label's part in front of the word.
std::string wordNumberPrefix(std::size_t n);

// The backup dialog asks the node for the phrase once per opening.
struct BackupFacts {
    bool requested = false;
    bool encrypted = false;
    bool locked = false;
    bool demoData = false;  // the screenshot sweep's demo data is installed
    bool loading = false;
    bool noMnemonic = false;
    bool havePhrase = false;
};
bool shouldRequestSeed(const BackupFacts& f);

enum class BackupBody { Locked, Loading, NoMnemonic, Phrase, LoadError };
BackupBody backupBody(const BackupFacts& f);

// What the migration dialog's Intro shows.
enum class IntroView { NotConnected, Locked, Checking, Eligible, AlreadySeed, NodeTooOld, CheckFailed };
struct IntroFacts {
    bool connected = false;
    bool encrypted = false;
    bool locked = false;
    SeedMigrationPrecheck precheck = SeedMigrationPrecheck::Checking;
};
IntroView introView(const IntroFacts& f);
// The precheck goes out once per opening, not during the screenshot sweep.
bool shouldStartPrecheck(const IntroFacts& f, bool started, bool demoData);

// What the Sweep step shows: the balance decides.
enum class SweepView { CheckingBalance, SweepInFlight, NoFunds, Funds };
SweepView sweepView(bool balanceKnown, double balance, bool sweepSubmitted);

// What the Confirming step offers for the rest r (negative: unknown) and the
// confirmations c. A confirmed sweep whose rest is still unknown waits for
// the rest instead of claiming that funds were left behind.
enum class ConfirmingView { Adopt, WaitingForMining, CheckingRest, Remainder };
ConfirmingView confirmingView(double remaining, int confirmations);

// A click outside the card closes the dialog; in the running steps the
// operation keeps its data, otherwise the new wallet's phrase is wiped.
bool outsideCloseWipes(SeedMigrationStep step, bool creating);

// The folder, with links and ".." resolved, is root or lies inside it. The
// new wallet's folder also comes back from the settings file, so it is only
// ever removed when this holds for the isolated node's folder.
bool pathWithin(const std::string& folder, const std::string& root);

}  // namespace quorvex::seed_dialog_rules
