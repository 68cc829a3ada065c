#pragma once
// A hash rate as text, for the home page and the mining page.
#include <string>

namespace quorvex::ui {

// Unit steps of 1000: "%.2f H/s", "KH/s", "MH/s", "GH/s", "TH/s".
std::string formatHashrate(double hashesPerSecond);

}  // namespace quorvex::ui
