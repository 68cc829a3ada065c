#include "util/signal_stack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace quorvex::util {

namespace {

// Room for the crash handler's frames, whatever the thread was doing.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

// One thread's stack, with a guard page below it so that an overflow of the
// handler itself faults instead of writing over other memory.
struct ThreadSignalStack {
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;

    ~ThreadSignalStack() {
        if (!mapping) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(mapping, mappingBytes);
    }
};

thread_local ThreadSignalStack tStack;

}  // namespace

bool ensureSignalStack() {
    if (tStack.mapping) return true;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;

    const long page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    const long minimum = ::sysconf(_SC_MINSIGSTKSZ);
    std::size_t bytes = std::max<std::size_t>(kSignalStackBytes, minimum > 0 ? static_cast<std::size_t>(minimum) * 4 : 0);
    bytes = (bytes + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page) * static_cast<std::size_t>(page);
    const std::size_t total = bytes + static_cast<std::size_t>(page);
    void* mapping = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return false;
    ::mprotect(mapping, static_cast<std::size_t>(page), PROT_NONE);

    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = bytes;
    stack.ss_flags = 0;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, total);
        return false;
    }
    tStack.mapping = mapping;
    tStack.mappingBytes = total;
    return true;
}

}  // namespace quorvex::util
