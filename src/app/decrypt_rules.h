#pragma once
// What the remove-encryption dialog shows while a run is under way: each
// step row's state and timer text, and where the moving segment of its bar
// lies. Pure functions; the dialog draws what they decide.
#include <cstdint>
#include <string>

namespace quorvex::decrypt_rules {

enum class RowState { Done, Current, Pending };

// Row (0..4) against the state's current step, clamped first.
RowState rowState(int currentStep, int row);

// Whole seconds from sinceNs to nowNs; 0 when the clock is behind.
int elapsedSeconds(std::int64_t nowNs, std::int64_t sinceNs);

// "Label... (42s)" under a minute, "Label... (1m 05s)" from then on.
std::string currentRowText(const char* label, int seconds);

// The bar's moving segment, already clipped to [x0, x0 + width]; visible is
// false when nothing of it lies on the bar.
struct Segment {
    float left = 0.0f;
    float right = 0.0f;
    bool visible = false;
};
Segment barSegment(float x0, float width, double time);

}  // namespace quorvex::decrypt_rules
