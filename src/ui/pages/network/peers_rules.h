#pragma once
// The network page's small decisions: a peer address's host, the peer
// aggregates, the card values with their colours, the ping and ban-score
// colours, the tooltip's labels, the refresh button's pulse and spinner, and
// the list's edge fade. Pure functions over plain values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/wallet_records.h"

namespace quorvex::ui {

// The host of a peer address, as bans and "Copy IP" use it: the address
// without brackets and port ("[2001:db8::1]:8233" -> "2001:db8::1",
// "198.51.100.10:21770" -> "198.51.100.10"). A text without a colon, or a
// bracketed one without "]:", comes back unchanged; an unbracketed IPv6
// address without a port is cut at its last colon.
std::string peerAddressHost(std::string_view address);

namespace peers_rules {

// The colour roles of the page; the drawing maps them onto the scheme.
enum class Tone { OnSurface, Medium, Disabled, Success, Warning, Error };

// One pass over the connected peers; byte sums stop at the int64 bounds and
// a negative count adds nothing. The average ping is over the peers with a
// known ping, each taken at most kMaxPingSeconds.
struct PeerAggregates {
    int count = 0;
    int inbound = 0;
    int outbound = 0;
    int tls = 0;  // peers with a TLS cipher
    std::int64_t bytesReceived = 0;
    std::int64_t bytesSent = 0;
    int pinged = 0;              // peers with a known ping
    double averagePingMs = 0.0;  // 0 without peers
};
PeerAggregates aggregatePeers(const std::vector<PeerInfo>& peers);

// The list shows at most this many rows; the rest of what the node listed
// is counted under it ("... and N more peers not listed").
inline constexpr std::size_t kMaxPeerRows = 10000;
int peerRowsShown(std::size_t peers);
int peersNotListed(std::size_t peers);

// A card value; an empty text shows the em dash in Disabled.
struct CellValue {
    std::string text;
    Tone tone = Tone::OnSurface;
};

// The Blocks cell: the height and, while the node is behind, how far.
struct BlocksValue {
    std::string height;  // "%d"; empty while the height is unknown
    int remaining = 0;   // above 0: the "blocks left" note follows the height
};
// The remaining count is taken against the longest chain once the node
// reports one, else against the headers.
BlocksValue blocksValue(int blocks, int longestChain, int headers);

// The Longest Chain and Longest cells: Warning while the longest chain is
// above the reference height (the mining refresh's height once known, else
// the core refresh's), Success otherwise.
CellValue chainValue(int longestChain, int miningBlocks, int blocks);
// ui::formatHashrate in Success above 0.
CellValue hashrateValue(double hashesPerSecond);
// "%.4f" above 0.
CellValue difficultyValue(double difficulty);
// "%d" from 1 on (notarized height, protocol, P2P port).
CellValue countValue(int value);
// major.minor.revision of major x 1000000 + minor x 10000 + revision x 100 +
// build; the build is not shown. From 1 on.
CellValue versionValue(int version);
// "%.1f GB" from 1024 MiB, else "%.0f MB"; above 0 only.
CellValue memoryValue(double mebibytes);
// The number of bans, Warning from one on.
CellValue bannedCountValue(std::size_t bans);
// "%d / %d" of TLS peers and peers; Success (with the check glyph) when every
// peer uses TLS; the dash without peers.
CellValue tlsValue(const PeerAggregates& peers);
bool allPeersUseTls(const PeerAggregates& peers);
// "%.0f ms" of the average ping in its ping colour ("%.0f s" from 10 s);
// "0 ms" without peers, the dash when none of them has a known ping.
CellValue averagePingValue(const PeerAggregates& peers);

// A best block hash of 16 characters or more as its first six, "..." and
// its last six; a shorter one whole.
std::string bestBlockShown(const std::string& hash);

// Success below 100 ms, Warning below 500 ms, Error from 500 ms on.
Tone pingTone(double pingMs);
// Only a score above 0 is shown: Warning up to 50, Error from 51.
bool showsBanScore(int banScore);
Tone banScoreTone(int banScore);

// A node's figures are drawn bounded: a ping that is negative or not a
// number is unknown, one above kMaxPingSeconds counts as that much.
inline constexpr double kMaxPingSeconds = 1000.0;
bool pingKnown(double pingSeconds);
// A ban score above kMaxBanScoreShown shows as "999+".
inline constexpr int kMaxBanScoreShown = 999;

// What a peer row shows of the node's figures.
struct PeerRowFigures {
    std::string ping;  // "42ms", "12s" from 10 s, ">999s"; the dash when unknown
    Tone pingTone = Tone::Disabled;
    std::string banScore;  // "17", "999+"; empty when not shown
    Tone banScoreTone = Tone::Warning;
    std::string bytesSent, bytesReceived;  // "%lld bytes", negative counts as 0
};
PeerRowFigures peerRowFigures(const PeerInfo& peer);

// A tooltip label from its printf text: cut before the first '%', then the
// trailing colon (also the full-width one) and blanks removed
// ("Synced H/B: %d/%d" -> "Synced H/B").
std::string tooltipLabel(std::string_view text);

// ---- the refresh button ----

// Fill alpha of its glass: 27 while refreshing on a low-spec machine, a
// pulse between 15 and 40 while refreshing otherwise, 30 hovered and idle,
// 18 idle. t is the UI clock in seconds.
int refreshFillAlpha(bool refreshing, bool lowSpec, bool hovered, double t);
// Label alpha: refreshing 214 on a low-spec machine, else a pulse between
// 120 and 255 (in the primary colour); idle 255 hovered, else 160.
int refreshLabelAlpha(bool refreshing, bool lowSpec, bool hovered, double t);
// The spinner's arc: start angle (radians), sweep (radians) and the number of
// straight segments it is drawn with.
struct SpinnerArc {
    float start = 0.0f;
    float sweep = 0.0f;
    int segments = 1;
};
SpinnerArc spinnerArc(double t);

// ---- the list's edge fade ----

// Band height: three row-font lines, at most 18 % of the panel.
float edgeFadeZone(float rowFontSize, float panelHeight);
// The top edge fades once the list is scrolled down by more than a pixel.
bool fadesTop(float scrollY);
// The bottom edge fades while more than a pixel of scrolling remains below.
bool fadesBottom(float scrollY, float scrollMaxY);
// Alpha factor of a vertex at height y between the panel's top and bottom
// edges: 1 away from a fading edge, falling to 0 at (and beyond) it.
float edgeFadeFactor(float y, float top, float bottom, float zone, float scrollY, float scrollMaxY);

}  // namespace peers_rules
}  // namespace quorvex::ui
