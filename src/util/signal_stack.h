#pragma once
// Threads the program starts. A stack overflow raises SIGSEGV on the stack
// that has no room left, so the crash handler can only run on an alternate
// signal stack; that stack is per thread. Every thread we start is made with
// startThread, which gives it one before its work begins.
#include <thread>
#include <utility>

namespace quorvex::util {

// Gives the calling thread an alternate signal stack unless it has one; it
// is released when the thread ends. False when none could be set up.
bool ensureSignalStack();

// A thread (std::thread or std::jthread) running body with its own
// alternate signal stack.
template <typename Thread = std::thread, typename Body>
Thread startThread(Body&& body) {
    return Thread([work = std::forward<Body>(body)]() mutable {
        ensureSignalStack();
        work();
    });
}

}  // namespace quorvex::util
