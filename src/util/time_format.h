#pragma once
// Date, time and relative-time texts for the pages, and the shortening of long
// identifiers. Everything here runs on the main thread, keeps no state but the
// clock-style flag, and gives an empty text for input it cannot format.
#include <ctime>
#include <string>
#include <string_view>

namespace quorvex::util {

// 12-hour clock style (false, the start value, is the 24-hour style).
void setUse12HourClock(bool use12);
bool getUse12HourClock();

// Local date and time / time of day; empty for t <= 0 or a failed conversion.
std::string formatDateTime(std::time_t t, bool withSeconds);
std::string formatTime(std::time_t t, bool withSeconds);

// Unit and count of the time from t to now (a future time is 0 seconds);
// the thresholds are 60, 3600 and 86400 seconds.
enum class RelativeUnit { Seconds, Minutes, Hours, Days };
RelativeUnit relativeTime(std::time_t t, std::time_t now, long long& count);

// "5m ago" in every language; the translated long form is formatTimeAgo in
// i18n/time_ago.h.
std::string formatTimeAgoShort(std::time_t t);
// The same against a given "now", for callers that already hold the time.
std::string formatTimeAgoShort(std::time_t t, std::time_t now);

// First and last (maxLen - 3) / 2 bytes around "..."; unchanged when maxLen <= 3
// or the text is not longer than maxLen.
std::string truncateMiddle(const std::string& text, int maxLen);
// First head and last tail bytes around "..."; unchanged unless that is shorter.
std::string truncateHeadTail(const std::string& text, int head, int tail);

// Byte-wise substring test with ASCII letters folded; an empty needle matches.
bool containsIgnoreCase(std::string_view haystack, std::string_view needle);

} // namespace quorvex::util
