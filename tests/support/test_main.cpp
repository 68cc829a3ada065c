// Common main for the test programs: makes sure the scratch HOME exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
        const char* v = std::getenv(var);
        std::error_code ec;
        if (v && *v) std::filesystem::create_directories(v, ec);
    }
    // Nothing a test runs may wait for a person at a dialog.
    setenv("QUORVEX_NO_DIALOGS", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
