/*
 * Helpers of the key import, sweep, export and backup flows. They trim pasted keys, build the
 * import RPC call, read node replies, work out a sweep amount net of a fixed fee, and find the
 * address an import added. KeyBackupText collects exported keys into one string and wipes that
 * string in its destructor. When the string must grow, it is copied into a larger buffer and the
 * old buffer is wiped. backupStep and backupVerdict turn the export counts into the outcome and
 * its message.
 */
#include "app/key_rules.h"

#include "i18n/i18n.h"
#include "services/wallet_security_controller.h"

#include "rpc/wipe.h"
#include "util/amount_address.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace quorvex::key_rules {

namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Strips spaces, tabs, CR and LF from both ends only, keeping blanks inside the key; an all-blank
// text gives an empty string.
std::string trimKey(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

ImportCall importCall(const std::string& key, bool viewing, bool shielded, int startHeight) {
    ImportCall call;
    if (viewing || shielded) {
        call.method = viewing ? "z_importviewingkey" : "z_importkey";
        // A start height is appended only when it is positive, so 0 leaves the parameter out.
        call.params = json::array({key, "yes"});
        if (startHeight > 0) call.params.push_back(startHeight);
    } else {
        // A transparent key never takes a start height.
        call.method = "importprivkey";
        // The parameters are an empty label and rescan set to true.
        call.params = json::array({key, "", true});
    }
    return call;
}

std::string withKeyHint(std::string error) {
    // The hint goes only on errors that contain "Invalid" and do not already name the coin, so a
    // second call never appends it twice.
    if (error.find("Invalid") != std::string::npos && error.find("Quorvex") == std::string::npos) {
        error += " — check the key is for Quorvex (not another coin or network) and has no missing or altered "
                 "characters.";
    }
    return error;
}

// Two reply shapes are accepted, an object with a string "address" or a bare string; anything else
// gives an empty address.
std::string importedAddress(const json& result) {
    if (result.is_object()) {
        const auto it = result.find("address");
        if (it != result.end() && it->is_string()) return it->get<std::string>();
        return {};
    }
    if (result.is_string()) return result.get<std::string>();
    return {};
}

std::optional<double> readBalance(const json& result) {
    if (result.is_number()) return result.get<double>();
    if (!result.is_string()) return std::nullopt;
    const std::string& text = result.get_ref<const std::string&>();
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Only fixed notation is accepted, so exponent forms are refused; the whole text must parse
    // and the value must be finite.
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

SweepAmount sweepAmount(double balance) {
    SweepAmount out;
    // The balance is converted to base units before the fee is taken off; a remainder of zero or
    // less returns the default-constructed result, and only a positive one clears dust.
    const std::int64_t tandrels = util::toBaseUnits(balance) - kSweepFeeTandrels;
    if (tandrels <= 0) return out;
    out.dust = false;
    out.tandrels = tandrels;
    out.amount = util::fromBaseUnits(tandrels);
    out.text = util::formatBaseUnits(tandrels);
    return out;
}

NewAddress findNewAddress(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    // An empty after-list is reported as already present, the same as finding no new address.
    if (after.empty()) return {{}, kAlready};
    std::vector<std::string> added;
    for (const std::string& address : after) {
        if (std::find(before.begin(), before.end(), address) == before.end()) added.push_back(address);
    }
    if (added.empty()) return {{}, kAlready};
    // More than one new address means the imported one cannot be told apart.
    if (added.size() > 1) return {{}, kSweepAmbiguous};
    return {added.front(), {}};
}

std::string sweepFailureText(const std::string& error) {
    // Known error codes map to fixed English texts, with only kStillImporting going through
    // translation; any other error text is returned unchanged.
    if (error == kNoFunds) return "This key holds no funds to sweep.";
    if (error == kUnconfirmed) return "This key's funds are still unconfirmed — try again shortly.";
    if (error == kAlready) return "This key is already in your wallet — use Send to move its funds.";
    if (error == kDust) return "This key's balance is too small to cover the network fee.";
    if (error == kStillImporting) return util::tr("sweep_still_importing");
    return error;
}

bool isNoSeedError(const std::string& error) { return error.find(kNoSeedMarker) != std::string::npos; }

const char* exportMethod(const std::string& address) {
    return services::isShieldedAddress(address) ? "z_exportkey" : "dumpprivkey";
}

std::vector<std::string> backupAddresses(const WalletState& state) {
    std::vector<std::string> out;
    out.reserve(state.tAddresses.size() + state.zAddresses.size());
    // Transparent addresses come first and shielded ones after, each in the state's order.
    for (const AddressInfo& a : state.tAddresses) out.push_back(a.address);
    for (const AddressInfo& a : state.zAddresses) out.push_back(a.address);
    return out;
}

void appendKeyBlock(std::string& text, std::string_view prefix, std::string_view address, std::string_view key) {
    // Grown in place where possible: a reallocation would leave key bytes behind.
    const std::size_t need = text.size() + prefix.size() + address.size() + key.size() + 3;
    // To grow, the contents are copied into a buffer reserved at least double, the old buffer is
    // wiped and the two are swapped, so the appends below go into the reserved space.
    if (need > text.capacity()) {
        std::string bigger;
        bigger.reserve(std::max(need, text.capacity() * 2));
        bigger = text;
        rpc::wipeString(text);
        text.swap(bigger);
    }
    text += prefix;
    text += address;
    text += '\n';
    text += key;
    text += "\n\n";
}

// Starts from the header text with every expected key pending.
KeyBackupText::KeyBackupText(int total) : text_(kBackupHeader), total_(total), pending_(total) {}

KeyBackupText::~KeyBackupText() { wipe(); }

bool KeyBackupText::add(const std::string& address, const std::string& key) {
    // An address that yielded no key writes nothing but still counts toward completion.
    if (!key.empty()) {
        appendKeyBlock(text_, "# ", address, key);
        ++exported_;
    }
    // True on the add that settles the last expected address; later adds keep returning true,
    // since pending never goes below 0.
    if (pending_ > 0) --pending_;
    return pending_ == 0;
}

void KeyBackupText::wipe() {
    rpc::wipeString(text_);
}

BackupStep backupStep(int exported, int total) {
    // Any exported key leads to a write, even when others failed.
    if (exported > 0) return BackupStep::Write;
    return total > 0 ? BackupStep::NothingExported : BackupStep::NoAddresses;
}

BackupVerdict backupVerdict(int exported, int total, const std::string& path, bool written) {
    switch (backupStep(exported, total)) {
        case BackupStep::Write: {
            if (!written) return {false, "Could not write file: " + path};
            std::string message = "Wallet backup saved to " + path + " — " + std::to_string(exported) + " of " +
                                  std::to_string(total) + " keys.";
            if (exported < total) {
                message += " NOTE: some addresses had no spending key or the wallet is locked — this backup is "
                           "INCOMPLETE.";
            }
            // Success only when every key was exported; a partial backup is written but reported
            // as false with the INCOMPLETE note, so 3 of 5 gives false.
            return {exported == total, message};
        }
        case BackupStep::NothingExported:
            return {false, "Backup failed: 0 of " + std::to_string(total) +
                               " keys could be exported. Unlock the wallet (if encrypted) and try again."};
        case BackupStep::NoAddresses:
            break;
    }
    return {false, "No addresses to back up."};
}

std::string resolveBackupPath(const std::string& path, const std::string& home) {
    if (path.empty()) return path;
    const std::filesystem::path p(path);
    // Relative paths are joined to home and normalised: "backups/../w.txt" under "/h" becomes
    // "/h/w.txt". Absolute paths come back unchanged.
    if (p.is_absolute()) return path;
    return (std::filesystem::path(home) / p).lexically_normal().string();
}

}  // namespace quorvex::key_rules
