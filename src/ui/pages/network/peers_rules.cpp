/*
 * Turns raw node figures and UI state into display decisions: peer address hosts, summed peer
 * statistics, card texts paired with a Tone, per-row ping and ban-score texts, tooltip labels, the
 * refresh button's alphas and spinner geometry, and the list's edge-fade factor. The functions
 * hold no state and take plain values, so the drawing code can call them every frame and only map
 * the returned Tone onto colours. aggregatePeers feeds tlsValue, allPeersUseTls and
 * averagePingValue. pingKnown, pingTone and kMaxPingSeconds are shared by the aggregate and
 * per-row paths, so both bound and colour a ping the same way.
 */
#include "ui/pages/network/peers_rules.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "ui/pages/mining/mining_texts.h"
#include "util/time_format.h"

namespace quorvex::ui {

// Brackets are checked first because an IPv6 host has colons of its own; rfind takes the last "]:"
// or ':' so only the port is cut. For example, "[::1]:80" finds "]:" at 4 and substr(1, 3) gives
// "::1".
std::string peerAddressHost(std::string_view address) {
    if (address.empty()) return {};
    if (address.front() == '[') {
        const std::size_t k = address.rfind("]:");
        if (k == std::string_view::npos) return std::string(address);
        return std::string(address.substr(1, k - 1));
    }
    const std::size_t k = address.rfind(':');
    if (k == std::string_view::npos) return std::string(address);
    return std::string(address.substr(0, k));
}

namespace peers_rules {

namespace {

// Formats into a 64-byte stack buffer; snprintf truncates longer output and always NUL-terminates,
// so the result holds at most 63 characters.
std::string printed(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

}  // namespace

PeerAggregates aggregatePeers(const std::vector<PeerInfo>& peers) {
    // Counters from the node: absurd ones stop at the bounds, never overflow.
    const auto add = [](std::int64_t a, std::int64_t b) {
        std::int64_t sum = 0;
        if (!__builtin_add_overflow(a, b, &sum)) return sum;
        // On overflow the sum saturates toward the sign of b. Callers only pass values clamped to
        // at least 0, so a running total pins at the int64 maximum and stays there.
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    };
    PeerAggregates a;
    double pingSum = 0.0;
    // Each peer counts as exactly one of inbound or outbound, so inbound + outbound always equals
    // count.
    for (const PeerInfo& p : peers) {
        ++a.count;
        if (p.inbound) ++a.inbound;
        else ++a.outbound;
        // A non-empty cipher name is the only sign of TLS that is counted.
        if (!p.tls_cipher.empty()) ++a.tls;
        a.bytesReceived = add(a.bytesReceived, std::max<std::int64_t>(0, p.bytesrecv));
        a.bytesSent = add(a.bytesSent, std::max<std::int64_t>(0, p.bytessent));
        // Only pings passing pingKnown enter the average, each capped at kMaxPingSeconds. For
        // example, pings of 0.02 s and 5000 s average (0.02 + 1000) / 2 = 500.01 s, which is
        // 500010 ms.
        if (pingKnown(p.pingtime)) {
            ++a.pinged;
            pingSum += std::min(p.pingtime, kMaxPingSeconds);
        }
    }
    // The division happens only when some peer was pinged; otherwise averagePingMs stays 0.
    // Seconds are turned into milliseconds after averaging.
    if (a.pinged > 0) a.averagePingMs = pingSum / a.pinged * 1000.0;
    return a;
}

// The cap kMaxPeerRows (10000) fits in an int, so the cast cannot lose anything.
int peerRowsShown(std::size_t peers) { return static_cast<int>(std::min<std::size_t>(peers, kMaxPeerRows)); }

int peersNotListed(std::size_t peers) {
    // The subtraction cannot wrap because shown is never above peers, and the result is clamped to
    // INT_MAX before the cast; 10250 peers give 250.
    return static_cast<int>(std::min<std::size_t>(peers - static_cast<std::size_t>(peerRowsShown(peers)), 2147483647));
}

BlocksValue blocksValue(int blocks, int longestChain, int headers) {
    // A height below 1 counts as unknown: empty height, remaining 0.
    if (blocks < 1) return {};
    BlocksValue v;
    v.height = printed("%d", blocks);
    const long long target = longestChain >= 1 ? longestChain : headers;
    // long long keeps target - blocks from overflowing int. With blocks 900, longestChain 0 and
    // headers 1000, the target falls back to headers and remaining is 100. A node ahead of its
    // target keeps remaining at 0.
    const long long remaining = target - blocks;
    if (remaining >= 1) v.remaining = static_cast<int>(std::min<long long>(remaining, 2147483647));
    return v;
}

CellValue chainValue(int longestChain, int miningBlocks, int blocks) {
    if (longestChain < 1) return {};
    const int reference = miningBlocks >= 1 ? miningBlocks : blocks;
    // Warning only when the longest chain is strictly above the reference. With longest 1000,
    // miningBlocks 0 and blocks 998, the reference is 998 and the tone is Warning.
    return {printed("%d", longestChain), longestChain > reference ? Tone::Warning : Tone::Success};
}

CellValue hashrateValue(double hashesPerSecond) {
    // The negated comparison also rejects NaN, which fails every > test; the same pattern guards
    // difficulty and memory.
    if (!(hashesPerSecond > 0.0)) return {};
    return {formatHashrate(hashesPerSecond), Tone::Success};
}

CellValue difficultyValue(double difficulty) {
    if (!(difficulty > 0.0)) return {};
    return {printed("%.4f", difficulty), Tone::OnSurface};
}

CellValue countValue(int value) {
    if (value < 1) return {};
    return {printed("%d", value), Tone::OnSurface};
}

CellValue versionValue(int version) {
    if (version < 1) return {};
    // Integer division unpacks the fields. 5010250 prints "5.1.2": 5010250/1000000 = 5, 501 % 100
    // = 1, 50102 % 100 = 2. The last two digits are dropped.
    return {printed("%d.%d.%d", version / 1000000, (version / 10000) % 100, (version / 100) % 100), Tone::OnSurface};
}

CellValue memoryValue(double mebibytes) {
    if (!(mebibytes > 0.0)) return {};
    // 1536 MiB gives "1.5 GB"; 512.4 MiB gives "512 MB".
    if (mebibytes >= 1024.0) return {printed("%.1f GB", mebibytes / 1024.0), Tone::OnSurface};
    return {printed("%.0f MB", mebibytes), Tone::OnSurface};
}

CellValue bannedCountValue(std::size_t bans) {
    // Zero bans still print "0" rather than an empty text, so this cell never falls back to the
    // dash.
    return {printed("%zu", bans), bans == 0 ? Tone::OnSurface : Tone::Warning};
}

// False without peers, so an empty list never counts as all-TLS.
bool allPeersUseTls(const PeerAggregates& peers) { return peers.count > 0 && peers.tls == peers.count; }

CellValue tlsValue(const PeerAggregates& peers) {
    if (peers.count == 0) return {};
    return {printed("%d / %d", peers.tls, peers.count), allPeersUseTls(peers) ? Tone::Success : Tone::OnSurface};
}

CellValue averagePingValue(const PeerAggregates& peers) {
    // With no peers at all this falls through and prints averagePingMs, which is 0, as "0 ms" in
    // Success. Only a non-empty list with no known ping gives the dash.
    if (peers.count > 0 && peers.pinged == 0) return {};
    const double ms = peers.averagePingMs;
    // 9999.5 is the rounding edge: anything that would print as 10000 ms switches to seconds, so
    // 12600 ms shows "13 s".
    if (ms < 9999.5) return {printed("%.0f ms", ms), pingTone(ms)};
    return {printed("%.0f s", ms / 1000.0), pingTone(ms)};
}

std::string bestBlockShown(const std::string& hash) { return util::truncateHeadTail(hash, 6, 6); }

Tone pingTone(double pingMs) {
    if (pingMs < 100.0) return Tone::Success;
    if (pingMs < 500.0) return Tone::Warning;
    return Tone::Error;
}

bool showsBanScore(int banScore) { return banScore > 0; }

Tone banScoreTone(int banScore) { return banScore <= 50 ? Tone::Warning : Tone::Error; }

// isfinite rejects NaN and both infinities; negative values also count as unknown.
bool pingKnown(double pingSeconds) { return std::isfinite(pingSeconds) && pingSeconds >= 0.0; }

PeerRowFigures peerRowFigures(const PeerInfo& peer) {
    PeerRowFigures f;
    if (pingKnown(peer.pingtime)) {
        // The ping is capped as in aggregatePeers, so the ">999s" branch is reached only between
        // 999.5 s and the 1000 s cap.
        const double seconds = std::min(peer.pingtime, kMaxPingSeconds);
        const double ms = seconds * 1000.0;
        f.pingTone = pingTone(ms);
        // Unlike the card, no space precedes the unit. 9999.5 ms is the rounding edge to seconds,
        // and 999.5 s is the edge to ">999s".
        if (ms < 9999.5) f.ping = printed("%.0fms", ms);
        else if (seconds < 999.5) f.ping = printed("%.0fs", seconds);
        else f.ping = ">999s";
    } else {
        // An unknown ping shows the dash placeholder in Disabled instead of a ping colour.
        f.ping = "\xE2\x80\x94";
        f.pingTone = Tone::Disabled;
    }
    if (showsBanScore(peer.banscore)) {
        // The text caps at "999+", but the tone still comes from the raw score.
        f.banScore = peer.banscore > kMaxBanScoreShown ? printed("%d+", kMaxBanScoreShown) : printed("%d", peer.banscore);
        f.banScoreTone = banScoreTone(peer.banscore);
    }
    // Negative counts show as 0; the cast to long long matches %lld on every platform.
    f.bytesSent = printed("%lld bytes", static_cast<long long>(std::max<std::int64_t>(0, peer.bytessent)));
    f.bytesReceived = printed("%lld bytes", static_cast<long long>(std::max<std::int64_t>(0, peer.bytesrecv)));
    return f;
}

std::string tooltipLabel(std::string_view text) {
    // find returns npos when there is no '%', and taking the min with size keeps the whole text in
    // that case.
    std::string_view label = text.substr(0, std::min(text.find('%'), text.size()));
    const auto endsWith = [&](std::string_view tail) {
        return label.size() >= tail.size() && label.substr(label.size() - tail.size()) == tail;
    };
    // Trailing blanks and colons are stripped one at a time until none is left, so a mixed tail
    // such as ": " goes entirely. The ASCII ones are one byte and the two UTF-8 ones three bytes,
    // hence the different suffix lengths.
    for (;;) {
        if (endsWith(" ") || endsWith("\t") || endsWith(":")) {
            label.remove_suffix(1);
        } else if (endsWith("\xEF\xBC\x9A") || endsWith("\xE3\x80\x80")) {  // full-width colon, ideographic blank
            label.remove_suffix(3);
        } else {
            break;
        }
    }
    return std::string(label);
}

namespace {
// 0.5 + 0.5 sin(k t): a pulse between 0 and 1.
double pulse(double k, double t) { return 0.5 + 0.5 * std::sin(k * t); }
}  // namespace

int refreshFillAlpha(bool refreshing, bool lowSpec, bool hovered, double t) {
    // pulse(4, t) repeats every 2π/4 ≈ 1.57 s, so the fill runs from 15 to 40 (the cast
    // truncates). Low-spec machines get a constant 27.
    if (refreshing) return lowSpec ? 27 : static_cast<int>(15.0 + 25.0 * pulse(4.0, t));
    return hovered ? 30 : 18;
}

int refreshLabelAlpha(bool refreshing, bool lowSpec, bool hovered, double t) {
    // The label pulses between 120 and 255 with a period of 2π/3 ≈ 2.09 s.
    if (refreshing) return lowSpec ? 214 : static_cast<int>(120.0 + 135.0 * pulse(3.0, t));
    return hovered ? 255 : 160;
}

SpinnerArc spinnerArc(double t) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    SpinnerArc arc;
    // The start angle makes one full turn every 1.4 s, shifted back by a quarter turn.
    arc.start = static_cast<float>(std::fmod(t * kTwoPi / 1.4, kTwoPi) - std::numbers::pi / 2.0);
    const double p = std::fmod(t, 1.333);
    // The sweep fraction rises linearly from 0.1 to 0.85 of a turn over 0.666 s, then falls back
    // over the rest of the 1.333 s cycle. At t = 0.333, f = 0.475, the sweep is about 2.98 rad and
    // there are 16 segments.
    const double f = p < 0.666 ? 0.1 + 0.75 * p / 0.666 : 0.1 + 0.75 * (1.333 - p) / 0.666;
    arc.sweep = static_cast<float>(f * kTwoPi);
    // The +1 keeps at least one segment for the smallest sweep; the largest sweep gets 28.
    arc.segments = static_cast<int>(32.0 * f) + 1;
    return arc;
}

// Font 16 and panel 200 give min(48, 36) = 36.
float edgeFadeZone(float rowFontSize, float panelHeight) { return std::min(3.0f * rowFontSize, 0.18f * panelHeight); }

bool fadesTop(float scrollY) { return scrollY > 1.0f; }

bool fadesBottom(float scrollY, float scrollMaxY) { return scrollY < scrollMaxY - 1.0f; }

float edgeFadeFactor(float y, float top, float bottom, float zone, float scrollY, float scrollMaxY) {
    // A zero, negative or NaN zone turns fading off.
    if (!(zone > 0.0f)) return 1.0f;
    float factor = 1.0f;
    // Each fading edge ramps linearly across the zone and clamps to 0 past the edge. When both
    // edges apply, the smaller factor wins. With zone 36 and y 9 px below top while scrolled, the
    // factor is 0.25.
    if (fadesTop(scrollY) && y - top < zone) factor = std::max(0.0f, (y - top) / zone);
    if (fadesBottom(scrollY, scrollMaxY) && bottom - y < zone) factor = std::min(factor, std::max(0.0f, (bottom - y) / zone));
    return factor;
}

}  // namespace peers_rules
}  // namespace quorvex::ui
