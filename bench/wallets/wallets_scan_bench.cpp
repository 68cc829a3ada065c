// One scan of the wallets dialog over a scratch folder holding four 300 MiB
// files that carry the wallet database's magic, in a child process so its
// peak resident set is its own. The budget lets three files be read up to
// 256 MiB each; the fourth is not read.
//   wallets_scan_bench [rounds=3]
#include "ui/pages/wallets/wallets_listing.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace w = quorvex::ui::wallets;

constexpr std::uint64_t kFileBytes = 300ULL * 1024 * 1024;

// A file of kFileBytes whose first page carries the btree magic, written out
// in full so the reads hit real blocks.
bool makeWallet(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::vector<char> chunk(1 << 20, '\x5a');
    const unsigned char magic[4] = {0x62, 0x31, 0x05, 0x00};
    std::copy(std::begin(magic), std::end(magic), chunk.begin() + 12);
    bool ok = true;
    for (std::uint64_t done = 0; ok && done < kFileBytes; done += chunk.size()) {
        ok = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
        if (done == 0) std::fill(chunk.begin() + 12, chunk.begin() + 16, '\x5a');
    }
    ::close(fd);
    return ok;
}

int scanOnce(const fs::path& folder) {
    std::vector<w::WalletRow> rows;
    std::unordered_set<std::string> seen;
    w::listExtraFolder(folder.string(), rows, seen);
    w::ProbeBatch batch;
    batch.results.resize(rows.size());
    w::WorkList work;
    for (std::size_t i = 0; i < rows.size(); ++i) work.emplace_back((fs::path(rows[i].folder) / rows[i].name).string(), i);
    w::runProbeLoop(work, batch, w::realReaders());
    int read = 0;
    for (const w::ProbeResult& r : batch.results) read += r.isWallet ? 1 : 0;
    return rows.size() == 4 && read == 3 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char scratch[] = "/tmp/wallets-bench-XXXXXX";
    if (!::mkdtemp(scratch)) return 1;
    const fs::path folder(scratch);
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat"}) {
        if (!makeWallet(folder / name)) {
            std::fprintf(stderr, "could not write %s\n", name);
            fs::remove_all(folder);
            return 1;
        }
    }
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) _exit(scanOnce(folder));
        int status = 0;
        rusage usage{};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        failures += ok ? 0 : 1;
        std::printf("scan %d: %s %.3f s, peak RSS %ld KiB\n", i + 1, ok ? "ok" : "FAILED", seconds, usage.ru_maxrss);
    }
    fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
