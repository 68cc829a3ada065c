/*
 * Handles five fatal signals. The handler formats a fixed-size report on its own stack, writes it
 * to standard error and, when a path was stored, appends it to a crash log, then re-raises the
 * signal so the default action ends the process. installCrashHandler must run first, since it
 * copies the path into the static buffer the handler reads. formatCrashReport and Writer build the
 * text without the heap or stdio, and the handler itself calls only write, open, fchmod, close,
 * getpid and raise.
 */
#include "platform/crash_handler.h"

#include "util/signal_stack.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quorvex::platform {

namespace {

// The same five signals that crashSignalName names.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kPathCap = 1024;

// Written only by installCrashHandler. An empty first byte means no crash log is written.
char g_crashLogPath[kPathCap] = {};

// A tiny appender that never overruns and always leaves a NUL.
struct Writer {
    char* buf;
    std::size_t cap;
    std::size_t len = 0;

    void put(const char* s) {
        while (*s && len + 1 < cap) buf[len++] = *s++;
        buf[len] = '\0';
    }
    void putUnsigned(unsigned long long v) {
        char tmp[24];
        int n = 0;
        // Digits come out least significant first and are reversed below. A 64-bit value has at
        // most 20 digits, so 24 bytes suffice.
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 24);
        char out[24];
        for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
        out[n] = '\0';
        put(out);
    }
    void putSigned(long long v) {
        if (v < 0) {
            put("-");
            // Negating v + 1 avoids overflow for LLONG_MIN: -(LLONG_MIN + 1) fits, and the +1 is
            // done in unsigned, giving 9223372036854775808.
            putUnsigned(static_cast<unsigned long long>(-(v + 1)) + 1);
        } else {
            putUnsigned(static_cast<unsigned long long>(v));
        }
    }
    void putHex(std::uintptr_t v) {
        static const char digits[] = "0123456789abcdef";
        char out[2 + sizeof(v) * 2 + 1];
        out[0] = '0';
        out[1] = 'x';
        int n = 2;
        bool started = false;
        for (int shift = static_cast<int>(sizeof(v) * 8) - 4; shift >= 0; shift -= 4) {
            const unsigned d = (v >> shift) & 0xF;
            // Leading zero nibbles are skipped, but the last nibble is always kept, so 0 prints as
            // 0x0 and 31 prints as 0x1f.
            if (d || started || shift == 0) {
                out[n++] = digits[d];
                started = true;
            }
        }
        out[n] = '\0';
        put(out);
    }
};

void writeAll(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        // EINTR and short writes are retried. Any other error drops the rest silently, since
        // nothing else can be done from the handler.
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

void crashHandler(int signo, siginfo_t* info, void*) {
    // write and open may change errno in the interrupted code's view, so it is put back before
    // returning.
    const int savedErrno = errno;
    const int code = info ? info->si_code : 0;
    const void* address = info ? info->si_addr : nullptr;
    const long pid = static_cast<long>(::getpid());
    char report[512];

    const std::size_t bannerLen = formatCrashReport(report, sizeof(report), true, pid, signo, code, address);
    writeAll(STDERR_FILENO, report, bannerLen);

    if (g_crashLogPath[0]) {
        // O_NOFOLLOW refuses a symbolic link at the path. Mode 0600 applies only on creation,
        // hence the fchmod for a file that already exists.
        const int fd = ::open(g_crashLogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            const std::size_t len = formatCrashReport(report, sizeof(report), false, pid, signo, code, address);
            writeAll(fd, report, len);
            ::close(fd);
        }
    }
    errno = savedErrno;
    // SA_RESETHAND put the default action back; the re-raised signal is
    // delivered when this handler returns and ends the process with it.
    ::raise(signo);
}

}  // namespace

const char* crashSignalName(int signo) {
    switch (signo) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

// Example: signal 11, code 1 and a null address give "Signal: 11 (SIGSEGV), code 1" and "Fault
// address: 0x0". The returned length excludes the NUL.
std::size_t formatCrashReport(char* buf, std::size_t cap, bool banner, long pid, int signo, int code,
                              const void* address) {
    if (!buf || cap == 0) return 0;
    Writer w{buf, cap};
    buf[0] = '\0';
    if (banner) {
        w.put("\n=== CRASH DETECTED ===");
    } else {
        w.put("\n=== CRASH at PID ");
        w.putSigned(pid);
        w.put(" ===");
    }
    w.put("\nSignal: ");
    w.putSigned(signo);
    w.put(" (");
    w.put(crashSignalName(signo));
    w.put("), code ");
    w.putSigned(code);
    w.put("\nFault address: ");
    w.putHex(reinterpret_cast<std::uintptr_t>(address));
    w.put("\n=== END CRASH INFO ===\n");
    return w.len;
}

bool disableCoreDumps() {
    // Lowering the hard limit too keeps a later change from lifting it.
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_CORE, &none) == 0;
}

bool installCrashHandler(const std::string& crashLogPath) {
    // At most 1023 bytes, so the copy with its NUL fits in kPathCap.
    if (crashLogPath.size() >= kPathCap) return false;
    std::memcpy(g_crashLogPath, crashLogPath.c_str(), crashLogPath.size() + 1);
    // A report an earlier run left behind is private like the other logs.
    struct stat st{};
    // lstat does not follow a symbolic link, so only a regular file at the path has its mode
    // tightened.
    if (::lstat(g_crashLogPath, &st) == 0 && S_ISREG(st.st_mode)) ::chmod(g_crashLogPath, 0600);

    // This thread's alternate stack; the threads we start make their own.
    util::ensureSignalStack();

    bool ok = true;
    for (int signo : kSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = crashHandler;
        sigemptyset(&sa.sa_mask);
        // SA_ONSTACK runs the handler on the alternate stack. SA_RESETHAND restores the default
        // action, so the re-raise in the handler ends the process. A failed sigaction for one
        // signal does not stop the others being installed.
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        if (::sigaction(signo, &sa, nullptr) != 0) ok = false;
    }
    return ok;
}

}  // namespace quorvex::platform
