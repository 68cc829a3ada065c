/*
 * Tests the process-wide logger: timestamp formatting, folding each message onto one file line,
 * the 4095-byte cut, rollover of an oversized file to a .1 copy on init, and the file's 0600 mode.
 * The sink and listeners receive each message as it was logged, line ends intact, while the file
 * gets the timestamped one-line form. LoggerFixture gives each test a file in its own temporary
 * directory. Log calls made from inside a sink or listener are dropped rather than deadlocking.
 */
#include "test_support.h"
#include "util/logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>

using namespace quorvex;
using quorvex::test::TempDir;
namespace fs = std::filesystem;

namespace {
// The logger is process-wide; each test points it at its own file.
struct LoggerFixture : ::testing::Test {
    TempDir tmp;
    util::Logger& log = util::Logger::instance();
    fs::path file = tmp / "quorvex-debug.log";
    // The sink is cleared first so no lambda that captured this test's locals is called after they
    // are gone. Re-init then moves the singleton off this test's file onto another one in the same
    // directory.
    void TearDown() override {
        log.setSink({});
        log.init((tmp / "closed.log").string());
    }
};
} // namespace

TEST(LoggerFormat, TimestampHasThreeDigitMillis) {
    // Only the milliseconds are pinned: 8 prints as .008. substr(20) skips the 20 characters of
    // "YYYY-MM-DD HH:MM:SS.", leaving 999.
    std::string t = util::Logger::timestamp(1700000000, 8);
    EXPECT_TRUE(std::regex_match(t, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.008)"))) << t;
    EXPECT_EQ(util::Logger::timestamp(1700000000, 999).substr(20), "999");
}

TEST_F(LoggerFixture, LineFormatFileAndSink) {
    std::vector<std::string> seen;
    ASSERT_TRUE(log.init(file.string()));
    log.setSink([&](const std::string& m) { seen.push_back(m); });
    // The sink receives "abc\n" unchanged, while the file line for it carries no trailing empty
    // line.
    log.log("abc\n");
    log.log("[INFO] %s=%d", "height", 42);

    std::string content = quorvex::test::readFile(file);
    // One entry, one line: the message's own line end does not add an empty one.
    std::regex line(R"(=== Logger initialized ===\n\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \| abc\n)"
                    R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \| \[INFO\] height=42\n)");
    EXPECT_TRUE(std::regex_match(content, line)) << content;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "abc\n");
    EXPECT_EQ(seen[1], "[INFO] height=42");

    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LoggerFormat, EveryEntryIsOneLine) {
    struct Case {
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"ends in a line feed\n", "ends in a line feed"},
        {"ends in two\n\n", "ends in two"},
        {"windows ending\r\n", "windows ending"},
        {"first\nsecond\n", "first\\nsecond"},
        {"first\r\nsecond", "first\\nsecond"},
        {"\n", ""},
        {"", ""},
    };
    // Trailing CR and LF are removed, and each inner LF or CRLF becomes the two characters
    // backslash and n. For example, "first\r\nsecond" becomes first\nsecond as literal text, and a
    // lone "\n" becomes empty.
    for (const Case& c : cases) EXPECT_EQ(util::Logger::oneLine(c.message), c.line) << c.message;
}

TEST_F(LoggerFixture, TheFileHoldsOneLinePerEntry) {
    ASSERT_TRUE(log.init(file.string()));
    log.log("[App] Wallet encrypted (deferred)\n");
    log.log("[ERROR] %s", "quorvexd binary not found.\n\nPlace it beside the wallet.");
    log.log("[INFO] no line end");
    const std::string content = quorvex::test::readFile(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits on '\n'. start reaches content.size() only when the last character is a newline,
    // which the next check relies on.
    for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(start, content.size()) << "the file ends with a whole line";
    // Four lines: the header plus one per entry. The ERROR message's inner blank line is escaped,
    // not split into extra lines.
    ASSERT_EQ(lines.size(), 4u) << content;
    EXPECT_EQ(lines[0], "=== Logger initialized ===");
    const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \| (.*))");
    const char* expected[] = {"[App] Wallet encrypted (deferred)",
                              "[ERROR] quorvexd binary not found.\\n\\nPlace it beside the wallet.",
                              "[INFO] no line end"};
    for (int i = 0; i < 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i + 1], m, stamp)) << lines[i + 1];
        EXPECT_EQ(m[1].str(), expected[i]);
    }
}

TEST_F(LoggerFixture, LongMessageIsCutTo4095Bytes) {
    ASSERT_TRUE(log.init(file.string()));
    std::string captured;
    log.setSink([&](const std::string& m) { captured = m; });
    std::string big(5000, 'x');
    log.log("%s", big.c_str());
    // The 5000 x's are cut to 4095 bytes, and the sink sees the cut message too.
    EXPECT_EQ(captured.size(), 4095u);
}

TEST_F(LoggerFixture, RolloverOnlyAboveTenMiB) {
    struct Case {
        std::uint64_t size;
        bool rolled;
    } cases[] = {{util::Logger::kRolloverBytes, false}, {util::Logger::kRolloverBytes + 1, true}};
    for (const auto& c : cases) {
        // Removed first so resize_file grows a fresh empty file to the case's size.
        fs::remove(file);
        quorvex::test::writeFile(file.string() + ".1", "older");
        quorvex::test::writeFile(file, "");
        fs::resize_file(file, c.size);
        ASSERT_TRUE(log.init(file.string()));
        if (c.rolled) {
            // Rolling replaces the old .1, so its size is now the rolled file's, and the new file
            // holds only the header. Without a roll, "older" survives and the header is appended,
            // so the file grows.
            EXPECT_EQ(fs::file_size(file.string() + ".1"), c.size);
            EXPECT_EQ(quorvex::test::readFile(file), "=== Logger initialized ===\n");
        } else {
            EXPECT_EQ(quorvex::test::readFile(file.string() + ".1"), "older");
            EXPECT_GT(fs::file_size(file), c.size);
        }
    }
}

TEST_F(LoggerFixture, FailedInitStillFeedsSink) {
    // A folder in place of the file: the open fails even for root.
    fs::create_directories(file);
    // init reports failure, yet messages still reach the sink.
    EXPECT_FALSE(log.init(file.string()));
    std::string captured;
    log.setSink([&](const std::string& m) { captured = m; });
    log.log("still here");
    EXPECT_EQ(captured, "still here");
}

TEST_F(LoggerFixture, SinkThatLogsDoesNotDeadlock) {
    ASSERT_TRUE(log.init(file.string()));
    int calls = 0;
    log.setSink([&](const std::string&) {
        ++calls;
        // The nested log call is dropped: the sink runs once and its text never reaches the file.
        util::Logger::instance().log("from inside the sink");
    });
    log.log("outer");
    EXPECT_EQ(calls, 1);
    std::string content = quorvex::test::readFile(file);
    EXPECT_NE(content.find("| outer"), std::string::npos);
    EXPECT_EQ(content.find("from inside the sink"), std::string::npos);
}

TEST_F(LoggerFixture, ListenersHearEveryMessageBesideTheSink) {
    ASSERT_TRUE(log.init(file.string()));
    std::vector<std::string> sink, first, second;
    log.setSink([&](const std::string& m) { sink.push_back(m); });
    // addListener returns an id for removeListener. Removing an id already gone does nothing, and
    // setSink({}) clears the sink but not the listeners.
    const int a = log.addListener([&](const std::string& m) { first.push_back(m); });
    const int b = log.addListener([&](const std::string& m) {
        second.push_back(m);
        util::Logger::instance().log("from inside a listener");  // kept off the log, no deadlock
    });
    log.log("one\n");
    log.setSink({});  // the listeners stay
    log.log("two");
    log.removeListener(a);
    log.removeListener(a);  // unknown by now: nothing happens
    log.log("three");
    log.removeListener(b);
    log.log("four");
    EXPECT_EQ(sink, (std::vector<std::string>{"one\n"}));
    EXPECT_EQ(first, (std::vector<std::string>{"one\n", "two"}));
    EXPECT_EQ(second, (std::vector<std::string>{"one\n", "two", "three"}));
    EXPECT_EQ(quorvex::test::readFile(file).find("from inside a listener"), std::string::npos);
}
