#pragma once
// Chain bootstrap runs against quorvex-sim-web: archives built by the test,
// a node data folder in a scratch folder, every progress change recorded.
#include "updates/bootstrap.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"

#include "log_capture.h"
#include "sim_web_harness.h"
#include "test_support.h"

#include <zip.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::test::bootstrap {

namespace fs = std::filesystem;
using util::Bootstrap;

// One archive entry; a name ending in "/" is a folder. A link entry is a
// Unix symbolic link whose content is its target.
struct ZipEntry {
    std::string name;
    std::string content;
    bool link = false;
};

// Writes entries as they are named (no checks: tests need hostile names and
// links too). Large entries are stored, small ones deflated.
inline void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        const bool store = e.content.size() > 65536 || e.name.back() == '/';
        // A link is what a Unix zip tool stores: made on Unix (3), type bits S_IFLNK.
        uLong madeBy = 0;
        if (e.link) {
            info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
            madeBy = (3u << 8) | 30u;
        }
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          store ? 0 : Z_DEFLATED, store ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                          DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
                  ZIP_OK);
        if (!e.content.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Every folder and file below root/sub, named as an archive names them.
inline void addTree(const fs::path& root, const std::string& sub, std::vector<ZipEntry>& entries) {
    entries.push_back({sub + "/", ""});
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(root / sub)) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        const std::string name = fs::relative(p, root).generic_string();
        if (fs::is_directory(p)) entries.push_back({name + "/", ""});
        else entries.push_back({name, readFile(p)});
    }
}

// Bytes that do not compress, the same every time.
inline std::string noise(std::size_t size, unsigned seed = 7) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(gen() & 0xff);
    return out;
}

class BootstrapTest : public ::testing::Test {
protected:
    BootstrapTest() : dataDir_(tmp_ / "Velmora" / "QUORVEX") {
        util::setSimWebBaseForTesting(web_.base());
        fs::create_directories(dataDir_);
    }
    ~BootstrapTest() override { util::setSimWebBaseForTesting(""); }

    // The node data folder as a user has it: a wallet, its configuration and
    // old chain data, no partial download.
    void seedNodeFolder() {
        fs::remove(archive());
        writeFile(dataDir_ / "wallet.dat", noise(3000, 1));
        writeFile(dataDir_ / "QUORVEX.conf", "rpcuser=u\nrpcpassword=p\n");
        writeFile(dataDir_ / "blocks" / "old.dat", "old block");
        writeFile(dataDir_ / "chainstate" / "old.ldb", "old state");
        writeFile(dataDir_ / "notarizations" / "old", "old");
        for (const char* f : {"fee_estimates.dat", "peers.dat", "banlist.dat", "db.log", ".lock"}) writeFile(dataDir_ / f, f);
    }

    // The old chain data exactly as seedNodeFolder left it, and no folder of
    // a run's unpacking or swap left behind.
    void expectOldChainUntouched() {
        EXPECT_EQ(readFile(dataDir_ / "blocks" / "old.dat"), "old block");
        EXPECT_EQ(readFile(dataDir_ / "chainstate" / "old.ldb"), "old state");
        EXPECT_EQ(readFile(dataDir_ / "notarizations" / "old"), "old");
        for (const char* f : {"fee_estimates.dat", "peers.dat", "banlist.dat", "db.log", ".lock"}) {
            EXPECT_EQ(readFile(dataDir_ / f), f) << f;
        }
        EXPECT_FALSE(fs::exists(dataDir_ / Bootstrap::kStagingName));
        EXPECT_FALSE(fs::exists(dataDir_ / Bootstrap::kStashName));
    }

    // Builds the archive, hands it to the stand-in (both hosts) and returns what it computed.
    nlohmann::json serve(const std::vector<ZipEntry>& entries, nlohmann::json spec = nlohmann::json::object()) {
        writeZip(zipPath(), entries);
        return web_.serveBootstrap(zipPath().string(), std::move(spec));
    }
    fs::path zipPath() const { return tmp_ / "QUORVEX.zip"; }
    fs::path archive() const { return dataDir_ / Bootstrap::kArchiveName; }
    std::string url() const { return util::outsideUrl(util::hosts::kBootstrapUrl); }

    // A fresh instance that records every progress change; nothing listens on the node's port.
    std::unique_ptr<Bootstrap> make(std::function<bool()> portInUse = [] { return false; }, int waitSeconds = 60) {
        auto b = std::make_unique<Bootstrap>();
        b->setPortProbeForTesting(std::move(portInUse), waitSeconds);
        if (swapFault_) b->setSwapFaultForTesting(swapFault_);
        b->setProgressObserverForTesting([this](const Bootstrap::Progress& p) {
            std::lock_guard<std::mutex> g(seenLock_);
            seen_.push_back(p);
            if (onProgress_) onProgress_(p);
        });
        return b;
    }

    // Runs one attempt to its end (bounded) and returns the final snapshot.
    Bootstrap::Progress runOnce(std::function<bool()> portInUse = [] { return false; }, int waitSeconds = 60) {
        {
            std::lock_guard<std::mutex> g(seenLock_);
            seen_.clear();
        }
        auto b = make(std::move(portInUse), waitSeconds);
        runner_ = b.get();
        b->start(dataDir_.string(), url());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!b->isDone() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(b->isDone());
        Bootstrap::Progress last = b->getProgress();
        b.reset();  // joins the worker
        runner_ = nullptr;
        return last;
    }

    std::vector<Bootstrap::Progress> seen() {
        std::lock_guard<std::mutex> g(seenLock_);
        return seen_;
    }
    bool sawStatus(const std::string& text) {
        for (const auto& p : seen()) {
            if (p.status == text) return true;
        }
        return false;
    }

    // Archive requests as "METHOD range | if-range" in order (the parts sent).
    std::vector<std::string> archiveRequests() {
        std::vector<std::string> out;
        for (const auto& r : web_.requestsFor(std::string(util::hosts::kBootstrapHost), "/QUORVEX.zip")) {
            std::string line = r["method"].get<std::string>();
            const std::string range = r["range"].get<std::string>();
            const std::string ifRange = r["if_range"].get<std::string>();
            if (!range.empty()) line += " " + range;
            if (!ifRange.empty()) line += " | " + ifRange;
            out.push_back(line);
        }
        return out;
    }

    TempDir tmp_;
    simweb::SimWeb web_;
    fs::path dataDir_;
    LogCapture log_;
    std::mutex seenLock_;
    std::vector<Bootstrap::Progress> seen_;
    // Runs on the worker at every progress change (set before the run).
    std::function<void(const Bootstrap::Progress&)> onProgress_;
    Bootstrap* runner_ = nullptr;
    // What the swap meets at each step in the instances made from now on.
    std::function<Bootstrap::SwapFault(const std::string&)> swapFault_;
};

// A small archive of chain data as a snapshot holds it.
inline std::vector<ZipEntry> chainSnapshot() {
    return {{"blocks/", ""},
            {"blocks/blk00000.dat", noise(20000, 2)},
            {"blocks/index/", ""},
            {"blocks/index/000001.ldb", "index"},
            {"chainstate/", ""},
            {"chainstate/000002.ldb", noise(5000, 3)},
            {"notarizations/", ""},
            {"notarizations/000003.ldb", "notes"},
            {"peers.dat", "new peers"}};
}

}  // namespace quorvex::test::bootstrap
