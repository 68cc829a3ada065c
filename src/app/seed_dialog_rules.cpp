/*
 * Makes the seed dialogs' choices from plain flags: it splits and numbers the phrase's words,
 * picks which body the backup and migration steps show, and checks that a folder lies under a root
 * before it is removed. Each function reads only its arguments, so the dialog code can call any of
 * them in any order, once per frame.
 */
#include "app/seed_dialog_rules.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quorvex::seed_dialog_rules {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Runs of separators count as one, and leading and trailing ones are skipped. "  a\tb\n" gives
// ["a", "b"]; an empty phrase, or one made only of separators, gives none.
std::vector<std::string_view> seedWords(std::string_view phrase) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < phrase.size()) {
        while (i < phrase.size() && isSeparator(phrase[i])) ++i;
        const std::size_t start = i;
        while (i < phrase.size() && !isSeparator(phrase[i])) ++i;
        if (i > start) words.push_back(phrase.substr(start, i - start));
    }
    return words;
}

std::string wordNumberPrefix(std::size_t n) {
    char buf[32];
    // The number is padded to two columns: 3 gives " 3. " and 12 gives "12. ".
    std::snprintf(buf, sizeof(buf), "%2zu. ", n);
    return buf;
}

bool shouldRequestSeed(const BackupFacts& f) { return !f.requested && !(f.encrypted && f.locked) && !f.demoData; }

BackupBody backupBody(const BackupFacts& f) {
    // The order sets priority: a locked encrypted wallet shows Locked even while loading, and a
    // phrase shows only after the no-mnemonic case is ruled out.
    if (f.encrypted && f.locked) return BackupBody::Locked;
    if (f.loading) return BackupBody::Loading;
    if (f.noMnemonic) return BackupBody::NoMnemonic;
    if (f.havePhrase) return BackupBody::Phrase;
    return BackupBody::LoadError;
}

IntroView introView(const IntroFacts& f) {
    if (!f.connected) return IntroView::NotConnected;
    if (f.encrypted && f.locked) return IntroView::Locked;
    switch (f.precheck) {
    case SeedMigrationPrecheck::Legacy: return IntroView::Eligible;
    case SeedMigrationPrecheck::AlreadySeed: return IntroView::AlreadySeed;
    case SeedMigrationPrecheck::NodeTooOld: return IntroView::NodeTooOld;
    case SeedMigrationPrecheck::CheckFailed: return IntroView::CheckFailed;
    case SeedMigrationPrecheck::Checking: break;
    }
    // The Checking case breaks to this return, so a precheck still running shows as Checking.
    return IntroView::Checking;
}

bool shouldStartPrecheck(const IntroFacts& f, bool started, bool demoData) {
    const IntroView v = introView(f);
    return !started && !demoData && v != IntroView::NotConnected && v != IntroView::Locked;
}

SweepView sweepView(bool balanceKnown, double balance, bool sweepSubmitted) {
    if (!balanceKnown) return SweepView::CheckingBalance;
    if (seed_migration_rules::isEmptyBalance(balance)) {
        return sweepSubmitted ? SweepView::SweepInFlight : SweepView::NoFunds;
    }
    return SweepView::Funds;
}

ConfirmingView confirmingView(double remaining, int confirmations) {
    const bool restKnown = remaining >= 0.0;
    const bool restEmpty = restKnown && seed_migration_rules::isEmptyBalance(remaining);
    // Example: a rest of 0 with 2 confirmations gives Adopt; a rest of 0 with 0 confirmations, or
    // a rest of 0.5 with 0, waits for mining; -1 with 2 gives CheckingRest; 0.5 with 2 gives
    // Remainder.
    if (restEmpty && confirmations > 0) return ConfirmingView::Adopt;
    if (restEmpty || confirmations < 1) return ConfirmingView::WaitingForMining;
    if (!restKnown) return ConfirmingView::CheckingRest;
    return ConfirmingView::Remainder;
}

bool outsideCloseWipes(SeedMigrationStep step, bool creating) {
    return !creating && step != SeedMigrationStep::Creating && step != SeedMigrationStep::Sweeping &&
           step != SeedMigrationStep::Adopting;
}

bool pathWithin(const std::string& folder, const std::string& root) {
    namespace fs = std::filesystem;
    if (folder.empty() || root.empty()) return false;
    std::error_code ec;
    // Any resolution error makes the answer false, so a folder that cannot be resolved is never
    // counted as inside.
    const fs::path base = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) return false;
    const fs::path path = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    // Trailing separators leave an empty last element; they do not count.
    auto end = base.end();
    if (end != base.begin() && std::prev(end)->empty()) --end;
    // The comparison goes by whole path elements: for root /a/b, /a/b/c passes and /a/b itself
    // passes, but /a/bc fails because "b" and "bc" differ.
    return std::mismatch(base.begin(), end, path.begin(), path.end()).first == end;
}

}  // namespace quorvex::seed_dialog_rules
