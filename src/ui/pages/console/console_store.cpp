/*
 * Keeps console lines in two deques: pending, which any thread appends to under the mutex and
 * which is capped at kMaxPending, and lines, which only the main thread touches. drainPending
 * moves the pending lines across in one swap, trims to maxLines, and raises generation so the
 * visible list is rebuilt; clear and forgetSecrets raise it too. A secret line is wiped with
 * rpc::wipeString wherever it is dropped. Filtering and case-insensitive matching are free of any
 * buffer state.
 */
#include "ui/pages/console/console_store.h"

#include "rpc/wipe.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace quorvex::ui {

namespace {

// Lowercases ASCII only; adding 32 maps 'A' (65) to 'a' (97), and every other byte passes
// unchanged.
unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Bytes above 127 compare as they are.
bool containsIgnoringAsciiCase(std::string_view haystack, std::string_view needle) {
    // An empty needle matches at the start; passesFilter never reaches this with one.
    const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), [](char a, char b) {
        return asciiLower(static_cast<unsigned char>(a)) == asciiLower(static_cast<unsigned char>(b));
    });
    return it != haystack.end();
}

// Secret lines out of lines, wiped; a notice where each run of them stood.
std::size_t dropSecretRuns(std::deque<ConsoleLine>& lines, const std::string& notice) {
    // When nothing is secret, returns early without rebuilding. Otherwise it rebuilds into a new
    // deque, where each run of consecutive secret lines leaves a single notice. For example,
    // normal, secret, secret, normal, secret becomes normal, notice, normal, notice, and the
    // function returns 2.
    if (std::none_of(lines.begin(), lines.end(), [](const ConsoleLine& line) { return line.secret; })) return 0;
    std::size_t runs = 0;
    std::deque<ConsoleLine> kept;
    bool inRun = false;
    for (ConsoleLine& line : lines) {
        if (!line.secret) {
            kept.push_back(std::move(line));
            inRun = false;
            continue;
        }
        rpc::wipeString(line.text);
        if (inRun) continue;
        inRun = true;
        ++runs;
        // The notice goes on Info, cannot fold, and is not itself secret.
        kept.push_back(ConsoleLine{notice, ConsoleChannel::Info, 0, false, false});
    }
    lines.swap(kept);
    return runs;
}

}  // namespace

// Copies the four process-wide toggles at call time, so the filter does not follow later changes
// to them.
ConsoleLineFilter currentConsoleFilter(std::string text) {
    ConsoleLineFilter filter;
    filter.text = std::move(text);
    filter.showDaemonOutput = consoleShowDaemonOutput;
    filter.errorsOnly = consoleErrorsOnly;
    filter.showRpcTrace = consoleShowRpcTrace;
    filter.showAppOutput = consoleShowAppOutput;
    return filter;
}

// Error and Warning map to their own channels; App, and any value not listed, falls through to
// App.
ConsoleChannel consoleChannelFor(LogChannel channel) {
    switch (channel) {
    case LogChannel::Error:
        return ConsoleChannel::Error;
    case LogChannel::Warning:
        return ConsoleChannel::Warning;
    case LogChannel::App:
        break;
    }
    return ConsoleChannel::App;
}

void ConsoleOutputBuffer::push(std::string text, ConsoleChannel channel, std::int32_t foldSpan, bool secret) {
    std::lock_guard<std::mutex> lock(mutex);
    pending.push_back(ConsoleLine{std::move(text), channel, foldSpan, false, secret});
    trimPending();
}

void ConsoleOutputBuffer::pushLines(std::vector<ConsoleLine> batch) {
    std::lock_guard<std::mutex> lock(mutex);
    for (ConsoleLine& line : batch) pending.push_back(std::move(line));
    trimPending();
}

void ConsoleOutputBuffer::trimPending() {
    // The oldest pending line goes first; the count is kept so the next drain can report it as
    // dropped.
    while (pending.size() > kMaxPending) {
        if (pending.front().secret) rpc::wipeString(pending.front().text);
        pending.pop_front();
        ++pendingDropped;
    }
}

ConsoleDrainCounts ConsoleOutputBuffer::drainPending() {
    std::deque<ConsoleLine> taken;  // built outside the lock
    std::size_t lost = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (pending.empty()) return {};
        // Swapping under the lock leaves pending empty for producers; the move into lines happens
        // after the lock is released.
        taken.swap(pending);
        lost = std::exchange(pendingDropped, 0);
    }
    ConsoleDrainCounts counts;
    // Lines lost before they arrived count as both added and dropped. For example, 3 lost and 5
    // taken gives added 8 and dropped 3, plus any trimmed afterwards.
    counts.added = taken.size() + lost;
    counts.dropped = lost;
    lines.insert(lines.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    while (lines.size() > maxLines) {
        if (lines.front().secret) rpc::wipeString(lines.front().text);
        lines.pop_front();
        ++counts.dropped;
    }
    // Only reached when something was pending, because an empty drain returns before this.
    ++generation;
    return counts;
}

void ConsoleOutputBuffer::clear() {
    for (ConsoleLine& line : lines) {
        if (line.secret) rpc::wipeString(line.text);
    }
    lines.clear();
    ++generation;
}

std::size_t ConsoleOutputBuffer::forgetSecrets(const std::string& notice) {
    // The stored lines are handled without the lock, and generation is raised only if they
    // changed. The pending lines are handled under the lock, since producers may be appending to
    // them.
    std::size_t runs = dropSecretRuns(lines, notice);
    if (runs > 0) ++generation;
    std::lock_guard<std::mutex> lock(mutex);
    runs += dropSecretRuns(pending, notice);
    return runs;
}

// Channel toggles are checked first, with Daemon and Miner sharing one toggle; then errorsOnly;
// then the text, matched case-insensitively for ASCII.
bool ConsoleOutputBuffer::passesFilter(const ConsoleLine& line, const ConsoleLineFilter& filter) {
    const ConsoleChannel ch = line.channel;
    if ((ch == ConsoleChannel::Daemon || ch == ConsoleChannel::Miner) && !filter.showDaemonOutput) return false;
    if (ch == ConsoleChannel::RpcTrace && !filter.showRpcTrace) return false;
    if (ch == ConsoleChannel::App && !filter.showAppOutput) return false;
    if (filter.errorsOnly && ch != ConsoleChannel::Error) return false;
    if (filter.text.empty()) return true;
    return containsIgnoringAsciiCase(line.text, filter.text);
}

std::size_t ConsoleOutputBuffer::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return pending.size();
}

}  // namespace quorvex::ui
