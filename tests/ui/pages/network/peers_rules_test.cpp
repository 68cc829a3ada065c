// The network page's rules, one table per decision: a peer address's host,
// the aggregates, the card values and their colours, byte sizes, ping and ban
// score colours, the tooltip labels in every shipped language, the refresh
// button's pulse and the edge fade.
#include "ui/pages/byte_sizes.h"
#include "ui/pages/network/peers_rules.h"

#include "i18n/i18n.h"
#include "util/known_hosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

namespace pr = peers_rules;
using pr::Tone;

// Checks the network page's pure rules and the shared byte-size formatter without drawing: each
// test feeds hand-built PeerInfo records or plain numbers and compares the returned text and Tone.
// aggregatePeers produces the totals that tlsValue, averagePingValue and allPeersUseTls format, so
// card tests aggregate first and format second. The hostile-value tables pin how negative,
// non-finite and extreme node figures are bounded, both per row and in the card totals. The
// translation test loads every language through the process-wide I18n singleton.
TEST(PeersRules, PeerAddressHost) {
    struct Case {
        const char* in;
        const char* want;
    };
    // Text starting with a bracket is unwrapped only when ']:' and a port follow, and otherwise
    // comes back whole; other text is cut before its last colon, and text with no colon is
    // returned unchanged.
    const std::vector<Case> cases = {
        {"[2001:db8::1]:8233", "2001:db8::1"},
        {"198.51.100.10:21770", "198.51.100.10"},
        {"abcdefghijklmnopqrstuvwxyz234567abcdefghijklmnopqrstuvwx.onion:21770",
         "abcdefghijklmnopqrstuvwxyz234567abcdefghijklmnopqrstuvwx.onion"},
        {"abc", "abc"},
        {"[2001:db8::1", "[2001:db8::1"},
        {"[2001:db8::1]", "[2001:db8::1]"},
        {"2001:db8::1", "2001:db8:"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(peerAddressHost(c.in), c.want) << c.in;
}

TEST(PeersRules, SeedHostsAreTheDocumentationRange) {
    // Entry i must be the fixed prefix followed by 10 + i, so the eight hosts are consecutive and
    // in order; the size is asserted first to keep the index in range.
    ASSERT_EQ(util::hosts::kSeedNodeHosts.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(util::hosts::kSeedNodeHosts[static_cast<std::size_t>(i)], "198.51.100." + std::to_string(10 + i));
    }
}

// Fills only what the aggregates read: direction, cipher, ping in seconds and both byte counters.
PeerInfo peer(bool inbound, const char* cipher, double ping, std::int64_t recv, std::int64_t sent) {
    PeerInfo p;
    p.inbound = inbound;
    p.tls_cipher = cipher;
    p.pingtime = ping;
    p.bytesrecv = recv;
    p.bytessent = sent;
    return p;
}

TEST(PeersRules, Aggregates) {
    const pr::PeerAggregates none = pr::aggregatePeers({});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.averagePingMs, 0.0) << "no peers: 0 ms, not a division by zero";
    EXPECT_EQ(pr::tlsValue(none).text, "") << "the dash";
    EXPECT_EQ(pr::averagePingValue(none).text, "0 ms");
    EXPECT_EQ(pr::averagePingValue(none).tone, Tone::Success);

    // Pings of 20, 40 and 90 ms average 150 / 3 = 50 ms; the received total of 4,000,000,005 lies
    // beyond 32-bit range, and TLS counts each peer with a non-empty cipher, 2 of 3.
    const pr::PeerAggregates a = pr::aggregatePeers({peer(false, "TLS_AES_256_GCM_SHA384", 0.020, 3'000'000'000LL, 10),
                                                     peer(true, "", 0.040, 1'000'000'000LL, 20),
                                                     peer(false, "TLS_AES_128_GCM_SHA256", 0.090, 5, 30)});
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.inbound, 1);
    EXPECT_EQ(a.outbound, 2);
    EXPECT_EQ(a.tls, 2);
    EXPECT_EQ(a.bytesReceived, 4'000'000'005LL) << "64-bit sums";
    EXPECT_EQ(a.bytesSent, 60);
    EXPECT_NEAR(a.averagePingMs, 50.0, 1e-9);
    EXPECT_EQ(pr::tlsValue(a).text, "2 / 3");
    EXPECT_EQ(pr::tlsValue(a).tone, Tone::OnSurface);
    EXPECT_FALSE(pr::allPeersUseTls(a));

    // Both peers carry a cipher, so the card takes the success tone; pings of 100 and 500 ms
    // average 300 ms, inside the warning band.
    const pr::PeerAggregates all = pr::aggregatePeers({peer(false, "x", 0.1, 0, 0), peer(true, "y", 0.5, 0, 0)});
    EXPECT_TRUE(pr::allPeersUseTls(all)) << "the check glyph follows";
    EXPECT_EQ(pr::tlsValue(all).tone, Tone::Success);
    EXPECT_EQ(pr::averagePingValue(all).text, "300 ms");
    EXPECT_EQ(pr::averagePingValue(all).tone, Tone::Warning);
}

TEST(PeersRules, BlocksAndChainValues) {
    struct Case {
        int blocks, longest, headers;
        const char* height;
        int remaining;
    };
    // remaining = target − blocks, where the target is the longest chain when above 0 and the
    // headers otherwise, floored at 0: 500 − 490 = 10, 495 − 490 = 5, 500 − 510 gives 0.
    const std::vector<Case> cases = {
        {0, 500, 500, "", 0},          // unknown: the dash
        {500, 500, 500, "500", 0},     // level
        {510, 500, 500, "510", 0},     // ahead of its longest-chain value: no note
        {490, 500, 400, "490", 10},    // behind the longest chain; headers ignored
        {490, 0, 495, "490", 5},       // no longest chain yet: against the headers
        {490, 0, 0, "490", 0},
    };
    for (const Case& c : cases) {
        const pr::BlocksValue v = pr::blocksValue(c.blocks, c.longest, c.headers);
        EXPECT_EQ(v.height, c.height) << c.blocks << "/" << c.longest << "/" << c.headers;
        EXPECT_EQ(v.remaining, c.remaining) << c.blocks << "/" << c.longest << "/" << c.headers;
    }

    struct Chain {
        int longest, mining, blocks;
        const char* text;
        Tone tone;
    };
    // The longest chain is compared with the mining height when non-zero and with the block count
    // otherwise; above it warns, at or below it succeeds, so 501 against mining 500 warns though
    // blocks are 900.
    const std::vector<Chain> chains = {
        {0, 500, 500, "", Tone::OnSurface},
        {501, 500, 900, "501", Tone::Warning},  // the mining height once known
        {500, 500, 100, "500", Tone::Success},
        {501, 0, 500, "501", Tone::Warning},    // before the first mining refresh: blocks
        {499, 0, 500, "499", Tone::Success},
    };
    for (const Chain& c : chains) {
        const pr::CellValue v = pr::chainValue(c.longest, c.mining, c.blocks);
        EXPECT_EQ(v.text, c.text) << c.longest;
        if (!v.text.empty()) {
            EXPECT_EQ(v.tone, c.tone) << c.longest;
        }
    }
}

TEST(PeersRules, CardValues) {
    // The integer reads as major × 1,000,000 + minor × 10,000 + patch × 100 + build: 2,010,399 is
    // 2, 01, 03 and 99, shown as 2.1.3.
    EXPECT_EQ(pr::versionValue(1'030'050).text, "1.3.0");
    EXPECT_EQ(pr::versionValue(2'010'399).text, "2.1.3") << "the build digits are not shown";
    EXPECT_EQ(pr::versionValue(0).text, "");
    // Memory arrives in MB and turns to one-decimal GB from 1024; 1023.6 is below that, so it
    // stays in MB and rounds up to 1024.
    EXPECT_EQ(pr::memoryValue(1024.0).text, "1.0 GB");
    EXPECT_EQ(pr::memoryValue(1023.6).text, "1024 MB") << "rounded, still in MB";
    EXPECT_EQ(pr::memoryValue(0.0).text, "");
    EXPECT_EQ(pr::hashrateValue(1500.0).text, "1.50 KH/s");
    EXPECT_EQ(pr::hashrateValue(1500.0).tone, Tone::Success);
    EXPECT_EQ(pr::hashrateValue(0.0).text, "");
    EXPECT_EQ(pr::difficultyValue(1.0).text, "1.0000");
    EXPECT_EQ(pr::difficultyValue(-1.0).text, "");
    EXPECT_EQ(pr::countValue(21770).text, "21770");
    EXPECT_EQ(pr::countValue(0).text, "");
    EXPECT_EQ(pr::bannedCountValue(0).text, "0");
    EXPECT_EQ(pr::bannedCountValue(0).tone, Tone::OnSurface);
    EXPECT_EQ(pr::bannedCountValue(1).tone, Tone::Warning);

    // Up to 15 characters show whole; longer hashes keep the first six and last six around '...',
    // again 15 characters.
    const std::string h15 = "0123456789abcde";
    const std::string h16 = "0123456789abcdef";
    EXPECT_EQ(pr::bestBlockShown(h15), h15);
    EXPECT_EQ(pr::bestBlockShown(h16), "012345...abcdef");
    EXPECT_EQ(pr::bestBlockShown(std::string(64, 'a') + "b"), "aaaaaa...aaaaab");
}

TEST(PeersRules, TrafficSizes) {
    struct Case {
        std::int64_t in;
        const char* traffic;
    };
    // Binary units: KB is a rounded whole number (1536 / 1024 = 1.5, shown as 2; 1,048,575 still
    // KB, rounded to 1024), MB and above take one decimal; the int64 maximum, 2^63 − 1, rounds to
    // 8.0 EB.
    const std::vector<Case> cases = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {1048575, "1024 KB"},
        {1LL << 20, "1.0 MB"},
        {(1LL << 30) - 1, "1024.0 MB"},
        {1LL << 30, "1.0 GB"},
        {(1LL << 40) - 1, "1024.0 GB"},
        // Beyond a tebibyte the larger units: no count from a node prints
        // as "8589934592.0 GB".
        {5LL << 40, "5.0 TB"},
        {3LL << 50, "3.0 PB"},
        {std::numeric_limits<std::int64_t>::max(), "8.0 EB"},
        {-1, "0 B"},
        {std::numeric_limits<std::int64_t>::min(), "0 B"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatTrafficBytes(c.in), c.traffic) << c.in;
}

// What a node may report for a peer, drawn bounded: pings that are negative,
// not numbers or absurd, counters below zero, a ban score at the int limit.
TEST(PeersRules, HostileFiguresAreBoundedInTheRowAndTheCard) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* dash = "\xE2\x80\x94";
    struct Case {
        const char* name;
        double ping;
        int banscore;
        std::int64_t sent;
        const char* pingText;
        Tone pingTone;
        const char* score;  // empty: not shown
        Tone scoreTone;
        const char* sentText;
    };
    // Seconds become milliseconds, so 0.042 s reads 42ms and 9.9 s reads 9900ms, while 12.4 s
    // switches to whole seconds and 1e308 s caps at >999s. Scores up to 999 print as they are,
    // larger ones as 999+, and scores of 0 or below are hidden.
    const std::vector<Case> cases = {
        {"plain", 0.042, 10, 5000, "42ms", Tone::Success, "10", Tone::Warning, "5000 bytes"},
        {"no ping yet (-1)", -1.0, 0, 0, dash, Tone::Disabled, "", Tone::Warning, "0 bytes"},
        {"ping not finite", inf, 0, 0, dash, Tone::Disabled, "", Tone::Warning, "0 bytes"},
        {"ping not a number", nan, 0, 0, dash, Tone::Disabled, "", Tone::Warning, "0 bytes"},
        {"ping of 1e308 s", 1e308, 0, 0, ">999s", Tone::Error, "", Tone::Warning, "0 bytes"},
        {"ping of 9.9 s", 9.9, 0, 0, "9900ms", Tone::Error, "", Tone::Warning, "0 bytes"},
        {"ping of 12.4 s", 12.4, 0, 0, "12s", Tone::Error, "", Tone::Warning, "0 bytes"},
        {"ban score at the int limit", 0.0, 2147483647, 0, "0ms", Tone::Success, "999+", Tone::Error, "0 bytes"},
        {"ban score 999", 0.0, 999, 0, "0ms", Tone::Success, "999", Tone::Error, "0 bytes"},
        {"negative ban score", 0.0, -5, 0, "0ms", Tone::Success, "", Tone::Warning, "0 bytes"},
        {"negative bytes", 0.0, 0, -4096, "0ms", Tone::Success, "", Tone::Warning, "0 bytes"},
        {"bytes at the limit", 0.0, 0, std::numeric_limits<std::int64_t>::max(), "0ms", Tone::Success, "",
         Tone::Warning, "9223372036854775807 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ban score is set after the helper, which takes none.
        PeerInfo p = peer(false, "", c.ping, 0, c.sent);
        p.banscore = c.banscore;
        const pr::PeerRowFigures f = pr::peerRowFigures(p);
        EXPECT_EQ(f.ping, c.pingText);
        EXPECT_EQ(f.pingTone, c.pingTone);
        EXPECT_EQ(f.banScore, c.score);
        // A hidden score has no tone to compare.
        if (!f.banScore.empty()) {
            EXPECT_EQ(f.banScoreTone, c.scoreTone);
        }
        EXPECT_EQ(f.bytesSent, c.sentText);
    }

    // The card: the average over known pings only, each at most 1000 s;
    // byte totals never below 0 and held at the int64 bound.
    struct Card {
        const char* name;
        std::vector<PeerInfo> peers;
        const char* ping;
        const char* received;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The first card averages only its 30 ms ping and receives 10 + 10 = 20 B; in the last, −5000
    // counts as 0 and max + max holds at the int64 maximum, printed 8.0 EB; 1e308 s and infinity
    // both cap at 1000 s.
    const std::vector<Card> cards = {
        {"an unknown ping is left out", {peer(false, "", -1.0, 10, 0), peer(false, "", 0.030, 10, 0)}, "30 ms", "20 B"},
        {"no peer has a ping", {peer(false, "", -1.0, 0, 0), peer(false, "", nan, 0, 0)}, "", "0 B"},
        {"absurd pings", {peer(false, "", 1e308, 0, 0), peer(false, "", inf, 0, 0)}, "1000 s", "0 B"},
        {"negative and huge byte counts", {peer(false, "", 0.01, -5000, 0), peer(false, "", 0.01, max, 0),
                                            peer(false, "", 0.01, max, 0)}, "10 ms", "8.0 EB"},
    };
    for (const Card& c : cards) {
        SCOPED_TRACE(c.name);
        const pr::PeerAggregates a = pr::aggregatePeers(c.peers);
        EXPECT_EQ(pr::averagePingValue(a).text, c.ping);
        EXPECT_EQ(formatTrafficBytes(a.bytesReceived), c.received);
    }
}

TEST(PeersRules, PingAndBanScoreColours) {
    // Bands in milliseconds: below 100 success, from 100 to below 500 warning, 500 and up error,
    // as 99.9 and 100 show.
    EXPECT_EQ(pr::pingTone(0.0), Tone::Success) << "no measurement yet";
    EXPECT_EQ(pr::pingTone(99.0), Tone::Success);
    EXPECT_EQ(pr::pingTone(99.9), Tone::Success);
    EXPECT_EQ(pr::pingTone(100.0), Tone::Warning);
    EXPECT_EQ(pr::pingTone(499.0), Tone::Warning);
    EXPECT_EQ(pr::pingTone(500.0), Tone::Error);

    // A score shows only above zero and turns from warning to error above 50.
    EXPECT_FALSE(pr::showsBanScore(0));
    EXPECT_TRUE(pr::showsBanScore(1));
    EXPECT_EQ(pr::banScoreTone(50), Tone::Warning);
    EXPECT_EQ(pr::banScoreTone(51), Tone::Error);
}

TEST(PeersRules, TooltipLabels) {
    struct Case {
        const char* in;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"ID: %d", "ID"},
        {"Services: %s", "Services"},
        {"Start Height: %d", "Start Height"},
        {"Synced H/B: %d/%d", "Synced H/B"},
        {"TLS: %s", "TLS"},
        {"Plain", "Plain"},
        {"  Spaced :  ", "  Spaced"},
        {"\xE5\x90\x8C\xE6\xAD\xA5\xEF\xBC\x9A%d", "\xE5\x90\x8C\xE6\xAD\xA5"},  // a full-width colon
        {"%d", ""},
    };
    // Colon, placeholder and trailing spaces go while leading spaces stay: '  Spaced :  ' gives '
    // Spaced', and a bare placeholder leaves an empty label.
    for (const Case& c : cases) EXPECT_EQ(pr::tooltipLabel(c.in), c.want) << c.in;
}

// Every shipped language gives every tooltip row a label: no placeholder, no
// trailing colon, never empty.
TEST(PeersRules, TooltipLabelsInEveryLanguage) {
    // The language files are found under the source tree this variable names, so the test fails
    // outright when it is unset.
    const char* source = std::getenv("QUORVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path langDir = std::filesystem::path(source) / "res" / "lang";
    std::vector<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(langDir)) {
        if (entry.path().extension() == ".json") codes.push_back(entry.path().stem().string());
    }
    ASSERT_FALSE(codes.empty());
    std::sort(codes.begin(), codes.end());
    // English is loaded once more after the sorted files, so the singleton ends on English for the
    // exact check after the loop.
    codes.push_back("en");
    const char* keys[] = {"peers_tt_id",     "peers_tt_services", "peers_tt_start_height", "peers_tt_sent",
                          "peers_tt_received", "peers_tt_synced",  "peers_tt_tls_cipher"};
    for (const std::string& code : codes) {
        // A failed load stops the test, since the checks would otherwise read the previous
        // language's texts.
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code)) << code;
        for (const char* key : keys) {
            const std::string label = pr::tooltipLabel(util::tr(key));
            EXPECT_FALSE(label.empty()) << code << " " << key;
            EXPECT_EQ(label.find('%'), std::string::npos) << code << " " << key;
            EXPECT_NE(label.back(), ':') << code << " " << key;
            EXPECT_NE(label.back(), ' ') << code << " " << key;
        }
    }
    EXPECT_EQ(pr::tooltipLabel(util::tr("peers_tt_synced")), "Synced H/B");
}

TEST(PeersRules, RefreshButtonLooks) {
    // With the first flag and time 0, the fill is 18 at rest, 30 with the third flag, and 27 once
    // the second flag holds the pulse still; the label runs 160 at rest to 255 with the third
    // flag.
    EXPECT_EQ(pr::refreshFillAlpha(false, false, false, 0.0), 18);
    EXPECT_EQ(pr::refreshFillAlpha(false, false, true, 0.0), 30);
    EXPECT_EQ(pr::refreshFillAlpha(true, true, true, 0.0), 27) << "no pulse on a low-spec machine";
    EXPECT_EQ(pr::refreshLabelAlpha(true, true, false, 0.0), 214);
    EXPECT_EQ(pr::refreshLabelAlpha(false, false, false, 0.0), 160);
    EXPECT_EQ(pr::refreshLabelAlpha(false, false, true, 0.0), 255);
    int lo = 255, hi = 0, labelLo = 255, labelHi = 0;
    // Four seconds sampled every 10 ms must reach at most 16 and at least 39 for the fill and 121
    // to 254 for the label, so the pulse spans that range; the arc sweeps a tenth to 0.86 of a
    // turn in 4 to 28 segments.
    for (int i = 0; i < 400; ++i) {
        const double t = i * 0.01;
        lo = std::min(lo, pr::refreshFillAlpha(true, false, false, t));
        hi = std::max(hi, pr::refreshFillAlpha(true, false, false, t));
        labelLo = std::min(labelLo, pr::refreshLabelAlpha(true, false, false, t));
        labelHi = std::max(labelHi, pr::refreshLabelAlpha(true, false, false, t));
        const pr::SpinnerArc arc = pr::spinnerArc(t);
        // 6.2831 and 6.2832 bracket 2π, leaving float rounding room on each bound.
        EXPECT_GE(arc.sweep, 0.1f * 6.2831f) << t;
        EXPECT_LE(arc.sweep, 0.86f * 6.2832f) << t;
        EXPECT_GE(arc.segments, 4) << t;
        EXPECT_LE(arc.segments, 28) << t;
    }
    EXPECT_LE(lo, 16);
    EXPECT_GE(hi, 39);
    EXPECT_LE(labelLo, 121);
    EXPECT_GE(labelHi, 254);
}

TEST(PeersRules, EdgeFade) {
    // On a tall panel the zone is 42, three times the first argument; a panel 100 high shrinks it
    // to 18.
    EXPECT_FLOAT_EQ(pr::edgeFadeZone(14.0f, 1000.0f), 42.0f);
    EXPECT_FLOAT_EQ(pr::edgeFadeZone(14.0f, 100.0f), 18.0f);

    const float top = 100.0f, bottom = 400.0f, zone = 30.0f;
    struct Case {
        const char* what;
        float y, scrollY, scrollMax, want;
    };
    // The factor rises linearly across the zone: 385 lies 15 above the bottom edge of 400 and 115
    // lies 15 below the top of 100, each 15 / 30 = 0.5; scrolled by 1 the top does not fade, and
    // with 0.5 left below the bottom does not.
    const std::vector<Case> cases = {
        {"at the top: no top fade", 101.0f, 0.0f, 500.0f, 1.0f},
        {"at the top, near the bottom", 385.0f, 0.0f, 500.0f, 0.5f},
        {"beyond the bottom while more lies below", 420.0f, 0.0f, 500.0f, 0.0f},
        {"scrolled: the top edge fades", 115.0f, 200.0f, 500.0f, 0.5f},
        {"scrolled: above the panel is gone", 90.0f, 200.0f, 500.0f, 0.0f},
        {"scrolled a pixel only: no fade", 110.0f, 1.0f, 500.0f, 1.0f},
        {"at the end: no bottom fade", 395.0f, 500.0f, 500.0f, 1.0f},
        {"within a pixel of the end: no bottom fade", 395.0f, 499.5f, 500.0f, 1.0f},
        {"no scrolling room: nothing fades", 101.0f, 0.0f, 0.0f, 1.0f},
        {"the middle never fades", 250.0f, 200.0f, 500.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(pr::edgeFadeFactor(c.y, top, bottom, zone, c.scrollY, c.scrollMax), c.want) << c.what;
    }
}

}  // namespace
}  // namespace quorvex::ui
