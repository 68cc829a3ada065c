/*
 * Implements the command reference's logic over the static catalogs: ranking rows for a search,
 * moving the selection, and turning a row's parameter syntax into field descriptors and back into
 * a command line. splitConsoleParams cuts the syntax into tokens, parseConsoleParams classifies
 * each through describe, and buildConsoleCommandLine joins the fields' values to those descriptors
 * by index, so the two must line up. Category labels are looked up by their English name and
 * translated through I18n.
 */
#include "ui/pages/console/console_commands.h"

#include "i18n/i18n.h"

#include <algorithm>
#include <cstring>

namespace quorvex::ui {

namespace {

char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerChar(c);
    return out;
}

// A null text counts as no match.
bool containsLower(const char* text, std::string_view queryLower) {
    return text && lowerAscii(text).find(queryLower) != std::string::npos;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Type and name of a token's text (the brackets of an optional one removed).
void describe(std::string_view text, ConsoleParamDescriptor& d) {
    // Empty text, as from [], gives a number without a name; "type" gives a string named type,
    // while an unclosed quote keeps the whole text, quote included, as the name.
    if (text.empty()) {
        d.type = "number";
        d.name.clear();
    } else if (isQuote(text.front())) {
        d.type = "string";
        if (text.size() >= 2 && text.back() == text.front()) {
            d.name = std::string(text.substr(1, text.size() - 2));
        } else {
            d.name = std::string(text);
        }
    } else if (text.front() == '[' || text.front() == '{') {
        d.type = "json";
        d.name = "json";
    } else {
        d.type = "number";
        d.name = std::string(text);
    }
}

}  // namespace

const char* consoleCategoryLabel(const char* name) {
    static constexpr std::pair<const char*, const char*> kKeys[] = {
        {"Control", "console_cat_control"},
        {"Network", "console_cat_network"},
        {"Blockchain", "console_cat_blockchain"},
        {"Mining", "console_cat_mining"},
        {"Wallet", "console_cat_wallet"},
        {"Raw Transactions", "console_cat_raw_transactions"},
        {"Utility", "console_cat_utility"},
        {"Sync", "console_cat_sync"},
        {"Send", "console_cat_send"},
        {"Keys & Security", "console_cat_keys"},
        {"Advanced", "console_cat_advanced"},
    };
    // A null name gives an empty label; names match exactly and case-sensitively.
    if (!name) return "";
    for (const auto& [english, key] : kKeys) {
        if (std::strcmp(name, english) == 0) return util::I18n::instance().translate(key);
    }
    return name;
}

int consoleCommandScore(const ConsoleCommandInfo& row, std::string_view queryLower) {
    const std::string command = lowerAscii(row.command);
    // The first tier that matches wins: the query send scores sendmany 100 and z_sendmany 60.
    if (command.starts_with(queryLower)) return 100;
    if (command.find(queryLower) != std::string::npos) return 60;
    // Keywords and description are tested only when non-empty; summary and params go through
    // containsLower, which treats null as no match.
    if (row.keywords && *row.keywords && containsLower(row.keywords, queryLower)) return 40;
    if (containsLower(row.summary, queryLower)) return 25;
    if (row.description && *row.description && containsLower(row.description, queryLower)) return 15;
    if (containsLower(row.params, queryLower)) return 10;
    return 0;
}

std::vector<ConsoleCommandHit> searchConsoleCommands(const ConsoleCommandCatalog& catalog, std::string_view query) {
    const std::string queryLower = lowerAscii(query);
    std::vector<ConsoleCommandHit> hits;
    for (std::size_t c = 0; c < catalog.size(); ++c) {
        for (std::size_t r = 0; r < catalog[c].count; ++r) {
            // An empty query skips scoring and gives every row 100.
            const int score = queryLower.empty() ? 100 : consoleCommandScore(catalog[c].commands[r], queryLower);
            if (score > 0) hits.push_back({static_cast<int>(c), static_cast<int>(r), score});
        }
    }
    // stable_sort keeps rows with equal scores in catalog order, category by category and row by
    // row.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const ConsoleCommandHit& a, const ConsoleCommandHit& b) { return a.score > b.score; });
    return hits;
}

int stepConsoleSelection(int position, int count, int delta) {
    if (count <= 0) return -1;
    // position 4 in 5 rows with delta +1 stays 4; position -1 with delta +1 gives 0; an empty list
    // gives -1, meaning no selection.
    return std::clamp(position + delta, 0, count - 1);
}

std::string consoleInsertText(const ConsoleCommandInfo& row, std::size_t bufferSize) {
    std::string text = row.command;
    if (row.params && *row.params) {
        text += ' ';
        text += row.params;
    }
    // One byte stays free for the terminator: bufferSize 8 cuts balance x to balance; bufferSize 0
    // cuts nothing.
    if (bufferSize > 0 && text.size() > bufferSize - 1) text.resize(bufferSize - 1);
    return text;
}

std::vector<std::string> splitConsoleParams(std::string_view params) {
    std::vector<std::string> tokens;
    std::string current;
    char quote = 0;
    int depth = 0;
    // Only a space splits, not a tab; a quote closes only at the same character, and depth never
    // drops below 0, so a stray closer does not stop later splits. "key" [birthday] gives "key"
    // and [birthday].
    for (const char c : params) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            depth = std::max(depth - 1, 0);
        } else if (c == ' ' && depth == 0) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

std::vector<ConsoleParamDescriptor> parseConsoleParams(std::string_view params) {
    std::vector<ConsoleParamDescriptor> out;
    for (std::string& token : splitConsoleParams(params)) {
        ConsoleParamDescriptor d;
        const std::string_view t = token;
        // A lone [ is too short for this test and goes to describe, which types it json.
        if (t.size() >= 2 && t.front() == '[') {
            if (t.back() != ']') {
                d.type = "json";
                d.name = "json";
            } else {
                const std::string_view inner = t.substr(1, t.size() - 2);
                // A brace or comma inside means a JSON array, so [{"address":"zs1...","amount":0}]
                // becomes a required json field.
                if (inner.find_first_of("{,") != std::string_view::npos) {
                    describe(t, d);  // a JSON array
                } else if (inner.empty() || inner.front() != '[') {
                    d.optional = true;
                    describe(inner, d);
                } else {
                    // A nested [[x]] is typed json as a whole and is not optional.
                    describe(t, d);
                }
            }
        } else {
            describe(t, d);
        }
        d.raw = std::move(token);
        out.push_back(std::move(d));
    }
    return out;
}

BuiltConsoleLine buildConsoleCommandLine(std::string_view command, const std::vector<ConsoleParamDescriptor>& params,
                                         std::span<const std::string_view> values, bool fullNode) {
    // canRun starts true only with at most six descriptors; every later step can only clear it.
    BuiltConsoleLine built{std::string(command), params.size() <= static_cast<std::size_t>(kConsoleParamFields)};
    const int shown = std::min(static_cast<int>(params.size()), kConsoleParamFields);
    const auto value = [&](int i) {
        return static_cast<std::size_t>(i) < values.size() ? trimBlanks(values[static_cast<std::size_t>(i)])
                                                           : std::string_view();
    };
    int last = -1;
    for (int i = 0; i < shown; ++i) {
        // Empty optional fields after the last filled or required one are left out entirely; an
        // empty optional field before a filled one still adds its placeholder and stops the line
        // from running.
        if (!value(i).empty() || !params[static_cast<std::size_t>(i)].optional) last = i;
    }
    for (int i = 0; i <= last; ++i) {
        const ConsoleParamDescriptor& d = params[static_cast<std::size_t>(i)];
        const std::string_view v = value(i);
        built.line += ' ';
        if (v.empty()) {
            built.line += d.raw;
            built.canRun = false;
            continue;
        }
        // Descriptors "key" [birthday] with values " abc " and empty give import "abc" on the full
        // node and import abc otherwise, both runnable; values opening with a quote or bracket go
        // as typed.
        const bool bare = !isQuote(v.front()) && v.front() != '[' && v.front() != '{';
        if (fullNode && d.type == "string" && bare) {
            built.line += '"';
            built.line += v;
            built.line += '"';
        } else {
            built.line += v;
        }
    }
    return built;
}

}  // namespace quorvex::ui
