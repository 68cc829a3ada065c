#pragma once
// The settings page's small decisions: where the tab pills go, and how the
// Appearance tab's sliders and combo rows turn input into values and sizes.
// Pure functions.
#include <string>
#include <vector>

namespace quorvex::ui::settings_rules {

// One pill's place, relative to the bar's top-left corner.
struct PillPlace {
    float x = 0.0f;
    float y = 0.0f;
};

struct PillBar {
    std::vector<PillPlace> places;
    int rows = 0;
    // From the bar's top to the bottom of the last row.
    float height = 0.0f;
};

// Pills of the given widths left to right, gap apart; a pill that would cross
// availWidth starts a new row (a pill wider than the bar still gets a row of
// its own).
PillBar layoutPills(const std::vector<float>& widths, float pillHeight, float availWidth, float gap);

// The text-scale slider's value: steps of 0.05 within 1.0..1.5.
float snapFontScale(float value);
// The blur slider's value: within 0..1.25, a value above 0 and below 0.05
// becomes 0 (off).
float snapBlur(float value);
// What a slider shows: offText below 0.01 when offText is given, else the
// value as a whole percentage of full ("42%").
std::string sliderText(float value, float full, const char* offText);

// Card 1's combo rows: two columns from an inner width of 460 dp, and no
// column narrower than 160 pixels.
struct ComboColumns {
    int count = 1;
    float width = 0.0f;
};
ComboColumns comboColumns(float innerWidth, float gap, float dp);
// The refresh button beside the Theme list, whatever width a theme names:
// its label's width when the theme names none above 0, and at most a third
// of the list's column, so the list keeps the rest.
float refreshButtonWidth(float wanted, float labelWidth, float columnWidth);

}  // namespace quorvex::ui::settings_rules
