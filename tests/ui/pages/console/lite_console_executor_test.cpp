// The light-wallet console executor against a stand-in controller: lines
// handed over, results taken, activity lines forwarded, help and status.
#include "ui/pages/console/lite_console_executor.h"

#include "ui/pages/console/console_commands.h"
#include "ui/theme/color_scheme.h"
#include "wallet/activity_log.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::ui {
namespace {

// A controller that runs one command at a time and finishes it when the
// test says so.
struct FakeController {
    // FakeSource reports these fields as they stand, so a test moves the executor between states
    // by flipping them directly.
    bool exists = true;
    bool connected = true;
    bool opening = false;
    bool running = false;
    std::vector<std::string> started;
    // Set by finish and cleared by takeConsoleResult, so at most one result waits at a time.
    std::optional<wallet::LiteConsoleResult> result;
    LiteSyncFacts facts;
    wallet::ActivityLog log;

    // Pairs the output with the last started line, or with an empty command if nothing started,
    // and marks the controller idle again.
    void finish(std::string output, bool ok) {
        result = wallet::LiteConsoleResult{started.empty() ? "" : started.back(), std::move(output), ok};
        running = false;
    }
};

// Every answer comes from the shared controller, so a test changes behaviour by editing controller
// fields rather than the source.
class FakeSource final : public LiteConsoleSource {
public:
    explicit FakeSource(FakeController& c) : c_(c) {}
    bool hasController() const override { return c_.exists; }
    bool connected() const override { return c_.connected; }
    bool consoleCommandRunning() const override { return c_.running; }
    bool openAttemptRunning() const override { return c_.opening; }
    bool runConsoleCommand(std::string line) override {
        // Refuses a second command while one runs, and any line made only of spaces and tabs;
        // either refusal leaves started unchanged.
        if (c_.running || line.find_first_not_of(" \t") == std::string::npos) return false;
        c_.running = true;
        c_.started.push_back(std::move(line));
        return true;
    }
    bool takeConsoleResult(wallet::LiteConsoleResult& out) override {
        if (!c_.result) return false;
        // Moves the result out and resets the optional, so a second take returns false until
        // finish runs again.
        out = std::move(*c_.result);
        c_.result.reset();
        return true;
    }
    LiteSyncFacts syncFacts() const override { return c_.facts; }
    wallet::ActivityLog& activityLog() override { return c_.log; }

private:
    FakeController& c_;
};

class LiteExecutor : public ::testing::Test {
protected:
    FakeController controller;
    // Declared after controller, so the reference given to FakeSource points at an already
    // constructed object and exec is destroyed before it.
    LiteConsoleExecutor exec{std::make_unique<FakeSource>(controller)};

    // Collects everything one drainOutput call emits, in order, so tests can compare both text and
    // channel.
    std::vector<std::pair<std::string, ConsoleChannel>> drain() {
        std::vector<std::pair<std::string, ConsoleChannel>> out;
        exec.drainOutput([&](const std::string& text, ConsoleChannel channel) { out.emplace_back(text, channel); });
        return out;
    }
};

TEST_F(LiteExecutor, SubmitAndResults) {
    EXPECT_FALSE(exec.isFullNode());
    EXPECT_EQ(exec.commandCatalog(), liteCommandCatalog());
    EXPECT_TRUE(exec.isConnected());

    exec.submit("balance");
    EXPECT_TRUE(exec.isBusy());
    // A second line while one runs is dropped without a word.
    exec.submit("height");
    EXPECT_EQ(controller.started, (std::vector<std::string>{"balance"}));
    // Seeded values show that a failed poll writes nothing into the out-parameters.
    std::string text = "untouched";
    bool isError = true;
    EXPECT_FALSE(exec.pollResult(text, isError));
    EXPECT_EQ(text, "untouched");

    struct Case {
        const char* name;
        std::string output;
        bool ok;
        std::string text;
        bool isError;
    };
    // Empty output comes back as the placeholder text, while ok alone decides the error flag: the
    // failed silently row gives (no output) with isError true.
    const Case cases[] = {
        {"reply", "{\"zbalance\": 5}", true, "{\"zbalance\": 5}", false},
        {"no output", "", true, "(no output)", false},
        {"failed with output", "insufficient funds", false, "insufficient funds", true},
        {"failed silently", "", false, "(no output)", true},
    };
    for (const Case& c : cases) {
        // finish does not check running, so every case produces one fresh result even after the
        // first command has completed.
        controller.finish(c.output, c.ok);
        ASSERT_TRUE(exec.pollResult(text, isError)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(isError, c.isError) << c.name;
        // A second poll right after shows that each result is handed out only once.
        EXPECT_FALSE(exec.pollResult(text, isError)) << c.name;
    }
    EXPECT_FALSE(exec.isBusy());
    // Nothing runs now, yet a blank line is still refused: started keeps its single entry.
    exec.submit("   ");
    EXPECT_EQ(controller.started.size(), 1u);
}

TEST_F(LiteExecutor, WithoutAController) {
    // With no controller the executor neither forwards lines nor reads a result, even one planted
    // directly on the controller below.
    controller.exists = false;
    controller.facts.lastError = "server unreachable";
    exec.submit("balance");
    EXPECT_TRUE(controller.started.empty());
    EXPECT_FALSE(exec.isConnected());
    EXPECT_FALSE(exec.isBusy());
    controller.result = wallet::LiteConsoleResult{"x", "y", true};
    std::string text;
    bool isError = false;
    EXPECT_FALSE(exec.pollResult(text, isError));

    const ColorScheme& scheme = GetColorScheme();
    const ConsoleStatusLine status = exec.status();
    EXPECT_EQ(status.text, "No backend");
    EXPECT_EQ(status.colour, scheme.error);
    const std::vector<ConsoleStatusLine> details = exec.statusDetails();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].text, "Last error: server unreachable");
    EXPECT_EQ(details[0].colour, scheme.error);
}

TEST_F(LiteExecutor, StatusAndSyncLine) {
    const ColorScheme& scheme = GetColorScheme();
    struct Case {
        const char* name;
        bool exists, connected, opening;
        const char* text;
        ImU32 colour;
        bool pulse;
    };
    const Case states[] = {
        {"none", false, true, true, "No backend", scheme.error, false},
        {"connected", true, true, true, "Connected", scheme.success, false},
        {"opening", true, false, true, "Connecting", scheme.warning, true},
        {"closed", true, false, false, "Not connected", scheme.error, false},
    };
    for (const Case& c : states) {
        // connected is passed as exists && connected, so the none row checks that a missing
        // backend wins over flags saying connected and opening.
        const ConsoleStatusLine line = liteConsoleStatus(c.exists, c.exists && c.connected, c.opening, scheme);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.colour, c.colour) << c.name;
        EXPECT_EQ(line.pulse, c.pulse) << c.name;
    }

    struct Sync {
        bool connected;
        LiteSyncFacts facts;
        std::vector<std::string> lines;
    };
    // The percentage follows the fraction in the third place, held to 0..100: 0.3 gives 30.0%, 1.7
    // gives 100.0% and -0.5 gives 0.0%. When the fourth-place flag is false and the executor is
    // connected, Synced shows the height and ignores the stale error. When disconnected, only a
    // non-empty last error shows, and otherwise there are no lines.
    const Sync syncs[] = {
        {true, {120, 400, 0.3, true, ""}, {"Syncing 30.0%  (block 120 / 400)"}},
        {true, {400, 400, 1.7, true, ""}, {"Syncing 100.0%  (block 400 / 400)"}},
        {true, {0, 400, -0.5, true, ""}, {"Syncing 0.0%  (block 0 / 400)"}},
        {true, {512, 512, 1.0, false, "old error"}, {"Synced  (block 512)"}},
        {false, {512, 512, 1.0, false, "timed out"}, {"Last error: timed out"}},
        {false, {0, 0, 0.0, false, ""}, {}},
    };
    for (const Sync& s : syncs) {
        std::vector<std::string> got;
        for (const ConsoleStatusLine& line : liteConsoleStatusDetails(s.connected, s.facts, scheme)) got.push_back(line.text);
        EXPECT_EQ(got, s.lines);
    }
}

TEST_F(LiteExecutor, FiltersHelpAndActivityLines) {
    // The defaults of the light wallet: daemon output and the RPC trace are off, only errors are
    // shown, and app output is on.
    const ConsoleOutputFilters filters = exec.outputFilters();
    EXPECT_FALSE(filters.daemonOutput);
    EXPECT_TRUE(filters.errorsOnly);
    EXPECT_FALSE(filters.rpcTrace);
    EXPECT_TRUE(filters.appOutput);

    std::vector<std::pair<std::string, ConsoleChannel>> help;
    exec.printHelp([&](const std::string& text, ConsoleChannel channel) { help.emplace_back(text, channel); });
    // The help text is fixed: nine lines, with headings on the Info channel and command lists on
    // Plain.
    ASSERT_EQ(help.size(), 9u);
    EXPECT_EQ(help[0], std::make_pair(std::string("Available commands:"), ConsoleChannel::Info));
    EXPECT_EQ(help[3].first, "Any other input runs as a lite-wallet console command.");
    EXPECT_EQ(help[6], std::make_pair(std::string("  send  shield  new  seed  import  timport  export"),
                                      ConsoleChannel::Plain));
    EXPECT_EQ(help[8], std::make_pair(std::string("Click commands above to insert them"), ConsoleChannel::Info));

    // Lines already retained show on the first drain, later ones once.
    std::tm at{};
    // Only the hour is set, which is why every forwarded line starts with 09:00:00.
    at.tm_hour = 9;
    controller.log.appendAt(at, "Lite: wallet ready");
    controller.log.appendAt(at, "Sync failed: server unreachable");
    const auto first = drain();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], std::make_pair(std::string("09:00:00  Lite: wallet ready"), ConsoleChannel::Success));
    // The channel comes from classifying the text, so the failure line lands on Error.
    EXPECT_EQ(first[1].second, ConsoleChannel::Error);
    EXPECT_TRUE(drain().empty());
    controller.log.appendAt(at, "Wallet ready via server 2");
    const auto next = drain();
    ASSERT_EQ(next.size(), 1u);
    // Only the new entry arrives on this drain, and its wording maps it to App.
    EXPECT_EQ(next[0].second, ConsoleChannel::App);
}

TEST(LiteLines, Classified) {
    struct Case {
        const char* line;
        ConsoleChannel channel;
    };
    const Case cases[] = {
        {"10:00:00  Lite: wallet ready", ConsoleChannel::Success},
        {"10:00:00  server: connected", ConsoleChannel::Success},
        {"10:00:00  Wallet ready via https://a", ConsoleChannel::App},
        {"10:00:00  backend: ready", ConsoleChannel::App},
        {"10:00:00  wallet opened with error", ConsoleChannel::Error},
        {"10:00:00  server unreachable", ConsoleChannel::Error},
        {"10:00:00  Ready to send", ConsoleChannel::Success},
    };
    // Each line includes the time prefix, so classification has to look past it; the table pairs
    // ready or connected wording with Success, the via-server and backend lines with App, and
    // error or unreachable wording with Error.
    for (const Case& c : cases) EXPECT_EQ(classifyLiteLine(c.line), c.channel) << c.line;
}

}  // namespace
}  // namespace quorvex::ui
