#pragma once
// Decisions of the first-run wizard: which card is active for a phase, the
// wheel scrolling and centring of the wizard window, the balancing of its two
// card columns and the small value rules of the Appearance step.
#include <string>

namespace quorvex::wizard_rules {

// 0 Appearance, 1 Bootstrap, 2 Encryption.
enum class Card : int { Appearance = 0, Bootstrap = 1, Encryption = 2 };
// The card painter's states.
enum class CardState : int { Upcoming = 0, Active = 1, Done = 2 };

// Phases 1..3 give 1, 5..7 give 2, every other value 0.
int stepIndex(int phase);
CardState cardState(Card card, int stepIndex);
// The wizard replaces the main window for every phase other than 0 and 8.
bool wizardShown(int phase);

struct ScrollFacts {
    float scrollOffset = 0.0f;
    float contentHeight = 0.0f;  // measured in the previous frame
    float windowHeight = 0.0f;
    float wheel = 0.0f;          // wheel units this frame, up positive
    float step = 60.0f;          // pixels per wheel unit (60u)
    bool appearing = false;
    bool popupOpen = false;
    bool hovered = false;
};
// The scroll offset after this frame's wheel, clamped to [0, overflow].
float nextScrollOffset(const ScrollFacts& f);
// Half the spare height when the content is known and shorter, else 0.
float centringOffset(float contentHeight, float windowHeight);
// min(window width - 40u, 920u).
float cardAreaWidth(float windowWidth, float u);

struct ColumnBottoms {
    float appearance = 0.0f;
    float encryption = 0.0f;
};
// L: bottom of the Appearance card; R: bottom of the Encryption card's
// content plus its inset. The shorter column is painted down to the longer,
// but a done Appearance card keeps its own height.
ColumnBottoms balanceColumns(float appearanceBottom, float encryptionBottom, bool appearanceActive);

// Scroll indicator thumb: height and top within the track.
struct Thumb {
    float top = 0.0f;
    float height = 0.0f;
};
Thumb scrollThumb(float trackTop, float trackHeight, float windowHeight, float contentHeight, float scrollOffset,
                  float overflow, float minHeight);

// Acrylic slider: values above 0 and below 0.15 snap to 0.
float snapAcrylic(float level);
// "Off" text below 0.01, else level x 25 with no decimals and a percent sign.
std::string acrylicLabel(float level, const std::string& offText);
bool acrylicOn(float level);  // level > 0.001, also acrylic_quality 1/0
float clampOpacity(float opacity);  // to [0.3, 1.0]

}  // namespace quorvex::wizard_rules
