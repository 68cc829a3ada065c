// The frame-time log's statistics block, with an injected clock.
#include <gtest/gtest.h>

#include <cstdint>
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

TEST_F(PerfLogFile, BlockEveryIntervalWithSortedSectionsAndFps) {
    ASSERT_TRUE(log.init((dir / "perf.log").string(), 3));
    EXPECT_EQ(file(), "\n========== PerfLog started ==========\n");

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

    const std::string text = file();
    const std::regex header(R"(\n--- \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(3 frames\) ---\n)");
    EXPECT_TRUE(std::regex_search(text, header)) << text;
    const std::string body =
        "  Alpha                         min=    500  avg=    500  p95=    500  p99=    500  max=    500 us\n"
        "  FRAME_TOTAL                   min=   4000  avg=   4000  p95=   4000  p99=   4000  max=   4000 us\n"
        "  Zeta                          min=   2000  avg=   2000  p95=   2000  p99=   2000  max=   2000 us\n"
        "  FPS: 250.0 (avg frame 4000.0 us = 4.00 ms)\n";
    EXPECT_NE(text.find(body), std::string::npos) << text;

    // Emptied sections are skipped in the next block; no frames, no FPS line.
    const std::int64_t start = now;
    now += 1000;
    log.record("Alpha", start);
    log.flush();
    const std::string second = file().substr(text.size());
    EXPECT_NE(second.find("(0 frames)"), std::string::npos) << second;
    EXPECT_NE(second.find("  Alpha "), std::string::npos);
    EXPECT_EQ(second.find("Zeta"), std::string::npos);
    EXPECT_EQ(second.find("FPS"), std::string::npos);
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
