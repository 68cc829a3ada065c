#pragma once
// Last words of a crashing process. On SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT a short report (pid, signal, code, fault address) is appended to
// the crash log and written to standard error, then the signal takes its
// default course. The handler uses only async-signal-safe calls: no
// allocation, no stdio, never the logger (whose lock the crashing thread may
// hold).
#include <cstddef>
#include <string>

namespace quorvex::platform {

// Installs the handlers (on an alternate stack, so a stack overflow is
// reported too: this thread gets one here, every thread started through
// util::startThread its own). The path is copied; a path longer than 1023
// bytes is refused.
bool installCrashHandler(const std::string& crashLogPath);

// The report, as the handler writes it to the crash log. With `banner` the
// first line is "=== CRASH DETECTED ===" (the standard-error form) instead of
// "=== CRASH at PID <pid> ===". Returns the length written (at most cap - 1,
// NUL-terminated). Async-signal-safe.
std::size_t formatCrashReport(char* buf, std::size_t cap, bool banner, long pid, int signo, int code,
                              const void* address);

// Sets the core-file limit to 0 (soft and hard): a core dump would hold the
// keys and passphrases in memory. True when the limit is 0 afterwards.
bool disableCoreDumps();

// "SIGSEGV", ... or "signal" for others. Async-signal-safe.
const char* crashSignalName(int signo);

}  // namespace quorvex::platform
