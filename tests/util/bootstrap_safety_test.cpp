// A bootstrap never costs the old chain before the new one is known good:
// hostile archives (an unsafe name last, a link entry), a disk too small for
// the download or for the unpacked snapshot, a node that does not exit,
// checksum files that cannot be fetched, and a resumed download of a file
// that changed on the server.
#include "bootstrap_fixture.h"

#include <atomic>

using namespace quorvex;
using namespace quorvex::test;
using namespace quorvex::test::bootstrap;
using json = nlohmann::json;
using State = Bootstrap::State;

namespace {

const char* const kStillRunning = "Daemon is still running — stop it before using bootstrap";

// Starts an instance made by the fixture and runs it to its end (bounded).
Bootstrap::Progress runToEnd(std::unique_ptr<Bootstrap> b, const std::string& dataDir, const std::string& url) {
    b->start(dataDir, url);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!b->isDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(b->isDone());
    return b->getProgress();  // the instance joins its worker on the way out
}

}  // namespace

TEST_F(BootstrapTest, HostileArchivesAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        ZipEntry entry;  // added after a whole chain snapshot
        std::string text;
        std::string logLine;
    };
    const Case cases[] = {
        {"link entry", {"blocks/index/000009.ldb", "/etc/passwd", true},
         "Archive refused — link entry: blocks/index/000009.ldb",
         "[Bootstrap] Link entry rejected: blocks/index/000009.ldb\n"},
        {"link outside the chain folders", {"notes", "../../..", true}, "Archive refused — link entry: notes",
         "[Bootstrap] Link entry rejected: notes\n"},
        {"unsafe name last", {"blocks/../../escape", "x"}, "Archive refused — unsafe entry name: blocks/../../escape",
         "[Bootstrap] Unsafe archive path rejected: blocks/../../escape\n"},
        {"control characters are not shown", {"../a\nb\x1b", "x"}, "Archive refused — unsafe entry name: ../a?b?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedNodeFolder();
        const std::string wallet = readFile(dataDir_ / "wallet.dat");
        auto entries = chainSnapshot();
        entries.push_back(c.entry);
        serve(entries);
        log_.clear();
        std::atomic<int> waits{0};
        auto b = make();
        b->setNodeExitWait([&] { return ++waits > 0; });
        const auto last = runToEnd(std::move(b), dataDir_.string(), url());

        EXPECT_EQ(last.state, State::Failed);
        EXPECT_EQ(last.status, c.text);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(log_.has(c.logLine));
        }
        EXPECT_EQ(waits.load(), 0) << "refused before the node was even waited for";
        EXPECT_FALSE(sawStatus("Waiting for daemon to stop..."));
        EXPECT_TRUE(readFile(dataDir_ / "wallet.dat") == wallet);
        EXPECT_TRUE(fs::exists(archive()));
        expectOldChainUntouched();
        EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "blk00000.dat"));
        EXPECT_FALSE(fs::exists(dataDir_.parent_path() / "escape"));
    }
}

TEST_F(BootstrapTest, AnUnpackedSnapshotLargerThanTheFreeSpaceIsRefused) {
    seedNodeFolder();
    const auto entries = chainSnapshot();
    const json served = serve(entries);
    std::uint64_t unpacked = 0;
    for (const auto& e : entries) unpacked += e.content.size();
    const std::uint64_t needed = unpacked + Bootstrap::spaceMargin(unpacked);
    const auto archiveSize = served["size"].get<std::uint64_t>();

    struct Case {
        const char* name;
        std::int64_t free;  // what the reader says once the archive is on disk
        bool completes;
    };
    const Case cases[] = {
        {"one byte short", static_cast<std::int64_t>(needed) - 1, false},
        {"a small file system", 1 << 20, false},
        {"exactly enough", static_cast<std::int64_t>(needed), true},
        {"unknown free space", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedNodeFolder();
        auto b = make();
        std::atomic<int> reads{0};
        // The download itself fits; the unpacked snapshot is what is weighed.
        b->setFreeSpaceReaderForTesting([&](const std::string& path) -> std::int64_t {
            EXPECT_EQ(path, dataDir_.string());
            ++reads;
            return fs::exists(archive()) && fs::file_size(archive()) == archiveSize ? c.free : std::int64_t(1) << 40;
        });
        const auto last = runToEnd(std::move(b), dataDir_.string(), url());
        EXPECT_GE(reads.load(), 1);
        if (c.completes) {
            EXPECT_EQ(last.state, State::Completed) << last.status;
            EXPECT_EQ(readFile(dataDir_ / "peers.dat"), "new peers");
            continue;
        }
        EXPECT_EQ(last.status, "not enough disk space: " + Bootstrap::formatBytes(double(needed)) + " needed, " +
                                   Bootstrap::formatBytes(double(c.free)) + " free");
        EXPECT_EQ(last.error, last.status);
        EXPECT_TRUE(fs::exists(archive()));
        expectOldChainUntouched();
    }
}

TEST_F(BootstrapTest, ADownloadThatCannotFitSaysSoNotANetworkFailure) {
    seedNodeFolder();
    const json served = serve(chainSnapshot(), {{"rate", 200000}});
    auto b = make();
    b->setFreeSpaceReaderForTesting([](const std::string&) -> std::int64_t { return 1000; });
    const auto last = runToEnd(std::move(b), dataDir_.string(), url());
    EXPECT_EQ(last.state, State::Failed);
    EXPECT_EQ(last.status.rfind("not enough disk space: ", 0), 0u) << last.status;
    EXPECT_NE(last.status.find(" needed, 1000 B free"), std::string::npos) << last.status;
    EXPECT_EQ(last.status.find("internet"), std::string::npos);
    // Stopped as soon as the size was known: at most a first piece is on disk, kept for later.
    EXPECT_LT(fs::exists(archive()) ? fs::file_size(archive()) : 0, served["size"].get<std::uintmax_t>() / 2);
    expectOldChainUntouched();
}

TEST_F(BootstrapTest, TheNodeIsWaitedForBeforeTheOldChainIsTouched) {
    // A node that will not exit: the run says so and changes nothing.
    seedNodeFolder();
    serve(chainSnapshot());
    {
        auto b = make();
        std::atomic<bool> oldChainThere{false};
        b->setNodeExitWait([&] {
            oldChainThere = fs::exists(dataDir_ / "blocks" / "old.dat");
            return false;
        });
        EXPECT_EQ(runToEnd(std::move(b), dataDir_.string(), url()).status, kStillRunning);
        EXPECT_TRUE(oldChainThere.load());
    }
    EXPECT_TRUE(readFile(archive()) == readFile(zipPath()));
    expectOldChainUntouched();

    // A node that exits after a while: only then is the chain replaced.
    std::atomic<bool> exited{false};
    std::atomic<bool> portProbedBeforeExit{false};
    auto b = make([&] {
        if (!exited) portProbedBeforeExit = true;
        return false;
    });
    onProgress_ = [&](const Bootstrap::Progress& p) {
        if (p.status.rfind("Extracting: ", 0) == 0 && !exited) ADD_FAILURE() << "unpacked before the node exited";
    };
    b->setNodeExitWait([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(fs::exists(dataDir_ / "blocks" / "old.dat"));
        exited = true;
        return true;
    });
    const auto done = runToEnd(std::move(b), dataDir_.string(), url());
    EXPECT_EQ(done.state, State::Completed) << done.status;
    onProgress_ = nullptr;
    EXPECT_FALSE(portProbedBeforeExit.load());
    EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "old.dat"));
    EXPECT_TRUE(readFile(dataDir_ / "blocks" / "blk00000.dat") == noise(20000, 2));
}

TEST_F(BootstrapTest, UnpackingHappensBesideTheOldChainAndSwapsAtTheEnd) {
    seedNodeFolder();
    serve(chainSnapshot());
    std::atomic<int> checked{0};
    onProgress_ = [&](const Bootstrap::Progress& p) {
        if (p.status.rfind("Extracting: ", 0) != 0) return;
        // While entries are written the old chain is where it was.
        if (readFile(dataDir_ / "blocks" / "old.dat") != "old block") ADD_FAILURE() << "old chain touched at " << p.status;
        ++checked;
    };
    const auto last = runOnce();
    onProgress_ = nullptr;
    EXPECT_EQ(last.state, State::Completed) << last.status;
    EXPECT_GE(checked.load(), 5);
    EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "old.dat"));
    EXPECT_FALSE(fs::exists(dataDir_ / "chainstate" / "old.ldb"));
    EXPECT_EQ(readFile(dataDir_ / "blocks" / "index" / "000001.ldb"), "index");
    EXPECT_EQ(readFile(dataDir_ / "peers.dat"), "new peers");
    for (const char* gone : {"fee_estimates.dat", "banlist.dat", "db.log", ".lock", Bootstrap::kStagingName,
                             Bootstrap::kStashName, Bootstrap::kArchiveName, Bootstrap::kValidatorName}) {
        EXPECT_FALSE(fs::exists(dataDir_ / gone)) << gone;
    }
    EXPECT_EQ(readFile(dataDir_ / "QUORVEX.conf"), "rpcuser=u\nrpcpassword=p\n");
}

TEST_F(BootstrapTest, AChecksumFileThatCannotBeFetchedIsANetworkFailure) {
    const std::string shaPath = "/bootstrap.quorvex.example/QUORVEX.zip.sha256";
    const std::string md5Path = "/bootstrap.quorvex.example/QUORVEX.zip.md5";
    // An answer far too long for a checksum file, served as a file of its own.
    const fs::path longAnswer = tmp_ / "long.sha256";
    writeFile(longAnswer, std::string(70000, 'a'));
    struct Case {
        const char* name;
        std::string path;
        json steer;     // a steered answer, or
        bool longFile;  // the long answer served at the path
    };
    const Case cases[] = {
        {"server error on the SHA-256 file", shaPath, {{"status", 503}, {"body", "busy"}}, false},
        {"server error on the MD5 file", md5Path, {{"status", 500}, {"body", "oops"}}, false},
        {"a checksum answer far too long", shaPath, nullptr, true},
    };
    writeZip(zipPath(), chainSnapshot());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedNodeFolder();
        web_.control("clear");
        web_.serveBootstrap(zipPath().string());
        if (c.longFile) {
            web_.control("file", {{"path", c.path}, {"file", longAnswer.string()}, {"checksums", false}});
        } else {
            web_.route(c.path, c.steer);
        }
        const auto last = runOnce();
        EXPECT_EQ(last.status, "Checksum download failed — check your internet connection");
        EXPECT_TRUE(readFile(archive()) == readFile(zipPath())) << "the download is kept for a retry";
        expectOldChainUntouched();
    }
    // The retry with the checksums back verifies the kept archive and installs it.
    web_.control("clear");
    web_.serveBootstrap(zipPath().string());
    web_.clearRequests();
    const auto retried = runOnce();
    EXPECT_EQ(retried.state, State::Completed) << retried.status;
}

TEST_F(BootstrapTest, AResumedDownloadOfAChangedFileStartsAgain) {
    seedNodeFolder();
    std::vector<ZipEntry> first = chainSnapshot();
    first.push_back({"blocks/blk00001.dat", noise(2u << 20, 5)});
    const json one = serve(first, {{"rate", 1 << 20}});
    const std::string etagOne = "\"" + one["sha256"].get<std::string>().substr(0, 16) + "\"";

    // A first attempt stops halfway: the part on disk remembers its file.
    onProgress_ = [this](const Bootstrap::Progress& p) {
        if (p.state == State::Downloading && p.downloaded > 500000) runner_->cancel();
    };
    EXPECT_EQ(runOnce().status, "Download cancelled");
    onProgress_ = nullptr;
    const auto partial = fs::file_size(archive());
    ASSERT_GT(partial, 0u);
    EXPECT_EQ(readFile(dataDir_ / Bootstrap::kValidatorName), etagOne);

    // The same file: the resume asks for the rest, on condition.
    web_.clearRequests();
    onProgress_ = [this](const Bootstrap::Progress& p) {
        if (p.state == State::Downloading && p.downloaded > 1500000) runner_->cancel();
    };
    EXPECT_EQ(runOnce().status, "Download cancelled");
    onProgress_ = nullptr;
    auto requests = archiveRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "HEAD");
    EXPECT_EQ(requests[1], "GET bytes=" + std::to_string(partial) + "- | " + etagOne);
    ASSERT_GT(fs::file_size(archive()), partial);

    // The server's file changes: the resume gets the whole new file and starts over.
    std::vector<ZipEntry> second = chainSnapshot();
    second.push_back({"blocks/blk00001.dat", noise(2u << 20, 9)});
    const json two = serve(second);
    const std::string etagTwo = "\"" + two["sha256"].get<std::string>().substr(0, 16) + "\"";
    const auto resumedFrom = fs::file_size(archive());
    web_.clearRequests();
    log_.clear();
    const auto last = runOnce();
    EXPECT_EQ(last.state, State::Completed) << last.status;
    requests = archiveRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], "GET bytes=" + std::to_string(resumedFrom) + "- | " + etagOne);
    EXPECT_EQ(requests[2], "GET");
    EXPECT_TRUE(log_.has("[Bootstrap] Server does not support resume, restarting download\n"));
    EXPECT_TRUE(readFile(dataDir_ / "blocks" / "blk00001.dat") == noise(2u << 20, 9));
    EXPECT_NE(etagOne, etagTwo);
}

namespace {

// A swap step: the n-th time the swap asks about this name (an entry is
// asked about when it goes aside and again when the new one comes in).
struct SwapStep {
    const char* name;
    int occurrence;
    const char* where;
};

const SwapStep kSwapSteps[] = {
    {"chainstate", 1, "setting the old chain aside, blocks already aside"},
    {"chainstate", 2, "moving the new chain in, blocks already in"},
    {"peers.dat", 2, "moving the last new entry in"},
    {Bootstrap::kCommitStep, 1, "everything moved, not yet committed"},
};

std::function<Bootstrap::SwapFault(const std::string&)> faultAt(const SwapStep& at, Bootstrap::SwapFault fault) {
    auto seen = std::make_shared<int>(0);
    return [at, fault, seen](const std::string& step) {
        if (step != at.name || ++*seen != at.occurrence) return Bootstrap::SwapFault::None;
        return fault;
    };
}

}  // namespace

TEST_F(BootstrapTest, ASwapThatFailsPartWayPutsTheOldChainBack) {
    for (const SwapStep& at : kSwapSteps) {
        SCOPED_TRACE(at.where);
        seedNodeFolder();
        const std::string wallet = readFile(dataDir_ / "wallet.dat");
        serve(chainSnapshot());
        swapFault_ = faultAt(at, Bootstrap::SwapFault::Fail);
        const auto last = runOnce();
        swapFault_ = nullptr;
        EXPECT_EQ(last.state, State::Failed);
        EXPECT_EQ(last.status, "Extraction failed — zip file may be corrupted");
        expectOldChainUntouched();
        EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "blk00000.dat")) << "nothing of the snapshot stays";
        EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "index"));
        EXPECT_TRUE(readFile(dataDir_ / "wallet.dat") == wallet);
        EXPECT_TRUE(fs::exists(archive())) << "kept for another attempt";
    }
}

TEST_F(BootstrapTest, AStartAfterACutSwapFindsTheOldChainWhole) {
    // The wallet's own start (before it starts the node) and a new run both
    // undo the cut swap; a run after that brings the whole new chain.
    for (const bool byNewRun : {false, true}) {
        for (const SwapStep& at : kSwapSteps) {
            SCOPED_TRACE(std::string(at.where) + (byNewRun ? ", restarted by a new run" : ", restarted by the wallet"));
            seedNodeFolder();
            serve(chainSnapshot());
            swapFault_ = faultAt(at, Bootstrap::SwapFault::Cut);
            const auto cut = runOnce();
            swapFault_ = nullptr;
            ASSERT_EQ(cut.state, State::Failed);
            ASSERT_TRUE(fs::exists(dataDir_ / Bootstrap::kStashName)) << "the cut left the swap as it stood";

            if (byNewRun) {
                // A node still holds the port: this run stops before its own swap.
                const auto again = runOnce([] { return true; }, 0);
                EXPECT_EQ(again.state, State::Failed);
            } else {
                EXPECT_TRUE(Bootstrap::recoverInterruptedSwap(dataDir_.string()));
            }
            expectOldChainUntouched();
            EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "blk00000.dat"));
            EXPECT_FALSE(fs::exists(dataDir_ / "chainstate" / "000002.ldb"));
            EXPECT_FALSE(Bootstrap::recoverInterruptedSwap(dataDir_.string())) << "nothing left to undo";
        }
    }
    const auto done = runOnce();
    EXPECT_EQ(done.state, State::Completed) << done.status;
    EXPECT_TRUE(readFile(dataDir_ / "blocks" / "blk00000.dat") == noise(20000, 2));
    EXPECT_TRUE(readFile(dataDir_ / "chainstate" / "000002.ldb") == noise(5000, 3));
    EXPECT_FALSE(fs::exists(dataDir_ / "blocks" / "old.dat"));
    EXPECT_FALSE(fs::exists(dataDir_ / "chainstate" / "old.ldb"));
    EXPECT_FALSE(fs::exists(dataDir_ / Bootstrap::kStashName));
}
