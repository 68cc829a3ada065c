// One PIN vault store and one retrieve, each in a fresh child process, so the
// peak resident set of each operation is its own. Works in a scratch program
// data folder; the user's vaults are never touched.
//   vault_bench [rounds=3]
#include "wallet/secure_vault.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr const char* kPin = "482913";
constexpr const char* kPassphrase = "a benchmark passphrase of ordinary length";

struct Sample {
    bool ok = false;
    double seconds = 0.0;
    long peakKiB = 0;
};

// Runs op in a child; the child's own peak RSS comes back through wait4.
Sample inChild(const std::function<bool()>& op) {
    Sample s;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) _exit(op() ? 0 : 1);
    if (pid < 0) return s;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return s;
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    s.peakKiB = usage.ru_maxrss;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char scratch[] = "/tmp/vault-bench-XXXXXX";
    if (!::mkdtemp(scratch)) return 2;
    ::setenv("HOME", scratch, 1);
    ::setenv("XDG_CONFIG_HOME", scratch, 1);

    // The parent's own footprint, for comparison with the children.
    const Sample idle = inChild([] { return true; });
    std::printf("baseline child        peak RSS %7.1f MiB\n", idle.peakKiB / 1024.0);

    quorvex::SecureVault vault("bench.dat");
    int failures = 0;
    for (int r = 1; r <= rounds; ++r) {
        const Sample store = inChild([&] { return vault.store(kPin, kPassphrase); });
        const Sample retrieve = inChild([&] {
            std::string out;
            const bool ok = vault.retrieve(kPin, out) && out == kPassphrase;
            quorvex::SecureVault::secureZero(out.data(), out.size());
            return ok;
        });
        std::printf("round %d  store    %s %6.3f s  peak RSS %7.1f MiB\n", r, store.ok ? "ok  " : "FAIL",
                    store.seconds, store.peakKiB / 1024.0);
        std::printf("round %d  retrieve %s %6.3f s  peak RSS %7.1f MiB\n", r, retrieve.ok ? "ok  " : "FAIL",
                    retrieve.seconds, retrieve.peakKiB / 1024.0);
        failures += !store.ok + !retrieve.ok;
    }
    vault.remove();
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return failures == 0 ? 0 : 1;
}
