#pragma once
// Frame-time log: how long each named part of a frame takes, written as a
// statistics block (min, mean, p95, p99, max in microseconds, then the frame
// rate) to perf.log every 300 frames; each line of a block starts with the
// block's time, and no line is blank. Recording happens on the main thread
// and costs one clock read and one append; init and flush take the mutex.
// The file stays small: past kRolloverBytes it is rolled over to perf.log.1
// (replacing the older one) and started afresh, at start-up and while the
// program runs, so an hour of animated frames never piles up.
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex {

class PerfLog {
public:
    static PerfLog& instance();

    PerfLog() = default;
    // Writes a last block when enabled and frames were counted.
    ~PerfLog();
    PerfLog(const PerfLog&) = delete;
    PerfLog& operator=(const PerfLog&) = delete;

    static constexpr int kFlushInterval = 300;
    static constexpr const char* kFrameTotal = "FRAME_TOTAL";
    static constexpr std::uint64_t kRolloverBytes = 1024 * 1024;

    // Opens the file for appending (rolled over first when it is above
    // rolloverBytes) and enables recording; false (recording stays off for
    // the run) when it cannot be opened.
    bool init(const std::string& path, int flushInterval = kFlushInterval,
              std::uint64_t rolloverBytes = kRolloverBytes);
    bool isEnabled() const { return enabled_; }

    void beginFrame();
    // Records the whole frame, counts it and writes a block every interval.
    void endFrame();
    // Appends (now - startNs) / 1000 microseconds to the section.
    void record(const char* name, std::int64_t startNs);
    // Writes one statistics block and empties the sections.
    void flush();

    // Monotonic time in nanoseconds (the test clock when one is set).
    std::int64_t now() const;
    void setClockForTesting(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    int frameCount() const { return frameCount_; }

    // One statistics line of a section; sorts the samples. Empty for none.
    static std::string formatSection(const std::string& name, std::vector<double>& samples);
    // The frame-rate line for a mean frame time in microseconds.
    static std::string formatFps(double meanFrameUs);
    // What starts every line of the file: the local time "%Y-%m-%d %H:%M:%S".
    static std::string linePrefix();

    // Times its scope into a section; the name must outlive it.
    class Zone {
    public:
        explicit Zone(const char* name) : name_(name), start_(PerfLog::instance().now()) {}
        ~Zone() { PerfLog::instance().record(name_, start_); }
        Zone(const Zone&) = delete;
        Zone& operator=(const Zone&) = delete;

    private:
        const char* name_;
        std::int64_t start_;
    };

private:
    void flushLocked();
    // Moves the file to path + ".1" and opens a fresh private one.
    bool openLocked(bool rollOver);

    std::mutex mutex_;
    std::ofstream file_;
    std::string path_;
    std::uint64_t rolloverBytes_ = kRolloverBytes;
    std::uint64_t fileBytes_ = 0;
    bool enabled_ = false;
    int flushInterval_ = kFlushInterval;
    int frameCount_ = 0;
    std::int64_t frameStart_ = 0;
    std::unordered_map<std::string, std::vector<double>> samples_;
    std::function<std::int64_t()> clock_;
};

}  // namespace quorvex
