/*
 * Turns plain facts about the node, wallet and window into the status strip's texts, segments and
 * positions, the node banner's classification and the repair overlay's texts, without drawing
 * anything itself. Small formatters such as iconUtf8, animatedDots, formatEta and percentText feed
 * leftSegments, which builds the bar's left side each frame. Only while the node is syncing,
 * leftSegments also feeds a SyncSpeedEstimator, whose smoothed rate syncText turns into an ETA.
 * The only state is the process-wide estimator returned by processSyncSpeedEstimator and the
 * caller's RepairScreenTexts cache. Apart from those two, the functions read only their arguments
 * and translated strings.
 */
#include "app/status_rules.h"

#include "i18n/i18n.h"
#include "util/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::status_rules {

namespace {

using util::tr;

// Material icon code points of the bar.
constexpr std::uint32_t kIconMining = 0xEA3C;
constexpr std::uint32_t kIconSend = 0xE163;
constexpr std::uint32_t kIconImportKeys = 0xE898;
constexpr std::uint32_t kIconConnection = 0xEF4A;

// Formats one double with a translated printf format, so that format must hold exactly one
// floating conversion; snprintf cuts output longer than 127 bytes.
std::string percentText(const char* format, double value) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

// Appends the current frame of the dot animation, so the text's length changes every half second
// of UI time.
std::string withDots(std::string text, double now) { return text + animatedDots(now); }

// Length of the UTF-8 character that ends at text.size(), at least 1.
std::size_t lastCharLength(std::string_view text) {
    // Walks back over at most three UTF-8 continuation bytes (10xxxxxx), so a four-byte character
    // gives 4 and an ASCII byte gives 1. It returns 1 even for empty text, so callers must check
    // for emptiness first.
    std::size_t n = 1;
    while (n < text.size() && n < 4 && (static_cast<unsigned char>(text[text.size() - n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace

std::string iconUtf8(std::uint32_t cp) {
    std::string out;
    // Zero and values beyond the Unicode range give an empty string, which draws no icon.
    if (cp == 0 || cp > 0x10FFFF) return out;
    // Picks the 1 to 4 byte UTF-8 form by range. For example, U+00E9 takes the two-byte branch:
    // 0xC0|3 gives 0xC3 and 0x80|0x29 gives 0xA9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

const char* animatedDots(double uiSeconds) {
    static const char* const kDots[4] = {".", "..", "...", ""};
    // Two steps per second: at 1.7 s there are 3 steps and the empty string shows; at 0.6 s there
    // is 1 step and ".." shows. Negative times count as 0.
    const double steps = std::floor(2.0 * std::max(uiSeconds, 0.0));
    return kDots[static_cast<long long>(std::fmod(steps, 4.0))];
}

// Hours drop the seconds: 3725 gives "1h 2m", 125 gives "2m 5s" and 59 gives "59s". Negative input
// falls to the last branch.
std::string formatEta(int seconds) {
    char buf[32];
    if (seconds > 3599)
        std::snprintf(buf, sizeof(buf), "%dh %dm", seconds / 3600, (seconds % 3600) / 60);
    else if (seconds > 59)
        std::snprintf(buf, sizeof(buf), "%dm %ds", seconds / 60, seconds % 60);
    else
        std::snprintf(buf, sizeof(buf), "%ds", seconds);
    return buf;
}

// Divides by the first power of 1000 that the rate reaches and passes the quotient to a translated
// format for that unit; 2.5e6 gives the MH/s text with 2.5.
std::string networkHashrateText(double h) {
    if (h >= 1e9) return percentText(tr("sb_net_ghs"), h / 1e9);
    if (h >= 1e6) return percentText(tr("sb_net_mhs"), h / 1e6);
    if (h >= 1e3) return percentText(tr("sb_net_khs"), h / 1e3);
    return percentText(tr("sb_net_hs"), h);
}

void SyncSpeedEstimator::update(int height, double now) {
    // A zero lastTime_ means no sample yet, so the first call only records a starting point and
    // leaves the rate unchanged. A sample recorded at now 0.0 leaves the estimator in that same
    // state.
    if (lastTime_ == 0.0) {
        lastHeight_ = height;
        lastTime_ = now;
        return;
    }
    const double elapsed = now - lastTime_;
    // Samples closer than half a second apart are skipped without moving the reference point.
    // Heights therefore accumulate until enough time has passed, and tiny intervals cannot produce
    // huge rates.
    if (height > lastHeight_ && elapsed > 0.5) {
        const double fresh = static_cast<double>(height - lastHeight_) / elapsed;
        // Exponential smoothing gives the old rate a weight of 0.7. With a rate of 10 and 30 new
        // blocks over 2 s (fresh 15), the result is 11.5. An unknown rate of 0 takes the fresh
        // value directly.
        rate_ = rate_ > 0.0 ? 0.7 * rate_ + 0.3 * fresh : fresh;
        lastHeight_ = height;
        lastTime_ = now;
    } else if (height <= lastHeight_ && elapsed > 10.0) {
        lastTime_ = now;
        rate_ *= 0.5;
    }
}

// A function-local static, built on the first call and shared by every caller for the rest of the
// process.
SyncSpeedEstimator& processSyncSpeedEstimator() {
    static SyncSpeedEstimator estimator;
    return estimator;
}

int syncBlocksLeft(const SyncFacts& f) {
    // A longest chain of 0 or less counts as unknown, and the header count stands in for it.
    // Blocks past the target clamp to 0; a longest chain of 1000 with 900 blocks leaves 100.
    const int target = f.longestChain >= 1 ? f.longestChain : f.headers;
    return std::max(target - f.blocks, 0);
}

std::string syncText(const SyncFacts& f, double rate) {
    const int left = syncBlocksLeft(f);
    const double pct = f.verificationProgress * 100.0;
    char buf[256];
    // Rates at or below 0.1 blocks per second give no ETA, which also covers the halved-down rate
    // of a stalled sync.
    if (rate > 0.1) {
        const double secs = static_cast<double>(left) / rate;
        // Clamps before converting, because a double beyond int's range cannot be converted to
        // int. A small rate over many blocks can exceed that range.
        const int seconds = secs < 2147483647.0 ? static_cast<int>(secs) : 2147483647;
        const std::string eta = formatEta(seconds);
        // The translated format receives the percent, blocks left, rate and ETA text in that
        // order, and its conversions must match those types.
        std::snprintf(buf, sizeof(buf), tr("sb_syncing_eta"), pct, left, rate, eta.c_str());
    } else {
        std::snprintf(buf, sizeof(buf), tr("sb_syncing_basic"), pct, left);
    }
    return buf;
}

// Segments come out in this order: connection, block, one activity, then the optional network
// rate, mining, send and key-import segments.
std::vector<StatusSegment> leftSegments(const StatusFacts& f, SyncSpeedEstimator& estimator, double now) {
    std::vector<StatusSegment> out;
    char buf[128];

    StatusSegment connection;
    connection.kind = SegmentKind::Connection;
    connection.icon = kIconConnection;
    // Warm-up or node start takes precedence over the connected flag; the node's own warm-up text
    // is used when present.
    if (f.warmingUp || f.nodeStarting) {
        connection.dot = ConnectionDot::WarmingUp;
        connection.text = f.warmupStatus.empty() ? std::string(tr("sb_warming_up")) : f.warmupStatus;
        connection.tone = SegmentTone::Amber;
    } else {
        connection.dot = f.connected ? ConnectionDot::Connected : ConnectionDot::Disconnected;
        connection.text = tr(f.connected ? "connected" : "disconnected");
    }
    out.push_back(std::move(connection));

    // buf is reused by later snprintf calls, so each formatted text is copied into a std::string
    // before the next one is written.
    std::snprintf(buf, sizeof(buf), tr("sb_block"), f.blocks);
    out.push_back({SegmentKind::Block, buf});

    // Activity priority is witness rebuild, then rescan, then sync, then peers when connected;
    // otherwise an empty idle segment is used.
    StatusSegment activity;
    activity.tone = SegmentTone::LightBlue;
    if (f.witnessRebuild) {
        activity.kind = SegmentKind::Witness;
        const char* label = tr(f.witnessMode == 2 ? "sb_witness_cache" : "sb_building_witnesses");
        // Progress up to 1 % shows animated dots instead of a percentage; 0.456 shows the label
        // with "46%".
        if (f.witnessProgress > 0.01f) {
            std::snprintf(buf, sizeof(buf), "%s %.0f%%", label, static_cast<double>(f.witnessProgress) * 100.0);
            activity.text = buf;
        } else {
            activity.text = withDots(label, now);
        }
    } else if (f.rescanning) {
        activity.kind = SegmentKind::Rescan;
        activity.text = f.rescanProgress > 0.01f
                            ? percentText(tr("sb_rescanning_pct"), static_cast<double>(f.rescanProgress) * 100.0)
                            : withDots(tr("sb_rescanning"), now);
    } else if (f.syncing) {
        activity.kind = SegmentKind::Sync;
        activity.tone = SegmentTone::Amber;
        // Only this branch samples the estimator, so its rate reflects sync periods alone and
        // keeps its last value between them.
        estimator.update(f.blocks, now);
        activity.text = syncText({f.blocks, f.headers, f.longestChain, f.verificationProgress}, estimator.rate());
    } else if (f.connected) {
        activity.kind = SegmentKind::Peers;
        activity.tone = SegmentTone::Text;
        std::snprintf(buf, sizeof(buf), tr("sb_peers"), f.peers);
        activity.text = buf;
    } else {
        activity.kind = SegmentKind::Idle;
        activity.tone = SegmentTone::Text;
    }
    const bool idle = activity.kind == SegmentKind::Idle;
    out.push_back(std::move(activity));

    // The network rate is dropped when the activity is idle, when disconnected, or when the rate
    // is not positive.
    if (!idle && f.connected && f.networkHashrate > 0.0) {
        out.push_back({SegmentKind::NetHashrate, networkHashrateText(f.networkHashrate)});
    }
    // Pool mining takes precedence: its hashrate is shown when both mining flags are set.
    if (f.soloMining || f.poolMining) {
        StatusSegment mining{SegmentKind::Mining,
                             percentText(tr("sb_mining_hs"), f.poolMining ? f.poolHashrate : f.localHashrate),
                             SegmentTone::Green};
        mining.icon = kIconMining;
        out.push_back(std::move(mining));
    }
    if (f.sendJob) {
        StatusSegment send{SegmentKind::Send, withDots(f.sendJobText, now), SegmentTone::LightBlue};
        send.icon = kIconSend;
        send.pulsingIcon = true;
        out.push_back(std::move(send));
    }
    if (f.importingKeys) {
        StatusSegment import{SegmentKind::ImportKeys, withDots(tr("sb_importing_keys"), now), SegmentTone::LightBlue};
        import.icon = kIconImportKeys;
        import.pulsingIcon = true;
        out.push_back(std::move(import));
    }
    return out;
}

bool connectionSettled(bool connected, bool warmingUp, bool nodeStarting, bool restartInProgress) {
    return connected && !warmingUp && !nodeStarting && !restartInProgress;
}

StatusTextChoice statusTextChoice(const std::string& connectionStatus, bool settled, bool finishingRepair,
                                  bool walletRecovered, const std::string& daemonStatusLine) {
    // Checked in order: first a non-empty connection text while unsettled, then the substring
    // "Error" in the daemon line (case-sensitive). Otherwise the default kind None with empty text
    // is returned.
    if (!connectionStatus.empty() && !settled) {
        if (finishingRepair) return {StatusTextKind::Plain, tr("sb_finishing_repair")};
        return {walletRecovered ? StatusTextKind::RecoveredLink : StatusTextKind::Plain, connectionStatus};
    }
    if (daemonStatusLine.find("Error") != std::string::npos) {
        return {StatusTextKind::DaemonNotFound, tr("sb_daemon_not_found")};
    }
    return {};
}

// Maps 1 to 1 and every other value, negatives included, to 0.
int recoveryStateAfterLinkClick(int state) { return state == 1 ? 1 : 0; }

RightSideLayout rightSideLayout(const RightSideInput& in) {
    RightSideLayout out;
    // Positions are worked out from the right edge. With bar 1000, padding 10, version 80, gap 12,
    // help 20, bell 20 and no chat, versionX is 910, helpX 878, bellX 846 and chatX 846.
    out.versionX = in.barWidth - in.versionWidth - in.paddingX;
    out.helpX = out.versionX - in.sectionGap - in.helpWidth;
    out.bellX = out.helpX - in.sectionGap - in.bellWidth;
    // A zero chat width makes chatX equal bellX, so no extra gap is reserved.
    out.chatX = in.chatWidth > 0.0f ? out.bellX - in.sectionGap - in.chatWidth : out.bellX;
    out.statusRight = out.chatX;
    // minStatusWidth is a floor that holds even when the gaps leave less room; the two gaps keep
    // the text off both neighbours.
    out.statusMaxWidth = std::max(in.minStatusWidth, out.statusRight - in.leftEnd - 2.0f * in.sectionGap);
    return out;
}

float statusTextX(const RightSideLayout& layout, const RightSideInput& in, float width) {
    // The left clamp takes precedence over right alignment, so a text wider than the space starts
    // at leftEnd plus one gap.
    return std::max(in.leftEnd + in.sectionGap, layout.statusRight - width - in.sectionGap);
}

UnreadDot unreadDot(const std::deque<ui::NotificationHistoryEntry>& history, std::uint64_t totalPushed,
                    std::uint64_t seenCount) {
    // Equal counters mean everything pushed was seen. An empty history shows nothing, whatever the
    // counters say.
    if (history.empty() || totalPushed == seenCount) return UnreadDot::None;
    // A counter below the seen mark cannot come from this process's pushes:
    // count every entry as unseen rather than none.
    const std::uint64_t unseen = totalPushed > seenCount ? totalPushed - seenCount : history.size();
    // Only the newest entries, at the back of the deque, are checked. With 10 pushed and 7 seen,
    // the last 3 are inspected; if more are unseen than are kept, all entries are inspected.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(history.size(), unseen));
    bool warning = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto type = history[history.size() - 1 - i].type;
        // An error ends the scan at once; a warning only marks the result, so a later error can
        // still take precedence.
        if (type == ui::NotificationType::Error) return UnreadDot::Error;
        if (type == ui::NotificationType::Warning) warning = true;
    }
    return warning ? UnreadDot::Warning : UnreadDot::Primary;
}

Banner classifyBanner(const BannerFacts& f) {
    // Quiet phases and warm-up hide the banner before the connection is looked at.
    if (f.sweepDemoActive || f.shuttingDown || f.wizardShowing || f.walletSwitching || f.restartInProgress) return {};
    if (f.warmingUp || f.nodeStarting || f.connectInFlight) return {};
    if (f.connected) {
        // Connected with at least one block but no known longest chain shows a warning carrying
        // the connection text. Any other connected state shows nothing.
        if (f.blocks >= 1 && !f.longestChainKnown) return {BannerKind::NoPeers, false, f.connectionStatus};
        return {};
    }
    // A node is reported as crashed only if this App runs it, has a controller for it, and it is
    // stopped after at least three crashes. The controller's last error is preferred as the
    // detail.
    if (f.managesNode && f.hasController && !f.nodeRunning && f.crashCount > 2) {
        return {BannerKind::Crashed, true, f.lastError.empty() ? f.connectionStatus : f.lastError,
                BannerAction::Restart};
    }
    // Every other disconnected state becomes an offline error that offers a reconnect.
    return {BannerKind::Offline, true, f.connectionStatus, BannerAction::Reconnect};
}

std::string firstLine(std::string_view text) {
    // find_first_of returns npos when there is no line break, and substr then keeps the whole
    // text.
    const std::size_t end = text.find_first_of("\r\n");
    return std::string(text.substr(0, end));
}

std::string fitBannerDetail(std::string_view detail, float room, const std::function<float(std::string_view)>& width) {
    static constexpr std::string_view kLead = "\xC2\xB7  ";     // "·  "
    static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"
    // The negated comparison also rejects a NaN room. A "W" is taken as the smallest useful space.
    if (detail.empty() || !(room > width("W"))) return {};
    std::string shown = std::string(kLead) + std::string(detail);
    // The full detail is measured first, so the common case needs only one width call.
    if (width(shown) <= room) return shown;
    std::string_view kept = detail;
    for (;;) {
        shown = std::string(kLead) + std::string(kept) + std::string(kEllipsis);
        // The loop ends when the text fits or when nothing of the detail is left. In the second
        // case the lead and ellipsis are returned even if they are wider than room.
        if (kept.empty() || width(shown) <= room) return shown;
        // Removes one whole UTF-8 character per pass, so a multi-byte character is never split;
        // each pass calls width again.
        kept.remove_suffix(lastCharLength(kept));
    }
}

float progressFillWidth(float progress, float barWidth) {
    // Also rejects NaN. Progress above 1 is capped so the fill never exceeds the bar.
    if (!(progress > 0.01f)) return 0.0f;
    const float fill = std::min(progress, 1.0f) * barWidth;
    // A fill of at most one pixel is dropped: progress 0.015 on a 50-pixel bar gives 0.75 and
    // draws nothing, while 0.5 on 300 pixels gives 150.
    return fill > 1.0f ? fill : 0.0f;
}

std::string formatMinutesSeconds(long long seconds) {
    // Negative seconds show as 0:00. Minutes are not wrapped into hours, so 3725 gives "62:05".
    seconds = std::max(seconds, 0LL);
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%lld:%02lld", seconds / 60, seconds % 60);
    return buf;
}

void updateRepairScreenTexts(RepairScreenTexts& texts, double startTime, double now,
                             const std::function<std::uint64_t()>& fileSize) {
    // Whole seconds since the start, or 0 when the clock reads earlier than the start.
    const auto second = static_cast<long long>(std::floor(std::max(now - startTime, 0.0)));
    // The cache key is the start time plus the whole second. The initial -1 values force the first
    // computation, and a new start time forces a recompute even within the same second.
    if (texts.startTime == startTime && texts.second == second) return;
    texts.startTime = startTime;
    texts.second = second;
    char buf[256];
    std::snprintf(buf, sizeof(buf), tr("wallet_recovery_rescan_elapsed"), formatMinutesSeconds(second).c_str());
    texts.elapsed = buf;
    // An empty fileSize function counts as size 0, which clears the size text.
    const std::uint64_t size = fileSize ? fileSize() : 0;
    if (size > 0) {
        std::snprintf(buf, sizeof(buf), tr("wallet_recovery_rescan_size"), util::Platform::formatFileSize(size).c_str());
        texts.size = buf;
    } else {
        texts.size.clear();
    }
    // slow turns on at 601 elapsed seconds, which reads 10:01 on the elapsed text.
    texts.slow = second >= kRepairSlowHintSeconds;
}

}  // namespace quorvex::status_rules
