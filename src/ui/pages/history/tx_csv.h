#pragma once
// The wallet's transactions as a CSV file for spreadsheets: one header line,
// then one line per entry in the wallet state's order, UTF-8, LF line ends.
// Texts that a spreadsheet would run as a formula get an apostrophe in
// front. No drawing; the export dialog is the glue around it.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "services/wallet_records.h"

namespace quorvex::ui {

inline constexpr const char* kTransactionsCsvHeader = "Date,Type,Amount,Address,TXID,Confirmations,Memo";

// One field: an apostrophe before a leading tab, CR, '+', '-', '=' or '@';
// then quoted (quotes doubled) when it holds a comma, a quote, a line feed or
// a carriage return (a spreadsheet breaks the row at a bare CR, and what
// follows it would begin a cell of its own).
std::string csvEscape(const std::string& field);

// One line without its line end. The date is local time; an unknown
// timestamp (0 or less) leaves it empty. The amount has 8 decimals.
std::string transactionCsvLine(const TransactionInfo& t);
// The header and every line, each ending with a line feed.
std::string transactionsCsvText(const std::vector<TransactionInfo>& transactions);

// "quorvex_transactions_YYYYmmdd_HHMMSS.csv" in local time.
std::string defaultTransactionsCsvName(std::time_t now);

// A name the export may write: a bare file name (nothing that reaches out of
// the folder) ending in ".csv" in any case, so the program's own files in
// the same folder can never be overwritten.
bool isTransactionsCsvName(std::string_view name);

struct CsvExportOutcome {
    enum class Status {
        NothingToExport,  // empty list: no file
        Refused,          // the name is not a bare .csv name: no file
        Failed,           // the file could not be written
        Written,
    };
    Status status = Status::NothingToExport;
    std::string path;  // where it went (or would have gone)
};

// Writes the list to <folder>/<name> through a temporary file and a rename.
CsvExportOutcome exportTransactionsCsv(const std::string& folder, std::string_view name,
                                       const std::vector<TransactionInfo>& transactions);

}  // namespace quorvex::ui
