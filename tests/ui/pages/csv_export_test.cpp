// The transactions CSV export: field escaping, the file the dialog writes in
// the configuration folder, the names it refuses, and how failures show.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "tx_fixture.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/history/tx_csv.h"
#include "ui/widgets/notifications.h"

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;

// Forwards every argument to test::makeTransaction, so each row reads tx(id, type, amount, time,
// confirmations, address, memo). The expected CSV's columns confirm this order. std::forward lets
// rvalue arguments be moved.
const auto tx = [](auto&&... args) { return test::makeTransaction(std::forward<decltype(args)>(args)...); };

// Built once on first call and returned by reference, so every test, and the default argument of
// exportAs, share the same three rows. Each memo exercises one escaping rule: a line feed, a
// leading formula sign, and a comma with quotes.
const std::vector<TransactionInfo>& fixture() {
    static const std::vector<TransactionInfo> list = {
        tx("t1", "receive", 1.25, 1700000000, 12, "zs1abc", "line one\nline two"),
        tx("t2", "send", -0.5, 1700000100, 0, "t1Dest", "=1+1"),
        tx("t3", "mined", 3.0, 1700000200, 101, "t1Mine", "a, \"quoted\" word"),
    };
    return list;
}

// The expected file for fixture(). Amounts always carry eight decimals. The first memo is quoted
// because of its line feed, the second gets an apostrophe and no quotes, and the third is quoted
// with each inner quote doubled. The Date column is a UTC rendering because the fixture holds TZ
// at UTC.
const char* const kFixtureCsv =
    "Date,Type,Amount,Address,TXID,Confirmations,Memo\n"
    "2023-11-14 22:13:20,receive,1.25000000,zs1abc,t1,12,\"line one\nline two\"\n"
    "2023-11-14 22:15:00,send,-0.50000000,t1Dest,t2,0,'=1+1\n"
    "2023-11-14 22:16:40,mined,3.00000000,t1Mine,t3,101,\"a, \"\"quoted\"\" word\"\n";

// Records of a CSV text as a spreadsheet reads them (RFC 4180 quoting; a
// bare CR outside quotes ends a row as a line feed does).
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Starts with one record holding one empty field, so every character can append to
    // records.back().back() without first checking for an empty list.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Taken afresh for each character because emplace_back below may reallocate, which would
        // leave a reference from an earlier iteration dangling.
        std::string& field = records.back().back();
        if (quoted) {
            if (c != '"') {
                field.push_back(c);
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // A quote opens quoting wherever it appears, even in the middle of a field.
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one row end. A lone CR ends the row by itself, which is what makes
            // an unquoted CR inside a memo split a row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            records.emplace_back(1);
        } else {
            field.push_back(c);
        }
    }
    // A final line feed leaves a trailing record with one empty field. It is dropped, so "a\n"
    // parses as one record, not two.
    if (records.back().size() == 1 && records.back()[0].empty()) records.pop_back();
    return records;
}

// A home of its own, local time in UTC, and an empty toast history.
class CsvExport : public ::testing::Test {
protected:
    // Members are constructed before SetUp, so TZ is already UTC when tzset rereads it. The toast
    // history and the dialog keep state across tests through static calls, so both are reset here.
    void SetUp() override {
        tzset();
        NotificationManager::instance().clearHistory();
        ExportTransactionsDialog::close();
    }
    void TearDown() override {
        ExportTransactionsDialog::close();
        tzset();
    }

    // Where the export is expected to land: the Corvalune folder under .config in the temporary
    // home.
    fs::path configDir() const { return home_.path() / ".config" / "Corvalune"; }
    void makeConfigDir() const { fs::create_directories(configDir()); }

    // Null when no toast was recorded, so callers must assert before dereferencing.
    const NotificationHistoryEntry* lastToast() const {
        const auto& h = NotificationManager::instance().history();
        return h.empty() ? nullptr : &h.back();
    }
    // Scans the whole history, not just the last entry, so a success toast followed by an error
    // toast is still caught.
    bool sawToast(NotificationType type) const {
        for (const auto& e : NotificationManager::instance().history())
            if (e.type == type) return true;
        return false;
    }

    // Sets the name as the text field would, then runs the export directly, with no frame
    // rendered.
    void exportAs(const std::string& name, const std::vector<TransactionInfo>& list = fixture()) {
        ExportTransactionsDialog::setFileName(name);
        ExportTransactionsDialog::exportNow(list);
    }

    // The error line and an Error toast, no success toast, no path box.
    void expectFailureShown(const char* what) const {
        // The dialog's error line and the error toast must carry the same text.
        EXPECT_EQ(ExportTransactionsDialog::errorText(), "Failed to create CSV file") << what;
        EXPECT_TRUE(ExportTransactionsDialog::exportedPath().empty()) << what;
        ASSERT_NE(lastToast(), nullptr) << what;
        EXPECT_EQ(lastToast()->type, NotificationType::Error) << what;
        EXPECT_EQ(lastToast()->message, "Failed to create CSV file") << what;
        EXPECT_FALSE(sawToast(NotificationType::Success)) << what;
    }

    // Declaration order matters: home_ is constructed before scopedHome_ reads its path, and
    // before tz_.
    test::TempDir home_;
    test::ScopedHome scopedHome_{home_.path()};
    // Holds TZ at UTC for the test's lifetime, so the dates in kFixtureCsv do not depend on the
    // machine's zone.
    test::ScopedEnv tz_{"TZ", "UTC"};
};

TEST(CsvEscape, Fields) {
    struct Case {
        std::string in;
        std::string out;
    };
    // A leading =, -, +, @ or tab gets an apostrophe. A comma, quote, CR or LF wraps the whole
    // field in quotes with inner quotes doubled. Both can apply, as in =a,b, where the apostrophe
    // sits inside the quotes, and a leading CR, which gets both. Only the first character triggers
    // the apostrophe, so 1-2 is left as is.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain text", "plain text"},
        {"=1+1", "'=1+1"},
        {"-0.5", "'-0.5"},
        {"+31 6", "'+31 6"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"a\rb", "\"a\rb\""},
        // A bare CR would start a new cell in a spreadsheet: "=1+2" must stay inside this one.
        {"x\r=1+2", "\"x\r=1+2\""},
        {"x\r\n=1+2", "\"x\r\n=1+2\""},
        {"1-2", "1-2"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"=a,b", "\"'=a,b\""},
        {"\"", "\"\"\"\""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    // The input is streamed so that a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(csvEscape(c.in), c.out) << c.in;
}

TEST_F(CsvExport, WritesTheListInTheConfigFolder) {
    exportAs("x.csv");
    const fs::path file = configDir() / "x.csv";
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string text = test::readFile(file);
    EXPECT_EQ(text, kFixtureCsv);
    EXPECT_EQ(ExportTransactionsDialog::exportedPath(), file.string());
    EXPECT_TRUE(ExportTransactionsDialog::errorText().empty());
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->type, NotificationType::Success);
    EXPECT_EQ(lastToast()->message, "Transactions exported successfully");
    ASSERT_FALSE(NotificationManager::instance().toasts().empty());
    // The success toast is expected to last five seconds.
    EXPECT_FLOAT_EQ(NotificationManager::instance().toasts().back().durationSec, 5.0f);
    // Masking with perms::all compares only permission bits: exactly owner read and write, nothing
    // for group or others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "wallet history stays private";

    // A spreadsheet sees the header and three records of seven columns.
    const auto records = parseCsv(text);
    // The header plus three records. The first memo's line feed stays inside its quoted cell
    // instead of adding a row.
    ASSERT_EQ(records.size(), 4u);
    for (const auto& r : records) EXPECT_EQ(r.size(), 7u);
    EXPECT_EQ(records[1][6], "line one\nline two");
    EXPECT_EQ(records[3][6], "a, \"quoted\" word");

    // The same name again overwrites.
    exportAs("x.csv", {fixture()[1]});
    // The header plus the single record of the second export, so the file was replaced, not
    // appended to.
    EXPECT_EQ(parseCsv(test::readFile(file)).size(), 2u);
    // No temporary sibling may remain after a successful write.
    EXPECT_FALSE(fs::exists(configDir() / "x.csv.tmp"));
}

TEST_F(CsvExport, ACarriageReturnInAMemoNeverStartsACell) {
    // Unquoted, this CR would end the row in parseCsv and put =1+2 at the start of a new cell.
    exportAs("cr.csv", {tx("t4", "receive", 2.0, 1700000300, 3, "zs1cr", "x\r=1+2")});
    const auto records = parseCsv(test::readFile(configDir() / "cr.csv"));
    ASSERT_EQ(records.size(), 2u) << "the memo broke the row";
    ASSERT_EQ(records[1].size(), 7u);
    EXPECT_EQ(records[1][6], "x\r=1+2");
    // rfind with start position 0 only matches a prefix, so this flags any cell that begins with
    // '='.
    for (const auto& r : records)
        for (const auto& field : r) EXPECT_NE(field.rfind('=', 0), 0u) << "a cell starts a formula: " << field;
}

TEST_F(CsvExport, UnknownTimeLeavesTheDateEmpty) {
    // Time 0 gives an empty Date column while the rest of the row is written as usual. The empty
    // memo leaves the line ending in a comma.
    EXPECT_EQ(transactionCsvLine(tx("p", "send", -2.0, 0, 0, "zs1", "")), ",send,-2.00000000,zs1,p,0,");
}

TEST_F(CsvExport, EmptyListWarnsAndWritesNothing) {
    exportAs("x.csv", {});
    // An empty list creates no file and sets neither the error line nor the path; only a warning
    // toast appears.
    EXPECT_FALSE(fs::exists(configDir() / "x.csv"));
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->type, NotificationType::Warning);
    EXPECT_EQ(lastToast()->message, "No transactions to export");
    EXPECT_TRUE(ExportTransactionsDialog::errorText().empty());
    EXPECT_TRUE(ExportTransactionsDialog::exportedPath().empty());
}

TEST_F(CsvExport, RefusesNamesThatAreNotBareCsvNames) {
    // The wallet's own files are created first, so a refused name that slipped through and
    // overwrote one of them is caught by the reads below.
    makeConfigDir();
    for (const char* own : {"settings.json", "addressbook.json", "wallets.json"})
        test::writeFile(configDir() / own, "{\"keep\": true}");
    // Each name breaks a rule: a parent step, a separator of either kind, an absolute path, an
    // empty name, a name without a .csv ending, one of the wallet's own files, or dots in place of
    // a name.
    const char* refused[] = {"../x.csv", "settings.json", "addressbook.json", "wallets.json", "", "sub/x.csv",
                             "x.txt",    "x.csv.bak",     "..",               "x..csv", "/tmp/x.csv", "a\\b.csv"};
    for (const char* name : refused) {
        // Cleared for each name, so expectFailureShown judges only the toasts of this attempt.
        NotificationManager::instance().clearHistory();
        exportAs(name);
        expectFailureShown(name);
    }
    for (const char* own : {"settings.json", "addressbook.json", "wallets.json"})
        EXPECT_EQ(test::readFile(configDir() / own), "{\"keep\": true}") << own;
    // "../x.csv" must not land one folder up in .config.
    EXPECT_FALSE(fs::exists(home_.path() / ".config" / "x.csv"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(configDir())) left.push_back(e.path().filename().string());
    // Only the three JSON files remain, so none of the refused names created anything.
    EXPECT_EQ(left.size(), 3u) << "nothing written";

    // The .csv ending is matched regardless of case, and ".csv" with nothing before it is
    // accepted.
    for (const char* name : {"Report.CSV", "x.Csv", ".csv"}) {
        NotificationManager::instance().clearHistory();
        exportAs(name);
        EXPECT_TRUE(fs::is_regular_file(configDir() / name)) << name;
        EXPECT_TRUE(ExportTransactionsDialog::errorText().empty()) << name;
    }
}

TEST_F(CsvExport, FailuresAreShownNotReportedAsSuccess) {
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& config);
    };
    const Case cases[] = {
        {"the config folder is a file", [](const fs::path& config) {
             // Corvalune becomes a regular file, so no folder can be made at that path.
             fs::create_directories(config.parent_path());
             test::writeFile(config, "not a folder");
         }},
        {"a folder stands where the file goes", [](const fs::path& config) {
             // x.csv becomes a non-empty folder, so the export cannot put a file in its place.
             fs::create_directories(config / "x.csv");
             test::writeFile(config / "x.csv" / "inside", "keep");
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh home that overrides the fixture's one for this iteration only, so
        // the two setups never meet.
        test::TempDir home;
        const test::ScopedHome scoped(home.path());
        // The same path configDir() builds, but under this iteration's home.
        const fs::path config = home.path() / ".config" / "Corvalune";
        c.prepare(config);
        NotificationManager::instance().clearHistory();
        exportAs("x.csv");
        expectFailureShown(c.what);
        // A failed export must not leave its temporary file behind either.
        EXPECT_FALSE(fs::exists(config / "x.csv.tmp")) << c.what;
    }
}

TEST_F(CsvExport, AWriteThatFailsHalfwayIsAnError) {
    makeConfigDir();
    // Files may not grow past 64 bytes: the header fits, the lines do not.
    rlimit old{};
    // The current limit is saved so it can be restored right after the export.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past RLIMIT_FSIZE normally raises SIGXFSZ, which ends the process. With the signal
    // ignored, the write fails with EFBIG instead, and the export must notice that failure.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    // The 49-byte header fits under 64 bytes; the first record's 19-character date alone pushes
    // the file past the limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    exportAs("x.csv");
    // Restored before any expectation runs, so failure reports and later tests can write normally.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    expectFailureShown("file size limit");
    // The partly written data must not appear under the final name.
    EXPECT_FALSE(fs::exists(configDir() / "x.csv")) << "no half-written file";
    EXPECT_FALSE(fs::exists(configDir() / "x.csv.tmp"));
}

TEST_F(CsvExport, APlantedLinkIsReplacedNotWrittenThrough) {
    makeConfigDir();
    const fs::path outside = home_.path() / "outside.txt";
    test::writeFile(outside, "keep");
    // The export name in the config folder becomes a link to a file outside that folder.
    fs::create_symlink(outside, configDir() / "x.csv");
    exportAs("x.csv");
    // The outside file keeps its content, so nothing was written through the link.
    EXPECT_EQ(test::readFile(outside), "keep");
    // The link itself was replaced by a regular file holding the full export.
    EXPECT_FALSE(fs::is_symlink(configDir() / "x.csv"));
    EXPECT_EQ(test::readFile(configDir() / "x.csv"), kFixtureCsv);
}

TEST_F(CsvExport, DialogOpensWithADefaultNameAndClosesClean) {
    EXPECT_FALSE(ExportTransactionsDialog::isOpen());
    ExportTransactionsDialog::show();
    EXPECT_TRUE(ExportTransactionsDialog::isOpen());
    // The default name carries a stamp of eight digits, an underscore, and six digits.
    EXPECT_TRUE(std::regex_match(std::string(ExportTransactionsDialog::fileName()),
                                 std::regex(R"(quorvex_transactions_20\d{6}_\d{6}\.csv)")))
        << ExportTransactionsDialog::fileName();
    // A fixed time is formatted; with TZ at UTC the expected digits do not depend on the machine's
    // zone.
    EXPECT_EQ(defaultTransactionsCsvName(1735787045), "quorvex_transactions_20250102_030405.csv");

    // An outcome from before is gone after close and after show.
    exportAs("x.csv");
    EXPECT_FALSE(ExportTransactionsDialog::exportedPath().empty());
    // Calling show again clears the path left by the earlier success.
    ExportTransactionsDialog::show();
    EXPECT_TRUE(ExportTransactionsDialog::exportedPath().empty());
    exportAs("../x.csv");
    EXPECT_FALSE(ExportTransactionsDialog::errorText().empty());
    // Closing clears the error left by the refused name.
    ExportTransactionsDialog::close();
    EXPECT_FALSE(ExportTransactionsDialog::isOpen());
    EXPECT_TRUE(ExportTransactionsDialog::errorText().empty());

    // A name longer than the field is cut to it.
    ExportTransactionsDialog::setFileName(std::string(400, 'a'));
    // The name buffer keeps one byte for the terminating NUL, so a 400-character name is cut to
    // kFileNameSize - 1 characters.
    EXPECT_EQ(std::string(ExportTransactionsDialog::fileName()).size(), ExportTransactionsDialog::kFileNameSize - 1);
}

TEST_F(CsvExport, DialogDrawsEachStateAndAClickOutsideClosesIt) {
    test::ImGuiHarness imgui;
    App app;
    app.walletState.transactions = fixture();
    const auto frame = [&] { ExportTransactionsDialog::render(&app); };

    // Frames run while the dialog is closed, before show is called.
    imgui.runFrames(3, frame);  // closed: nothing drawn
    ExportTransactionsDialog::show();
    imgui.runFrames(6, frame);
    // The success state and then the error state are each rendered for several frames, and the
    // dialog stays open in both.
    exportAs("x.csv");
    imgui.runFrames(6, frame);
    EXPECT_TRUE(ExportTransactionsDialog::isOpen());
    exportAs("../x.csv");
    imgui.runFrames(6, frame);
    EXPECT_TRUE(ExportTransactionsDialog::isOpen());

    // A click at the top-left corner of the window lands outside the dialog and closes it.
    imgui.click(ImVec2(4.0f, 4.0f), frame);
    EXPECT_FALSE(ExportTransactionsDialog::isOpen());
}

}  // namespace
}  // namespace quorvex::ui
