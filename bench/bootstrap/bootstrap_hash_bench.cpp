// Times the two hashing passes of a bootstrap run over an archive of the given
// size (default 256 MiB): the run downloads it from quorvex-sim-web, and is
// cancelled once both checksums have matched, so nothing is unpacked.
#include "updates/bootstrap.h"

#include "sim_web_harness.h"
#include "test_support.h"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quorvex::util::Bootstrap;

namespace {

// One stored entry of incompressible bytes, written in 1 MiB pieces.
bool writeArchive(const fs::path& path, std::size_t mib) {
    // Creates a new archive at the path; if that fails, nothing has been written and the caller
    // gets false.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    zip_fileinfo info{};
    // The trailing arguments ask for method 0 (stored, no compression), level 0 and zip64 on, so
    // the entry's bytes in the archive are the generated bytes as they are and sizes past 4 GiB
    // still fit.
    if (zipOpenNewFileInZip64(zip, "blocks/blk00000.dat", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) != ZIP_OK) {
        return false;
    }
    // A fixed seed writes the same bytes each run, so the hashes and their timings stay comparable
    // between runs.
    std::mt19937_64 gen(42);
    // 1 MiB of 64-bit words: 1048576 / 8 = 131072 words per piece.
    std::vector<std::uint64_t> piece((1u << 20) / sizeof(std::uint64_t));
    for (std::size_t i = 0; i < mib; ++i) {
        for (auto& w : piece) w = gen();
        // Each write appends one full MiB, so the entry holds exactly mib MiB.
        if (zipWriteInFileInZip(zip, piece.data(), 1u << 20) != ZIP_OK) return false;
    }
    return zipCloseFileInZip(zip) == ZIP_OK && zipClose(zip, nullptr) == ZIP_OK;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 256;
    // Only set when absent; it points at the folder of the running binary, read through /proc, so
    // this path works on Linux.
    if (!std::getenv("QUORVEX_TEST_BIN_DIR")) {
        setenv("QUORVEX_TEST_BIN_DIR", fs::read_symlink("/proc/self/exe").parent_path().c_str(), 1);
    }
    quorvex::test::TempDir tmp;
    const fs::path zip = tmp / "QUORVEX.zip";
    if (!writeArchive(zip, mib)) {
        std::fprintf(stderr, "cannot write the archive\n");
        return 1;
    }
    quorvex::test::simweb::SimWeb web;
    web.serveBootstrap(zip.string());

    std::mutex lock;
    Clock::time_point shaStart, md5Start, end;
    Bootstrap run;
    run.setPortProbeForTesting([] { return false; }, 60);
    run.setProgressObserverForTesting([&](const Bootstrap::Progress& p) {
        std::lock_guard<std::mutex> g(lock);
        const auto now = Clock::now();
        // The status texts split the run: SHA-256 is timed from its start to the MD5 start, MD5
        // from its start to the verified message.
        if (p.status == "Verifying SHA-256...") shaStart = now;
        if (p.status == "Verifying MD5...") md5Start = now;
        if (p.status == "Checksums verified ✓") {
            end = now;
            // Cancelling right after both checksums match stops the run before it unpacks
            // anything.
            run.cancel();
        }
    });
    run.start((tmp / "node").string(), web.url("bootstrap.quorvex.example", "/QUORVEX.zip"));
    while (!run.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto last = run.getProgress();
    // Any other final status means the run ended for another reason, and the time points may never
    // have been set.
    if (last.status != "Verification cancelled") {
        std::fprintf(stderr, "unexpected end of the run: %s\n", last.status.c_str());
        return 1;
    }

    // Rates use the archive's size on disk, headers included, so slightly more than mib MiB; e.g.
    // 256 MiB hashed in 1.28 s shows 200 MiB/s.
    const double bytes = static_cast<double>(fs::file_size(zip));
    const double mb = bytes / (1024.0 * 1024.0);
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    const double sha = seconds(shaStart, md5Start), md5 = seconds(md5Start, end), both = seconds(shaStart, end);
    std::printf("archive      %.1f MiB\n", mb);
    std::printf("SHA-256      %.3f s  %.0f MiB/s\n", sha, mb / sha);
    std::printf("MD5          %.3f s  %.0f MiB/s\n", md5, mb / md5);
    std::printf("verification %.3f s  %.0f MiB/s of archive\n", both, mb / both);
    return 0;
}
