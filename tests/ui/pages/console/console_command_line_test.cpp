// Reading typed console lines: tokens, typed JSON-RPC parameters, the first
// word and the redacted echo of secret-carrying commands.
#include "ui/pages/console/console_command_line.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

using json = nlohmann::json;

// The commands whose arguments are secrets: the node's and the light-wallet backend's.
const std::vector<std::string> kSensitive = {
    "walletpassphrase", "walletpassphrasechange", "encryptwallet",      "importprivkey", "importwallet",
    "importmulti",      "z_importkey",            "z_importviewingkey", "z_importwallet", "signrawtransaction",
    "magicrecoverkey",  "sethdseed",              "importmnemonic",  "encrypt", "decrypt", "unlock", "import",
    "timport",
};

// Redaction replaces everything after the first word of a sensitive command with a single " ****".
// Sensitivity depends only on that first word, whatever its case, leading blanks or quotes.
TEST(ConsoleRedaction, EchoAndSensitivity) {
    struct Case {
        std::string line;
        std::string echo;
        bool sensitive;
    };
    // Leading blanks are kept. A tab or a glued closing quote before the arguments becomes one
    // space. A sensitive word with no arguments is echoed as typed, trailing blanks included. An
    // unclosed quote is still sensitive. A longer word or a bracketed one is not.
    std::vector<Case> cases = {
        {"walletpassphrase hunter2 600", "walletpassphrase ****", true},
        {"  WalletPassphrase hunter2 600", "  WalletPassphrase ****", true},
        {"walletpassphrase\thunter2", "walletpassphrase ****", true},
        {"walletpassphrase", "walletpassphrase", true},
        {"walletpassphrase   ", "walletpassphrase   ", true},
        {"\"walletpassphrase\" hunter2 600", "\"walletpassphrase\" ****", true},
        {"\"walletpassphrase\"hunter2", "\"walletpassphrase\" ****", true},
        {"'z_importkey' secret-extended-key-main1qqq yes", "'z_importkey' ****", true},
        {"\"walletpassphrase", "\"walletpassphrase", true},
        {"walletpassphrasex a", "walletpassphrasex a", false},
        {"getinfo", "getinfo", false},
        {"dumpprivkey RXyz123", "dumpprivkey RXyz123", false},
        {"", "", false},
        {"   \t ", "   \t ", false},
        {"[walletpassphrase] x", "[walletpassphrase] x", false},
    };
    // Each listed name is checked both with an argument, which gets redacted, and alone, which is
    // echoed unchanged but still flagged sensitive.
    for (const std::string& name : kSensitive) {
        cases.push_back({name + " s3cret", name + " ****", true});
        cases.push_back({name, name, true});
    }
    for (const Case& c : cases) {
        // The brackets in the message make leading and trailing blanks visible when a case fails.
        EXPECT_EQ(redactConsoleCommand(c.line), c.echo) << "[" << c.line << "]";
        EXPECT_EQ(isSensitiveConsoleCommand(c.line), c.sensitive) << "[" << c.line << "]";
    }
}

// Bare words that read as numbers or as lowercase true/false become typed values; quoted words
// stay strings. So "0001" becomes 1, "1e5" becomes 100000.0 and "'1'" stays "1". null, nan, inf
// and True stay strings. An unclosed quote runs to the end of the line. JSON glued to a neighbour
// is split off as its own parameter.
TEST(ConsoleArguments, TypedParameters) {
    struct Case {
        std::string line;
        std::string method;
        json params;
    };
    const std::vector<Case> cases = {
        {"getblock \"00ab\" 1", "getblock", json::array({"00ab", 1})},
        {"getblock 00ab 1", "getblock", json::array({"00ab", 1})},
        {"getblockhash 0001", "getblockhash", json::array({1})},
        {"z_sendmany \"zs1abc\" [{\"address\":\"x\"}]", "z_sendmany",
         json::array({"zs1abc", json::array({{{"address", "x"}}})})},
        {"z_sendmany \"zs1abc\"[{\"address\":\"x\"}]{\"a\":1}", "z_sendmany",
         json::array({"zs1abc", json::array({{{"address", "x"}}}), {{"a", 1}}})},
        {"setgenerate true 4", "setgenerate", json::array({true, 4})},
        {"setgenerate false", "setgenerate", json::array({false})},
        {"settxfee 0.0001", "settxfee", json::array({0.0001})},
        {"x 1e5 -7 +8", "x", json::array({100000.0, -7, 8})},
        {"x null nan inf True", "x", json::array({"null", "nan", "inf", "True"})},
        {"x 12345678901234567890", "x", json::array({12345678901234567890.0})},
        {"x 'a b'", "x", json::array({"a b"})},
        {"x \"abc", "x", json::array({"abc"})},
        {"x \"abc def", "x", json::array({"abc def"})},
        {"x \"\"", "x", json::array({""})},
        {"x \"it's\" 'say \"hi\"'", "x", json::array({"it's", "say \"hi\""})},
        {"x \"1\" '2'", "x", json::array({"1", "2"})},
        {"x a\\b", "x", json::array({"a\\b"})},
        {"'getinfo'", "getinfo", json::array()},
        {"  help\t ", "help", json::array()},
    };
    for (const Case& c : cases) {
        // The method is the first token with its quotes removed, and every later token is one
        // parameter, in order.
        const ParsedConsoleCommand parsed = consoleArgsToJson(c.line);
        EXPECT_TRUE(parsed.ok) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.method, c.method) << c.line;
        EXPECT_EQ(parsed.params, c.params) << c.line << " -> " << parsed.params.dump();
        EXPECT_TRUE(parsed.error.empty()) << c.line;
    }
    // Integers stay integers, and the overflowing one is a floating-point number.
    EXPECT_TRUE(consoleArgsToJson("getblockhash 0001").params[0].is_number_integer());
    EXPECT_TRUE(consoleArgsToJson("x 12345678901234567890").params[0].is_number_float());
}

TEST(ConsoleArguments, InvalidJsonStopsTheConversion) {
    struct Case {
        std::string line;
        std::string error;
    };
    // Arguments are numbered from 1 after the method. The first invalid one stops the conversion,
    // even if a later one is also invalid. JSON comments are rejected.
    const std::vector<Case> cases = {
        {"x [", "Argument 1 is not valid JSON: ["},
        {"x [1, 2", "Argument 1 is not valid JSON: [1, 2"},
        {"x 1 {bad} [2]", "Argument 2 is not valid JSON: {bad}"},
        {"x \"a\" [1,] [", "Argument 2 is not valid JSON: [1,]"},
        {"x [/*c*/1]", "Argument 1 is not valid JSON: [/*c*/1]"},
        // The shown error never repeats an argument of a secret-carrying command.
        {"importmulti [{\"keys\":[\"Kx5ecret\"", "Argument 1 is not valid JSON: ****"},
    };
    for (const Case& c : cases) {
        const ParsedConsoleCommand parsed = consoleArgsToJson(c.line);
        EXPECT_FALSE(parsed.ok) << c.line;
        EXPECT_EQ(parsed.error, c.error) << c.line;
    }
    // A blank line is not ok yet carries no error text: there is simply nothing to run or to
    // report.
    for (const char* blank : {"", "  ", "\t"}) {
        const ParsedConsoleCommand parsed = consoleArgsToJson(blank);
        EXPECT_FALSE(parsed.ok);
        EXPECT_TRUE(parsed.error.empty());
    }
}

// A quote starts a token only at its beginning and ends it at the closing quote. A bracket token
// counts only the kind of its opening bracket and ignores quotes inside it. Example: in "{\"a\":
// [1}]" the "{" at depth 1 closes at the "}", which leaves "]" as its own token. Unclosed brackets
// and quotes run to the end of the line.
TEST(ConsoleTokens, ScanRules) {
    struct Case {
        std::string line;
        std::vector<CommandToken> tokens;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" \t ", {}},
        {"a  b\tc", {{"a", false}, {"b", false}, {"c", false}}},
        {"\"\"", {{"", true}}},
        {"'' x", {{"", true}, {"x", false}}},
        {"\"a\"b", {{"a", true}, {"b", false}}},
        {"[1, [2]]x", {{"[1, [2]]", false}, {"x", false}}},
        {"{\"a\": [1}]", {{"{\"a\": [1}", false}, {"]", false}}},
        {"[ \"]\" ]", {{"[ \"]", false}, {" ]", true}}},
        {"x [1 2", {{"x", false}, {"[1 2", false}}},
        {"a\"b c", {{"a\"b", false}, {"c", false}}},
    };
    for (const Case& c : cases) {
        const std::vector<CommandToken> got = tokenizeConsoleLine(c.line);
        ASSERT_EQ(got.size(), c.tokens.size()) << c.line;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.tokens[i].text) << c.line << " #" << i;
            EXPECT_EQ(got[i].quoted, c.tokens[i].quoted) << c.line << " #" << i;
        }
    }
    // The texts-only variant drops the quoted flag and keeps each token's text.
    EXPECT_EQ(tokenizeConsoleLineTexts("a 'b c'"), (std::vector<std::string>{"a", "b c"}));
}

// The first word is lowercased but keeps its quotes. The end position is just past it, leading
// blanks included: "  \tStop" has three blanks plus four letters, which gives 7. A blank line
// gives its own length.
TEST(ConsoleTokens, FirstWord) {
    struct Case {
        std::string line;
        std::string word;
        std::size_t end;
    };
    const std::vector<Case> cases = {
        {"HELP me", "help", 4},
        {"  \tStop", "stop", 7},
        {"\"clear\" x", "\"clear\"", 7},
        {"   ", "", 3},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        const auto [word, end] = firstConsoleWord(c.line);
        EXPECT_EQ(word, c.word) << c.line;
        EXPECT_EQ(end, c.end) << c.line;
    }
}

}  // namespace
}  // namespace quorvex::ui
