/*
 * Turns a typed console line into tokens and a JSON-RPC method with typed parameters, and decides
 * from its first token whether the line carries or reveals a secret. scanToken is the one
 * tokenizer: scanAll, firstTokenIsSensitive, consoleSecretKind and revealsConsoleSecret all read
 * tokens through it, so a quoted or bracketed first word is seen the same way everywhere.
 * firstConsoleWord instead splits at blanks alone. consoleArgsToJson wipes its token copies on
 * every return, and its error text hides the bad argument when the method is in
 * kSensitiveCommands.
 */
#include "ui/pages/console/console_command_line.h"

#include "app/debug_gate.h"
#include "rpc/wipe.h"
#include "util/bounded_json.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quorvex::ui {

namespace {

using json = nlohmann::json;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only A to Z change; other bytes pass through, so matching against the command lists ignores case
// for ASCII letters only.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

struct ScannedToken {
    CommandToken token;
    std::size_t end = 0;  // offset just past the token, closing quote included
};

// Reads the token that starts at or after pos; false at the end of the line.
bool scanToken(std::string_view line, std::size_t& pos, ScannedToken& out) {
    // The loop returns as soon as a token has text or was quoted, and returns false once only
    // blanks remain.
    const std::size_t n = line.size();
    for (;;) {
        while (pos < n && isBlank(line[pos])) ++pos;
        if (pos >= n) return false;
        out.token.text.clear();
        out.token.quoted = false;
        const char c = line[pos];
        // No escapes are read: 'a b' c gives the quoted token a b, and an unclosed quote takes the
        // rest of the line with pos set to n.
        if (c == '"' || c == '\'') {
            out.token.quoted = true;
            const std::size_t close = line.find(c, pos + 1);
            const std::size_t stop = close == std::string_view::npos ? n : close;
            out.token.text.assign(line.substr(pos + 1, stop - pos - 1));
            pos = close == std::string_view::npos ? n : close + 1;
        } else if (c == '[' || c == '{') {
            // Depth counts only the opener's own kind and ignores quotes, so [[1],[2]] x gives the
            // token [[1],[2]] with pos 9; an unmatched opener runs to the end of the line.
            const char closer = c == '[' ? ']' : '}';
            int depth = 0;
            const std::size_t start = pos;
            while (pos < n) {
                const char d = line[pos++];
                if (d == c) ++depth;
                else if (d == closer && --depth == 0) break;
            }
            out.token.text.assign(line.substr(start, pos - start));
        } else {
            const std::size_t start = pos;
            while (pos < n && !isBlank(line[pos])) ++pos;
            out.token.text.assign(line.substr(start, pos - start));
        }
        out.end = pos;
        // An unquoted token always has text here, while a quoted one returns even when empty, so
        // "" yields an empty quoted token that consoleArgsToJson sends as an empty string.
        if (!out.token.text.empty() || out.token.quoted) return true;
    }
}

std::vector<CommandToken> scanAll(std::string_view line) {
    std::vector<CommandToken> tokens;
    std::size_t pos = 0;
    ScannedToken scanned;
    while (scanToken(line, pos, scanned)) tokens.push_back(std::move(scanned.token));
    rpc::wipeString(scanned.token.text);  // a short token may linger in the moved-from buffer
    return tokens;
}

// Commands whose arguments are passphrases, keys or seeds.
constexpr std::array<std::string_view, 18> kSensitiveCommands = {
    "walletpassphrase", "walletpassphrasechange", "encryptwallet",      "importprivkey", "importwallet",
    "importmulti",      "z_importkey",            "z_importviewingkey", "z_importwallet", "signrawtransaction",
    "magicrecoverkey",  "sethdseed",              "importmnemonic",
    // The light-wallet backend's words.
    "encrypt",          "decrypt",                "unlock",             "import",        "timport",
};

// Callers pass a lower-cased name, and every entry is lower-case, so the comparison is exact.
bool isSensitiveName(std::string_view lowerName) {
    for (std::string_view name : kSensitiveCommands) {
        if (name == lowerName) return true;
    }
    return false;
}

// Whether the first token names a sensitive command; end gets its end offset.
bool firstTokenIsSensitive(std::string_view line, std::size_t& end) {
    std::size_t pos = 0;
    ScannedToken first;
    if (!scanToken(line, pos, first)) return false;
    end = first.end;
    return isSensitiveName(lowerAscii(first.token.text));
}

// strtoll skips leading whitespace by itself, hence the explicit check; ERANGE rejects overflow,
// so 99999999999999999999 fails here and typedArgument makes it the double 1e20.
bool parseWholeInt64(const std::string& text, std::int64_t& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || end != text.c_str() + text.size()) return false;
    out = value;
    return true;
}

// inf and nan parse but fail isfinite, so they stay strings; 1e3 becomes 1000.0.
bool parseWholeFiniteDouble(const std::string& text, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// The checks are case-sensitive: true becomes a boolean but TRUE stays a string; 42 becomes an
// integer, 4.5 a double and abc a string.
json typedArgument(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    std::int64_t integer = 0;
    if (parseWholeInt64(text, integer)) return integer;
    double real = 0.0;
    if (parseWholeFiniteDouble(text, real)) return real;
    return text;
}

}  // namespace

std::vector<CommandToken> tokenizeConsoleLine(std::string_view line) { return scanAll(line); }

std::vector<std::string> tokenizeConsoleLineTexts(std::string_view line) {
    std::vector<std::string> texts;
    for (CommandToken& token : scanAll(line)) texts.push_back(std::move(token.text));
    return texts;
}

ParsedConsoleCommand consoleArgsToJson(std::string_view line) {
    ParsedConsoleCommand parsed;
    std::vector<CommandToken> tokens = scanAll(line);
    // The tokens are copies of what was typed, passphrases included.
    struct Wipe {
        std::vector<CommandToken>& tokens;
        ~Wipe() {
            for (CommandToken& t : tokens) rpc::wipeString(t.text);
        }
    } wipe{tokens};
    // An empty or blank line leaves ok false and error empty, so callers can tell a line with
    // nothing typed from one with a bad argument.
    if (tokens.empty()) return parsed;

    parsed.ok = true;
    parsed.method = tokens.front().text;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const CommandToken& token = tokens[i];
        // A quoted token stays a string even when it looks like a number: 42 written in quotes is
        // sent as the string 42.
        if (token.quoted) {
            parsed.params.push_back(token.text);
        } else if (token.text.front() == '[' || token.text.front() == '{') {
            // Unquoted tokens are never empty, so the front() test above always has a character;
            // is_discarded reports text the bounded parser rejected.
            json value = util::parseJsonBoundedOrDiscarded(token.text);
            if (value.is_discarded()) {
                parsed.ok = false;
                // The error is shown: never with the argument of a secret-carrying command.
                const bool secret = isSensitiveName(lowerAscii(parsed.method));
                // i counts arguments from 1, the method being 0: getblock [x gives "Argument 1 is
                // not valid JSON: [x".
                parsed.error = "Argument " + std::to_string(i) + " is not valid JSON: " + (secret ? "****" : token.text);
                return parsed;
            }
            parsed.params.push_back(std::move(value));
        } else {
            parsed.params.push_back(typedArgument(token.text));
        }
    }
    return parsed;
}

// Unlike scanToken this ignores quotes and brackets: "getinfo" x gives the word "getinfo" with its
// quotes and the offset 9.
std::pair<std::string, std::size_t> firstConsoleWord(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    return {lowerAscii(line.substr(start, pos - start)), pos};
}

std::string redactConsoleCommand(std::string_view line) {
    std::size_t end = 0;
    // walletpassphrase secret 60 echoes as walletpassphrase ****; "Unlock" pw keeps "Unlock" as
    // typed, because end lies past the closing quote.
    if (!firstTokenIsSensitive(line, end)) return std::string(line);
    bool argumentFollows = false;
    for (std::size_t i = end; i < line.size(); ++i) {
        if (!isBlank(line[i])) {
            argumentFollows = true;
            break;
        }
    }
    // With only blanks after the name there is no argument to hide, so the line is kept exactly as
    // typed.
    if (!argumentFollows) return std::string(line);
    std::string echo(line.substr(0, end));
    echo += " ****";
    return echo;
}

bool isSensitiveConsoleCommand(std::string_view line) {
    std::size_t end = 0;
    return firstTokenIsSensitive(line, end);
}

const std::vector<std::string_view>& secretRevealingConsoleCommands() {
    static const std::vector<std::string_view> kNames = {
        "z_exportmnemonic", "z_exportkey",  "dumpprivkey", "z_exportviewingkey",
        "z_exportwallet",   "dumpwallet",
    };
    return kNames;
}

// Any other line, including an empty one or one that reveals nothing, maps to Spending.
debug_gate::SecretKind consoleSecretKind(std::string_view line) {
    std::size_t pos = 0;
    ScannedToken first;
    if (scanToken(line, pos, first) && lowerAscii(first.token.text) == "z_exportviewingkey") {
        return debug_gate::SecretKind::Viewing;
    }
    return debug_gate::SecretKind::Spending;
}

// Names must match exactly after ASCII lower-casing, so DumpPrivKey and 'dumpprivkey' both count.
bool revealsConsoleSecret(std::string_view line) {
    std::size_t pos = 0;
    ScannedToken first;
    if (!scanToken(line, pos, first)) return false;
    const std::string name = lowerAscii(first.token.text);
    for (std::string_view command : secretRevealingConsoleCommands()) {
        if (command == name) return true;
    }
    return false;
}

}  // namespace quorvex::ui
