/*
 * Text helpers for the console input and result view: a capped command history with up/down
 * stepping, and tab completion over a fixed word list with a shared prefix. They also wrap the
 * list of matches into lines and split a node answer into lines tagged for colouring.
 * formatConsoleResult tags JSON-looking answers line by line. computeJsonFoldSpans then reads the
 * same lines' indents to find how far each opening bracket folds. Everything here is pure except
 * the history push, which edits its vector in place.
 */
#include "ui/pages/console/console_input.h"
#include "util/error_text.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quorvex::ui {

namespace {

// Only space and tab count as blank; '\r' and '\n' are kept.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}

std::string_view trimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    return s.substr(0, n);
}

// Counts spaces only, unlike trimLeft, so a tab ends the indent.
std::size_t leadingSpaces(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return n;
}

// Works per line. `"height": 5,` is a Key, `"abc",` a String, and `-1` a Literal. `true,` is a
// Literal, but `true }` is Plain.
ConsoleResultKind classifyJsonLine(std::string_view line) {
    const std::string_view t = trimLeft(line);
    if (t.empty()) return ConsoleResultKind::Plain;
    const char c = t.front();
    if (c == '[' || c == ']' || c == '{' || c == '}') return ConsoleResultKind::Bracket;
    if (c == '"') {
        return t.find("\":") != std::string_view::npos ? ConsoleResultKind::Key : ConsoleResultKind::String;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return ConsoleResultKind::Literal;
    for (std::string_view word : {"true", "false", "null", "true,", "false,", "null,"}) {
        if (t == word) return ConsoleResultKind::Literal;
    }
    return ConsoleResultKind::Plain;
}

}  // namespace

namespace ConsoleHistory {

// Empty lines and repeats of the newest entry are not stored. Past cap the oldest are erased: with
// cap 3, a 4th entry erases the first. A cap of 0 leaves the history empty.
void push(std::vector<std::string>& history, const std::string& line, std::size_t cap) {
    if (line.empty() || (!history.empty() && history.back() == line)) return;
    history.push_back(line);
    if (history.size() > cap) history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(cap));
}

// -1 means not browsing history. With count 3, up goes -1→2→1→0 and stays at 0; down goes
// 0→1→2→-1. An empty history leaves current unchanged.
std::int32_t step(std::int32_t current, std::size_t count, bool up) {
    if (count == 0) return current;
    const auto newest = static_cast<std::int32_t>(count) - 1;
    if (up) {
        if (current < 0) return newest;
        return std::max(current - 1, 0);
    }
    if (current < 0) return -1;
    return current + 1 > newest ? -1 : current + 1;
}

}  // namespace ConsoleHistory

const std::vector<std::string>& consoleCompletionWords() {
    static const std::vector<std::string> words = {
        "help",          "getinfo",          "stop",           "getnetworkinfo",      "getpeerinfo",
        "getconnectioncount", "addnode",     "setban",         "listbanned",          "clearbanned",
        "ping",          "getblockchaininfo", "getblockcount", "getbestblockhash",    "getblock",
        "getblockhash",  "getblockheader",   "getdifficulty",  "getrawmempool",       "gettxout",
        "coinsupply",    "getchaintips",     "getmininginfo",  "setgenerate",         "getgenerate",
        "getnetworkhashps", "getblocksubsidy", "getbalance",   "z_gettotalbalance",   "z_getbalances",
        "getnewaddress", "z_getnewaddress",  "listaddresses",  "z_listaddresses",     "sendtoaddress",
        "z_sendmany",    "listtransactions", "listunspent",    "z_listunspent",       "z_getoperationstatus",
        "z_getoperationresult", "getwalletinfo", "backupwallet", "dumpprivkey",       "importprivkey",
        "z_exportkey",   "z_importkey",      "signmessage",    "settxfee",            "createrawtransaction",
        "decoderawtransaction", "getrawtransaction", "sendrawtransaction", "signrawtransaction", "validateaddress",
        "z_validateaddress", "estimatefee",  "clear",
    };
    return words;
}

// An empty text matches every word. The common prefix shrinks with each match: "z_get" matches the
// five z_get… words, whose shared prefix is "z_get". No match leaves both fields empty.
ConsoleCompletion completeConsoleInput(std::string_view text) {
    ConsoleCompletion out;
    for (const std::string& word : consoleCompletionWords()) {
        if (!std::string_view(word).starts_with(text)) continue;
        if (out.matches.empty()) {
            out.commonPrefix = word;
        } else {
            const auto diff = std::mismatch(out.commonPrefix.begin(), out.commonPrefix.end(), word.begin(), word.end());
            out.commonPrefix.erase(diff.first, out.commonPrefix.end());
        }
        out.matches.push_back(word);
    }
    return out;
}

// A line is closed only after a word has pushed it past width, so a line can exceed width. A last
// line is kept only if it holds at least one word.
std::vector<std::string> formatCompletionLines(const std::vector<std::string>& words, std::size_t width) {
    static constexpr std::string_view kIndent = "  ";
    std::vector<std::string> lines;
    std::string line(kIndent);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) line += kIndent;
        line += words[i];
        if (line.size() > width) {
            lines.push_back(std::exchange(line, std::string(kIndent)));
        }
    }
    if (line.size() > kIndent.size()) lines.push_back(std::move(line));
    return lines;
}

std::string trimConsoleLine(std::string_view line) { return std::string(trimRight(trimLeft(line))); }

std::vector<ConsoleResultLine> formatConsoleResult(const std::string& text, bool isError) {
    // An error is one line with the "Error: " prefix, however many lines its text has.
    if (isError) return {{util::prefixedError("Error: ", text), ConsoleResultKind::Error}};
    // "null" shows as "(no result)" in Plain. Only text whose first character is '[' or '{' is
    // tagged as JSON, so leading whitespace makes the whole answer Plain.
    const std::string_view body = text == "null" ? std::string_view("(no result)") : std::string_view(text);
    const bool json = text != "null" && !body.empty() && (body.front() == '[' || body.front() == '{');
    std::vector<ConsoleResultLine> lines;
    std::size_t start = 0;
    // A trailing '\n' adds no empty last line, but empty lines in the middle are kept.
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view line = body.substr(start, end - start);
        lines.push_back({std::string(line), json ? classifyJsonLine(line) : ConsoleResultKind::Plain});
        start = end + 1;
    }
    return lines;
}

std::vector<std::int32_t> computeJsonFoldSpans(const std::vector<ConsoleResultLine>& lines) {
    std::vector<std::int32_t> spans(lines.size(), 0);
    // Openers still looking for their closer, by (leading spaces, closer):
    // the first later line of that indent starting with that closer closes
    // every one of them at once.
    std::map<std::pair<std::size_t, char>, std::vector<std::size_t>> open;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = lines[i].text;
        const std::string_view body = trimLeft(text);
        if (body.empty()) continue;
        const std::size_t indent = leadingSpaces(text);
        if (body.front() == '}' || body.front() == ']') {
            const auto it = open.find({indent, body.front()});
            if (it != open.end()) {
                for (std::size_t opener : it->second) {
                    const std::size_t distance = i - opener;
                    if (distance >= 2) spans[opener] = static_cast<std::int32_t>(distance);
                }
                open.erase(it);
            }
        }
        // The closer is handled before the opener, so a line like "}, {" closes the earlier group
        // and opens a new one. body is non-empty here, so back() has a character to read.
        const char last = trimRight(text).back();
        if (last == '{') open[{indent, '}'}].push_back(i);
        if (last == '[') open[{indent, ']'}].push_back(i);
    }
    return spans;
}

// Literal covers true, false and null as well as numbers, so all of them take the JsonNumber
// colour.
ConsoleChannel consoleChannelFor(ConsoleResultKind kind) {
    switch (kind) {
    case ConsoleResultKind::Error: return ConsoleChannel::Error;
    case ConsoleResultKind::Key: return ConsoleChannel::JsonKey;
    case ConsoleResultKind::String: return ConsoleChannel::JsonString;
    case ConsoleResultKind::Literal: return ConsoleChannel::JsonNumber;
    case ConsoleResultKind::Bracket: return ConsoleChannel::JsonPunct;
    case ConsoleResultKind::Plain: break;
    }
    return ConsoleChannel::Plain;
}

}  // namespace quorvex::ui
