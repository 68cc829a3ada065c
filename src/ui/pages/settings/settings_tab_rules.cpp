/*
 * Derives the Wallet tab's auto-shield line and the migrate tile's pulsing outlines from plain
 * inputs, without reading ImGui state.
 */
#include "ui/pages/settings/settings_tab_rules.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui::settings_tabs {

AutoShieldView autoShieldView(const AutoShieldFacts& facts) {
    AutoShieldView view;
    if (!facts.known) return view;
    if (facts.on) {
        view.line = AutoShieldLine::ByNode;
        if (!facts.address.empty()) view.addressLine = "    " + facts.address;
        return view;
    }
    // An unknown state, or auto-shield off with no reason given, draws no line.
    if (facts.disabledReason.empty()) return view;
    view.line = facts.seedRecoverable ? AutoShieldLine::OffGeneric : AutoShieldLine::OffBackupSeed;
    view.tooltip = facts.disabledReason;
    return view;
}

bool showsMigrationHint(int seedStatus) { return seedStatus == 2; }

std::array<HintOutline, 3> migrationHintOutlines(double t, float dp) {
    // The pulse swings between 0 and 1 at 3.2 radians per second.
    const double pulse = 0.5 + 0.5 * std::sin(3.2 * t);
    std::array<HintOutline, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const int n = 3 - i;
        HintOutline& o = out[static_cast<std::size_t>(i)];
        o.grow = static_cast<float>(n) * 2.2f * dp;
        o.rounding = 6.0f * dp + o.grow;
        o.thickness = 1.6f * dp;
        // Alpha is divided by n, so the outermost outline is the faintest. Example: at pulse 1 the
        // outermost (n = 3) gets 165 / 3 = 55, and at pulse 0 the innermost gets 70.
        const double alpha = (pulse * 95.0 + 70.0) / static_cast<double>(n);
        o.alpha = std::clamp(static_cast<int>(std::lround(alpha)), 0, 255);
    }
    return out;
}

}  // namespace quorvex::ui::settings_tabs
