#pragma once
// The wallet's activity log: short, time-stamped lines about what the wallet
// did (syncs, sends, node maintenance), shown by the light-wallet views. One
// process-wide log; any thread may append, readers take copies.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::wallet {

class ActivityLog {
public:
    // Older lines fall off once this many are held.
    static constexpr std::size_t kMaxLines = 500;

    static ActivityLog& instance();

    // Tests keep their own; the program uses instance().
    ActivityLog() = default;
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    // Adds "HH:MM:SS  text" (local time) and counts the line.
    void append(const std::string& text);
    // Same, at a given local time.
    void appendAt(const std::tm& localTime, const std::string& text);

    // Copy of the held lines, oldest first.
    std::vector<std::string> lines() const;
    // Lines appended since the log was created, dropped ones included: a
    // reader compares it with its last value to see whether anything is new.
    std::uint64_t lineCounter() const;

    // The counter and the held lines read under one lock, so a reader that
    // picks the new lines by the counter never takes a line twice.
    struct Snapshot {
        std::uint64_t counter = 0;
        std::vector<std::string> lines;
    };
    Snapshot snapshot() const;

    // "HH:MM:SS  text".
    static std::string formatLine(const std::tm& localTime, const std::string& text);

private:
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    std::uint64_t counter_ = 0;
};

// A node, or a light-wallet server in front of one, still starting: the text
// holds (exact case) "-28", "Activating best chain", "warming up",
// "Loading block", "Verifying blocks" or "Rescanning".
bool classifyDaemonWarmup(std::string_view text);

}  // namespace quorvex::wallet
