/*
 * Small decisions of the wizard's bootstrap and encryption steps: the node status line, the
 * download state keys and outcome, and when to check for an external node and whether to ask it to
 * stop. They also cover passphrase strength and messages, whether encryption may go ahead, which
 * PIN to keep, and whether to start and connect the node for the encryption step. Each function
 * reads only its arguments, the SecureVault PIN rule and the connection's local-host test.
 */
#include "app/wizard_step_rules.h"

#include "rpc/connection.h"
#include "wallet/secure_vault.h"

#include <cstdio>

namespace quorvex::wizard_rules {

namespace {
constexpr int kDownloading = 1;
constexpr int kVerifying = 2;
constexpr int kExtracting = 3;
constexpr int kCompleted = 4;
// The gap between external-node checks, in the same units as the now and lastCheck passed to
// externalCheckDue.
constexpr double kCheckInterval = 2.0;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool validPin(std::string_view pin) { return SecureVault::isValidPin(std::string(pin)); }
}  // namespace

NodeStatusLine nodeStatusLine(bool running, std::string_view statusText) {
    // "Stopping" anywhere in the status text gives the amber dot even when running is false; the
    // key stays empty unless running.
    const bool stopping = statusText.find("Stopping") != std::string_view::npos;
    NodeStatusLine line;
    line.dot = stopping ? NodeDot::Amber : running ? NodeDot::Green : NodeDot::Grey;
    if (running) line.key = stopping ? "bootstrap_daemon_stopping" : "bootstrap_daemon_running";
    return line;
}

const char* downloadStateKey(int state) {
    if (state == kDownloading) return "bootstrap_downloading";
    if (state == kVerifying) return "bootstrap_verifying";
    // Any other state, completed included, maps to the extracting key.
    return "bootstrap_extracting";
}

bool showsWalletProtected(int state) { return state == kExtracting; }

std::string percentText(float percent) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", static_cast<double>(percent));
    return buf;
}

DownloadOutcome downloadOutcome(bool done, int state) {
    if (!done) return DownloadOutcome::Running;
    return state == kCompleted ? DownloadOutcome::Completed : DownloadOutcome::Failed;
}

std::string failureText(const std::string& error, const std::string& generic) {
    return error.empty() ? generic : error;
}

bool externalCheckDue(double now, double lastCheck, bool checkRunning) {
    // now 5.0 and lastCheck 3.0 make a check due; now 4.9 does not.
    return !checkRunning && now - lastCheck >= kCheckInterval;
}

bool externalNodeReported(bool portInUse, bool ownNodeRunningAtSubmission) {
    return portInUse && !ownNodeRunningAtSubmission;
}

ExternalStopSend externalStopSend(const ExternalStopFacts& f) {
    if (!f.haveUser || !f.havePassword) return ExternalStopSend::NoCredentials;
    // Credentials are checked before the host, so a remote node with no credentials reports
    // NoCredentials.
    if (!rpc::Connection::isLocalHost(std::string(f.host))) return ExternalStopSend::RemoteHost;
    return ExternalStopSend::Send;
}

WizardStrength wizardStrength(std::size_t length) {
    if (length >= 16) return {"wiz_strength_strong", StrengthColour::Secondary, 1.0f};
    if (length >= 12) return {"wiz_strength_good", StrengthColour::Secondary, 0.75f};
    if (length >= 8) return {"wiz_strength_fair", StrengthColour::Warning, 0.5f};
    // Length 10 gives fair at 0.5; an empty entry is weak with a bar of 0.
    return {"wiz_strength_weak", StrengthColour::Error, length == 0 ? 0.0f : 0.25f};
}

bool hasEdgeBlank(std::string_view s) { return !s.empty() && (blank(s.front()) || blank(s.back())); }

PassMessage passphraseMessage(std::string_view passphrase, std::string_view confirm) {
    if (!passphrase.empty() && passphrase.size() < kMinWizardPassphrase) return PassMessage::TooShort;
    // A mismatch is shown only once the passphrase is long enough and something has been typed
    // into the confirm field.
    if (passphrase.size() >= kMinWizardPassphrase && !confirm.empty() && passphrase != confirm)
        return PassMessage::Mismatch;
    return PassMessage::None;
}

PinMessage pinMessage(std::string_view pin, std::string_view confirm) {
    if (pin.empty()) return PinMessage::None;
    if (!validPin(pin)) return PinMessage::Invalid;
    if (!confirm.empty() && pin != confirm) return PinMessage::Mismatch;
    return PinMessage::None;
}

bool canEncryptAndContinue(const EncryptStepFacts& f) {
    // A leading or trailing space or tab blocks continuing, though passphraseMessage does not
    // report it.
    const bool passOk = !f.passphrase.empty() && !hasEdgeBlank(f.passphrase) &&
                        f.passphrase.size() >= kMinWizardPassphrase && f.passphrase == f.confirm;
    // The PIN is optional; an entered PIN must be valid and match its confirmation.
    const bool pinOk = f.pin.empty() || (validPin(f.pin) && f.pin == f.pinConfirm);
    return passOk && pinOk && !f.encryptionBusy;
}

std::string pinToKeep(std::string_view pin, std::string_view confirm) {
    if (validPin(pin) && pin == confirm) return std::string(pin);
    // An empty string means no PIN is kept.
    return {};
}

NodeStartPlan encryptionNodeStart(const NodeStartFacts& f) {
    NodeStartPlan plan;
    // requested makes this a one-shot: the first call marks it even when the node is already
    // connected.
    if (f.requested) return plan;
    plan.markRequested = true;
    if (f.connected) return plan;
    plan.startNode = f.usesEmbeddedNode && !f.nodeRunning;
    plan.tryConnect = !f.connectInProgress;
    return plan;
}

}  // namespace quorvex::wizard_rules
