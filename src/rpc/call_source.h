#pragma once
// Per-thread label naming which part of the program makes the node calls on
// that thread ("Area / Action"); the trace hook shows it beside each call.
#include <string>

namespace quorvex::rpc {

// Makes label the calling thread's label for the guard's lifetime and puts the
// previous one back afterwards, so guards nest.
class ScopedCallSource {
public:
    explicit ScopedCallSource(std::string label);
    ~ScopedCallSource();
    ScopedCallSource(const ScopedCallSource&) = delete;
    ScopedCallSource& operator=(const ScopedCallSource&) = delete;
    ScopedCallSource(ScopedCallSource&&) = delete;
    ScopedCallSource& operator=(ScopedCallSource&&) = delete;

private:
    std::string previous_;
};

// The calling thread's label; empty when none is set.
std::string currentCallSource();
// Sets the calling thread's label without any restore.
void setCallSource(std::string label);

} // namespace quorvex::rpc
