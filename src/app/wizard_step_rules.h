#pragma once
// Decisions of the wizard's Bootstrap and Encryption steps: the node status
// line, the download views, the watch for someone else's node on the RPC
// port and its stop, and the encryption form's checks. Lengths are bytes, as
// typed into the fixed buffers.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::wizard_rules {

// ---- Bootstrap step ----

enum class NodeDot { Grey, Green, Amber };
struct NodeStatusLine {
    NodeDot dot = NodeDot::Grey;
    const char* key = "bootstrap_daemon_stopped";
};
// Amber whenever the status text says "Stopping", also for a node reported
// as not running.
NodeStatusLine nodeStatusLine(bool running, std::string_view statusText);

// The running view's headline for a util::Bootstrap::State value.
const char* downloadStateKey(int state);
// "(wallet.dat is protected)" only while unpacking.
bool showsWalletProtected(int state);
// The percent as "%.1f%%".
std::string percentText(float percent);

enum class DownloadOutcome { Running, Completed, Failed };
DownloadOutcome downloadOutcome(bool done, int state);

// The failure view's text: the download's error, else the generic one.
std::string failureText(const std::string& error, const std::string& generic);

// A check of the port is due every 2 s of UI time, one at a time.
bool externalCheckDue(double now, double lastCheck, bool checkRunning);
// Our own node (running when the check was submitted) never counts.
bool externalNodeReported(bool portInUse, bool ownNodeRunningAtSubmission);

// The stop of a node found on this machine's RPC port goes out only with
// credentials and only to this machine: a configuration naming another host
// would send them across the network and might stop a node elsewhere.
struct ExternalStopFacts {
    std::string_view host;
    bool haveUser = false;
    bool havePassword = false;
};
enum class ExternalStopSend { Send, NoCredentials, RemoteHost };
ExternalStopSend externalStopSend(const ExternalStopFacts& f);

// ---- Encryption step ----

enum class StrengthColour { Secondary, Warning, Error };
struct WizardStrength {
    const char* key = "wiz_strength_weak";
    StrengthColour colour = StrengthColour::Error;
    float fill = 0.0f;  // share of the bar; 0 for an empty passphrase
};
// 16+ Strong, 12-15 Good, 8-11 Fair, else Weak (a quarter bar once typed).
WizardStrength wizardStrength(std::size_t length);

inline constexpr std::size_t kMinWizardPassphrase = 8;

// A space or tab as the first or last byte.
bool hasEdgeBlank(std::string_view passphrase);

enum class PassMessage { None, TooShort, Mismatch };
PassMessage passphraseMessage(std::string_view passphrase, std::string_view confirm);
enum class PinMessage { None, Invalid, Mismatch };
PinMessage pinMessage(std::string_view pin, std::string_view confirm);

struct EncryptStepFacts {
    std::string_view passphrase, confirm, pin, pinConfirm;
    bool encryptionBusy = false;
};
bool canEncryptAndContinue(const EncryptStepFacts& f);
// The PIN handed on: a valid, confirmed PIN, else none.
std::string pinToKeep(std::string_view pin, std::string_view confirm);

// The step's one node start per process.
struct NodeStartFacts {
    bool requested = false;  // done before in this process
    bool connected = false;
    bool usesEmbeddedNode = false;
    bool nodeRunning = false;
    bool connectInProgress = false;
};
struct NodeStartPlan {
    bool markRequested = false;
    bool startNode = false;
    bool tryConnect = false;
};
NodeStartPlan encryptionNodeStart(const NodeStartFacts& f);

}  // namespace quorvex::wizard_rules
