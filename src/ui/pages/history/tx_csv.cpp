/*
 * Turns a transaction list into CSV text and writes it to a file. transactionCsvLine builds one
 * record in the column order date, type, amount, address, txid, confirmations, memo, and passes
 * every text field through csvEscape. transactionsCsvText puts kTransactionsCsvHeader first and
 * ends every line, the last one included, with '\n'. exportTransactionsCsv checks the file name
 * before it builds any text and then writes the whole file in one atomic call through the platform
 * layer.
 */
#include "ui/pages/history/tx_csv.h"

#include <cctype>

#include "app/app_rules.h"
#include "util/amount_address.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

// Returns an empty string if the local-time conversion fails, or if strftime reports 0 because the
// text does not fit in 64 bytes.
std::string localTimeText(std::time_t t, const char* format) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof(buf), format, &tm);
    return std::string(buf, n);
}

// Case-insensitive suffix test: "A.CSV" passes, while a name shorter than four characters, such as
// "csv", fails.
bool endsWithCsv(std::string_view name) {
    constexpr std::string_view ext = ".csv";
    if (name.size() < ext.size()) return false;
    const std::string_view tail = name.substr(name.size() - ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ext[i]) return false;
    return true;
}

}  // namespace

std::string csvEscape(const std::string& field) {
    std::string text;
    if (!field.empty()) {
        const char c = field.front();
        // A field that starts with one of these characters gets a leading apostrophe, so a
        // spreadsheet reads it as text rather than a formula: "=SUM" becomes "'=SUM".
        if (c == '\t' || c == '\r' || c == '+' || c == '-' || c == '=' || c == '@') text.push_back('\'');
    }
    text += field;
    // Quotes only when a comma, quote, CR or LF is present, and doubles inner quotes: a"b becomes
    // "a""b".
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (const char c : text) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string transactionCsvLine(const TransactionInfo& t) {
    std::string line;
    // With no positive timestamp the date column stays empty.
    if (t.timestamp > 0) line = localTimeText(static_cast<std::time_t>(t.timestamp), "%Y-%m-%d %H:%M:%S");
    line += ',';
    line += csvEscape(t.type);
    line += ',';
    // The amount is written with 8 decimals and is not escaped.
    line += util::formatAmount(t.amount, 8);
    line += ',';
    line += csvEscape(t.address);
    line += ',';
    line += csvEscape(t.txid);
    line += ',';
    line += std::to_string(t.confirmations);
    line += ',';
    line += csvEscape(t.memo);
    return line;
}

std::string transactionsCsvText(const std::vector<TransactionInfo>& transactions) {
    std::string text = kTransactionsCsvHeader;
    text += '\n';
    for (const TransactionInfo& t : transactions) {
        text += transactionCsvLine(t);
        text += '\n';
    }
    return text;
}

std::string defaultTransactionsCsvName(std::time_t now) {
    return "quorvex_transactions_" + localTimeText(now, "%Y%m%d_%H%M%S") + ".csv";
}

bool isTransactionsCsvName(std::string_view name) { return isBareFileName(name) && endsWithCsv(name); }

CsvExportOutcome exportTransactionsCsv(const std::string& folder, std::string_view name,
                                       const std::vector<TransactionInfo>& transactions) {
    CsvExportOutcome out;
    // An empty list returns the default outcome with an empty path and writes nothing.
    if (transactions.empty()) return out;
    // The path is set before the name check, so a Refused outcome still reports it.
    out.path = joinFolderAndName(folder, name);
    if (!isTransactionsCsvName(name)) {
        out.status = CsvExportOutcome::Status::Refused;
        return out;
    }
    out.status = util::Platform::writeFileAtomic(out.path, transactionsCsvText(transactions))
                     ? CsvExportOutcome::Status::Written
                     : CsvExportOutcome::Status::Failed;
    return out;
}

}  // namespace quorvex::ui
