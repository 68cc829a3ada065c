// Chain bootstrap against the stand-in bootstrap host: resume, checksum
// policy, safe unpacking, write failures, the port wait, cancels and HTTP errors.
#include "bootstrap_fixture.h"

#include <algorithm>
#include <cctype>

using namespace quorvex;
using namespace quorvex::test;
using namespace quorvex::test::bootstrap;
using json = nlohmann::json;
using State = Bootstrap::State;

namespace {

// Expected final status texts, shared by several tests below; each must match the run's status
// string exactly, dash included.
const char* const kDownloadFailed = "Download failed — check your internet connection";
const char* const kExtractionFailed = "Extraction failed — zip file may be corrupted";
const char* const kConnecting = "Connecting to quorvex.example...";

// Casts to unsigned char before std::toupper because passing a negative char value is undefined
// behaviour; used to build upper-case checksum files.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Sizes divide by 1024 per unit with two decimals from KB up; below 1024 the count stays in plain
// bytes, and past TB the unit stops growing, so 1024 TB reads "1024.00 TB".
TEST(BootstrapTexts, SizesAndChecksumWords) {
    const std::pair<double, const char*> sizes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1.00 MB"},
        {1.5 * 1073741824.0, "1.50 GB"},
        {1099511627776.0, "1.00 TB"},
        {1024 * 1099511627776.0, "1024.00 TB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(Bootstrap::formatBytes(bytes), text) << bytes;

    // A checksum file yields its first whitespace-separated word, lower-cased; leading blanks are
    // skipped, a trailing file name (with or without the "*" marker) is dropped, and an all-blank
    // or empty text gives "".
    const std::pair<const char*, const char*> words[] = {
        {"ABCdef0123  QUORVEX.zip\n", "abcdef0123"},
        {" \n\t abc", "abc"},
        {"abc *QUORVEX.zip", "abc"},
        {"   \n\t", ""},
        {"", ""},
    };
    for (const auto& [text, word] : words) EXPECT_EQ(Bootstrap::parseChecksumFile(text), word) << text;
}

TEST_F(BootstrapTest, ResumesOrStartsAfreshAsTheServerAllows) {
    writeZip(zipPath(), chainSnapshot());
    const std::string zip = readFile(zipPath());
    const std::size_t n = zip.size();
    // Half the archive length as text, for the ranged GET the "ignore_range" case sends before it
    // falls back to a plain GET.
    const std::string half = std::to_string(n / 2);

    struct Case {
        const char* name;
        bool partial;             // a bootstrap_tmp.zip is there
        std::string content;      // its content
        const char* mode;         // how the server serves the archive
        const char* firstStatus;  // "": resuming
        // Expected request log for the archive path only: "HEAD" is the size probe, "GET bytes=N-"
        // a resume from byte N, plain "GET" a full download.
        std::vector<std::string> requests;
        const char* logLine;  // "" for none
        double firstDone;     // bytes the first transfer report shows at least
    };
    // No or empty partial file gives one plain GET; a partial file shorter than the archive is
    // resumed after a HEAD; one that is as large or larger, or a missing length, makes the run
    // start over with a plain GET.
    const Case cases[] = {
        {"no partial file", false, "", "normal", kConnecting, {"GET"}, "", 0},
        {"empty partial file", true, "", "normal", kConnecting, {"GET"}, "", 0},
        {"one byte short", true, zip.substr(0, n - 1), "normal", "",
         {"HEAD", "GET bytes=" + std::to_string(n - 1) + "-"},
         "[Bootstrap] Resuming download from byte ", double(n - 1)},
        {"as large as the archive", true, std::string(n, 'x'), "normal", "", {"HEAD", "GET"},
         "[Bootstrap] Local file (", 0},
        {"larger than the archive", true, std::string(n + 10, 'x'), "normal", "", {"HEAD", "GET"},
         "[Bootstrap] Local file (", 0},
        {"server gives no length", true, zip.substr(0, n / 2), "no_length", "", {"HEAD", "GET"},
         "[Bootstrap] Could not determine remote file size, re-downloading to be safe", 0},
        {"server ignores the range", true, zip.substr(0, n / 2), "ignore_range", "",
         {"HEAD", "GET bytes=" + half + "-", "GET"}, "[Bootstrap] Server does not support resume, restarting download",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedNodeFolder();
        // The archive is removed first so only the case's own partial file decides between
        // resuming and starting afresh.
        fs::remove(archive());
        if (c.partial) writeFile(archive(), c.content);
        web_.serveBootstrap(zipPath().string(), {{"mode", c.mode}});
        // Requests and log are cleared so the request list and log checks see this run alone.
        web_.clearRequests();
        log_.clear();

        const auto last = runOnce();
        EXPECT_EQ(last.state, State::Completed) << last.status;
        EXPECT_EQ(last.status, "Bootstrap complete!");
        EXPECT_EQ(archiveRequests(), c.requests);
        // logLine is a C string, so a first character of '\0' marks a case with no expected log
        // line.
        if (*c.logLine) {
            EXPECT_TRUE(log_.containsText(c.logLine));
        }

        const auto all = seen();
        ASSERT_FALSE(all.empty());
        // The first report is either the plain connecting text or a resume text sized from the
        // bytes on disk; for "one byte short" that is formatBytes(n - 1).
        const std::string first = *c.firstStatus
                                      ? std::string(c.firstStatus)
                                      : "Resuming download (" + Bootstrap::formatBytes(double(c.content.size())) +
                                            " already on disk)...";
        EXPECT_EQ(all.front().status, first);
        EXPECT_EQ(all.front().state, State::Downloading);
        // The first transfer report already counts the bytes on disk.
        auto report = std::find_if(all.begin() + 1, all.end(), [](const Bootstrap::Progress& p) {
            return p.state == State::Downloading && p.status.find(" / ") != std::string::npos;
        });
        ASSERT_NE(report, all.end());
        // For a resume the first transfer report already counts the n - 1 bytes on disk; cases
        // that restart only need a count of at least 0.
        EXPECT_GE(report->downloaded, c.firstDone);
        // Without a content length the total is shown as "unknown" and the percent stays 0.
        if (std::string(c.mode) == "no_length") {
            EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Bootstrap::Progress& p) {
                // The size check keeps substr from being called with a start past the end of a
                // short status.
                return p.status.size() > 10 && p.status.substr(p.status.size() - 10) == " / unknown" && p.percent == 0;
            }));
        }
        // Every case, resumed or restarted, must end with the same extracted block file and with
        // the archive deleted after a completed run.
        EXPECT_TRUE(readFile(dataDir_ / "blocks" / "blk00000.dat") == noise(20000, 2));
        EXPECT_FALSE(fs::exists(archive()));
    }
}

TEST_F(BootstrapTest, EveryPublishedChecksumMustMatch) {
    seedNodeFolder();
    // A 9 MiB entry makes the archive large enough for several hashing reports at one per 4 MiB,
    // so the range checks below have more than one value to test.
    writeZip(zipPath(), {{"blocks/", ""}, {"blocks/blk00000.dat", noise(9u << 20, 4)}});
    const json served = web_.serveBootstrap(zipPath().string());
    // serveBootstrap returns the digests it computed for the archive, used to build the expected
    // mismatch texts.
    const std::string sha = served["sha256"], md5 = served["md5"];
    const std::string shaPath = "/bootstrap.quorvex.example/QUORVEX.zip.sha256";
    const std::string md5Path = "/bootstrap.quorvex.example/QUORVEX.zip.md5";
    const json notFound = {{"status", 404}, {"body", "<html><body>Not Found</body></html>"}, {"content_type", "text/html"}};

    struct Case {
        const char* name;
        json sha, md5;  // steering of the two checksum paths; null: served as computed
        std::string text;  // final status; "" means completed
        bool md5Checked;
        const char* shaRange;  // where SHA-256 progress may lie: "low" 0..50, "all" 0..100, "" none
        const char* md5Range;  // "high" 50..100, "all" 0..100, "" none
    };
    // When both digests are published SHA-256 takes 0..50 of the bar and MD5 50..100; a single
    // published digest takes the whole bar; none published refuses the install.
    const Case cases[] = {
        {"both published", nullptr, nullptr, "", true, "low", "high"},
        {"SHA-256 only", nullptr, notFound, "", false, "all", ""},
        {"MD5 only", notFound, nullptr, "", true, "", "all"},
        {"none published", notFound, notFound,
         "Verification failed: no checksum was published for the bootstrap. Refusing to install an unverified archive.",
         false, "", ""},
        {"SHA-256 differs", {{"body", std::string(64, 'a') + "  QUORVEX.zip\n"}}, nullptr,
         "SHA-256 mismatch — the server's checksum file may be out of date.\nExpected: aaaaaaaaaaaaaaaa...\nGot:      " +
             sha.substr(0, 16) + "...\nTry again or use a fresh download.",
         false, "low", ""},
        {"MD5 differs", nullptr, {{"body", std::string(32, 'b')}},
         "MD5 mismatch — the server's checksum file may be out of date.\nExpected: " + std::string(32, 'b') +
             "\nGot:      " + md5 + "\nTry again or use a fresh download.",
         true, "low", "high"},
        {"upper case with file names", {{"body", upper(sha) + "  QUORVEX.zip\n"}}, {{"body", upper(md5) + " *QUORVEX.zip"}},
         "", true, "low", "high"},
        {"SHA-256 file holds only blanks", {{"body", " \n\t "}}, nullptr, "SHA-256 verification error", false, "low", ""},
        {"MD5 file holds only blanks", nullptr, {{"body", "\n\n"}}, "MD5 verification error", true, "low", "high"},
        {"an error page served as success", {{"body", "<html>oops</html>"}}, notFound,
         "SHA-256 mismatch — the server's checksum file may be out of date.\nExpected: <html>oops</html...\nGot:      " +
             sha.substr(0, 16) + "...\nTry again or use a fresh download.",
         false, "all", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedNodeFolder();
        // Routes from the previous case are dropped before the archive and its checksum files are
        // served again.
        web_.control("clear");
        web_.serveBootstrap(zipPath().string());
        // A null steering value leaves the path serving the computed digest; otherwise the given
        // response replaces it.
        if (!c.sha.is_null()) web_.route(shaPath, c.sha);
        if (!c.md5.is_null()) web_.route(md5Path, c.md5);

        const auto last = runOnce();
        if (c.text.empty()) {
            EXPECT_EQ(last.state, State::Completed) << last.status;
            EXPECT_TRUE(sawStatus("Checksums verified ✓"));
            EXPECT_EQ(readFile(dataDir_ / "blocks" / "blk00000.dat").size(), 9u << 20);
        } else {
            EXPECT_EQ(last.state, State::Failed);
            EXPECT_EQ(last.status, c.text);
            EXPECT_EQ(last.error, c.text);
            EXPECT_EQ(last.percent, 0.0f);
            // A refused archive is deleted, while the old chain data, seen through old.dat, stays
            // in place.
            EXPECT_FALSE(fs::exists(archive())) << "a refused archive is downloaded afresh next time";
            EXPECT_EQ(readFile(dataDir_ / "blocks" / "old.dat"), "old block");
        }
        // MD5 is verified exactly when its file is published, even after SHA-256 passed.
        EXPECT_EQ(sawStatus("Verifying MD5..."), c.md5Checked);

        // Hashing reports, once per 4 MiB, stay inside each digest's share of the bar.
        std::vector<float> shaReports, md5Reports;
        for (const auto& p : seen()) {
            // rfind at position 0 is a prefix test: only reports with a progress suffix after the
            // phase name are collected.
            if (p.status.rfind("Verifying SHA-256... ", 0) == 0) shaReports.push_back(p.percent);
            if (p.status.rfind("Verifying MD5... ", 0) == 0) md5Reports.push_back(p.percent);
        }
        // "low": 0..50, "high": 50..100, "all": both sides of 50, "": no report.
        auto fits = [](const std::string& range, const std::vector<float>& v) {
            if (range.empty()) return v.empty();
            const float lo = range == "high" ? 50 : 0, hi = range == "low" ? 50 : 100;
            const bool inside = !v.empty() && std::all_of(v.begin(), v.end(), [&](float x) { return x > lo && x <= hi; });
            if (range != "all") return inside;
            return inside && std::any_of(v.begin(), v.end(), [](float x) { return x < 50; }) &&
                   std::any_of(v.begin(), v.end(), [](float x) { return x > 50; });
        };
        EXPECT_TRUE(fits(c.shaRange, shaReports));
        EXPECT_TRUE(fits(c.md5Range, md5Reports));
    }
}

TEST_F(BootstrapTest, UnpacksOnlyChainDataUnderSafeNames) {
    struct Case {
        std::string entry;
        // Refused stops the run before extraction, Written lands under the chain folder,
        // WalletSkip is a protected wallet.dat name, OutsideSkip is a name outside the chain data.
        enum { Refused, Written, WalletSkip, OutsideSkip } outcome;
    };
    // Parent references with either slash, absolute paths and drive letters are refused, while
    // ".." inside a longer name is allowed; wallet.dat is skipped at any depth, and top-level
    // names outside the chain folders are skipped.
    const Case cases[] = {
        {"../x", Case::Refused},
        {"a/../../x", Case::Refused},
        {"a\\..\\x", Case::Refused},
        {"/x", Case::Refused},
        {"\\x", Case::Refused},
        {"C:/x", Case::Refused},
        {"blocks/a..b/x", Case::Written},
        {"blocks/wallet.dat.bak", Case::Written},
        {"wallet.dat", Case::WalletSkip},
        {"blocks/wallet.dat", Case::WalletSkip},
        {"QUORVEX.conf", Case::OutsideSkip},
        {"mywallet.dat", Case::OutsideSkip},
        {"other/x", Case::OutsideSkip},
        {"wallet.dat.bak", Case::OutsideSkip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        seedNodeFolder();
        const std::string wallet = readFile(dataDir_ / "wallet.dat");
        auto entries = chainSnapshot();
        // The planted entry comes after the whole snapshot, so a refusal proves the entry list is
        // checked before anything is written.
        entries.push_back({c.entry, "planted"});
        serve(entries);
        log_.clear();

        const auto last = runOnce();
        // Whatever the entry, wallet.dat, the config file and the folder above the data directory
        // must stay as they were.
        EXPECT_TRUE(readFile(dataDir_ / "wallet.dat") == wallet);
        EXPECT_EQ(readFile(dataDir_ / "QUORVEX.conf"), "rpcuser=u\nrpcpassword=p\n");
        EXPECT_FALSE(fs::exists(dataDir_.parent_path() / "x"));
        switch (c.outcome) {
        case Case::Refused:
            // The unsafe name comes last: the whole directory is read before anything changes.
            EXPECT_EQ(last.status, "Archive refused — unsafe entry name: " + c.entry);
            EXPECT_TRUE(log_.has("[Bootstrap] Unsafe archive path rejected: " + c.entry + "\n"));
            // On refusal the archive is kept and the port wait is never reached.
            EXPECT_TRUE(fs::exists(archive()));
            EXPECT_FALSE(sawStatus("Waiting for daemon to stop..."));
            expectOldChainUntouched();
            break;
        case Case::Written:
            EXPECT_EQ(last.state, State::Completed) << last.status;
            EXPECT_EQ(readFile(dataDir_ / c.entry), "planted");
            break;
        case Case::WalletSkip:
            EXPECT_EQ(last.state, State::Completed) << last.status;
            EXPECT_TRUE(log_.has("[Bootstrap] Skipping wallet.dat (protected)\n"));
            EXPECT_FALSE(sawStatus("Extracting: " + c.entry));
            break;
        case Case::OutsideSkip:
            EXPECT_EQ(last.state, State::Completed) << last.status;
            EXPECT_TRUE(log_.has("[Bootstrap] Skipping entry outside the chain data: " + c.entry + "\n"));
            // A skipped entry must not have overwritten an existing file of that name.
            EXPECT_NE(readFile(dataDir_ / c.entry), "planted");
            break;
        }
    }
}

TEST_F(BootstrapTest, WriteFailuresUnderBlocksFailTheRunElsewhereTheyAreLogged) {
    struct Case {
        const char* folder;
        State state;
    };
    // A directory entry "X/sub/" followed by a file entry "X/sub" makes the file unwritable; under
    // blocks or chainstate this fails the run, under notarizations it is only logged.
    for (const Case c : {Case{"blocks", State::Failed}, Case{"chainstate", State::Failed},
                         Case{"notarizations", State::Completed}}) {
        SCOPED_TRACE(c.folder);
        seedNodeFolder();
        const std::string dir = std::string(c.folder) + "/sub/";
        const std::string file = std::string(c.folder) + "/sub";
        serve({{dir, ""}, {file, "a file where a folder is"}, {"peers.dat", "after"}});
        log_.clear();

        const auto last = runOnce();
        EXPECT_EQ(last.state, c.state) << last.status;
        EXPECT_TRUE(log_.has("[Bootstrap] Failed to extract: " + file + "\n"));
        // A failed run keeps the archive and the old chain; a run that goes on still extracts the
        // entry after the failure, peers.dat.
        if (c.state == State::Failed) {
            EXPECT_EQ(last.status, kExtractionFailed);
            EXPECT_TRUE(fs::exists(archive()));
            expectOldChainUntouched();
        } else {
            EXPECT_EQ(readFile(dataDir_ / "peers.dat"), "after");
            EXPECT_FALSE(fs::exists(archive()));
        }
    }
}

TEST_F(BootstrapTest, AnEmptyArchiveRemovesTheOldChainDataAndKeepsTheWallet) {
    seedNodeFolder();
    const std::string wallet = readFile(dataDir_ / "wallet.dat");
    // An archive with no entries still clears the chain folders and node files, since the old
    // chain is replaced by the archive's contents.
    serve({});
    const auto last = runOnce();
    EXPECT_EQ(last.state, State::Completed) << last.status;
    // Every chain folder and node file is gone, along with the archive, while wallet.dat and
    // QUORVEX.conf remain.
    for (const char* gone : {"blocks", "chainstate", "notarizations", "fee_estimates.dat", "peers.dat", "banlist.dat",
                             "db.log", ".lock", Bootstrap::kArchiveName}) {
        EXPECT_FALSE(fs::exists(dataDir_ / gone)) << gone;
    }
    EXPECT_TRUE(readFile(dataDir_ / "wallet.dat") == wallet);
    EXPECT_TRUE(fs::exists(dataDir_ / "QUORVEX.conf"));
}

TEST_F(BootstrapTest, WaitsForTheNodesPortAndGivesUpAfterTheLimit) {
    seedNodeFolder();
    serve(chainSnapshot());

    // A probe that always reports the port in use, with a limit of 2, ends the run with the
    // still-running text.
    auto stillListening = runOnce([] { return true; }, 2);
    EXPECT_EQ(stillListening.status, "Daemon is still running — stop it before using bootstrap");
    EXPECT_TRUE(sawStatus("Waiting for daemon to stop..."));
    // Giving up keeps the downloaded archive whole and the old chain untouched.
    EXPECT_TRUE(readFile(archive()) == readFile(zipPath()));
    expectOldChainUntouched();

    // A node that lets go of the port while the run waits.
    fs::remove(archive());
    std::atomic<int> probes{0};
    // The probe reports the port busy for its first two calls and free from the third (++probes <
    // 3), so the run completes after waiting.
    auto released = runOnce([&] { return ++probes < 3; }, 60);
    EXPECT_EQ(released.state, State::Completed) << released.status;
    EXPECT_GE(probes.load(), 3);
}

TEST_F(BootstrapTest, CancelEndsEachPhaseWithItsText) {
    seedNodeFolder();
    std::vector<ZipEntry> entries = chainSnapshot();
    // A 2 MiB extra block keeps the throttled download running long enough for the cancel to land
    // mid-transfer.
    entries.push_back({"blocks/blk00001.dat", noise(2u << 20, 5)});
    writeZip(zipPath(), entries);
    const auto zipSize = fs::file_size(zipPath());

    struct Case {
        const char* phase;
        // The first progress report matching this predicate triggers the cancel, placing it in the
        // named phase.
        std::function<bool(const Bootstrap::Progress&)> when;
        bool portBusy;
        const char* text;
        // A download cancel leaves a partial archive; a cancel in any later phase leaves the whole
        // archive for the next run.
        enum { Partial, Whole } archiveAfter;
    };
    const Case cases[] = {
        {"download", [](const Bootstrap::Progress& p) { return p.state == State::Downloading && p.downloaded > 0; },
         false, "Download cancelled", Case::Partial},
        {"verification", [](const Bootstrap::Progress& p) { return p.status == "Verifying SHA-256..."; }, false,
         "Verification cancelled", Case::Whole},
        {"port wait", [](const Bootstrap::Progress& p) { return p.status == "Waiting for daemon to stop..."; }, true,
         "Cancelled while waiting for daemon", Case::Whole},
        {"unpacking", [](const Bootstrap::Progress& p) { return p.status.rfind("Extracting: ", 0) == 0; }, false,
         "Extraction cancelled", Case::Whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        seedNodeFolder();
        fs::remove(archive());
        // Slow enough that a download is still running when it is cancelled.
        web_.serveBootstrap(zipPath().string(), {{"rate", 1 << 20}});
        // The hook cancels the running bootstrap from inside its own progress report.
        onProgress_ = [this, &c](const Bootstrap::Progress& p) {
            if (c.when(p)) runner_->cancel();
        };
        const bool busy = c.portBusy;
        const auto last = runOnce([busy] { return busy; });
        // The hook is cleared after the run so a later run is not cancelled by this case's
        // predicate.
        onProgress_ = nullptr;
        EXPECT_EQ(last.state, State::Failed);
        EXPECT_EQ(last.status, c.text);
        ASSERT_TRUE(fs::exists(archive()));
        if (c.archiveAfter == Case::Whole) {
            EXPECT_EQ(fs::file_size(archive()), zipSize);
        } else {
            EXPECT_GT(fs::file_size(archive()), 0u);
            EXPECT_LT(fs::file_size(archive()), zipSize);
        }
        // Even a cancel in the middle of unpacking leaves the old chain as it was.
        expectOldChainUntouched();
    }
}

TEST_F(BootstrapTest, HttpErrorsFailTheDownloadWithoutTouchingThePartialFile) {
    seedNodeFolder();
    // Nothing served: every request is a 404 page.
    auto missing = runOnce();
    EXPECT_EQ(missing.status, kDownloadFailed);
    EXPECT_FALSE(fs::exists(archive()));
    EXPECT_TRUE(log_.has("[Bootstrap] curl error: HTTP status 404\n"));

    // The size probe works, the ranged GET answers an error page: the partial file stays as it was.
    writeZip(zipPath(), chainSnapshot());
    const std::string zip = readFile(zipPath());
    const std::string partial = zip.substr(0, zip.size() / 3);
    writeFile(archive(), partial);
    web_.serveBootstrap(zipPath().string());
    // Only one GET gets the 503, so the HEAD probe succeeds and the following run's GET is served
    // normally.
    web_.route("/bootstrap.quorvex.example/QUORVEX.zip",
               {{"status", 503}, {"body", "<html>busy</html>"}, {"method", "GET"}, {"count", 1}});
    auto busy = runOnce();
    EXPECT_EQ(busy.status, kDownloadFailed);
    // The error page must not be appended to or replace the partial file.
    EXPECT_TRUE(readFile(archive()) == partial) << "the partial download changed";

    // The next attempt resumes it.
    web_.clearRequests();
    auto resumed = runOnce();
    EXPECT_EQ(resumed.state, State::Completed) << resumed.status;
    // The retry resumes from exactly the partial file's length.
    EXPECT_EQ(archiveRequests(), (std::vector<std::string>{"HEAD", "GET bytes=" + std::to_string(partial.size()) + "-"}));
}

TEST_F(BootstrapTest, MirrorServesAndASecondStartIsIgnored) {
    seedNodeFolder();
    // The throttled rate keeps the first run busy while the second start is made.
    serve(chainSnapshot(), {{"rate", 100000}});
    auto b = make();
    b->start(dataDir_.string(), util::outsideUrl(util::hosts::kBootstrapMirrorUrl));
    // A second start while the first run is active is ignored, so no request reaches the main
    // host.
    b->start(dataDir_.string(), url());
    // Polls every 10 ms, for at most 60 seconds, until the run finishes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!b->isDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(b->getProgress().state, State::Completed) << b->getProgress().status;
    // The bootstrap object is destroyed before the request counts are read.
    b.reset();
    EXPECT_TRUE(archiveRequests().empty());
    // The archive and each checksum file are requested exactly once from the mirror host.
    EXPECT_EQ(web_.requestsFor(std::string(util::hosts::kBootstrapMirrorHost), "/QUORVEX.zip").size(), 1u);
    EXPECT_EQ(web_.requestsFor(std::string(util::hosts::kBootstrapMirrorHost), "/QUORVEX.zip.sha256").size(), 1u);
    EXPECT_EQ(web_.requestsFor(std::string(util::hosts::kBootstrapMirrorHost), "/QUORVEX.zip.md5").size(), 1u);
}

TEST(BootstrapStart, AFolderThatCannotBeMadeThrows) {
    TempDir tmp;
    writeFile(tmp / "file", "x");
    Bootstrap b;
    // The data directory path runs through a regular file, so creating it throws, and the
    // bootstrap stays Idle and not done.
    EXPECT_THROW(b.start((tmp / "file" / "sub").string(), "http://127.0.0.1:1/QUORVEX.zip"), fs::filesystem_error);
    EXPECT_EQ(b.getProgress().state, State::Idle);
    EXPECT_FALSE(b.isDone());
}
