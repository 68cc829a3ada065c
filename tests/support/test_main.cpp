// Common main for the test programs: makes sure the scratch HOME exists.
#include <gtest/gtest.h>

#include <cctype>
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

// CTest runs each case as its own process, in parallel with the other cases
// of the same program. A case launched that way gets its own HOME below the
// program's, so no two running cases share a config folder (a node
// configuration created by one while another reads it).
void useOwnHomeForSingleCase(int argc, char** argv) {
    const char* home = std::getenv("HOME");
    if (!home || !*home || !std::getenv("QUORVEX_TEST_BIN_DIR")) return;
    const std::string prefix = "--gtest_filter=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(prefix, 0) != 0) continue;
        std::string name = arg.substr(prefix.size());
        for (char& c : name) {
            if (c == '/') c = '_';  // parameterised cases
            else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return;  // a pattern
        }
        if (name.empty() || name.front() == '.') return;
        const std::string own = std::string(home) + "/" + name;
        setenv("HOME", own.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (own + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (own + "/.cache").c_str(), 1);
        return;
    }
}

} // namespace

int main(int argc, char** argv) {
    useOwnHomeForSingleCase(argc, argv);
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
