// The translated relative time, over the foundation's unit rule.
#include "i18n/time_ago.h"

#include "i18n/i18n.h"
#include "util/time_format.h"

#include <cstdio>

namespace quorvex::util {

std::string formatTimeAgo(std::time_t t) { return formatTimeAgo(t, std::time(nullptr)); }

std::string formatTimeAgo(std::time_t t, std::time_t now) {
    if (t <= 0) return {};
    long long count = 0;
    const char* key = nullptr;
    // One of a unit has its own text ("1 minute ago"), where a language has one.
    switch (relativeTime(t, now, count)) {
    case RelativeUnit::Seconds: key = count == 1 ? "time_seconds_ago_one" : "time_seconds_ago"; break;
    case RelativeUnit::Minutes: key = count == 1 ? "time_minutes_ago_one" : "time_minutes_ago"; break;
    case RelativeUnit::Hours: key = count == 1 ? "time_hours_ago_one" : "time_hours_ago"; break;
    case RelativeUnit::Days: key = count == 1 ? "time_days_ago_one" : "time_days_ago"; break;
    }
    // The translation service keeps these texts to one integer conversion.
    const char* format = I18n::instance().translate(key);
    char buf[48];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(buf, sizeof(buf), format, static_cast<int>(count));
#pragma GCC diagnostic pop
    if (n < 0) return {};
    return buf;
}

} // namespace quorvex::util
