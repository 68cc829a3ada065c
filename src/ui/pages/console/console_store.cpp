#include "ui/pages/console/console_store.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace quorvex::ui {

namespace {

unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Bytes above 127 compare as they are.
bool containsIgnoringAsciiCase(std::string_view haystack, std::string_view needle) {
    const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), [](char a, char b) {
        return asciiLower(static_cast<unsigned char>(a)) == asciiLower(static_cast<unsigned char>(b));
    });
    return it != haystack.end();
}

}  // namespace

ConsoleLineFilter currentConsoleFilter(std::string text) {
    ConsoleLineFilter filter;
    filter.text = std::move(text);
    filter.showDaemonOutput = consoleShowDaemonOutput;
    filter.errorsOnly = consoleErrorsOnly;
    filter.showRpcTrace = consoleShowRpcTrace;
    filter.showAppOutput = consoleShowAppOutput;
    return filter;
}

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

void ConsoleOutputBuffer::push(std::string text, ConsoleChannel channel, std::int32_t foldSpan) {
    std::lock_guard<std::mutex> lock(mutex);
    pending.push_back(ConsoleLine{std::move(text), channel, foldSpan, false});
    if (pending.size() > kMaxPending) {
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
        taken.swap(pending);
        lost = std::exchange(pendingDropped, 0);
    }
    ConsoleDrainCounts counts;
    counts.added = taken.size() + lost;
    counts.dropped = lost;
    lines.insert(lines.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    while (lines.size() > maxLines) {
        lines.pop_front();
        ++counts.dropped;
    }
    ++generation;
    return counts;
}

void ConsoleOutputBuffer::clear() {
    lines.clear();
    ++generation;
}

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
