#pragma once
// The small decisions behind the App's node actions and its shutdown, kept
// free of App state so they can be checked on their own: which maintenance
// request is refused and why, the node log tail, the witness-rebuild test,
// the shutdown overlay's texts and its force-quit timer.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::node_rules {

// ---- Maintenance requests ----

enum class Maintenance : int { Restart = 0, Rescan, RepairWallet, DeleteBlockchain, Reinstall };

struct MaintenanceFacts {
    bool hasController = false;
    // A node of someone else's answers on the port and the settings say not
    // to stop it: the action would neither stop nor restart it.
    bool keptExternalNode = false;
    bool rescanMarked = false;       // WalletState::rescanning
    bool taskRunning = false;        // the action's own task name
    bool restartInProgress = false;
    bool bundledDaemon = false;      // the program carries a node binary
};

struct Refusal {
    bool refused = false;
    // Warning toast: a translation key, a literal, or null for a silent refusal.
    const char* message = nullptr;
    bool translate = false;
};

// The first refusal of an action, in the order the App checks them.
Refusal maintenanceRefusal(Maintenance action, const MaintenanceFacts& facts);

// ---- Node log ----

// How much of debug.log the tail reads.
inline constexpr std::size_t kLogTailBytes = 16384;

// Lines of a tail: split at "\n", "\r" dropped, empty lines skipped, a last
// line without a break counted. When the bytes began inside the file, the
// first (possibly cut) line goes. At most maxLines, the newest.
std::vector<std::string> splitLogTail(std::string_view bytes, bool startedInsideFile, int maxLines);
// The tail of the file at path; empty when it is missing, empty or unreadable.
std::vector<std::string> readLogTail(const std::string& path, int maxLines);

// Local time of a line starting "YYYY-MM-DD HH:MM:SS" (scanf's "%d-%d-%d
// %d:%d:%d"); 0 when it does not.
std::time_t logLineTime(const std::string& line);
// A witness rebuild started within 15 s of the newest stamped line and has
// not ended since.
bool witnessRebuildInProgress(const std::vector<std::string>& lines);

// ---- Shutdown overlay ----

// "%d seconds" below a minute, else "%d min %d sec" (translated).
std::string elapsedText(float seconds);

// When the overlay offers Force Quit: the step text has not changed for 8 s,
// or the shutdown has taken 20 s.
class ForceQuitTimer {
public:
    static constexpr float kStuckSeconds = 8.0f;
    static constexpr float kOfferAfterSeconds = 20.0f;

    // One frame: the current step text and the frame's time.
    void advance(const std::string& status, float deltaSeconds);
    bool offerForceQuit(float elapsedSeconds) const;
    // A non-empty step text that has stayed the same for 8 s.
    bool statusStuck() const;
    float unchangedSeconds() const { return unchanged_; }
    const std::string& lastStatus() const { return last_; }

private:
    std::string last_;
    float unchanged_ = 0.0f;
};

// An output line cut to fit width: lines shorter than 11 bytes or not wider
// than available stay; otherwise the first keep-3 bytes and "...", where keep
// is the share of the bytes that fits; "..." alone when fewer than 4 fit.
std::string fitOutputLine(const std::string& line, float available, float textWidth);

}  // namespace quorvex::node_rules
