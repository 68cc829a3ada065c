#pragma once
// Fitting a text into a width by setting it smaller. Pure: no ImGui, so the
// layout rules that place labels can use it too.
#include <functional>

namespace quorvex::ui {

// The largest size not above size at which a text fits into space, found by
// proportional steps and measured again at each size found: a font's widths
// are not exactly proportional to its size (advances are rounded per size).
// 0 when not even a 1-pixel text fits.
float FitTextSize(float size, float space, const std::function<float(float size)>& widthAt);

}  // namespace quorvex::ui
