#pragma once
// Standard output and standard error of the GUI program go to one file in
// the program data folder, so its printf and fprintf lines survive without a
// terminal.
#include <string>

namespace quorvex::platform {

// Truncates (or creates) the file with mode 0600 and points standard output
// and standard error at it, both appending so neither overwrites the other.
// Pending output is flushed first. False when the file cannot be opened; the
// streams are then left as they were.
bool redirectStdStreams(const std::string& path);

}  // namespace quorvex::platform
