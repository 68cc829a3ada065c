/*
 * Pure helpers for the miner manager. They turn a pool configuration into the miner's JSON config
 * text, draw the HTTP API port and access token, pick a thread count, keep and slice the captured
 * output log, find a version in "--version" output, and map the miner's JSON summary onto
 * MinerStats. The summary readers throw UnexpectedType on a value of the wrong type, and
 * applySummary is the one place that catches it, so fields read before the throw stay set. No
 * function keeps state of its own, and randomness comes only from the caller's generator.
 */
#include "mining/xmrig_rules.h"

#include "mining/known_pools.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/wait.h>

namespace quorvex::daemon::xmrig {

namespace {

using json = nlohmann::json;

// A summary value of a type the reader did not expect.
struct UnexpectedType {};

// These are ASCII-only tests, so the result never depends on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A whole number; floating point is truncated toward zero. Null or absent: 0.
std::int64_t readInteger(const json& object, const char* key) {
    // An unsigned value above the int64 maximum is clamped, so 2^64-1 gives INT64_MAX. A float is
    // cut toward zero, so 3.9 gives 3 and -2.5 gives -2.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return 0;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double d = std::trunc(it->get<double>());
        // 9.2e18 is just under the int64 maximum (about 9.22e18), so the clamped double converts
        // without overflow. For example, 1e20 becomes 9200000000000000000.
        constexpr double kMax = 9.2e18;
        return static_cast<std::int64_t>(std::clamp(d, -kMax, kMax));
    }
    // A string, bool, array or object lands here, and applySummary catches the throw.
    throw UnexpectedType{};
}

// A JSON boolean is not a number to nlohmann, so true or false throws instead of reading as 1 or
// 0.
double readNumber(const json& value) {
    if (value.is_null()) return 0.0;
    if (!value.is_number()) throw UnexpectedType{};
    return value.get<double>();
}


// A rate or difficulty: negative or non-finite figures are unknown (0).
double readFigure(const json& value) {
    const double v = readNumber(value);
    // For example, -5 becomes 0 while 1200.5 stays as it is.
    return std::isfinite(v) && v >= 0.0 ? v : 0.0;
}

// An absent key gives 0 without throwing. A present null also gives 0, through readNumber.
double readFigure(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? 0.0 : readFigure(*it);
}

// An absent key or a null gives an empty string. Any other non-string throws.
std::string readText(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw UnexpectedType{};
    return it->get<std::string>();
}

// The pointer refers into the object and is valid only while that json lives.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Fields are written in document order. A throw part way through leaves the earlier fields filled
// and the later ones untouched. A wrongly typed "hashrate" or "resources" is skipped silently,
// while a wrongly typed "connection" or "memory" throws.
void readSummary(const json& doc, MinerStats& s) {
    if (const json* v = member(doc, "version"); v && v->is_string()) s.version = v->get<std::string>();

    const json* hashrate = member(doc, "hashrate");
    if (hashrate && hashrate->is_object()) {
        const json* total = member(*hashrate, "total");
        // With fewer than three entries, all three rates keep their previous values.
        if (total && total->is_array() && total->size() >= 3) {
            s.hashrate10s = readFigure((*total)[0]);
            s.hashrate60s = readFigure((*total)[1]);
            s.hashrate15m = readFigure((*total)[2]);
        }
    }

    if (const json* c = member(doc, "connection")) {
        if (!c->is_object()) throw UnexpectedType{};
        s.accepted = readInteger(*c, "accepted");
        s.rejected = readInteger(*c, "rejected");
        s.uptime = readInteger(*c, "uptime");
        s.difficulty = readFigure(*c, "diff");
        s.pool = readText(*c, "pool");
        s.algorithm = readText(*c, "algo");
        // Only uptime decides this, so an uptime of 0 counts as not connected even when a pool is
        // named.
        s.connected = s.uptime > 0;
    }

    const json* resources = member(doc, "resources");
    if (resources && resources->is_object()) {
        if (const json* memory = member(*resources, "memory")) {
            if (!memory->is_object()) throw UnexpectedType{};
            s.memoryFree = readInteger(*memory, "free");
            s.memoryTotal = readInteger(*memory, "total");
            s.residentMemory = readInteger(*memory, "resident_set_memory");
        }
    }

    // When hashrate.threads exists it alone decides. An array gives its length, capped at 1<<20 =
    // 1048576. A non-array leaves threads unchanged, and cpu.threads is never read.
    const json* threads = hashrate && hashrate->is_object() ? member(*hashrate, "threads") : nullptr;
    if (threads) {
        if (threads->is_array()) s.threads = static_cast<std::int32_t>(std::min<std::size_t>(threads->size(), 1 << 20));
        return;
    }
    const json* cpu = member(doc, "cpu");
    if (cpu && cpu->is_object() && cpu->contains("threads")) {
        const std::int64_t n = readInteger(*cpu, "threads");
        // A negative cpu.threads gives 0.
        s.threads = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, 1 << 20));
    }
}

}  // namespace

// Worked examples: hardware 0 is treated as 1. With requested 0 and hardware 8 the result is 4.
// With hardware 3 it is 1. With requested 16 and hardware 8 it is 8. With hardware 10000, hw is
// capped to 4096, so requested 5000 gives 4096 and automatic gives 2048.
int effectiveThreadCount(int requested, unsigned hardware) {
    const int hw = static_cast<int>(std::min<unsigned>(std::max(hardware, 1u), 4096u));
    if (requested >= 1) return std::min(requested, hw);
    return hardware > 3 ? hw / 2 : 1;
}

// The API listens on loopback only, in restricted mode, behind the access token. The pool list
// holds exactly one entry built from cfg.
std::string buildConfigText(const XmrigManager::PoolConfig& cfg, int apiPort, const std::string& accessToken) {
    // nlohmann's object keeps its keys sorted, which is the file's order.
    const json doc = {
        {"autosave", false},
        {"background", false},
        {"colors", false},
        {"cpu",
         {{"enabled", true},
          {"huge-pages", cfg.hugePages},
          {"max-threads-hint", 100},
          {"priority", 0},
          {"yield", true}}},
        {"donate-level", 0},
        {"http",
         {{"access-token", accessToken},
          {"enabled", true},
          {"host", "127.0.0.1"},
          {"port", apiPort},
          {"restricted", true}}},
        {"pools",
         json::array({{{"algo", cfg.algorithm},
                       {"keepalive", true},
                       {"pass", cfg.password},
                       {"tls", cfg.tls},
                       {"url", cfg.url},
                       {"user", cfg.user}}})},
        {"print-time", 10},
        {"randomx",
         {{"1gb-pages", false}, {"init", -1}, {"mode", "auto"}, {"numa", true}, {"scratchpad_prefetch_mode", 1}}},
        {"retries", 5},
        {"retry-pause", 5},
    };
    // Four-space indentation; nlohmann's dump adds no trailing newline.
    return doc.dump(4);
}

// Ports 18000 to 18999.
int drawApiPort(std::mt19937& rng) { return 18000 + std::uniform_int_distribution<int>(0, 999)(rng); }

// taken() is called once per draw. The same port can be drawn more than once, so fewer than 11
// distinct ports may be tried.
int chooseApiPort(std::mt19937& rng, const std::function<bool(int)>& taken) {
    constexpr int kDraws = 11;
    for (int draw = 0; draw < kDraws; ++draw) {
        const int port = drawApiPort(rng);
        if (!taken(port)) return port;
    }
    return -1;
}

std::string drawAccessToken(std::mt19937& rng) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uniform_int_distribution<int> digit(0, 15);
    std::string token(32, '0');
    // Each digit is an independent uniform draw in 0..15.
    for (char& c : token) c = kHex[digit(rng)];
    return token;
}

std::string commandLineText(const std::string& executable, const std::string& configPath, int threads) {
    // For example, /opt/xmrig, /tmp/c.json and 4 give "/opt/xmrig" --config="/tmp/c.json"
    // --threads=4. Nothing inside the paths is escaped.
    return "\"" + executable + "\" --config=\"" + configPath + "\" --threads=" + std::to_string(threads);
}

std::string poolHostOf(std::string_view poolUrl) {
    std::string host, port;
    // The port split off the host is discarded.
    util::splitHostPort(util::poolHostPort(poolUrl), host, port);
    return host;
}

// Worked example: "ab\ncdef\ngh" (10 bytes) with limit 6 gives cut 4. The next newline is at 7, so
// "gh" remains, which is shorter than the limit. With no newline at or after the cut, exactly the
// last limit bytes stay, possibly mid-line.
void trimOutputLog(std::string& log, std::size_t limit) {
    if (log.size() <= limit) return;
    const std::size_t cut = log.size() - limit;
    const std::size_t nl = log.find('\n', cut);
    log.erase(0, nl == std::string::npos ? cut : nl + 1);
}

// Works backward from the end, one segment per newline. Empty segments between adjacent newlines
// are skipped and do not count toward n. For example, "a\n\nb\nc\n" with n=2 gives ["b","c"].
std::vector<std::string> lastLines(const std::string& log, int n) {
    std::vector<std::string> lines;
    if (log.empty() || n < 1) return lines;
    std::size_t end = log.size();
    for (;;) {
        const std::size_t nl = end == 0 ? std::string::npos : log.rfind('\n', end - 1);
        if (nl == std::string::npos) {
            lines.push_back(log.substr(0, end));
            break;
        }
        if (end > nl + 1) lines.push_back(log.substr(nl + 1, end - nl - 1));
        // A newline at position 0 ends the walk, so the empty text before it is never added.
        if (lines.size() >= static_cast<std::size_t>(n) || nl == 0) break;
        end = nl;
    }
    std::reverse(lines.begin(), lines.end());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// An offset past the end gives an empty result and is reset to the current length. This happens,
// for example, when the log has been shortened since the last call: with a log of 100 bytes and
// offset 120, the result is "" and the offset becomes 100.
std::string takeOutputSince(const std::string& log, std::size_t& offset) {
    std::string tail;
    if (offset < log.size()) tail = log.substr(offset);
    offset = log.size();
    return tail;
}

// For example, "XMRig 6.21.0-mo1 built" gives "6.21.0-mo1". In "v1 2.x 10.5", "1" has no dot and
// "2." is only 2 characters, so "10.5" is returned.
std::string parseMinerVersion(std::string_view output) {
    std::size_t i = 0;
    while (i < output.size()) {
        if (!isDigit(output[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool dot = false;
        while (end < output.size() && (isDigit(output[end]) || output[end] == '.')) {
            dot = dot || output[end] == '.';
            ++end;
        }
        if (dot && end - i > 2) {
            std::string version(output.substr(i, end - i));
            // The suffix is taken only when a letter or digit follows the '-', so a trailing
            // "6.21.0-" gives "6.21.0".
            if (end + 1 < output.size() && output[end] == '-' && isAlnum(output[end + 1])) {
                std::size_t suffix = end + 1;
                while (suffix < output.size() && isAlnum(output[suffix])) ++suffix;
                version += output.substr(end, suffix - end);
            }
            return version;
        }
        i = end;
    }
    return {};
}

bool isVersionProbeAllowed(std::string_view path) {
    // An empty path is refused as well.
    return !path.empty() && path.find_first_of("\"'`$;&|<>^%\r\n") == std::string_view::npos;
}

// A summary that is not an object reads as all members absent, since nlohmann's find then returns
// end(), and the result is still true.
bool applySummary(const json& summary, MinerStats& stats) {
    try {
        readSummary(summary, stats);
        return true;
    } catch (const UnexpectedType&) {
        return false;
    } catch (const json::exception&) {
        return false;
    }
}

// Failures 0 to 5 are logged, 6 to 29 are not, then 30, 60, 90 and so on.
bool shouldLogFailedPoll(std::uint64_t failures) { return failures <= 5 || failures % 30 == 0; }

// For example, exit(3) gives 3 and a kill by signal 9 gives 137. A stopped or continued status
// gives -1.
int exitCodeOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace quorvex::daemon::xmrig
