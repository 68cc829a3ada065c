/*
 * Splits ban-list text into entries in one pass over its lines; an entry is not checked to be an
 * IP or a subnet.
 */
#include "services/peer_bans.h"

namespace quorvex::services {

std::vector<std::string> parseBanList(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // The <= also reads a last line that has no newline; text ending in '\n' leaves start equal to
    // size, giving one empty line that is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;

        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        if (line.front() == '#') continue;
        entries.emplace_back(line);
    }
    return entries;
}

}  // namespace quorvex::services
