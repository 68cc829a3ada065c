/*
 * Pure layout and value rules for the first-run wizard. They map a phase to its step and each
 * card's state, and compute wheel scrolling, centring, column heights and the scroll thumb. They
 * also shape the acrylic and opacity values of the Appearance step.
 */
#include "app/wizard_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::wizard_rules {

int stepIndex(int phase) {
    if (phase >= 1 && phase <= 3) return 1;
    if (phase >= 5 && phase <= 7) return 2;
    // Phases 0, 4, 8 and any other value map to step 0.
    return 0;
}

CardState cardState(Card card, int step) {
    switch (card) {
        case Card::Appearance:
            return step == 0 ? CardState::Active : CardState::Done;
        case Card::Bootstrap:
            return step == 0 ? CardState::Upcoming : step == 1 ? CardState::Active : CardState::Done;
        case Card::Encryption:
            // Encryption is never reported Done; it is the last card.
            return step == 2 ? CardState::Active : CardState::Upcoming;
    }
    return CardState::Upcoming;
}

bool wizardShown(int phase) { return phase != 0 && phase != 8; }

float nextScrollOffset(const ScrollFacts& f) {
    const float overflow = f.contentHeight - f.windowHeight;
    // appearing resets the offset to 0 before the wheel applies.
    float offset = f.appearing ? 0.0f : f.scrollOffset;
    if (overflow <= 0.0f) return 0.0f;
    // Wheel up is positive and lowers the offset: offset 100, wheel 1 and step 60 give 40, which
    // is then clamped to [0, overflow].
    if (!f.popupOpen && f.hovered) offset -= f.wheel * f.step;
    return std::clamp(offset, 0.0f, overflow);
}

float centringOffset(float contentHeight, float windowHeight) {
    // Content 300 in a window of 500 gives 100.
    if (contentHeight > 0.0f && contentHeight < windowHeight) return (windowHeight - contentHeight) * 0.5f;
    return 0.0f;
}

float cardAreaWidth(float windowWidth, float u) { return std::min(windowWidth - 40.0f * u, 920.0f * u); }

ColumnBottoms balanceColumns(float l, float r, bool appearanceActive) {
    if (l > r) return {l, l};
    return {appearanceActive ? r : l, r};
}

Thumb scrollThumb(float trackTop, float trackHeight, float windowHeight, float contentHeight, float scrollOffset,
                  float overflow, float minHeight) {
    Thumb t;
    if (contentHeight <= 0.0f || overflow <= 0.0f) return t;
    // Window 400, content 800 and track 400 give a height of 200; an offset of 200 out of an
    // overflow of 400 puts the top at trackTop + 100.
    t.height = std::min(std::max(windowHeight / contentHeight * trackHeight, minHeight), trackHeight);
    t.top = trackTop + (trackHeight - t.height) * std::clamp(scrollOffset / overflow, 0.0f, 1.0f);
    return t;
}

float snapAcrylic(float level) { return level > 0.0f && level < 0.15f ? 0.0f : level; }

std::string acrylicLabel(float level, const std::string& offText) {
    if (level < 0.01f) return offText;
    char buf[16];
    // Level 2 shows "50%".
    std::snprintf(buf, sizeof buf, "%.0f%%", static_cast<double>(level * 25.0f));
    return buf;
}

bool acrylicOn(float level) { return level > 0.001f; }

float clampOpacity(float opacity) { return std::clamp(opacity, 0.3f, 1.0f); }


}  // namespace quorvex::wizard_rules
