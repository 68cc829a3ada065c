#include "node/debuglog.h"

#include "common/util.h"

namespace quorvex::simnode {

DebugLog::~DebugLog() {
    if (f_) std::fclose(f_);
}

bool DebugLog::open(const std::string& path, bool printToConsole) {
    std::lock_guard<std::mutex> lk(mu_);
    console_ = printToConsole;
    f_ = std::fopen(path.c_str(), "a");
    if (f_) std::fputs("\n\n\n\n\n\n\n\n\n\n", f_);
    return f_ != nullptr;
}

void DebugLog::line(const std::string& msg) {
    std::string text = formatTime(nowSeconds()) + " " + msg;
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    std::lock_guard<std::mutex> lk(mu_);
    if (f_) {
        std::fputs(text.c_str(), f_);
        std::fflush(f_);
    }
    if (console_) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
}

} // namespace quorvex::simnode
