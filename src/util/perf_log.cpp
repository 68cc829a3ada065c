/*
 * Collects per-section frame timings in microseconds and turns them into timestamped statistics
 * blocks that are appended to one log file. init sets the interval and size limit, then opens the
 * file, and enables recording only after the open succeeds; until then beginFrame, record and
 * endFrame do nothing. endFrame counts frames and calls flush every flushInterval_ frames.
 * flushLocked formats each section, writes the block, rolls the file over once fileBytes_ reaches
 * rolloverBytes_, and empties the samples.
 */
#include "util/perf_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "util/logger.h"
#include "util/private_file.h"

namespace quorvex {

PerfLog& PerfLog::instance() {
    static PerfLog log;
    return log;
}

// When recording is on and frames were counted since the last block, the static instance's
// destructor writes them as a final block, so even a short run leaves one.
PerfLog::~PerfLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled_ && frameCount_ > 0) flushLocked();
}

// record only uses the difference (now - startNs), so the injected test clock just has to advance
// consistently.
std::int64_t PerfLog::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool PerfLog::init(const std::string& path, int flushInterval, std::uint64_t rolloverBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Zero or negative arguments fall back to the defaults, so init(path, 0, 0) writes a block
    // every 300 frames and rolls the file over past 1 MiB.
    flushInterval_ = flushInterval > 0 ? flushInterval : kFlushInterval;
    rolloverBytes_ = rolloverBytes > 0 ? rolloverBytes : kRolloverBytes;
    path_ = path;
    std::error_code ec;
    // A missing file only sets ec and is then created. An existing file larger than the limit is
    // rolled over before the banner is written.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!openLocked(!ec && size > rolloverBytes_)) {
        QLOG("[PerfLog] Failed to open %s\n", path.c_str());
        return false;
    }
    QLOG("[PerfLog] Logging to %s (flush every %d frames)\n", path.c_str(), flushInterval_);
    const std::string started = linePrefix() + " ========== PerfLog started ==========\n";
    file_ << started;
    file_.flush();
    // openLocked set fileBytes_ from the file's size, so the banner's length is added to keep the
    // count equal to the file's size.
    fileBytes_ += started.size();
    enabled_ = true;
    return true;
}

bool PerfLog::openLocked(bool rollOver) {
    if (file_.is_open()) file_.close();
    file_.clear();
    if (rollOver) {
        std::error_code ec;
        // The rename replaces any earlier path.1. If the rename fails, the current file is deleted
        // instead, so the new file still starts empty.
        std::filesystem::rename(path_, path_ + ".1", ec);
        if (ec) std::filesystem::remove(path_, ec);  // a log is not worth keeping at any size
    }
    // Private like the other logs, also when an older run left it wider.
    if (util::makeFilePrivate(path_)) file_.open(path_, std::ios::out | std::ios::app);
    if (!file_.is_open()) return false;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    // When appending, the count starts at the existing size, so the next rollover happens when the
    // whole file reaches the limit.
    fileBytes_ = ec ? 0 : static_cast<std::uint64_t>(size);
    return true;
}

void PerfLog::beginFrame() {
    if (!enabled_) return;
    frameStart_ = now();
}

void PerfLog::record(const char* name, std::int64_t startNs) {
    if (!enabled_) return;
    // The first record of a name creates its section. The difference is in nanoseconds, so 2500000
    // ns is stored as 2500 us.
    samples_[name].push_back(static_cast<double>(now() - startNs) / 1000.0);
}

void PerfLog::endFrame() {
    if (!enabled_) return;
    record(kFrameTotal, frameStart_);
    // frameCount_ is reset only after flush because flushLocked writes it into the block's header
    // line.
    if (++frameCount_ >= flushInterval_) {
        flush();
        frameCount_ = 0;
    }
}

void PerfLog::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    flushLocked();
}

std::string PerfLog::formatSection(const std::string& name, std::vector<double>& s) {
    if (s.empty()) return {};
    std::sort(s.begin(), s.end());
    const std::size_t n = s.size();
    double sum = 0.0;
    for (double v : s) sum += v;
    // Percentiles index the sorted samples by truncating, capped at the last sample. With 10
    // samples, 9.5 and 9.9 both truncate to 9, so p95 and p99 both show the maximum.
    const std::size_t i95 = std::min(n - 1, static_cast<std::size_t>(0.95 * static_cast<double>(n)));
    const std::size_t i99 = std::min(n - 1, static_cast<std::size_t>(0.99 * static_cast<double>(n)));
    char line[256];
    std::snprintf(line, sizeof(line), "  %-28s  min=%7.0f  avg=%7.0f  p95=%7.0f  p99=%7.0f  max=%7.0f us\n",
                  name.c_str(), s.front(), sum / static_cast<double>(n), s[i95], s[i99], s.back());
    return line;
}

std::string PerfLog::formatFps(double meanFrameUs) {
    // A non-positive mean gives 0 fps instead of dividing by zero; a mean of 16667 us gives about
    // 60.0.
    const double fps = meanFrameUs > 0.0 ? 1000000.0 / meanFrameUs : 0.0;
    char line[128];
    std::snprintf(line, sizeof(line), "  FPS: %.1f (avg frame %.1f us = %.2f ms)\n", fps, meanFrameUs,
                  meanFrameUs / 1000.0);
    return line;
}

std::string PerfLog::linePrefix() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    // strftime returns 0 when the stamp does not fit, which makes the prefix empty.
    const std::size_t n = std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    return std::string(stamp, n);
}

void PerfLog::flushLocked() {
    if (!file_.is_open()) return;

    // Every line carries the block's time, so each stands on its own; no
    // blank lines between blocks.
    const std::string stamp = linePrefix();
    std::string block = stamp + " --- " + std::to_string(frameCount_) + " frames ---\n";

    std::vector<std::string> names;
    names.reserve(samples_.size());
    for (const auto& entry : samples_) names.push_back(entry.first);
    // The names are sorted so that sections appear in the same order in every block; unordered_map
    // order is unspecified.
    std::sort(names.begin(), names.end());

    // The value -1 means the block has no FRAME_TOTAL samples, for example when only zones ran
    // before a direct flush. In that case the FPS line is left out.
    double frameMean = -1.0;
    for (const std::string& name : names) {
        std::vector<double>& s = samples_[name];
        if (s.empty()) continue;
        if (name == kFrameTotal) {
            double sum = 0.0;
            for (double v : s) sum += v;
            frameMean = sum / static_cast<double>(s.size());
        }
        block += stamp + formatSection(name, s);
    }
    if (frameMean >= 0.0) block += stamp + formatFps(frameMean);
    // One write of whole lines.
    file_ << block;
    file_.flush();
    fileBytes_ += block.size();
    // The size is checked after the write, so the file can exceed the limit by up to one block
    // before it is rolled over.
    if (fileBytes_ >= rolloverBytes_ && !openLocked(true)) {
        // No fresh file to be had: recording ends rather than growing the old one.
        enabled_ = false;
        QLOG("[PerfLog] Failed to open %s after rolling it over\n", path_.c_str());
    }
    // Names stay, so a quiet section costs nothing next time.
    for (auto& entry : samples_) entry.second.clear();
}

}  // namespace quorvex
