// The transaction jobs on a large wallet, over a node that answers from
// memory: a full run over 100,000 transparent rows and 50 shielded addresses,
// and a recent poll merged into 100,000 rows. Each runs in a child process of
// its own so that its peak memory is its own; the figures include the node's
// prepared replies and the previous list the run is given.
#include "services/network_refresh_service.h"
#include "services/transaction_refresh_rules.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quorvex;
using services::NetworkRefreshService;
using json = nlohmann::json;

constexpr int kRows = 100000;
constexpr int kShielded = 50;
constexpr int kReceiptsPerAddress = 40;
constexpr int kSends = 200;

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A txid as random as a node's: 64 hex digits.
std::string txid(const char* kind, int i) {
    const std::uint64_t seed = mix(static_cast<std::uint64_t>(i) * 4 + static_cast<std::uint64_t>(kind[0]));
    char id[65];
    std::snprintf(id, sizeof id, "%016llx%016llx%016llx%016llx", static_cast<unsigned long long>(mix(seed)),
                  static_cast<unsigned long long>(mix(seed + 1)), static_cast<unsigned long long>(mix(seed + 2)),
                  static_cast<unsigned long long>(mix(seed + 3)));
    return id;
}

std::string shieldedAddress(int i) {
    char a[80];
    std::snprintf(a, sizeof a, "zs1benchaddress%063d", i);
    return a;
}

json listEntry(int i) {
    return {{"account", ""},       {"address", "RBenchTransparentAddress" + std::to_string(i % 20)},
            {"category", i % 9 ? "receive" : "send"}, {"amount", i % 9 ? 0.5 : -0.5},
            {"confirmations", kRows - i + 10},        {"txid", txid("t", i)},
            {"time", 1700000000 - i * 60}};
}

// Replies by method; the shielded ones by address.
class MemoryNode : public NetworkRefreshService::RefreshRpcGateway {
public:
    explicit MemoryNode(int newRows) {
        for (int skip = 0; skip <= kRows; skip += 1000) {
            json page = json::array();
            for (int i = skip; i < std::min(kRows, skip + 1000); ++i) page.push_back(listEntry(i));
            pages_[skip] = std::move(page);
        }
        recent_ = json::array();
        for (int i = -newRows; i < 100 - newRows; ++i) recent_.push_back(listEntry(i));
        for (int a = 0; a < kShielded; ++a) {
            json list = json::array();
            for (int k = 0; k < kReceiptsPerAddress; ++k) {
                const int n = a * kReceiptsPerAddress + k;
                list.push_back({{"txid", txid("z", n)},      {"amount", 1.0},
                                {"confirmations", 100 + n},  {"time", 1690000000 + n},
                                {"outindex", k % 2},         {"memoStr", k % 4 ? "" : "bench memo"},
                                {"change", false}});
            }
            received_[shieldedAddress(a)] = std::move(list);
        }
        sent_ = json::array();
        for (int i = 0; i < kSends; ++i) {
            sent_.push_back({{"txid", txid("s", i)},
                             {"confirmations", 20},
                             {"blocktime", 1695000000 + i},
                             {"sends", {{"transparentSends", json::array({{{"address", "RPaid"}, {"amount", -0.1}}})}}}});
        }
        view_ = {{"spends", json::array({{{"address", shieldedAddress(0)}}})},
                 {"outputs", json::array({{{"address", "zs1elsewhere"}, {"value", 0.2}, {"outgoing", true},
                                           {"memoStr", "paid"}}})}};
    }

    json call(const std::string& method, const json& params) override {
        if (method == "listtransactions") {
            if (params[1] == 100) return recent_;
            const auto it = pages_.find(params[2].get<int>());
            return it == pages_.end() ? json::array() : it->second;
        }
        if (method == "z_listreceivedbyaddress") return received_.at(params[0].get<std::string>());
        if (method == "z_listsentbyaddress") return sent_;
        if (method == "z_viewtransaction") return view_;
        if (method == "gettransaction") return {{"time", 1700000001}, {"confirmations", 1}};
        throw std::runtime_error("Method not found");
    }

private:
    std::map<int, json> pages_;
    json recent_, sent_, view_;
    std::map<std::string, json> received_;
};

// The list the App holds after an earlier run: every row deeply confirmed.
std::vector<TransactionInfo> previousList() {
    MemoryNode node(0);
    services::TransactionSnapshot s;
    for (int a = 0; a < kShielded; ++a) s.shieldedAddresses.push_back(shieldedAddress(a));
    TransactionRefreshResult r = NetworkRefreshService::fetchTransactions(node, s, 1000, 0);
    for (TransactionInfo& t : r.transactions) t.confirmations = std::max(t.confirmations, 7);
    return std::move(r.transactions);
}

// The process's resident high-water mark, in KiB (VmHWM).
long peakKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(f);
    return kib;
}

// Starts the high-water mark over at the current size, so that what follows
// is measured without the set-up's own peak.
void resetPeak() {
    malloc_trim(0);  // hand the set-up's freed memory back first
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* name, double ms, std::size_t rows, long beforeKiB) {
    const long peak = peakKiB();
    std::printf("%-34s %8.1f ms  %7zu rows  peak %6.1f MiB, %+6.1f MiB over the set-up\n", name, ms, rows,
                static_cast<double>(peak) / 1024.0, static_cast<double>(peak - beforeKiB) / 1024.0);
}

void fullRun() {
    MemoryNode node(0);
    WalletState state;
    for (int a = 0; a < kShielded; ++a) state.zAddresses.emplace_back(shieldedAddress(a));
    state.transactions = previousList();
    services::TransactionSnapshot s = services::buildKnownTransactionIndex(state, {}, {});
    state.transactions.clear();
    state.transactions.shrink_to_fit();
    s.maxScanCalls = 0;  // every address: the whole first scan in one run
    for (int i = 0; i < 30; ++i) s.sentTxids.insert(txid("s", i));  // more than the view budget
    s.freshnessWindow = services::scanFreshnessWindow(kShielded, false);
    resetPeak();
    const long before = peakKiB();
    const auto start = std::chrono::steady_clock::now();
    const TransactionRefreshResult r =
        NetworkRefreshService::fetchTransactions(node, s, 1000, services::kTransactionViewBudget);
    report("full run (100k rows, 50 addresses)", msSince(start), r.transactions.size(), before);
}

void recentPoll() {
    MemoryNode node(50);  // half of the newest page is new
    services::TransactionSnapshot s;
    s.previousTransactions = previousList();
    s.shieldedAddresses.push_back(shieldedAddress(0));
    s.maxScanCalls = 1;
    resetPeak();
    const long before = peakKiB();
    const auto start = std::chrono::steady_clock::now();
    const TransactionRefreshResult r =
        NetworkRefreshService::fetchRecentTransactions(node, s, 1000, services::kRecentTransactionPageSize);
    report("recent poll (into 100k rows)", msSince(start), r.transactions.size(), before);
}

int runChild(void (*scenario)()) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        scenario();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main() {
    const int failures = runChild(fullRun) + runChild(recentPoll);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
