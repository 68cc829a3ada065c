#pragma once
// Standard output and standard error of the GUI program go to one file in
// the program data folder, so its printf and fprintf lines survive without a
// terminal.
#include <cstddef>
#include <string>

namespace quorvex::platform {

// Truncates (or creates) the file with mode 0600 and points standard output
// and standard error at it, both appending so neither overwrites the other.
// Pending output is flushed first. Both streams then write whole lines: each
// is line-buffered with room for the longest log line, so a line written in
// one call reaches the file in one append and the other stream's lines fall
// between lines, never inside one. False when the file cannot be opened;
// the streams are then left as they were.
bool redirectStdStreams(const std::string& path);

// Room each stream keeps for one line.
inline constexpr std::size_t kStdStreamLineBytes = 16384;

}  // namespace quorvex::platform
