/*
 * Guard rules and log helpers for node maintenance. maintenanceRefusal maps an action and its
 * facts to a refusal that carries either a literal message or a translation key. readLogTail reads
 * the end of a log file, splitLogTail breaks those bytes into lines, and witnessRebuildInProgress
 * scans the lines using timestamps parsed by logLineTime. ForceQuitTimer needs advance called with
 * each status before offerForceQuit or statusStuck is asked. elapsedText and fitOutputLine format
 * text for display.
 */
#include "app/node_rules.h"

#include "i18n/i18n.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <filesystem>

namespace quorvex::node_rules {

namespace {

constexpr const char* kMaintenanceBusy = "appx_blockchain_maintenance_in_progress";
constexpr const char* kRescanNeedsOwnNode =
    "Rescan requires embedded daemon. Restart your daemon with -rescan manually.";
constexpr const char* kRepairNeedsOwnNode =
    "Wallet repair requires embedded daemon. Restart your daemon with -zapwallettxes=2 manually.";
constexpr const char* kDeleteNeedsOwnNode =
    "Delete blockchain requires embedded daemon. Stop your daemon manually and delete the data directory.";

// The third field says whether the text is a translation key (true) or is shown as written.
Refusal literal(const char* text) { return {true, text, false}; }
Refusal keyed(const char* key) { return {true, key, true}; }

// Lines that end a rebuild, and lines that show one running.
constexpr const char* kRebuildEnds[] = {"note witness cache(s) to height", "aborting witness rebuild",
                                        "aborted during witness rebuild"};
constexpr const char* kRebuildRuns[] = {"Reading blocks for witness rebuild", "Setting Initial Sapling Witness",
                                        "Cleared witness data from"};

// This accepts only arrays of exactly three texts, the size of both tables above.
bool containsAny(const std::string& line, const char* const (&texts)[3]) {
    for (const char* t : texts) {
        if (line.find(t) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

Refusal maintenanceRefusal(Maintenance action, const MaintenanceFacts& f) {
    switch (action) {
    case Maintenance::Restart:
        // Restart is refused without any message text.
        if (f.restartInProgress || !f.hasController) return {true, nullptr, false};
        return {};
    case Maintenance::Rescan:
    case Maintenance::RepairWallet: {
        const char* ownNode = action == Maintenance::Rescan ? kRescanNeedsOwnNode : kRepairNeedsOwnNode;
        // A node we may not stop would come back without the start option,
        // leaving a rescan marked that never runs.
        if (!f.hasController || f.keptExternalNode) return literal(ownNode);
        // The checks run in order: own node first, then busy, then restarting.
        if (f.rescanMarked || f.taskRunning) return keyed(kMaintenanceBusy);
        if (f.restartInProgress) return keyed("appx_node_busy_restarting");
        return {};
    }
    case Maintenance::DeleteBlockchain:
        // Chain files are never removed from under a node that keeps running.
        if (!f.hasController || f.keptExternalNode) return literal(kDeleteNeedsOwnNode);
        if (f.rescanMarked || f.taskRunning) return keyed(kMaintenanceBusy);
        return {};
    case Maintenance::Reinstall:
        // Reinstall depends only on a bundled daemon and a running task, not on a controller.
        if (!f.bundledDaemon) return keyed("appx_no_bundled_daemon_to_install");
        if (f.taskRunning) return keyed("appx_daemon_reinstall_in_progress");
        return {};
    }
    // This is reached only for a value outside the listed cases.
    return {};
}

std::vector<std::string> splitLogTail(std::string_view bytes, bool startedInsideFile, int maxLines) {
    std::vector<std::string> lines;
    if (maxLines <= 0) return lines;
    std::string current;
    bool first = true;
    auto finish = [&] {
        // The first line of a read that began mid-file may be cut: drop it
        // whether or not it is empty.
        if (first && startedInsideFile) {
            first = false;
            current.clear();
            return;
        }
        first = false;
        if (!current.empty()) lines.push_back(std::move(current));
        current.clear();
    };
    for (char c : bytes) {
        // Carriage returns are dropped, so CRLF logs split the same way as LF logs.
        if (c == '\r') continue;
        if (c == '\n') {
            finish();
            continue;
        }
        current.push_back(c);
    }
    // Text after the last newline still counts as a line. For example, "ab\ncd\n\nef" read from
    // the start gives ab, cd, ef, because empty lines are skipped.
    if (!current.empty()) finish();
    // Only the last maxLines lines are kept.
    if (lines.size() > static_cast<std::size_t>(maxLines)) {
        lines.erase(lines.begin(), lines.end() - maxLines);
    }
    return lines;
}

std::vector<std::string> readLogTail(const std::string& path, int maxLines) {
    if (maxLines <= 0) return {};
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing, unreadable or empty file gives no lines.
    if (ec || size == 0) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // A file longer than kLogTailBytes is read from that many bytes before its end, and its cut
    // first line is then dropped.
    const std::uintmax_t start = size > kLogTailBytes ? size - kLogTailBytes : 0;
    in.seekg(static_cast<std::streamoff>(start));
    std::string bytes(static_cast<std::size_t>(size - start), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // If fewer bytes arrive, for example because the file shrank, the buffer is trimmed to what
    // was read.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return splitLogTail(bytes, start > 0, maxLines);
}

std::time_t logLineTime(const std::string& line) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The line must start with "Y-M-D H:M:S"; any other line gives 0. tm_isdst -1 lets mktime
    // decide daylight saving for local time.
    if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) return 0;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    return when == static_cast<std::time_t>(-1) ? 0 : when;
}

bool witnessRebuildInProgress(const std::vector<std::string>& lines) {
    std::time_t latest = 0, lastEnd = 0, lastStart = 0;
    for (const auto& line : lines) {
        const std::time_t when = logLineTime(line);
        latest = std::max(latest, when);
        // End markers are tested first, so a line containing both kinds counts as an end.
        if (containsAny(line, kRebuildEnds)) {
            lastEnd = std::max(lastEnd, when);
        } else if (containsAny(line, kRebuildRuns)) {
            lastStart = std::max(lastStart, when);
        }
    }
    // For example, a start at 12:00:00 with the newest line at 12:00:10 gives true; a newest line
    // at 12:00:20 gives false. Lines without a timestamp give 0 and cannot mark a start.
    return lastStart != 0 && lastStart > lastEnd && latest != 0 && latest - lastStart <= 15;
}

std::string elapsedText(float seconds) {
    // Negative and NaN values give 0. For example, 125.7 seconds passes 2 and 5 to the
    // minutes-and-seconds text.
    const int whole = seconds > 0.0f ? static_cast<int>(seconds) : 0;
    char buf[64];
    const auto& i18n = util::I18n::instance();
    if (whole < 60) {
        std::snprintf(buf, sizeof(buf), i18n.translate("appx_n_seconds"), whole);
    } else {
        std::snprintf(buf, sizeof(buf), i18n.translate("appx_n_min_n_sec"), whole / 60, whole % 60);
    }
    return buf;
}

void ForceQuitTimer::advance(const std::string& status, float deltaSeconds) {
    // Any change of status restarts the unchanged time.
    if (status != last_) {
        last_ = status;
        unchanged_ = 0.0f;
    } else {
        unchanged_ += deltaSeconds;
    }
}

bool ForceQuitTimer::offerForceQuit(float elapsedSeconds) const {
    return unchanged_ >= kStuckSeconds || elapsedSeconds >= kOfferAfterSeconds;
}

// An empty status never counts as stuck.
bool ForceQuitTimer::statusStuck() const { return !last_.empty() && unchanged_ >= kStuckSeconds; }

std::string fitOutputLine(const std::string& line, float available, float textWidth) {
    if (line.size() < 11 || !(textWidth > available)) return line;
    // For example, available 150, text width 300 and a 40-character line give share 0.5 and keep
    // 20, so the result is the first 17 characters plus "...". A keep below 4 gives just "...".
    const double share = textWidth > 0.0f ? static_cast<double>(std::max(available, 0.0f)) / textWidth : 0.0;
    const auto keep = static_cast<long long>(std::floor(share * static_cast<double>(line.size())));
    if (keep < 4) return "...";
    const std::size_t n = std::min(line.size(), static_cast<std::size_t>(keep - 3));
    return line.substr(0, n) + "...";
}

}  // namespace quorvex::node_rules
