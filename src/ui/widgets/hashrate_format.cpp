/*
 * Divides by 1000 until the value is under 1000 or reaches TH/s, then prints two decimals:
 * 1,234,567 gives "1.23 MH/s", and values below 1000 stay in H/s.
 */
#include "ui/widgets/hashrate_format.h"

#include <cstdio>

namespace quorvex::ui {

std::string formatHashrate(double hashesPerSecond) {
    static const char* const kUnits[] = {"H/s", "KH/s", "MH/s", "GH/s", "TH/s"};
    double v = hashesPerSecond;
    int unit = 0;
    while (v >= 1000.0 && unit < 4) {
        v /= 1000.0;
        ++unit;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f %s", v, kUnits[unit]);
    return buf;
}

}  // namespace quorvex::ui
