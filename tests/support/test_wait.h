#pragma once
// Waiting in tests: for a condition, for a helper process's first line, and
// for a helper process (the stand-in servers) to end.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace quorvex::test {

// Asks done every 20 ms until it holds or the limit has passed; its last answer.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// One line from fd, without its newline, within timeoutMs; empty on time-out or end.
std::string readLineWithin(int fd, int timeoutMs);

// SIGTERM, up to 5 s for the child to end, then SIGKILL; the child is reaped.
void endChild(pid_t pid);

}  // namespace quorvex::test
