// The frame-time log's statistics block, with an injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "util/perf_log.h"
#include "test_support.h"

namespace quorvex {
namespace {

TEST(PerfLogFormat, PercentilesUseTheRoundedDownIndex) {
    std::vector<double> s;
    for (int i = 299; i >= 0; --i) s.push_back(i);  // unsorted on purpose
    EXPECT_EQ(PerfLog::formatSection("Zone", s),
              "  Zone                          min=      0  avg=    150  p95=    285  p99=    297  max=    299 us\n");

    std::vector<double> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(PerfLog::formatSection("Ten", ten),
              "  Ten                           min=      1  avg=      6  p95=     10  p99=     10  max=     10 us\n");

    std::vector<double> one{42.4};
    EXPECT_EQ(PerfLog::formatSection("One", one),
              "  One                           min=     42  avg=     42  p95=     42  p99=     42  max=     42 us\n");

    std::vector<double> none;
    EXPECT_EQ(PerfLog::formatSection("None", none), "");
}

TEST(PerfLogFormat, LongNamesWidenTheLine) {
    std::vector<double> s{5};
    const std::string name = "Render.AVeryLongSectionNameIndeed";  // 33 characters
    const std::string line = PerfLog::formatSection(name, s);
    EXPECT_EQ(line.rfind("  " + name + "  min=", 0), 0u) << line;
}

TEST(PerfLogFormat, FrameRateLine) {
    EXPECT_EQ(PerfLog::formatFps(16666.7), "  FPS: 60.0 (avg frame 16666.7 us = 16.67 ms)\n");
    EXPECT_EQ(PerfLog::formatFps(0.0), "  FPS: 0.0 (avg frame 0.0 us = 0.00 ms)\n");
}

class PerfLogFile : public ::testing::Test {
protected:
    test::TempDir dir;
    std::int64_t now = 1'000'000'000;
    PerfLog log;

    void SetUp() override {
        log.setClockForTesting([this] { return now; });
    }
    std::string file() const { return test::readFile(dir / "perf.log"); }
};

// "YYYY-MM-DD HH:MM:SS" followed by rest, the whole line.
std::regex stampedLine(const std::string& rest) { return std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)" + rest); }

// Lines of text, each ended by a line feed; fails on a blank line or a
// missing last line feed.
std::vector<std::string> wholeLines(const std::string& text) {
    std::vector<std::string> lines;
    EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        EXPECT_FALSE(lines.back().empty()) << "a blank line in\n" << text;
        start = end + 1;
    }
    return lines;
}

TEST_F(PerfLogFile, BlockEveryIntervalWithSortedSectionsAndFps) {
    ASSERT_TRUE(log.init((dir / "perf.log").string(), 3));
    const std::vector<std::string> started = wholeLines(file());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(std::regex_match(started[0], stampedLine(" ========== PerfLog started ==========")))
        << started[0];

    for (int frame = 0; frame < 3; ++frame) {
        log.beginFrame();
        const std::int64_t zoneStart = now;
        now += 2'000'000;  // 2 ms of "Zeta"
        log.record("Zeta", zoneStart);
        const std::int64_t alphaStart = now;
        now += 500'000;  // 0.5 ms of "Alpha"
        log.record("Alpha", alphaStart);
        now += 1'500'000;
        log.endFrame();  // 4 ms per frame
    }
    EXPECT_EQ(log.frameCount(), 0);

    // One line per entry, each with the block's time: the header, the
    // sections in name order, the frame rate.
    const std::string text = file();
    const std::vector<std::string> lines = wholeLines(text);
    ASSERT_EQ(lines.size(), 6u) << text;
    const char* const expected[] = {
        " --- 3 frames ---",
        "  Alpha                         min=    500  avg=    500  p95=    500  p99=    500  max=    500 us",
        "  FRAME_TOTAL                   min=   4000  avg=   4000  p95=   4000  p99=   4000  max=   4000 us",
        "  Zeta                          min=   2000  avg=   2000  p95=   2000  p99=   2000  max=   2000 us",
        "  FPS: 250\\.0 \\(avg frame 4000\\.0 us = 4\\.00 ms\\)",
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i + 1], stampedLine(expected[i]))) << lines[i + 1];
    }

    // Emptied sections are skipped in the next block; no frames, no FPS line.
    const std::int64_t start = now;
    now += 1000;
    log.record("Alpha", start);
    log.flush();
    const std::string second = file().substr(text.size());
    wholeLines(second);
    EXPECT_NE(second.find(" --- 0 frames ---"), std::string::npos) << second;
    EXPECT_NE(second.find("  Alpha "), std::string::npos);
    EXPECT_EQ(second.find("Zeta"), std::string::npos);
    EXPECT_EQ(second.find("FPS"), std::string::npos);
}

// An hour of animated frames writes a block every few seconds: the file is
// rolled over to perf.log.1 once it passes the limit and starts afresh, so
// the two files together never grow past about twice the limit, both private.
TEST_F(PerfLogFile, RollsOverAtItsSizeWhileRunning) {
    const std::uint64_t limit = 4096;
    ASSERT_TRUE(log.init((dir / "perf.log").string(), 1, limit));
    const std::string section = "Render.Effects.Background";
    std::uint64_t largest = 0;
    for (int frame = 0; frame < 2000; ++frame) {  // 2000 blocks of about 300 bytes
        log.beginFrame();
        const std::int64_t start = now;
        now += 1'000'000;
        log.record(section.c_str(), start);
        log.endFrame();
        largest = std::max<std::uint64_t>(largest, std::filesystem::file_size(dir / "perf.log"));
    }
    EXPECT_TRUE(log.isEnabled());
    EXPECT_LT(largest, limit + 1024) << "never much past the limit";
    ASSERT_TRUE(std::filesystem::exists(dir / "perf.log.1"));
    EXPECT_LT(std::filesystem::file_size(dir / "perf.log.1"), limit + 1024);
    EXPECT_GE(std::filesystem::file_size(dir / "perf.log.1"), limit) << "rolled over only once it was full";
    for (const char* name : {"perf.log", "perf.log.1"}) {
        const auto perms = std::filesystem::status(dir / name).permissions();
        EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
    // The fresh file holds whole stamped blocks from its first line on.
    const std::vector<std::string> lines = wholeLines(file());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.front(), stampedLine(" --- 1 frames ---"))) << lines.front();
}

// A file that an older run left above the limit is rolled over at start-up.
TEST_F(PerfLogFile, OversizedFileFromAnEarlierRunIsRolledOverAtStart) {
    test::writeFile(dir / "perf.log", std::string(8192, 'x') + "\n");
    test::writeFile(dir / "perf.log.1", "older\n");
    ASSERT_TRUE(log.init((dir / "perf.log").string(), 300, 4096));
    EXPECT_EQ(std::filesystem::file_size(dir / "perf.log.1"), 8193u) << "the big file, replacing the older one";
    const std::vector<std::string> lines = wholeLines(file());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], stampedLine(" ========== PerfLog started ==========")));

    // A small one is appended to.
    PerfLog again;
    ASSERT_TRUE(again.init((dir / "perf.log").string(), 300, 4096));
    EXPECT_EQ(wholeLines(file()).size(), 2u);
    EXPECT_EQ(std::filesystem::file_size(dir / "perf.log.1"), 8193u);
}

TEST_F(PerfLogFile, UnopenableFileDisablesRecording) {
    EXPECT_FALSE(log.init((dir / "missing" / "perf.log").string()));
    EXPECT_FALSE(log.isEnabled());
    log.beginFrame();
    log.record("Zone", now);
    log.endFrame();
    log.flush();
    EXPECT_EQ(log.frameCount(), 0);
}

}  // namespace
}  // namespace quorvex
