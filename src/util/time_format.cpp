/*
 * Turns Unix times into local date and time texts and short relative texts, and also shortens and
 * searches byte strings. formatDateTime and formatTime pick a strftime pattern from the
 * process-wide 12-hour flag and pass it, with a stack buffer, to formatLocal. formatTimeAgoShort
 * gets its unit and count from relativeTime and prints them with snprintf.
 */
#include "util/time_format.h"

#include <atomic>
#include <cctype>
#include <cstdio>

namespace quorvex::util {

namespace {

// Read on every format call; relaxed order is enough because the flag guards no other data.
std::atomic<bool> gUse12Hour{false};

// strftime returns 0 both when the result does not fit in size and when it is empty, and the
// caller gets an empty text in either case.
std::string formatLocal(std::time_t t, const char* format, char* buf, std::size_t size) {
    if (t <= 0) return {};
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    std::size_t n = std::strftime(buf, size, format, &local);
    if (n == 0) return {};
    return std::string(buf, n);
}

} // namespace

// Example: t=1000 and now=4700 give d=3700, which is past 3600 but under 86400, so the result is
// Hours with count 1. A t after now gives a negative d, which takes the first branch with count
// clamped to 0.
RelativeUnit relativeTime(std::time_t t, std::time_t now, long long& count) {
    long long d = static_cast<long long>(now) - static_cast<long long>(t);
    long long base = d > 0 ? d : 0;
    if (d < 60) {
        count = base;
        return RelativeUnit::Seconds;
    }
    if (d < 3600) {
        count = base / 60;
        return RelativeUnit::Minutes;
    }
    if (d < 86400) {
        count = base / 3600;
        return RelativeUnit::Hours;
    }
    count = base / 86400;
    return RelativeUnit::Days;
}

void setUse12HourClock(bool use12) { gUse12Hour.store(use12, std::memory_order_relaxed); }
bool getUse12HourClock() { return gUse12Hour.load(std::memory_order_relaxed); }

std::string formatDateTime(std::time_t t, bool withSeconds) {
    char buf[40];
    const char* format = getUse12HourClock()
                             ? (withSeconds ? "%Y-%m-%d %I:%M:%S %p" : "%Y-%m-%d %I:%M %p")
                             : (withSeconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M");
    return formatLocal(t, format, buf, sizeof(buf));
}

std::string formatTime(std::time_t t, bool withSeconds) {
    char buf[24];
    const char* format = getUse12HourClock() ? (withSeconds ? "%I:%M:%S %p" : "%I:%M %p")
                                             : (withSeconds ? "%H:%M:%S" : "%H:%M");
    return formatLocal(t, format, buf, sizeof(buf));
}

// Reads the wall clock once per call; pass now to format many rows against one instant.
std::string formatTimeAgoShort(std::time_t t) { return formatTimeAgoShort(t, std::time(nullptr)); }

std::string formatTimeAgoShort(std::time_t t, std::time_t now) {
    if (t <= 0) return {};
    long long count = 0;
    // The starting value covers a unit that matches no case, so snprintf never receives a null
    // format.
    const char* format = "%llds ago";
    switch (relativeTime(t, now, count)) {
    case RelativeUnit::Seconds: format = "%llds ago"; break;
    case RelativeUnit::Minutes: format = "%lldm ago"; break;
    case RelativeUnit::Hours: format = "%lldh ago"; break;
    case RelativeUnit::Days: format = "%lldd ago"; break;
    }
    char buf[32];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Every format is one of the four literals above, each taking one long long, so the
    // non-literal warning is silenced only around this call.
    int n = std::snprintf(buf, sizeof(buf), format, count);
#pragma GCC diagnostic pop
    if (n < 0) return {};
    return buf;
}

std::string truncateMiddle(const std::string& text, int maxLen) {
    if (maxLen > 3 && static_cast<std::size_t>(maxLen) < text.size()) {
        // Example: maxLen 10 and a 20-byte text give n=3, so the result is 3 + 3 + 3 = 9 bytes. An
        // odd maxLen - 3 rounds down, so the result can be one byte under maxLen. Cuts are by byte
        // and may split a multi-byte character.
        std::size_t n = static_cast<std::size_t>(maxLen - 3) / 2;
        return text.substr(0, n) + "..." + text.substr(text.size() - n);
    }
    return text;
}

std::string truncateHeadTail(const std::string& text, int head, int tail) {
    // Negative counts keep nothing of their end rather than reading out of range.
    std::size_t h = head > 0 ? static_cast<std::size_t>(head) : 0;
    std::size_t tl = tail > 0 ? static_cast<std::size_t>(tail) : 0;
    // The text must be strictly longer than the result: with head 4 and tail 4, an 11-byte text
    // stays whole, and a 12-byte text becomes 4 + 3 + 4 = 11 bytes.
    if (h + tl + 3 < text.size()) return text.substr(0, h) + "..." + text.substr(text.size() - tl);
    return text;
}

bool containsIgnoreCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    if (haystack.size() < needle.size()) return false;
    // ASCII folding by hand: std::tolower goes through the locale per byte,
    // which a search over every transaction row each frame cannot afford.
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const char first = fold(needle[0]);
    const std::size_t last = haystack.size() - needle.size();
    for (std::size_t start = 0; start <= last; ++start) {
        // The folded first byte is compared before the inner loop, so most start positions cost
        // one comparison.
        if (fold(haystack[start]) != first) continue;
        std::size_t i = 1;
        while (i < needle.size() && fold(haystack[start + i]) == fold(needle[i])) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

} // namespace quorvex::util
