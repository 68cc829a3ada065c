// The light-wallet parsers on a long history: a `list` reply of N
// transactions with three outputs each and a `notes` reply of N notes.
// Each workload runs in a child process of its own so that its peak
// resident set is its own; the figures are the reply's size, the parse time
// (best and median of the rounds) and the peak memory before and after.
//   lite_parse_bench [entries=20000] [rounds=5]
#include "wallet/lite_parse.h"

#include "lite_replies_fixture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace lite_bench;
using Clock = std::chrono::steady_clock;

double peakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

template <typename Parse>
int measure(const char* name, const std::string& text, int rounds, Parse parse) {
    const double before = peakMiB();
    std::vector<double> times;
    std::size_t count = 0;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        const auto result = parse(text);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ok = ok && result.first;
        count = result.second;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-6s %6zu entries  reply %6.1f MiB  parse best %7.1f ms  median %7.1f ms  peak RSS %6.1f -> %6.1f MiB%s\n",
                name, count, static_cast<double>(text.size()) / (1024.0 * 1024.0), times.front(),
                times[times.size() / 2], before, peakMiB(), ok ? "" : "  (REFUSED)");
    return ok ? 0 : 1;
}

// Runs one workload in a child so its peak memory is its own.
int inChild(int (*work)(int, int), int n, int rounds) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int rc = work(n, rounds);
        std::fflush(stdout);
        std::_Exit(rc);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int listWork(int n, int rounds) {
    const std::string text = listReply(n);
    return measure("list", text, rounds, [](const std::string& t) {
        const auto r = quorvex::wallet::parseLiteTransactions(t);
        return std::make_pair(r.ok, r.transactions.size());
    });
}

int notesWork(int n, int rounds) {
    const std::string text = notesReply(n);
    return measure("notes", text, rounds, [](const std::string& t) {
        const auto r = quorvex::wallet::parseLiteNotes(t);
        return std::make_pair(r.ok, r.notes.unspentNotes.size());
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    return inChild(listWork, n, rounds) | inChild(notesWork, n, rounds);
}
