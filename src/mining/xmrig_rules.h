#pragma once
// The pool miner's decisions and formats as pure functions: thread count,
// configuration text, output log upkeep, version text, summary mapping and
// the failed-poll log rule. Any thread may call them.
#include "mining/xmrig_manager.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::daemon::xmrig {

// requested >= 1: min(requested, max(hardware, 1)); else hardware > 3:
// hardware / 2; else 1. hardware 0 means unknown.
int effectiveThreadCount(int requested, unsigned hardware);

// The configuration file's text: keys sorted at every level, four-space
// indentation, no final newline. Throws when a text is not valid UTF-8.
std::string buildConfigText(const XmrigManager::PoolConfig& cfg, int apiPort, const std::string& accessToken);

// 18000 + a uniform draw in 0..999.
int drawApiPort(std::mt19937& rng);
// The first of up to 11 draws (the first and 10 redraws) that taken() says
// is free; -1 when all were taken. The access token must never reach
// another program listening there.
int chooseApiPort(std::mt19937& rng, const std::function<bool(int)>& taken);
// 32 lower-case hex digits.
std::string drawAccessToken(std::mt19937& rng);

// The command line as text, for the log only: "exe" --config="path" --threads=n.
std::string commandLineText(const std::string& executable, const std::string& configPath, int threads);

// The host the pool's statistics are asked about: no scheme, user part, path
// or port ("x@Pool.Example:3333/a" gives "pool.example").
std::string poolHostOf(std::string_view poolUrl);

// Cuts the log to its last limit bytes, from just after the first newline at
// or after the cut when there is one.
void trimOutputLog(std::string& log, std::size_t limit);
// The last n non-empty lines of a log, oldest first (split at '\n' only).
std::vector<std::string> lastLines(const std::string& log, int n);
// The log from offset on (empty when offset is at or past the end); offset
// becomes the length.
std::string takeOutputSince(const std::string& log, std::size_t& offset);

// The version in "--version" output: the first run of digits and dots with a
// dot and more than 2 characters, with a "-suffix" of letters and digits; empty when none.
std::string parseMinerVersion(std::string_view output);
// False for a path holding a quote, backquote, $ ; & | < > ^ %, CR or LF:
// such a miner is never run for detection.
bool isVersionProbeAllowed(std::string_view path);

// Reads a summary document into stats in the order version, hash rates,
// connection, memory, threads. A value of an unexpected type ends the reading
// there (what was read stays): false then, else true.
bool applySummary(const nlohmann::json& summary, MinerStats& stats);

// Failed polls 1 to 5 and every 30th are logged.
bool shouldLogFailedPoll(std::uint64_t failures);

// An exit code from a wait status: the status, or 128 + the signal.
int exitCodeOf(int waitStatus);

}  // namespace quorvex::daemon::xmrig
