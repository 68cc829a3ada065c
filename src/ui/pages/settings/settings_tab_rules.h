#pragma once
// Pure decisions of the settings page's Wallet and Backup & Data tabs, over
// small facts, so they can be tested by tables.
#include <array>
#include <string>

namespace quorvex::ui::settings_tabs {

// What the node reported about its coinbase auto-shield.
struct AutoShieldFacts {
    bool known = false;
    bool on = false;
    std::string address;
    std::string disabledReason;
    bool seedRecoverable = false;
};

enum class AutoShieldLine {
    None,           // nothing drawn
    ByNode,         // the node shields; the address follows when known
    OffGeneric,     // off, the seed can be recovered
    OffBackupSeed,  // off until the seed phrase is backed up
};

struct AutoShieldView {
    AutoShieldLine line = AutoShieldLine::None;
    std::string addressLine;  // four spaces and the address, ByNode only
    std::string tooltip;      // the node's disabled reason, Off lines only
};

AutoShieldView autoShieldView(const AutoShieldFacts& facts);

// The pulsing hint round the migrate tile: only a wallet without a seed
// phrase (seed status 2) shows it.
bool showsMigrationHint(int seedStatus);

struct HintOutline {
    float grow = 0.0f;      // pixels on every side of the tile
    float rounding = 0.0f;  // pixels
    float thickness = 0.0f;
    int alpha = 0;          // 0..255
};

// The three outlines, outermost first, at interface time t seconds; dp is
// the page's scale.
std::array<HintOutline, 3> migrationHintOutlines(double t, float dp);

}  // namespace quorvex::ui::settings_tabs
