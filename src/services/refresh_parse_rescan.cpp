// Reads rescan and witness-rebuild progress out of the node's console output.
// The node has no RPC for the witness rebuild, so its log lines are the only
// source; every pattern is matched by plain substring search.
#include "services/network_refresh_service.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace quorvex::services {

namespace {

// Compares against the ASCII digit range directly, so the result does not depend on the locale or
// on whether char is signed.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A point counts as part of a number, so "0.42" reads as one run; a run with several points is
// still accepted, and strtof reads it only up to where it stops.
bool isNumberChar(char c) { return isDigit(c) || c == '.'; }

bool contains(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// A run of digits and points read as a float; false when it holds no digit
// or does not read.
bool readNumber(std::string_view run, float& out) {
    if (run.empty() || std::none_of(run.begin(), run.end(), isDigit)) return false;
    // strtof needs a terminated string, and a slice of the line is not terminated, so the run is
    // copied first.
    const std::string text(run);
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Only a read of zero characters fails; anything strtof leaves after the number, such as a
    // second point, is ignored.
    if (end == text.c_str()) return false;
    out = value;
    return true;
}

// The number run starting at pos.
std::string_view runFrom(std::string_view line, std::size_t pos) {
    // Scans right until a character that is neither digit nor point; started just after
    // "Progress=" in "Progress=0.42 x" it yields "0.42", and it yields an empty run when pos is
    // already on another character or at the end.
    std::size_t end = pos;
    while (end < line.size() && isNumberChar(line[end])) ++end;
    return line.substr(pos, end - pos);
}

// The run ending right before pos, of characters that pass keep.
template <typename Keep>
std::string_view runBefore(std::string_view line, std::size_t pos, Keep keep) {
    // Walks left from pos; with pos on the '%' of "Rescanning... 37.5%" it yields "37.5", and it
    // yields an empty run when a space sits right before pos.
    std::size_t start = pos;
    while (start > 0 && keep(line[start - 1])) --start;
    return line.substr(start, pos - start);
}

bool readInt(std::string_view digits, std::int32_t& out) {
    // Nine digits at most, so the largest value, 999999999, fits in int32 without overflow; every
    // caller passes a run of digits only, so characters are not checked here.
    if (digits.empty() || digits.size() > 9) return false;
    std::int32_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    out = value;
    return true;
}

// The checks are independent and a line may match several; flags are only ever set to true, and
// later lines overwrite the percentages and statusLine, so info ends up reflecting the latest
// matching line.
void parseLine(std::string_view line, RescanOutputInfo& info) {
    if (contains(line, "Rescanning from height") || contains(line, "Rescanning last")) {
        info.rescanning = true;
        info.statusLine = line;
    }
    if (contains(line, "Still rescanning")) {
        info.rescanning = true;
        constexpr std::string_view kKey = "Progress=";
        if (const std::size_t at = line.find(kKey); at != std::string_view::npos) {
            float fraction = 0.0f;
            // The node reports a fraction here, so "Progress=0.42" becomes 42.
            if (readNumber(runFrom(line, at + kKey.size()), fraction)) info.rescanPercent = fraction * 100.0f;
        }
        info.statusLine = line;
    }
    if (contains(line, "Rescanning...")) {
        info.rescanning = true;
        if (const std::size_t at = line.find('%'); at != std::string_view::npos && at > 0) {
            float percent = 0.0f;
            // This form is already a percentage and is stored as read.
            if (readNumber(runBefore(line, at, isNumberChar), percent)) info.rescanPercent = percent;
        }
        info.statusLine = line;
    }
    if (contains(line, "Done rescanning") || contains(line, "Rescan complete")) info.finished = true;
    if (contains(line, " rescan ")) {
        // The node's timing line: " rescan   4200ms".
        std::string_view trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' ')) {
            trimmed.remove_suffix(1);
        }
        // The size check keeps the index of the third-last character valid; for "4200ms" that
        // character is '0', so the line counts as finished.
        if (trimmed.size() > 2 && trimmed.ends_with("ms") && isDigit(trimmed[trimmed.size() - 3])) info.finished = true;
    }
    if (constexpr std::string_view kKey = "Building Witnesses for block"; contains(line, kKey)) {
        info.witnessActive = true;
        // contains just matched, so find cannot return npos here and the addition is safe.
        const std::size_t from = line.find(kKey) + kKey.size();
        // The search starts after the key so that text before the key cannot match; a run such as
        // "0.5 complete" becomes 50.
        if (const std::size_t at = line.find(" complete", from); at != std::string_view::npos) {
            float fraction = 0.0f;
            if (readNumber(runBefore(line, at, isNumberChar), fraction)) info.witnessPercent = fraction * 100.0f;
        }
        if (const std::size_t at = line.find(" remaining", from); at != std::string_view::npos) {
            std::int32_t remaining = 0;
            if (readInt(runBefore(line, at, isDigit), remaining)) info.witnessRemaining = remaining;
        }
        info.statusLine = line;
    }
    if (constexpr std::string_view kKey = "Reading blocks for witness rebuild:"; contains(line, kKey)) {
        info.witnessActive = true;
        const std::size_t from = line.find(kKey) + kKey.size();
        if (const std::size_t slash = line.find('/', from); slash != std::string_view::npos) {
            std::int32_t done = 0;
            std::int32_t total = 0;
            std::size_t m = slash + 1;
            while (m < line.size() && !isDigit(line[m])) ++m;
            std::size_t mEnd = m;
            while (mEnd < line.size() && isDigit(line[mEnd])) ++mEnd;
            if (readInt(runBefore(line, slash, isDigit), done) && readInt(line.substr(m, mEnd - m), total) &&
                total > 0 && total >= done) {
                info.witnessTotal = total;
                info.witnessRemaining = total - done;
            }
        }
        info.statusLine = line;
    }
    if (contains(line, "note witness cache") && contains(line, "thread(s)")) {
        info.witnessActive = true;
        info.witnessCacheLoading = true;
        info.statusLine = line;
    }
    if (constexpr std::string_view kKey = "Setting Initial Sapling Witness for tx "; contains(line, kKey)) {
        info.witnessActive = true;
        const std::size_t from = line.find(kKey) + kKey.size();
        if (const std::size_t comma = line.find(',', from); comma != std::string_view::npos) {
            // The txid is the text between the key and the first comma; every matching line
            // appends one, repeats included.
            if (comma > from) info.initialWitnessTxids.emplace_back(line.substr(from, comma - from));
            constexpr std::string_view kOf = " of ";
            if (const std::size_t of = line.find(kOf, comma); of != std::string_view::npos) {
                const std::size_t start = of + kOf.size();
                std::size_t end = start;
                while (end < line.size() && isDigit(line[end])) ++end;
                std::int32_t total = 0;
                if (readInt(line.substr(start, end - start), total)) {
                    // The largest total seen across all lines is kept.
                    info.initialWitnessTotal = std::max(info.initialWitnessTotal, total);
                }
            }
        }
        info.statusLine = line;
    }
}

}  // namespace

RescanOutputInfo NetworkRefreshService::parseRescanProgress(const std::string& text) {
    RescanOutputInfo info;
    std::string_view rest = text;
    // A last line without a newline is still parsed, and text ending in '\n' adds no empty line,
    // because rest becomes empty.
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        // A carriage return never belongs to the status text.
        if (line.ends_with('\r')) line.remove_suffix(1);
        parseLine(line, info);
    }
    return info;
}

}  // namespace quorvex::services
