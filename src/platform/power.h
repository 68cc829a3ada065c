#pragma once
// Whether the machine runs on battery, from the kernel's power-supply class.
#include <filesystem>

namespace quorvex::platform {

// True only when a system battery is present and the machine draws from it:
// no mains/USB supply reports online and a battery reports "Discharging" or
// every external supply reports offline. Peripheral batteries (scope
// "Device", e.g. a wireless mouse) are ignored. No readable supply
// information means not on battery.
bool isOnBattery(const std::filesystem::path& supplyRoot = "/sys/class/power_supply");

} // namespace quorvex::platform
