#pragma once
// Reading a typed console line: tokens, JSON-RPC parameters, the first word
// and the redacted echo of commands that carry secrets.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex::debug_gate {
enum class SecretKind : int;
}  // namespace quorvex::debug_gate

namespace quorvex::ui {

struct CommandToken {
    std::string text;
    bool quoted = false;  // written inside quotes
};

struct ParsedConsoleCommand {
    bool ok = false;
    std::string method;
    nlohmann::json params = nlohmann::json::array();
    std::string error;
};

// Blanks are space and tab. A quoted token runs to the same quote (no
// escapes) or the end of the line; a token opening with [ or { runs to its
// matching closer; anything else runs to the next blank.
std::vector<CommandToken> tokenizeConsoleLine(std::string_view line);
std::vector<std::string> tokenizeConsoleLineTexts(std::string_view line);

// The first token is the method; each further token becomes a JSON string,
// parsed JSON, boolean, integer, finite double or string, in that order of
// rules. A bracketed token that is not strict JSON stops the conversion with
// "Argument N is not valid JSON: <token>". No token: ok false, no error.
ParsedConsoleCommand consoleArgsToJson(std::string_view line);

// The first blank-delimited word, lower-cased (ASCII), and the offset just
// past it; a blank line gives an empty word and the line's length.
std::pair<std::string, std::size_t> firstConsoleWord(std::string_view line);

// The line as it may be echoed and kept in the history: when the first token
// names a command that carries a secret and anything but blanks follows it,
// the line up to the end of that token (quotes and letter case kept) and
// " ****"; otherwise the line unchanged.
std::string redactConsoleCommand(std::string_view line);
// The first token names a command that carries a secret, arguments or not.
bool isSensitiveConsoleCommand(std::string_view line);

// The commands whose answer reveals a secret of the wallet: the seed phrase,
// a spending, private or viewing key, or a file of every key.
const std::vector<std::string_view>& secretRevealingConsoleCommands();
// The first token (quotes and letter case aside) names one of them.
bool revealsConsoleSecret(std::string_view line);
// What the answer to such a line lets its holder do, for the check in front
// of it: a viewing key (z_exportviewingkey) only shows an address's
// transactions; the seed phrase, the other keys and key files spend.
debug_gate::SecretKind consoleSecretKind(std::string_view line);

}  // namespace quorvex::ui
