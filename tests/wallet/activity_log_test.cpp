// The activity log: line format, the 500-line window and the running counter.
#include "wallet/activity_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::wallet {
namespace {

// Only the time fields are set; formatLine uses nothing else, as the expected lines show.
std::tm at(int h, int m, int s) {
    std::tm t{};
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

// The time comes first, then two spaces, then the text. Percent signs are copied as they are,
// never read as a format.
TEST(ActivityLog, LineFormat) {
    struct Case {
        std::tm time;
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {at(0, 0, 0), "Synced", "00:00:00  Synced"},
        {at(9, 5, 7), "Sent 1 QRVX", "09:05:07  Sent 1 QRVX"},
        {at(23, 59, 59), "", "23:59:59  "},
        {at(12, 0, 1), "100% %s %d", "12:00:01  100% %s %d"},  // never a format
    };
    for (const auto& c : cases) EXPECT_EQ(ActivityLog::formatLine(c.time, c.text), c.expected);
}

TEST(ActivityLog, KeepsTheNewest500AndCountsEveryLine) {
    ActivityLog log;
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(log.lineCounter(), 0u);
    for (int i = 0; i < 503; ++i) log.appendAt(at(1, 2, 3), "line " + std::to_string(i));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), ActivityLog::kMaxLines);
    EXPECT_EQ(lines.front(), "01:02:03  line 3");
    EXPECT_EQ(lines.back(), "01:02:03  line 502");
    EXPECT_EQ(log.lineCounter(), 503u);
    const ActivityLog::Snapshot snapshot = log.snapshot();
    EXPECT_EQ(snapshot.counter, 503u);
    EXPECT_EQ(snapshot.lines, lines);
}

TEST(ActivityLog, AppendStampsTheLocalTime) {
    ActivityLog log;
    log.append("Rescan started");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d  Rescan started)"))) << lines[0];
}

// Matching is case-sensitive and looks anywhere in the text: "x-280y" counts for its "-28", while
// lower-case phrases and "-2 8" do not.
TEST(ActivityLog, WarmupPhrases) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"error code: -28", true},
        {"x-280y", true},
        {"Activating best chain...", true},
        {"Node is warming up", true},
        {"Loading block index...", true},
        {"Verifying blocks...", true},
        {"Rescanning...", true},
        {"loading block index", false},
        {"rescanning...", false},
        {"Warming up", false},
        {"-2 8", false},
        {"", false},
    };
    for (const auto& [text, warming] : cases) EXPECT_EQ(classifyDaemonWarmup(text), warming) << text;
}

// instance always returns the same log. 800 appends spread over four threads must each be counted
// once, and the window still holds exactly 500 lines.
TEST(ActivityLog, ProcessWideLogTakesAppendsFromManyThreads) {
    ActivityLog& log = ActivityLog::instance();
    EXPECT_EQ(&log, &ActivityLog::instance());
    const auto before = log.lineCounter();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log] {
            for (int i = 0; i < 200; ++i) log.append("x");
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(log.lineCounter(), before + 800);
    EXPECT_EQ(log.lines().size(), ActivityLog::kMaxLines);
}

}  // namespace
}  // namespace quorvex::wallet
