#pragma once
// The console's line store: every line the console page shows passes through
// it. Producers on any thread append to a pending list under a short lock; the
// main thread moves the pending lines into the stored lines once per frame
// and trims them to a fixed count.
#include "app/app_rules.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::ui {

// Fixed values: colour and accent tables and the result kinds index by them.
enum class ConsoleChannel : std::int32_t {
    Plain = 0,
    Command = 1,
    Info = 2,
    Success = 3,
    Warning = 4,
    Error = 5,
    RpcTrace = 6,
    Daemon = 7,
    Miner = 8,
    App = 9,
    JsonKey = 10,
    JsonString = 11,
    JsonNumber = 12,
    JsonPunct = 13,
};

struct ConsoleLine {
    std::string text;  // may hold line breaks
    ConsoleChannel channel = ConsoleChannel::Plain;
    // For a JSON line that opens a bracket or brace: the distance in lines to
    // the line that closes it; 0 for a line that cannot fold.
    std::int32_t foldSpan = 0;
    bool collapsed = false;
    // What the node revealed of a secret (a seed phrase, a key): the line
    // goes when the wallet locks, and a copy of it leaves the clipboard.
    bool secret = false;
};

// What a line is tested against; the page builds it for each rebuild of the
// visible list.
struct ConsoleLineFilter {
    std::string text;  // empty: no text filter
    bool showDaemonOutput = true;
    bool errorsOnly = false;
    bool showRpcTrace = false;
    bool showAppOutput = true;
};

// The four category toggles: process-wide, start at the defaults on every
// program start and are never saved. Main thread.
inline bool consoleShowDaemonOutput = true;
inline bool consoleErrorsOnly = false;
inline bool consoleShowRpcTrace = false;
inline bool consoleShowAppOutput = true;

// A filter holding the four toggles and the given text.
ConsoleLineFilter currentConsoleFilter(std::string text);

// The console channel of a line the program log or a notification produced.
ConsoleChannel consoleChannelFor(LogChannel channel);

// What one drain did. The stored line count afterwards is the count before
// + added - dropped: added counts every line pushed since the last drain,
// dropped counts the oldest stored lines trimmed and the pending lines that
// the pending bound let go before they arrived.
struct ConsoleDrainCounts {
    std::size_t added = 0;
    std::size_t dropped = 0;
};

class ConsoleOutputBuffer {
public:
    static constexpr std::size_t kMaxLines = 10000;
    // Lines waiting for a drain: beyond this the oldest waiting line goes, as
    // no more than kMaxLines survive a drain anyway.
    static constexpr std::size_t kMaxPending = 10000;

    ConsoleOutputBuffer() = default;
    ConsoleOutputBuffer(const ConsoleOutputBuffer&) = delete;
    ConsoleOutputBuffer& operator=(const ConsoleOutputBuffer&) = delete;

    // Any thread; one short critical section, never touches the stored lines.
    void push(std::string text, ConsoleChannel channel, std::int32_t foldSpan = 0, bool secret = false);
    // Any thread: the lines arrive together, nothing between them.
    void pushLines(std::vector<ConsoleLine> batch);

    // Main thread: moves the pending lines in and trims to maxLines.
    ConsoleDrainCounts drainPending();
    // Main thread: empties the stored lines; pending lines arrive with the
    // next drain.
    void clear();
    // Main thread: every secret line, stored or pending, is wiped and goes;
    // each run of them leaves one line of notice (on Info) in its place.
    // Returns the number of runs replaced.
    std::size_t forgetSecrets(const std::string& notice);

    static bool passesFilter(const ConsoleLine& line, const ConsoleLineFilter& filter);

    // Main thread: 0 is the oldest line.
    std::size_t lineCount() const { return lines.size(); }
    const ConsoleLine& lineAt(std::size_t index) const { return lines[index]; }
    ConsoleLine& lineAt(std::size_t index) { return lines[index]; }

    // Any thread.
    std::size_t pendingCount() const;

    // Main thread only from here on.
    std::size_t maxLines = kMaxLines;
    std::deque<ConsoleLine> lines;
    // Raised by every drain that moved a line, by clear and by a fold toggle;
    // the visible-line list is rebuilt when it changes.
    std::uint64_t generation = 0;

private:
    // Under mutex: lets the oldest pending lines go beyond kMaxPending.
    void trimPending();

    mutable std::mutex mutex;  // guards pending and pendingDropped only
    std::deque<ConsoleLine> pending;
    std::size_t pendingDropped = 0;
};

}  // namespace quorvex::ui
