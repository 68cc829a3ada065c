#include "platform/message_box.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

using quorvex::test::ScopedEnv;

TEST(MessageBox, DialogsOnlyWithDisplayAndNotInTestsOrCi) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* noDialogs;
        const char* ci;
        bool allowed;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, false},
        {":0", nullptr, nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, nullptr, true},
        {":0", nullptr, "1", nullptr, false},
        {":0", nullptr, "0", nullptr, true},
        {":0", nullptr, nullptr, "true", false},
        {"", "", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        ScopedEnv d("DISPLAY", c.display), w("WAYLAND_DISPLAY", c.wayland), n("QUORVEX_NO_DIALOGS", c.noDialogs),
            ci("CI", c.ci);
        EXPECT_EQ(quorvex::platform::dialogsAllowed(), c.allowed)
            << (c.display ? c.display : "-") << " " << (c.noDialogs ? c.noDialogs : "-");
    }
}

TEST(MessageBox, FatalErrorReachesStandardErrorWithoutBlocking) {
    // The test environment forbids dialogs, so this must return at once.
    ::testing::internal::CaptureStderr();
    quorvex::platform::showFatalError("Corvalune", "Cannot create /x: denied. Check permissions / free space.");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Cannot create /x: denied. Check permissions / free space.\n");
}
