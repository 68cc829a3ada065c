// Common main for the test programs: makes sure the scratch HOME exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

// Set by the test launcher when this program cannot get what it needs to run
// without colliding with the rest of the machine (its own network).
class SkipEverything : public ::testing::Environment {
public:
    explicit SkipEverything(std::string reason) : reason_(std::move(reason)) {}
    void SetUp() override {
        // The marker CTest looks for: the run counts as skipped, not passed.
        std::printf("[  SKIPPED ] %s\n", reason_.c_str());
        GTEST_SKIP() << reason_;
    }

private:
    std::string reason_;
};

} // namespace

int main(int argc, char** argv) {
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
        const char* v = std::getenv(var);
        std::error_code ec;
        if (v && *v) std::filesystem::create_directories(v, ec);
    }
    // Nothing a test runs may wait for a person at a dialog.
    setenv("QUORVEX_NO_DIALOGS", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* skip = std::getenv("QUORVEX_TEST_SKIP"); skip && *skip)
        ::testing::AddGlobalTestEnvironment(new SkipEverything(skip));
    return RUN_ALL_TESTS();
}
