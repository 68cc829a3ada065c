#pragma once
// The decisions behind the main window's status strip, the node banner and
// the loading overlay, kept free of App and ImGui state so they can be
// checked on their own: the left segments of the status bar with the sync
// speed estimate, the unread-alert dot, the right-hand layout, the banner's
// classification and detail fitting, and the repair screen's texts.
#include "ui/widgets/notifications.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::status_rules {

// ---- Status bar: texts ----

// A Material icon code point as UTF-8 (empty for 0 or above U+10FFFF).
std::string iconUtf8(std::uint32_t codePoint);

// ".", "..", "...", "" in turn, two steps a second of UI time.
const char* animatedDots(double uiSeconds);

// "%dh %dm" above 3599 s, "%dm %ds" above 59 s, else "%ds".
std::string formatEta(int seconds);

// "Net: ..." at the first threshold reached: GH/s, MH/s, KH/s, else H/s.
std::string networkHashrateText(double hashesPerSecond);

// Blocks per second while the node catches up, smoothed over samples taken at
// least half a second apart; a stall halves it every 10 s. One lives for the
// whole process: it is never reset.
class SyncSpeedEstimator {
public:
    void update(int height, double now);
    double rate() const { return rate_; }
    double lastSampleTime() const { return lastTime_; }
    int lastSampleHeight() const { return lastHeight_; }

private:
    double lastTime_ = 0.0;  // UI seconds; 0 = no sample yet
    int lastHeight_ = 0;
    double rate_ = 0.0;  // 0 = unknown
};

// The estimator the status bar feeds.
SyncSpeedEstimator& processSyncSpeedEstimator();

struct SyncFacts {
    int blocks = 0;
    int headers = 0;
    int longestChain = 0;  // 0 or less: unknown
    double verificationProgress = 0.0;  // 0..1
};
// Blocks still to fetch: towards the longest chain when known, else the headers.
int syncBlocksLeft(const SyncFacts& facts);
// "Syncing x% (n left, r blk/s, ~eta)" once the rate is above 0.1, else
// "Syncing x% (n left)".
std::string syncText(const SyncFacts& facts, double rate);

// ---- Status bar: left segments ----

// Everything the left side of the bar shows, read each frame.
struct StatusFacts {
    bool connected = false;
    bool warmingUp = false;
    bool nodeStarting = false;
    std::string warmupStatus;
    int blocks = 0;
    int headers = 0;
    int longestChain = 0;
    double verificationProgress = 0.0;
    bool syncing = false;
    bool rescanning = false;
    float rescanProgress = 0.0f;
    bool witnessRebuild = false;
    int witnessMode = 0;  // 2 witness-cache rebuild, else initial witnesses
    float witnessProgress = 0.0f;
    std::size_t peers = 0;
    double networkHashrate = 0.0;
    bool soloMining = false;
    double localHashrate = 0.0;
    bool poolMining = false;
    double poolHashrate = 0.0;
    bool sendJob = false;
    std::string sendJobText;  // the running transaction work, without dots
    bool importingKeys = false;
};

enum class SegmentKind : int { Connection, Block, Witness, Rescan, Sync, Peers, Idle, NetHashrate, Mining, Send, ImportKeys };
// The colour a segment's text is drawn in.
enum class SegmentTone : int { Text, Amber, LightBlue, Green };
// The colour of the connection dot.
enum class ConnectionDot : int { None, WarmingUp, Connected, Disconnected };

struct StatusSegment {
    SegmentKind kind = SegmentKind::Idle;
    std::string text;  // empty for Idle: the separator stands alone
    SegmentTone tone = SegmentTone::Text;
    ConnectionDot dot = ConnectionDot::None;  // Connection only
    std::uint32_t icon = 0;  // Material icon code point, 0 none
    bool pulsingIcon = false;
};

// The left segments in drawing order; a separator goes between two segments.
// While syncing the estimator takes a sample of the height at now.
std::vector<StatusSegment> leftSegments(const StatusFacts& facts, SyncSpeedEstimator& estimator, double now);

// ---- Status bar: right side ----

// What the status text slot shows.
enum class StatusTextKind : int { None, Plain, RecoveredLink, DaemonNotFound };
struct StatusTextChoice {
    StatusTextKind kind = StatusTextKind::None;
    std::string text;
};
// Whether the connection is in its settled state, the one whose status text
// only repeats the left side's "Connected": connected, warmed up, no node
// start or restart under way. Decided on the state, never on the status
// text, which is translated.
bool connectionSettled(bool connected, bool warmingUp, bool nodeStarting, bool restartInProgress);
// A connection status shows unless it is empty or the connection is settled
// (as the repair text while a repair finishes; as a link while a recovered
// wallet waits for repair); otherwise a node status line holding "Error"
// shows "Daemon not found".
StatusTextChoice statusTextChoice(const std::string& connectionStatus, bool settled, bool finishingRepair,
                                  bool walletRecovered, const std::string& daemonStatusLine);
// The recovered-wallet state after its link was clicked: a running job keeps
// its state, anything else goes back to the choice.
int recoveryStateAfterLinkClick(int state);

// Positions along the bar, in pixels from its left edge. Items go right to
// left from the version text, each followed by one section gap; the status
// text takes what is left between the left segments and the items.
struct RightSideInput {
    float barWidth = 0.0f;
    float paddingX = 0.0f;
    float sectionGap = 0.0f;
    float versionWidth = 0.0f;
    float helpWidth = 0.0f;
    float bellWidth = 0.0f;
    float chatWidth = 0.0f;  // 0: no chat text
    float leftEnd = 0.0f;    // right edge of the last left segment
    float minStatusWidth = 0.0f;
};
struct RightSideLayout {
    float versionX = 0.0f;
    float helpX = 0.0f;
    float bellX = 0.0f;
    float chatX = 0.0f;
    float statusRight = 0.0f;     // the status text ends before this
    float statusMaxWidth = 0.0f;  // what the status text is shortened to
};
RightSideLayout rightSideLayout(const RightSideInput& in);
// Left edge of a status text of width w: right-aligned to statusRight, never
// into the left segments.
float statusTextX(const RightSideLayout& layout, const RightSideInput& in, float width);

// ---- Alerts ----

enum class UnreadDot : int { None, Error, Warning, Primary };
// The dot over the bell: nothing when every alert was seen; else, among the
// unseen (newest) entries, an error wins, then a warning, else primary.
UnreadDot unreadDot(const std::deque<ui::NotificationHistoryEntry>& history, std::uint64_t totalPushed,
                    std::uint64_t seenCount);

// ---- Node status banner ----

struct BannerFacts {
    bool sweepDemoActive = false;
    bool shuttingDown = false;
    bool wizardShowing = false;
    bool walletSwitching = false;
    bool restartInProgress = false;
    bool warmingUp = false;
    bool nodeStarting = false;
    bool connectInFlight = false;
    bool connected = false;
    int blocks = 0;
    bool longestChainKnown = false;
    bool managesNode = false;  // the App runs its own node
    bool hasController = false;
    bool nodeRunning = false;
    int crashCount = 0;
    std::string lastError;  // the controller's
    std::string connectionStatus;
};

enum class BannerKind : int { None, Offline, Crashed, NoPeers };
enum class BannerAction : int { None, Reconnect, Restart };
struct Banner {
    BannerKind kind = BannerKind::None;
    bool error = false;  // severity error, else warning
    std::string detail;
    BannerAction action = BannerAction::None;
};
// First match wins: quiet phases, warm-up, connected (no peers at a positive
// height), a node that crashed more than twice, then offline.
Banner classifyBanner(const BannerFacts& facts);
// The first line of a detail text: the banner has room for one.
std::string firstLine(std::string_view text);

// "·  " + detail when it fits room; otherwise whole UTF-8 characters come off
// the end until "·  " + detail + "…" fits (or nothing of it is left). Empty
// when the detail is empty or room is not wider than a "W".
std::string fitBannerDetail(std::string_view detail, float room, const std::function<float(std::string_view)>& width);

// ---- Loading overlay ----

// The filled part of a progress bar, 0 when none is drawn: up to 1 % the bar
// stays empty, as does a fill no wider than one pixel.
float progressFillWidth(float progress, float barWidth);

// "%d:%02d", minutes and seconds.
std::string formatMinutesSeconds(long long seconds);
inline constexpr long long kRepairSlowHintSeconds = 601;

// The repair screen's elapsed and size texts, worked out again only when the
// whole number of elapsed seconds changes (or a new repair began).
struct RepairScreenTexts {
    double startTime = -1.0;
    long long second = -1;
    std::string elapsed;  // "Working for m:ss"
    std::string size;     // empty while the wallet file has no size
    bool slow = false;
};
// fileSize is asked only when the texts are worked out again.
void updateRepairScreenTexts(RepairScreenTexts& texts, double startTime, double now,
                             const std::function<std::uint64_t()>& fileSize);

}  // namespace quorvex::status_rules
