#pragma once
// The command catalogs the console's back ends offer, and the rules of the
// command reference built on them: search scoring, parameter descriptors read
// from a row's parameter syntax, and the command line built from the fields.
//
// Parameter syntax: tokens separated by blanks; "name" (quoted) is a string,
// a bare name a number, [x] makes x optional, and a token such as
// [{"address":"...","amount":...}] or {...} is a JSON value.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {

// One catalog row; every text is English and static.
struct ConsoleCommandInfo {
    const char* command = "";
    const char* summary = "";
    const char* params = "";       // parameter syntax, may be empty
    const char* description = "";  // may be empty
    const char* example = "";      // a complete line, may be empty
    const char* keywords = "";     // blank-separated search words
    bool destructive = false;      // consequential: marked and confirmed before running
};

struct ConsoleCommandCategory {
    const char* name = "";  // English; see consoleCategoryLabel
    const ConsoleCommandInfo* commands = nullptr;
    std::size_t count = 0;
};

using ConsoleCommandCatalog = std::vector<ConsoleCommandCategory>;

template <std::size_t N>
ConsoleCommandCategory makeConsoleCategory(const char* name, const ConsoleCommandInfo (&rows)[N]) {
    return {name, rows, N};
}

// Built once on first use (thread-safe) and immutable after; any thread.
const ConsoleCommandCatalog* fullNodeCommandCatalog();
const ConsoleCommandCatalog* liteCommandCatalog();

// The translated label of a category's English name; unknown names as they are.
const char* consoleCategoryLabel(const char* name);

// ---- Searching ----

struct ConsoleCommandHit {
    int category = -1;
    int row = -1;
    int score = 0;
};

// 100 name starts with the query, 60 name contains it, 40 keywords, 25
// summary, 15 description, 10 parameters, 0 no match. queryLower is
// lower-case; the row's texts are compared case-insensitively.
int consoleCommandScore(const ConsoleCommandInfo& row, std::string_view queryLower);
// Every matching row, best score first, equal scores in catalog order; with
// an empty query every row in catalog order.
std::vector<ConsoleCommandHit> searchConsoleCommands(const ConsoleCommandCatalog& catalog, std::string_view query);

// Position of the selection after Up (delta -1) or Down (+1) in a list of
// count rows: stays at the ends.
int stepConsoleSelection(int position, int count, int delta);

// "command params", or the command alone without parameters, cut to fit an
// input buffer of bufferSize bytes.
std::string consoleInsertText(const ConsoleCommandInfo& row, std::size_t bufferSize);

// ---- Parameters and the built line ----

// The reference offers this many parameter fields of this size.
inline constexpr int kConsoleParamFields = 6;
inline constexpr std::size_t kConsoleParamSize = 256;

struct ConsoleParamDescriptor {
    std::string name;
    std::string type;  // "string", "number" or "json"
    bool optional = false;
    std::string raw;  // the token as written: the placeholder of an empty field
};

// Splits at blanks outside quotes and brackets; quotes and brackets stay.
std::vector<std::string> splitConsoleParams(std::string_view params);
std::vector<ConsoleParamDescriptor> parseConsoleParams(std::string_view params);

struct BuiltConsoleLine {
    std::string line;
    bool canRun = false;
};

// The command followed by the fields' values (values[i] for descriptor i;
// missing entries count as empty). Up to the last filled or required field
// each field adds its trimmed value, or its placeholder when empty (then the
// line cannot run); the full node gets bare string values in double quotes.
// More than six descriptors never run.
BuiltConsoleLine buildConsoleCommandLine(std::string_view command, const std::vector<ConsoleParamDescriptor>& params,
                                         std::span<const std::string_view> values, bool fullNode);

}  // namespace quorvex::ui
