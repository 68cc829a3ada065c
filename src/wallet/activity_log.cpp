/*
 * Keeps a bounded list of time-stamped lines and a count of every line appended, both behind one
 * mutex. append reads the local clock and passes it to appendAt, which formats outside the lock,
 * then pushes, trims and counts inside it. Readers copy under the same lock.
 */
#include "wallet/activity_log.h"

#include <array>
#include <cstdio>

namespace quorvex::wallet {

ActivityLog& ActivityLog::instance() {
    static ActivityLog log;
    return log;
}

std::string ActivityLog::formatLine(const std::tm& localTime, const std::string& text) {
    char stamp[16];
    std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d  ", localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    return stamp + text;
}

void ActivityLog::append(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local tm, so concurrent appends share no static result.
    localtime_r(&now, &local);
    appendAt(local, text);
}

void ActivityLog::appendAt(const std::tm& localTime, const std::string& text) {
    std::string line = formatLine(localTime, text);
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
    // After 600 appends the counter reads 600 while 500 lines are held. The oldest held line is
    // therefore append number 101.
    if (lines_.size() > kMaxLines) lines_.pop_front();
    ++counter_;
}

std::vector<std::string> ActivityLog::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

std::uint64_t ActivityLog::lineCounter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counter_;
}

ActivityLog::Snapshot ActivityLog::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {counter_, {lines_.begin(), lines_.end()}};
}

bool classifyDaemonWarmup(std::string_view text) {
    static constexpr std::array<std::string_view, 6> kPhrases = {
        "-28", "Activating best chain", "warming up", "Loading block", "Verifying blocks", "Rescanning",
    };
    for (std::string_view phrase : kPhrases) {
        // The match is a case-sensitive substring, so "-28" also matches inside "-280".
        if (text.find(phrase) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace quorvex::wallet
