#pragma once
// "5 minutes ago" in the current language. The texts are translated, so this
// lives with the translation service, above the foundation.
#include <ctime>
#include <string>

namespace quorvex::util {

// Empty for t <= 0; a future time reads as 0 seconds ago.
std::string formatTimeAgo(std::time_t t);
// The same against a given "now", for callers that already hold the time.
std::string formatTimeAgo(std::time_t t, std::time_t now);

} // namespace quorvex::util
