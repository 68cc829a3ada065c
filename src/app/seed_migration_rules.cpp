/*
 * Reads the node's answers for the seed migration: whether the wallet already has a seed, its
 * balance and confirmations, and which transaction carried the sweep. It also builds the sweep
 * request's parameters and decides the step that follows a sweep, a resume or a finished task. The
 * probe and reminder answers carry a failure count from one call to the next, and the caller
 * passes it back in on the next call. JSON is read defensively: a wrong type or a missing key
 * gives an empty or zero result rather than an exception.
 */
#include "app/seed_migration_rules.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvex::seed_migration_rules {

namespace {

using json = nlohmann::json;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first send in the entry's saplingSends, then transparentSends, that
// pays destination.
bool entryPays(const json& entry, const std::string& destination) {
    if (!entry.is_object()) return false;
    const auto sends = entry.find("sends");
    if (sends == entry.end() || !sends->is_object()) return false;
    for (const char* list : {"saplingSends", "transparentSends"}) {
        const auto it = sends->find(list);
        if (it == sends->end() || !it->is_array()) continue;
        for (const json& send : *it) {
            if (!send.is_object()) continue;
            const auto address = send.find("address");
            if (address != send.end() && address->is_string() && address->get_ref<const std::string&>() == destination) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool isMethodMissing(const std::string& error) {
    // -32601 is the JSON-RPC error code for a method that does not exist, so either form of the
    // text counts.
    return contains(error, "Method not found") || contains(error, "-32601");
}

SeedMigrationPrecheck precheckAnswer(bool ok, bool noSeed, const std::string& error) {
    if (ok) return SeedMigrationPrecheck::AlreadySeed;
    if (noSeed) return SeedMigrationPrecheck::Legacy;
    if (isMethodMissing(error)) return SeedMigrationPrecheck::NodeTooOld;
    return SeedMigrationPrecheck::CheckFailed;
}

// Only an error that is neither "no seed" nor a missing method adds a failure. Example: with 1
// failure before, such an error returns 2, and the status becomes Unsupported once probeGaveUp
// accepts that count.
ProbeAnswer seedStatusAnswer(bool ok, bool noSeed, const std::string& error, int failuresBefore) {
    ProbeAnswer a;
    a.failures = failuresBefore;
    if (ok) {
        a.status = WalletSeedStatus::Seed;
    } else if (noSeed) {
        a.status = WalletSeedStatus::Legacy;
    } else if (isMethodMissing(error)) {
        a.status = WalletSeedStatus::Unsupported;
    } else {
        a.failures = failuresBefore + 1;
        if (probeGaveUp(a.failures)) a.status = WalletSeedStatus::Unsupported;
    }
    return a;
}

ReminderAnswer reminderAnswer(bool ok, bool noSeed, const std::string& error, int failuresBefore) {
    ReminderAnswer a;
    a.failures = failuresBefore;
    if (ok || noSeed) {
        a.reminded = true;
        a.toast = ok;
    } else if (isMethodMissing(error)) {
        // An old node never answers otherwise: stop asking on this connection.
        a.failures = kMaxProbeFailures;
    } else {
        a.failures = failuresBefore + 1;
    }
    return a;
}

// The total may come as a JSON number or as a string that from_chars must consume whole. "1.5"
// gives 1.5, while "1.5x", "", a non-finite value or a missing key give nullopt.
std::optional<double> totalOf(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto it = answer.find("total");
    if (it == answer.end()) return std::nullopt;
    if (it->is_number()) {
        const double v = it->get<double>();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (!it->is_string()) return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

int confirmationsOf(const json& answer) {
    if (!answer.is_object()) return 0;
    const auto it = answer.find("confirmations");
    if (it == answer.end() || !it->is_number()) return 0;
    return it->get<int>();
}

json sweepParams(const std::string& destination) {
    // The result is the array [["ANY_TADDR", "ANY_ZADDR"], destination, kDustLimit, 0, 0].
    return json::array({json::array({"ANY_TADDR", "ANY_ZADDR"}), destination, kDustLimit, 0, 0});
}

std::string sweepTxidIn(const json& answer, const std::string& destination) {
    std::string txid;
    const auto consider = [&](const json& entry) {
        // Every entry is examined and each match overwrites txid, so the last entry that pays
        // destination and has a non-empty txid wins. An answer that is neither an array nor an
        // object gives "".
        if (!entryPays(entry, destination)) return;
        const auto it = entry.find("txid");
        if (it != entry.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            txid = it->get<std::string>();
        }
    };
    if (answer.is_array() || answer.is_object()) {
        for (const json& entry : answer) consider(entry);
    }
    return txid;
}

SweepStart sweepStartOutcome(const std::string& error, const std::string& operationId) {
    if (!error.empty()) return SweepStart::Failed;
    if (!operationId.empty()) return SweepStart::Accepted;
    return SweepStart::NotStarted;
}

// A failed resumed sweep returns to the Sweep step with a balance refresh rather than ending in
// Error; a fresh failure with no node text falls back to kSweepFailed.
CompletionPlan completionPlan(bool ok, bool resumed, const std::string& text) {
    CompletionPlan p;
    if (ok) {
        p.step = SeedMigrationStep::Confirming;
        p.takeTxid = true;
    } else if (resumed) {
        p.step = SeedMigrationStep::Sweep;
        p.message = kResumedFailure;
        p.refreshBalance = true;
    } else {
        p.step = SeedMigrationStep::Error;
        p.message = text.empty() ? kSweepFailed : text;
    }
    return p;
}

// A known txid takes precedence over an operation id. The operation is awaited only while
// connected; otherwise the plan goes back to Sweep, and locate is set when a sweep had already
// been submitted. Without a pending migration or a destination, the default plan comes back.
ResumePlan resumePlan(const ResumeFacts& f) {
    ResumePlan p;
    if (!f.pending || f.destination.empty()) return p;
    if (!f.txid.empty()) {
        p.action = ResumeAction::Confirming;
    } else if (!f.operationId.empty() && f.connected) {
        p.action = ResumeAction::AwaitOperation;
    } else {
        p.action = ResumeAction::Sweep;
        p.locate = f.sweepSubmitted;
    }
    return p;
}

// Example: "Done." with an encrypted wallet and note "N" gives "Done. N"; an empty task message
// gives "N" alone.
std::string doneMessage(const std::string& taskMessage, bool wasEncrypted, const std::string& notEncryptedText) {
    if (!wasEncrypted) return taskMessage;
    if (taskMessage.empty()) return notEncryptedText;
    return taskMessage + " " + notEncryptedText;
}

// For the wallet "wallet.dat" and the stamp "S", the name is "wallet.dat.legacy-migrated-S.bak".
std::string legacyBackupName(const std::string& wallet, const std::string& stamp) {
    return wallet + ".legacy-migrated-" + stamp + ".bak";
}

}  // namespace quorvex::seed_migration_rules
