#pragma once
// What the screenshot sweep found reaching past the window's edges.
#include <string>
#include <vector>

namespace quorvex {

// "surface: window" for each window of a picture that reached past the
// window's edges, from the latest sweep (cleared when one starts).
std::vector<std::string>& sweepWindowsPastTheEdge();

}  // namespace quorvex
