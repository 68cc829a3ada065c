// Battery detection over fake /sys/class/power_supply trees.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/power.h"
#include "test_support.h"

namespace quorvex::platform {
namespace {

using Supply = std::map<std::string, std::string>;  // attribute -> content

// Each case is one fake supply tree: supplies gives folder names with the content of their
// attribute files, and onBattery is what isOnBattery must answer for that tree.
struct Case {
    const char* name;
    std::vector<std::pair<std::string, Supply>> supplies;
    bool onBattery;
};

// Read together, the cases require the following. A Mains or USB supply with online "1" means not
// on battery. A trailing newline is ignored. A Battery with scope Device, or present "0", does not
// count. Mains offline beside a Battery with status "Unknown" still means on battery.
TEST(Power, BatteryRules) {
    const Case cases[] = {
        {"no supplies", {}, false},
        {"desktop mains only", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, false},
        {"laptop on mains",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Charging"}}}},
         false},
        {"laptop unplugged",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}},
         true},
        {"unplugged, status not yet updated",
         {{"ADP1", {{"type", "Mains"}, {"online", "0\n"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Unknown"}}}},
         true},
        {"battery only, discharging", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging\n"}}}}, true},
        {"battery only, full", {{"BAT0", {{"type", "Battery"}, {"status", "Full"}}}}, false},
        {"USB-C charger online",
         {{"ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}}},
          {"AC", {{"type", "Mains"}, {"online", "0"}}},
          {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}},
         false},
        {"only a mouse battery",
         {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}}}},
         false},
        {"desktop with an offline USB port and a mouse",
         {{"usb0", {{"type", "USB"}, {"online", "0"}}},
          {"hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}}}},
         false},
        {"battery slot empty",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT1", {{"type", "Battery"}, {"present", "0"}}}},
         false},
        {"unreadable entries", {{"junk", {}}}, false},
    };
    for (const Case& c : cases) {
        // The trace names the failing case, since all cases share one test.
        SCOPED_TRACE(c.name);
        // Each case gets a fresh directory, so supplies from an earlier case cannot change the
        // answer for a later one.
        test::TempDir dir;
        for (const auto& [supply, attributes] : c.supplies) {
            // The folder is made even when it has no attributes, so the "junk" case yields an
            // empty supply folder that must be skipped.
            std::filesystem::create_directories(dir.path() / supply);
            for (const auto& [attribute, content] : attributes) test::writeFile(dir.path() / supply / attribute, content);
        }
        EXPECT_EQ(isOnBattery(dir.path()), c.onBattery);
    }
}

// A root that does not exist must read as mains power rather than fail.
TEST(Power, MissingFolderMeansNotOnBattery) {
    test::TempDir dir;
    EXPECT_FALSE(isOnBattery(dir.path() / "does-not-exist"));
}

} // namespace
} // namespace quorvex::platform
