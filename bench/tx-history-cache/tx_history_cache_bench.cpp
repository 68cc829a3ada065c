// The transaction history cache with a large wallet: one unlock (Argon2id,
// 64 MiB), then stores and loads of the whole snapshot, with the file size
// and the process's peak resident set after each stage. Works on a file in
// a scratch folder; the user's cache is never touched.
//   tx_history_cache_bench [transactions=100000] [rounds=3]
#include "services/transaction_history_cache.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using quorvex::TransactionHistoryCache;
using quorvex::TransactionInfo;
using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time since t0, in fractional milliseconds.
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Returns 0 when the file cannot be sized, so a missing -wal file adds nothing to the sum.
double sizeMiB(const std::string& path) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB; it is a high-water mark, so later
// stages never report less.
double peakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

std::string randomText(std::mt19937& rng, std::size_t length, const char* alphabet) {
    // The alphabet must hold at least one character, since the distribution's upper bound is n -
    // 1.
    const std::size_t n = std::char_traits<char>::length(alphabet);
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    std::string s(length, ' ');
    for (char& c : s) c = alphabet[pick(rng)];
    return s;
}

// Field sizes as a real wallet has them: 64-digit txids, 78-character
// shielded and 35-character transparent addresses, and a memo on a third of
// the rows, up to the 512 bytes a memo field holds.
std::vector<TransactionInfo> wallet(int n) {
    // A fixed seed, so every run builds the same wallet.
    std::mt19937 rng(42);
    const char* hex = "0123456789abcdef";
    const char* b58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    const char* words = "abcdefghijklmnopqrstuvwxyz ,.!?0123456789";
    std::vector<std::string> shielded, transparent;
    // "zs1" plus 75 characters gives 78, and "t1" plus 33 gives 35; addresses are reused round
    // robin.
    for (int i = 0; i < 20; ++i) shielded.push_back("zs1" + randomText(rng, 75, "qpzry9x8gf2tvdw0s3jn54khce6mua7l"));
    for (int i = 0; i < 10; ++i) transparent.push_back("t1" + randomText(rng, 33, b58));
    std::uniform_int_distribution<int> memoLength(1, 512);
    std::vector<TransactionInfo> list;
    list.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TransactionInfo t;
        t.txid = randomText(rng, 64, hex);
        const bool isShielded = i % 3 != 0;
        t.address = isShielded ? shielded[static_cast<std::size_t>(i) % shielded.size()]
                               : transparent[static_cast<std::size_t>(i) % transparent.size()];
        // Every fourth row is a send; of the others, multiples of 11 are mined, so i = 11 is mined
        // and i = 44 is a send.
        t.type = i % 4 == 0 ? "send" : (i % 11 == 0 ? "mined" : "receive");
        // For example, i = 1234 receives 0.00012345 + 234 * 0.01 = 2.34012345.
        t.amount = (t.type == "send" ? -1.0 : 1.0) * (0.00012345 + i % 1000 * 0.01);
        t.timestamp = 1700000000 - i * 75;
        t.confirmations = i;
        if (t.type == "send" && isShielded) t.from_address = t.address;
        if (isShielded && i % 3 == 1) t.memo = randomText(rng, static_cast<std::size_t>(memoLength(rng)), words);
        list.push_back(std::move(t));
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    // Both arguments are clamped to at least 1, so a non-numeric argument, which atoi reads as 0,
    // becomes 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // mkdtemp replaces the XXXXXX in place; if no folder can be made, the program exits with
    // status 2.
    char scratch[] = "/tmp/tx-history-cache-bench-XXXXXX";
    if (!::mkdtemp(scratch)) return 2;
    const std::string path = std::string(scratch) + "/transaction_history.sqlite";

    const std::vector<TransactionInfo> rows = wallet(count);
    std::unordered_map<std::string, int> heights;
    for (const TransactionInfo& t : rows) {
        if (t.address.rfind("zs1", 0) == 0) heights[t.address] = 2500000;
    }
    // The same identity is used for unlock, store and load.
    const std::string identity = TransactionHistoryCache::buildWalletIdentity({rows[1].address}, {rows[0].address});
    std::printf("%d transactions, %d rounds\n", count, rounds);
    std::printf("rows built                    peak RSS %7.1f MiB\n", peakMiB());

    int failures = 0;
    TransactionHistoryCache cache(path);
    auto t0 = Clock::now();
    // A failed unlock is counted but the rounds still run.
    if (!cache.unlock(identity, "a benchmark passphrase of ordinary length")) ++failures;
    std::printf("unlock        %9.1f ms     peak RSS %7.1f MiB\n", msSince(t0), peakMiB());

    for (int r = 1; r <= rounds; ++r) {
        t0 = Clock::now();
        // Each round rewrites the whole list, with a timestamp that differs per round.
        if (!cache.store(identity, 2500000, std::string(64, 'b'), rows, 1700000000 + r, heights)) ++failures;
        const double storeMs = msSince(t0);
        // Size of the database plus its write-ahead log, since committed pages can still sit in
        // the -wal file.
        std::printf("round %d store %9.1f ms     peak RSS %7.1f MiB  file+wal %.1f MiB\n", r, storeMs, peakMiB(),
                    sizeMiB(path) + sizeMiB(path + "-wal"));
        t0 = Clock::now();
        const quorvex::TransactionHistorySnapshot s = cache.load(identity, 2500001, "");
        const double loadMs = msSince(t0);
        // A round counts as a failure unless the snapshot loaded and holds exactly as many rows as
        // were stored.
        if (!s.loaded || s.transactions.size() != rows.size()) ++failures;
        std::printf("round %d load  %9.1f ms     peak RSS %7.1f MiB\n", r, loadMs, peakMiB());
    }
    // Closing first, so the size printed next is the database file alone.
    cache.close();
    std::printf("file after close              %.1f MiB\n", sizeMiB(path));
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    if (failures) std::printf("FAILURES: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
