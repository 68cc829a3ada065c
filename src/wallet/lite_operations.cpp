// The controller's wallet operations and its refresh pass: one or two
// backend commands each, replies read into result records. Reply texts are
// outside input: parsed bounded, every parse or type fault turned into the
// operation's own message.
#include <nlohmann/json.hpp>

#include "util/bounded_json.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"
#include "wallet/secure_clear.h"

namespace quorvex::wallet {

namespace {

constexpr const char* kNoWallet = "no wallet is open";

// A reply that fails the bounded parse comes back as a discarded value. Every is_object, is_array
// or is_string test below rejects that value, so the callers need no separate check for malformed
// text.
nlohmann::json parseReply(const std::string& text) { return util::parseJsonBoundedOrDiscarded(text); }

// Keeps the backend's own error text when it sent one. For example, an empty error with the
// fallback "export failed" yields "export failed".
std::string orElse(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

// Only an object reply can carry an error member. An array or a bare string is never treated as an
// error here, whatever it holds.
bool hasError(const nlohmann::json& reply) { return reply.is_object() && reply.contains("error"); }

// Every text of a parsed reply that held a secret (the nesting is bounded by
// the parse).
void wipeStrings(nlohmann::json& value) noexcept {
    // Recursion reaches every string value, including those nested in arrays and objects.
    // Iterating an object visits its values only, so member names are left as they are.
    if (value.is_string()) {
        secureClear(value.get_ref<std::string&>());
    } else if (value.is_array() || value.is_object()) {
        for (nlohmann::json& item : value) wipeStrings(item);
    }
}

// A reply holding a key or a seed: its text and its parsed copy are wiped
// however the operation ends.
struct SecretReply {
    LiteBridgeResult call;
    nlohmann::json parsed;
    // Runs on every return path of the exporting operations, including the early error returns.
    // The raw output, the error text and each parsed string are therefore cleared before the reply
    // goes away.
    ~SecretReply() {
        wipeStrings(parsed);
        secureClear(call.output);
        secureClear(call.error);
    }
};

}  // namespace

// Passes "zs" for a shielded address and "R" otherwise. The address is taken from the first
// element of an array reply or from a bare string reply. Any other shape fails.
LiteNewAddressResult LiteWalletController::newAddress(bool shielded) const {
    LiteNewAddressResult r;
    if (!gateOpen()) {
        r.error = kNoWallet;
        return r;
    }
    const LiteBridgeResult call = bridge->execute("new", shielded ? "zs" : "R");
    if (!call.ok) {
        r.error = orElse(call.error, "new address generation failed");
        return r;
    }
    const nlohmann::json reply = parseReply(call.output);
    if (reply.is_array() && !reply.empty() && reply[0].is_string()) r.address = reply[0].get<std::string>();
    else if (reply.is_string()) r.address = reply.get<std::string>();
    // An empty address counts as failure even when the reply had an accepted shape.
    r.ok = !r.address.empty();
    if (!r.ok) r.error = "could not parse new address response";
    return r;
}

// The task captures its own copy of the bridge handle and of the recipients, so the request may go
// away before the task runs. The log is captured by address, so the controller must outlive the
// task. The wallet is saved only after a successful send.
bool LiteWalletController::sendTransaction(const LiteSendRequest& request) {
    if (!gateOpen()) return false;
    return startBroadcast([b = bridge, l = &log, recipients = request.recipients] {
        LiteBroadcastResult r = sendLiteRecipients(*b, recipients);
        if (r.ok) saveAfterStateChange(b.get(), *l);
        return r;
    });
}

// Does the same send, and the same save on success, as sendTransaction, but on the caller's
// thread, and returns the broadcast result.
LiteBroadcastResult LiteWalletController::sendTransactionNow(const LiteSendRequest& request) const {
    if (!gateOpen()) return {false, "", kNoWallet};
    LiteBroadcastResult r = sendLiteRecipients(*bridge, request.recipients);
    if (r.ok) saveAfterStateChange(bridge.get(), log);
    return r;
}

// Saves the wallet only when the mapped shield reply reports success.
LiteBroadcastResult LiteWalletController::shieldFundsNow(const std::string& address) const {
    if (!gateOpen()) return {false, "", kNoWallet};
    LiteBroadcastResult r = mapLiteBroadcastReply(bridge->execute("shield", address));
    if (r.ok) saveAfterStateChange(bridge.get(), log);
    return r;
}

// Checks no gate itself, so its callers must do that. A call that succeeds at transport level and
// whose reply lacks an error member counts as imported, even when the reply does not parse. The
// raw output is returned as text.
LiteImportResult LiteWalletController::importKeyWith(const char* command, const std::string& key) const {
    LiteImportResult r;
    const LiteBridgeResult call = bridge->execute(command, key);
    if (!call.ok) {
        r.error = orElse(call.error, "key import failed");
        return r;
    }
    const nlohmann::json reply = parseReply(call.output);
    if (hasError(reply)) {
        r.error = liteReplyErrorText(reply);
        return r;
    }
    r.ok = true;
    r.text = call.output;
    return r;
}

// The key is cleared on every path. The only exception is an empty key, which holds nothing to
// clear.
LiteImportResult LiteWalletController::importKey(std::string& key) const {
    LiteImportResult r;
    if (!gateOpen()) {
        secureClear(key);
        r.error = kNoWallet;
        return r;
    }
    if (key.empty()) {
        r.error = "no key provided";
        return r;
    }
    // A transparent key in WIF form goes to "timport" first.
    const char c = key.front();
    // The first character picks the order of the two commands. For example, a key starting with
    // 'K' tries "timport" and then "import", while any other key tries "import" first.
    const bool wif = c == '5' || c == 'U' || c == 'K' || c == 'L';
    const char* first = wif ? "timport" : "import";
    const char* second = wif ? "import" : "timport";
    r = importKeyWith(first, key);
    // When the second command succeeds, its result replaces the first. When both fail, the first
    // command's error is kept and logged.
    if (!r.ok) {
        LiteImportResult other = importKeyWith(second, key);
        if (other.ok) {
            r = std::move(other);
        } else {
            log.append("Key import failed: " + r.error);
        }
    }
    secureClear(key);
    return r;
}

// A reply that does not parse is an error. Any parsed reply without an error member succeeds, and
// its raw output becomes keyText.
LiteKeyResult LiteWalletController::exportKey(const std::string& address) const {
    LiteKeyResult r;
    if (!gateOpen()) {
        r.error = kNoWallet;
        return r;
    }
    // The bridge output lives inside SecretReply, so its text is wiped when this method returns.
    SecretReply secret{bridge->execute("export", address), {}};
    const LiteBridgeResult& call = secret.call;
    if (!call.ok) {
        r.error = orElse(call.error, "export failed");
        return r;
    }
    secret.parsed = parseReply(call.output);
    const nlohmann::json& reply = secret.parsed;
    if (reply.is_discarded()) {
        r.error = "could not parse export response";
    } else if (hasError(reply)) {
        r.error = liteReplyErrorText(reply);
    } else {
        r.ok = true;
        r.keyText = call.output;
    }
    return r;
}

// Requires an object reply holding a string "seed". The birthday is optional and is read only when
// it is an unsigned number. Any other birthday value leaves the field at its default.
LiteSeedResult LiteWalletController::exportSeed() const {
    LiteSeedResult r;
    if (!gateOpen()) {
        r.error = kNoWallet;
        return r;
    }
    SecretReply secret{bridge->execute("seed", ""), {}};
    const LiteBridgeResult& call = secret.call;
    if (!call.ok) {
        r.error = orElse(call.error, "seed export failed");
        return r;
    }
    secret.parsed = parseReply(call.output);
    nlohmann::json& reply = secret.parsed;
    if (!reply.is_object()) {
        r.error = "could not parse seed response";
    } else if (hasError(reply)) {
        r.error = liteReplyErrorText(reply);
    } else if (const auto it = reply.find("seed"); it != reply.end() && it->is_string()) {
        r.seedPhrase = it->get<std::string>();
        const auto b = reply.find("birthday");
        if (b != reply.end() && b->is_number_unsigned()) r.birthday = b->get<std::uint64_t>();
        r.ok = !r.seedPhrase.empty();
        if (!r.ok) r.error = "backend returned an empty seed";
    } else {
        r.error = "could not parse seed response";
    }
    return r;
}

// A flag that is missing keeps its default. A flag that is present but not a boolean voids the
// whole answer.
LiteEncryptionStatus LiteWalletController::encryptionStatus() const {
    LiteEncryptionStatus r;
    if (!gateOpen()) {
        r.error = kNoWallet;
        return r;
    }
    const LiteBridgeResult call = bridge->execute("encryptionstatus", "");
    if (!call.ok) {
        r.error = orElse(call.error, "encryptionstatus failed");
        return r;
    }
    const nlohmann::json reply = parseReply(call.output);
    constexpr const char* kUnreadable = "could not parse encryptionstatus response";
    if (!reply.is_object()) {
        r.error = kUnreadable;
        return r;
    }
    if (hasError(reply)) {
        r.error = liteReplyErrorText(reply);
        return r;
    }
    // Returns false only for a present flag that is not a boolean. An absent flag counts as fine.
    const auto flag = [&](const char* name, bool& out) {
        const auto it = reply.find(name);
        if (it == reply.end()) return true;
        if (!it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    if (!flag("encrypted", r.encrypted) || !flag("locked", r.locked)) {
        // Both flags are reset so that a half-read answer is never reported, for example when
        // encrypted was read but locked was malformed.
        r.encrypted = r.locked = false;
        r.error = kUnreadable;
        return r;
    }
    r.ok = true;
    return r;
}

// When the wallet is open and the passphrase is not empty, the passphrase is cleared right after
// the command, whatever the command answered. After the in-memory change the wallet is saved. A
// failed save turns the outcome into failure, e.g. "wallet encrypted in memory but saving to disk
// failed: <backend error>".
LiteCommandOutcome LiteWalletController::encryptOrDecrypt(const char* command, std::string& passphrase,
                                                          const char* saveFailed) const {
    LiteCommandOutcome r;
    if (!gateOpen()) {
        secureClear(passphrase);
        r.error = kNoWallet;
        return r;
    }
    if (passphrase.empty()) {
        r.error = "passphrase required";
        return r;
    }
    r = mapLiteCommandReply(bridge->execute(command, passphrase));
    secureClear(passphrase);
    if (!r.ok) return r;
    const LiteBridgeResult save = bridge->execute("save", "");
    if (!save.ok) {
        r.ok = false;
        r.error = saveFailed;
        if (!save.error.empty()) r.error += ": " + save.error;
    }
    return r;
}

LiteCommandOutcome LiteWalletController::encrypt(std::string& passphrase) const {
    return encryptOrDecrypt("encrypt", passphrase, "wallet encrypted in memory but saving to disk failed");
}

LiteCommandOutcome LiteWalletController::decrypt(std::string& passphrase) const {
    return encryptOrDecrypt("decrypt", passphrase, "wallet decrypted in memory but saving to disk failed");
}

// Clears the passphrase on every path. Returns false for a closed wallet or an empty passphrase
// without calling the backend.
bool LiteWalletController::unlock(std::string& passphrase) const {
    bool ok = false;
    if (gateOpen() && !passphrase.empty()) ok = mapLiteCommandReply(bridge->execute("unlock", passphrase)).ok;
    secureClear(passphrase);
    return ok;
}

bool LiteWalletController::lock() const {
    if (!gateOpen()) return false;
    return mapLiteCommandReply(bridge->execute("lock", "")).ok;
}

// Each pass first polls the sync status and reads the encryption state. The shared syncComplete
// flag then picks one of two phases. During the initial sync only progress is reported; after it,
// the full refresh runs.
std::optional<LiteWalletModel> LiteWalletController::refreshOnce() const {
    if (!hasOpenWallet.load()) return std::nullopt;
    const LiteSyncPollResult poll = syncDriver.pollSyncStatus("");
    const LiteEncryptionStatus enc = encryptionStatus();
    const auto applyEncryption = [&](LiteWalletModel& m) {
        m.encryptionKnown = enc.ok;
        m.encrypted = enc.ok && enc.encrypted;
        m.locked = enc.ok && enc.locked;
    };
    if (!syncComplete->load()) {
        // The initial sync still runs: only its progress.
        if (!poll.statusParsed) return std::nullopt;
        LiteWalletModel m;
        m.hasSyncStatus = true;
        applyEncryption(m);
        m.syncedBlocks = poll.syncedBlocks;
        m.totalBlocks = poll.totalBlocks;
        // While the initial sync runs, a poll that already reads complete shows progress 0 rather
        // than 1. syncComplete stays false until the shared flag is set.
        m.progress = poll.syncComplete ? 0.0 : poll.progress;
        m.syncComplete = false;
        return m;
    }
    LiteRefreshInput in;
    in.wantInfo = in.wantHeight = in.wantBalance = in.wantAddresses = in.wantNotes = in.wantList = true;
    if (poll.statusParsed) {
        in.hasSyncStatus = true;
        in.syncedBlocks = poll.syncedBlocks;
        in.totalBlocks = poll.totalBlocks;
        in.progress = poll.progress;
        in.syncComplete = poll.syncComplete;
    }
    const LiteRefreshResult refreshed = gateway.refresh(in);
    // With no parsed reply and no sync status there is nothing to show, so no model is produced.
    if (refreshed.snapshot.parsedReplies == 0 && !in.hasSyncStatus) return std::nullopt;
    LiteSnapshotBundle bundle = buildLiteSnapshotBundle(refreshed);
    if (!bundle.ok) return std::nullopt;
    LiteWalletModel m = std::move(bundle.model);
    applyEncryption(m);
    // A positive height reply overrides the bundle's sync figures. For example, height 1500 gives
    // synced = total = 1500 and progress 1.0. A height of 0 or below, or a failed call, leaves the
    // figures as they were.
    if (bridge) {
        const LiteBridgeResult call = bridge->execute("height", "");
        if (call.ok) {
            const LiteHeightResult h = parseLiteHeight(call.output);
            if (h.ok && h.height > 0) {
                m.hasSyncStatus = true;
                m.syncComplete = true;
                m.progress = 1.0;
                m.syncedBlocks = m.totalBlocks = static_cast<std::uint64_t>(h.height);
            }
        }
    }
    return m;
}

}  // namespace quorvex::wallet
