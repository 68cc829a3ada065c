/*
 * While the object lives, every line the program logger emits is added to lines: the constructor
 * installs a sink and the destructor removes it. Copying is deleted because the sink holds this.
 */
#pragma once
// Collects the program log's messages for the lifetime of the object.
#include <string>
#include <vector>

#include "util/logger.h"

namespace quorvex::test {

class LogCapture {
public:
    LogCapture() {
        util::Logger::instance().setSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { util::Logger::instance().setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    bool anyStartsWith(const std::string& prefix) const {
        // rfind starting at position 0 matches only a prefix at the very start.
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    void clear() { lines.clear(); }

    std::vector<std::string> lines;
};

}  // namespace quorvex::test
