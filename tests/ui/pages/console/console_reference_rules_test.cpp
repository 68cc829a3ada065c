// The command catalogs and the reference's rules: scoring and order of the
// hits, parameter descriptors, and the line built from the fields.
#include "ui/pages/console/console_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {
namespace {

// Scans the categories in catalog order and returns the first row with an exactly equal command
// name, or nullptr when there is none.
const ConsoleCommandInfo* findRow(const ConsoleCommandCatalog& catalog, std::string_view command) {
    for (const ConsoleCommandCategory& cat : catalog) {
        for (std::size_t r = 0; r < cat.count; ++r) {
            if (command == cat.commands[r].command) return &cat.commands[r];
        }
    }
    return nullptr;
}

std::vector<std::string> hitNames(const ConsoleCommandCatalog& catalog, std::string_view query) {
    std::vector<std::string> names;
    // Each hit is mapped to its command name through its category index and row, keeping the order
    // in which the search returns hits.
    for (const ConsoleCommandHit& hit : searchConsoleCommands(catalog, query)) {
        names.emplace_back(catalog[static_cast<std::size_t>(hit.category)].commands[hit.row].command);
    }
    return names;
}

// Takes the vector by value so it can be truncated to at most n names without touching the
// caller's copy.
std::vector<std::string> firstN(std::vector<std::string> v, std::size_t n) {
    if (v.size() > n) v.resize(n);
    return v;
}

// Each case gives the catalog's expected category names in order, its total row count and the
// exact set of rows flagged destructive.
TEST(ConsoleCatalog, RowsFlagsAndParameterTexts) {
    struct Case {
        const char* name;
        const ConsoleCommandCatalog* catalog;
        std::vector<std::string> categories;
        std::size_t rows;
        std::set<std::string> consequential;
    };
    const Case cases[] = {
        {"full node", fullNodeCommandCatalog(),
         {"Control", "Network", "Blockchain", "Mining", "Wallet", "Raw Transactions", "Utility"}, 82,
         {"stop", "setban", "clearbanned", "setgenerate", "sendtoaddress", "z_sendmany", "z_shieldcoinbase",
          "z_mergetoaddress", "dumpprivkey", "importprivkey", "dumpwallet", "importwallet", "z_exportkey",
          "z_importkey", "z_importviewingkey", "z_exportwallet", "walletpassphrase", "encryptwallet",
          "invalidateblock", "reconsiderblock"}},
        {"light wallet", liteCommandCatalog(), {"Wallet", "Sync", "Send", "Keys & Security", "Advanced"}, 25,
         {"send", "shield", "seed", "export", "encrypt", "decrypt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.catalog, nullptr);
        std::vector<std::string> categories;
        std::size_t rows = 0;
        std::set<std::string> consequential;
        std::set<std::string> names;
        for (const ConsoleCommandCategory& cat : *c.catalog) {
            categories.emplace_back(cat.name);
            for (std::size_t r = 0; r < cat.count; ++r) {
                const ConsoleCommandInfo& row = cat.commands[r];
                ++rows;
                // Command names must be unique across the whole catalog, not just within a
                // category.
                EXPECT_TRUE(names.insert(row.command).second) << "twice: " << row.command;
                if (row.destructive) consequential.insert(row.command);
                EXPECT_GT(std::strlen(row.summary), 0u) << row.command;
                EXPECT_GT(std::strlen(row.keywords), 0u) << row.command;
                // Every parameter text reads as descriptors that give back its tokens.
                const std::vector<ConsoleParamDescriptor> params = parseConsoleParams(row.params);
                std::string rejoined;
                for (const ConsoleParamDescriptor& d : params) {
                    EXPECT_TRUE(d.type == "string" || d.type == "number" || d.type == "json") << row.command;
                    EXPECT_FALSE(d.name.empty()) << row.command << " " << d.raw;
                    // The raw tokens joined with single spaces must reproduce the params text
                    // exactly, so the parse neither drops nor alters text.
                    rejoined += (rejoined.empty() ? "" : " ") + d.raw;
                }
                EXPECT_EQ(rejoined, row.params) << row.command;
                EXPECT_LE(params.size(), static_cast<std::size_t>(kConsoleParamFields)) << row.command;
                const std::string example = row.example;
                if (!example.empty()) {
                    const std::string own = std::string(row.command);
                    // An example must be the bare command, or the command followed by a space, so
                    // a name that merely shares a prefix with it does not pass.
                    EXPECT_TRUE(example == own || example.starts_with(own + " ")) << example;
                }
            }
        }
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(consequential, c.consequential);
    }
    // Built once: the same list every time.
    EXPECT_EQ(fullNodeCommandCatalog(), fullNodeCommandCatalog());
}

TEST(ConsoleCatalog, RowsGivenInFull) {
    const ConsoleCommandInfo* help = findRow(*fullNodeCommandCatalog(), "help");
    ASSERT_NE(help, nullptr);
    EXPECT_STREQ(help->params, "[\"command\"]");
    EXPECT_STREQ(help->example, "help \"getinfo\"");
    const ConsoleCommandInfo* setban = findRow(*fullNodeCommandCatalog(), "setban");
    ASSERT_NE(setban, nullptr);
    EXPECT_STREQ(setban->params, "\"ip\" \"add|remove\" [bantime] [absolute]");
    EXPECT_STREQ(setban->keywords, "ban block ip peer firewall reject");
    const ConsoleCommandInfo* send = findRow(*liteCommandCatalog(), "send");
    ASSERT_NE(send, nullptr);
    EXPECT_STREQ(send->params, "[{\"address\":\"zs1...\",\"amount\":0}]");
    EXPECT_TRUE(send->destructive);
    // Secrets in examples are placeholders.
    EXPECT_STREQ(findRow(*fullNodeCommandCatalog(), "walletpassphrase")->example,
                 "walletpassphrase \"the lockingtune\" 60");
    EXPECT_STREQ(findRow(*liteCommandCatalog(), "unlock")->example, "unlock mulberrykiteon");
}

TEST(ConsoleCatalog, CategoryLabels) {
    // These names come back unchanged, including one that names no catalog category.
    EXPECT_STREQ(consoleCategoryLabel("Raw Transactions"), "Raw Transactions");
    EXPECT_STREQ(consoleCategoryLabel("Keys & Security"), "Keys & Security");
    EXPECT_STREQ(consoleCategoryLabel("Odds and ends"), "Odds and ends");
}

TEST(ConsoleReferenceSearch, ScoresAndOrder) {
    const ConsoleCommandCatalog& full = *fullNodeCommandCatalog();
    // Name matches of equal score keep catalog order, ahead of rows that
    // only mention bans in their search words.
    const std::vector<std::string> ban = hitNames(full, "ban");
    // Rows whose names contain "ban" score equally and keep catalog order. getpeerinfo comes next
    // because it matches only through its keywords or other text.
    EXPECT_EQ(firstN(ban, 4), (std::vector<std::string>{"setban", "listbanned", "clearbanned", "getpeerinfo"}));
    // A prefix beats a name that only contains the text, case aside.
    EXPECT_EQ(firstN(hitNames(full, "GETBLOCK"), 4),
              (std::vector<std::string>{"getblockchaininfo", "getblockcount", "getblock", "getblockhash"}));
    EXPECT_TRUE(hitNames(full, "no such words here").empty());
    // An empty query lists every row in catalog order.
    const std::vector<std::string> all = hitNames(full, "");
    ASSERT_EQ(all.size(), 82u);
    EXPECT_EQ(all.front(), "help");
    EXPECT_EQ(all.back(), "reconsiderblock");

    // The fields of this row are command, summary, params, a fourth text, an empty example,
    // keywords and the destructive flag. Each query matches in exactly one field, which yields
    // that field's score.
    const ConsoleCommandInfo row{"zcmd", "summary words", "\"paramword\"", "described thing", "", "keyword", false};
    struct Case {
        const char* query;
        int score;
    };
    // A name prefix scores 100 and a name that only contains the query scores 60. Keywords score
    // 40, summary 25, the fourth text 15 and params 10. No match scores 0.
    const Case cases[] = {{"zc", 100}, {"cmd", 60}, {"keyw", 40}, {"summary", 25},
                          {"described", 15}, {"paramword", 10}, {"absent", 0}};
    for (const Case& c : cases) EXPECT_EQ(consoleCommandScore(row, c.query), c.score) << c.query;
    // Empty fields never match, so this row scores 0.
    const ConsoleCommandInfo bare{"x", "s", "", "", "", "", false};
    EXPECT_EQ(consoleCommandScore(bare, "q"), 0);
}

TEST(ConsoleReferenceSearch, SelectionStepsStayInside) {
    struct Case {
        int position, count, delta, expected;
    };
    // A step is clamped to the range 0 to count-1. For example, 4 plus 1 with count 5 stays at 4,
    // and an empty list gives -1.
    const Case cases[] = {{0, 5, -1, 0}, {4, 5, 1, 4}, {2, 5, 1, 3}, {2, 5, -1, 1}, {0, 1, 1, 0}, {0, 0, 1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(stepConsoleSelection(c.position, c.count, c.delta), c.expected) << c.position << " " << c.delta;
    }
    const ConsoleCommandInfo* setban = findRow(*fullNodeCommandCatalog(), "setban");
    // With room to spare, the inserted text is the name followed by the params text. A limit of 7
    // leaves only the bare name, and a row with no params gives just its name.
    EXPECT_EQ(consoleInsertText(*setban, 4096), "setban \"ip\" \"add|remove\" [bantime] [absolute]");
    EXPECT_EQ(consoleInsertText(*setban, 7), "setban");
    EXPECT_EQ(consoleInsertText(*findRow(*fullNodeCommandCatalog(), "stop"), 4096), "stop");
}

TEST(ConsoleReferenceParams, Descriptors) {
    struct D {
        std::string name, type;
        bool optional;
        std::string raw;
    };
    struct Case {
        const char* params;
        std::vector<D> expected;
    };
    // A quoted token is a required string, and a bracketed one is optional. A bare word is a
    // number, and a token that opens with { or a doubled [ is a required json token named "json".
    // An unbalanced bracket or quote takes in the rest of the text as one token, and "[]" gives an
    // optional number with an empty name.
    const Case cases[] = {
        {"\"ip\" \"add|remove\" [bantime] [absolute]",
         {{"ip", "string", false, "\"ip\""},
          {"add|remove", "string", false, "\"add|remove\""},
          {"bantime", "number", true, "[bantime]"},
          {"absolute", "number", true, "[absolute]"}}},
        {"[{\"address\":\"...\",\"amount\":...}]", {{"json", "json", false, "[{\"address\":\"...\",\"amount\":...}]"}}},
        {"[\"command\"]", {{"command", "string", true, "[\"command\"]"}}},
        {"generate [genproclimit]", {{"generate", "number", false, "generate"}, {"genproclimit", "number", true, "[genproclimit]"}}},
        {"", {}},
        {"[[\"txid\"]] {\"a\":1}", {{"json", "json", false, "[[\"txid\"]]"}, {"json", "json", false, "{\"a\":1}"}}},
        {"[\"a b\" 'c d'", {{"json", "json", false, "[\"a b\" 'c d'"}}},
        {"\"open 'x' [\"y\"]", {{"\"open 'x' [\"y\"]", "string", false, "\"open 'x' [\"y\"]"}}},
        {"[] 'single'", {{"", "number", true, "[]"}, {"single", "string", false, "'single'"}}},
        {"x]] y", {{"x]]", "number", false, "x]]"}, {"y", "number", false, "y"}}},
    };
    for (const Case& c : cases) {
        const std::vector<ConsoleParamDescriptor> got = parseConsoleParams(c.params);
        ASSERT_EQ(got.size(), c.expected.size()) << c.params;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].name) << c.params << " #" << i;
            EXPECT_EQ(got[i].type, c.expected[i].type) << c.params << " #" << i;
            EXPECT_EQ(got[i].optional, c.expected[i].optional) << c.params << " #" << i;
            EXPECT_EQ(got[i].raw, c.expected[i].raw) << c.params << " #" << i;
        }
    }
}

TEST(ConsoleReferenceParams, BuiltLines) {
    struct Case {
        const char* name;
        const char* command;
        const char* params;
        std::vector<std::string_view> values;
        bool fullNode;
        std::string line;
        bool canRun;
    };
    const char* setban = "\"ip\" \"add|remove\" [bantime] [absolute]";
    const char* getblock = "\"hash|height\" [verbosity]";
    // Values are trimmed before use. A blank required parameter keeps its placeholder and blocks
    // running, as does a blank optional one left before a filled one. Trailing blank optionals are
    // dropped. On a full node a string is quoted unless it is already quoted or starts with [, and
    // json is never quoted. A light wallet inserts values bare. With seven parameters the line
    // stops at the six values given and can't run.
    const Case cases[] = {
        {"setban, ip only", "setban", setban, {"1.2.3.4"}, true, "setban \"1.2.3.4\" \"add|remove\"", false},
        {"setban, both required", "setban", setban, {" 1.2.3.4 ", "add", "", "  "}, true,
         "setban \"1.2.3.4\" \"add\"", true},
        {"setban, a later optional", "setban", setban, {"1.2.3.4", "add", "", "true"}, true,
         "setban \"1.2.3.4\" \"add\" [bantime] true", false},
        {"nothing filled", "setban", setban, {}, true, "setban \"ip\" \"add|remove\"", false},
        {"getblock hash", "getblock", getblock, {"00ab"}, true, "getblock \"00ab\"", true},
        {"getblock verbosity", "getblock", getblock, {"00ab", "1"}, true, "getblock \"00ab\" 1", true},
        {"already quoted", "help", "[\"command\"]", {"'getinfo'"}, true, "help 'getinfo'", true},
        {"json not quoted", "z_sendmany", "\"fromaddress\" [{\"address\":\"...\",\"amount\":...}]",
         {"zs1from", "[{\"address\":\"zs1to\",\"amount\":1}]"}, true,
         "z_sendmany \"zs1from\" [{\"address\":\"zs1to\",\"amount\":1}]", true},
        {"string starting with [", "x", "\"a\"", {"[1,2]"}, true, "x [1,2]", true},
        {"light wallet never quotes", "export", "[\"address\"]", {"zs1abc"}, false, "export zs1abc", true},
        {"light wallet placeholder", "import", "\"key\" [birthday]", {"", "5"}, false, "import \"key\" 5", false},
        {"no parameters", "getinfo", "", {}, true, "getinfo", true},
        {"seven parameters never run", "many", "a b c d e f g", {"1", "2", "3", "4", "5", "6"}, true,
         "many 1 2 3 4 5 6", false},
    };
    for (const Case& c : cases) {
        const BuiltConsoleLine built = buildConsoleCommandLine(c.command, parseConsoleParams(c.params), c.values, c.fullNode);
        EXPECT_EQ(built.line, c.line) << c.name;
        EXPECT_EQ(built.canRun, c.canRun) << c.name;
    }
}

}  // namespace
}  // namespace quorvex::ui
