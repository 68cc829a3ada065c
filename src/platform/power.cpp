/*
 * Scans each supply directory under the given root, reads its type, scope, present, status and
 * online attribute files, and combines four flags into one answer. For example, a battery with
 * status "Discharging" and no external supply gives true. A "Charging" battery with an AC supply
 * reporting online 0 also gives true, because an external supply reported. A "Full" battery with
 * no external supplies gives false.
 */
#include "platform/power.h"

#include <fstream>
#include <string>
#include <system_error>

namespace quorvex::platform {

namespace {

// First line of a sysfs attribute, without trailing white space; empty when
// the file cannot be read.
std::string readAttribute(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // getline already drops the '\n'. The loop removes CR, spaces and tabs that remain.
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

} // namespace

bool isOnBattery(const std::filesystem::path& supplyRoot) {
    std::error_code ec;
    std::filesystem::directory_iterator it(supplyRoot, ec);
    // A missing or unreadable root means not on battery.
    if (ec) return false;

    bool haveSystemBattery = false;
    bool batteryDischarging = false;
    bool externalOnline = false;
    bool externalReported = false;

    for (const auto& entry : it) {
        const std::filesystem::path dir = entry.path();
        const std::string type = readAttribute(dir / "type");
        if (type.empty()) continue;
        // Batteries of mice, keyboards and the like say nothing about the machine.
        if (readAttribute(dir / "scope") == "Device") continue;

        if (type == "Battery") {
            // Only an explicit "0" marks a battery absent. A missing "present" file reads as empty
            // and counts as present.
            if (readAttribute(dir / "present") == "0") continue;
            haveSystemBattery = true;
            if (readAttribute(dir / "status") == "Discharging") batteryDischarging = true;
        } else {
            const std::string online = readAttribute(dir / "online");
            // A supply without a readable online attribute does not count as having reported.
            if (online.empty()) continue;
            externalReported = true;
            if (online != "0") externalOnline = true;
        }
    }

    if (!haveSystemBattery || externalOnline) return false;
    return batteryDischarging || externalReported;
}

} // namespace quorvex::platform
