#pragma once
// The console's command line without drawing: history, Tab completion, and
// turning a finished result into classified, foldable lines.
#include "ui/pages/console/console_store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {

namespace ConsoleHistory {
inline constexpr std::size_t kCap = 100;
// Appends line unless it is empty or equals the newest entry; then drops the
// oldest entries beyond cap.
void push(std::vector<std::string>& history, const std::string& line, std::size_t cap = kCap);
// The position after Up or Down: -1 is the new line being edited, else an
// index into a history of count entries (oldest first).
std::int32_t step(std::int32_t current, std::size_t count, bool up);
}  // namespace ConsoleHistory

// The 58 names Tab completes, in their fixed order.
const std::vector<std::string>& consoleCompletionWords();

struct ConsoleCompletion {
    std::vector<std::string> matches;  // in list order
    std::string commonPrefix;          // of all matches; empty without one
};
// The words that begin with text (byte for byte, case-sensitive).
ConsoleCompletion completeConsoleInput(std::string_view text);
// Two blanks, then the words two blanks apart; a line is cut once it runs
// past width, so continuation lines start with four blanks.
std::vector<std::string> formatCompletionLines(const std::vector<std::string>& words, std::size_t width = 60);

// The line without leading and trailing spaces and tabs.
std::string trimConsoleLine(std::string_view line);

enum class ConsoleResultKind : std::int32_t {
    Plain = 0,
    Error = 1,
    Key = 2,
    String = 3,
    Literal = 4,
    Bracket = 5,
};

struct ConsoleResultLine {
    std::string text;
    ConsoleResultKind kind = ConsoleResultKind::Plain;
};

// An error is one "Error: " line; "null" reads "(no result)"; a text that
// starts with [ or { is classified line by line as JSON; anything else is
// plain. An empty text gives no line and a final newline no empty line.
std::vector<ConsoleResultLine> formatConsoleResult(const std::string& text, bool isError);
// For each line that ends (blanks aside) in { or [: the distance to the first
// later line with the same count of leading spaces that starts with the
// matching closer, when that is 2 or more; 0 otherwise.
std::vector<std::int32_t> computeJsonFoldSpans(const std::vector<ConsoleResultLine>& lines);
ConsoleChannel consoleChannelFor(ConsoleResultKind kind);

}  // namespace quorvex::ui
