/*
 * Keeps one label per thread in a thread-local string; each guard moves the old label aside on
 * construction and moves it back on destruction.
 */
#include "rpc/call_source.h"

#include <utility>

namespace quorvex::rpc {

namespace {
thread_local std::string tCallSource;
}

ScopedCallSource::ScopedCallSource(std::string label) : previous_(std::move(tCallSource)) {
    tCallSource = std::move(label);
}

ScopedCallSource::~ScopedCallSource() { tCallSource = std::move(previous_); }

std::string currentCallSource() { return tCallSource; }

void setCallSource(std::string label) { tCallSource = std::move(label); }

} // namespace quorvex::rpc
