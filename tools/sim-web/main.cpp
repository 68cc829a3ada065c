// quorvex-sim-web: the local stand-in for every outside web service of the
// wallet. Listens on 127.0.0.1 only.
#include "server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

void usage() {
    std::printf("Usage: quorvex-sim-web [--port N] [--now UNIX_SECONDS] [--release-node-dir DIR] [--release-miner FILE]\n\n"
                "  --port N                 listen on 127.0.0.1:N (default 18090; 0 picks a free port)\n"
                "  --now T                  fix the clock of the market answers at T (default: the real clock)\n"
                "  --release-node-dir DIR   the node programs the node releases copy (default: this program's folder)\n"
                "  --release-miner FILE     the program the miner releases pack (default: a stand-in script)\n\n"
                "Prints its base address (http://127.0.0.1:PORT) on one line once it listens.\n"
                "Requests for https://<host><path> arrive as /<host><path>; steering lives under /_sim/.\n");
}

// Accepts only a whole base-10 number; an empty string or trailing text fails.
bool parseNumber(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    long long port = 18090, now = 0;
    std::string nodeDir, minerFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        // A value option in last place has no value, so it falls through to the unknown-argument
        // error.
        if ((arg == "--release-node-dir" || arg == "--release-miner") && i + 1 < argc) {
            (arg == "--release-miner" ? minerFile : nodeDir) = argv[++i];
            continue;
        }
        if ((arg == "--port" || arg == "--now") && i + 1 < argc) {
            long long value = 0;
            // Both options refuse negative values, and only the port has an upper limit; --now 0
            // is accepted and is the same as the default.
            if (!parseNumber(argv[++i], value) || value < 0 || (arg == "--port" && value > 65535)) {
                std::fprintf(stderr, "quorvex-sim-web: bad value for %s: %s\n", arg.c_str(), argv[i]);
                return 2;
            }
            (arg == "--port" ? port : now) = value;
            continue;
        }
        std::fprintf(stderr, "quorvex-sim-web: unknown argument %s\n", arg.c_str());
        usage();
        return 2;
    }

    // SIGINT/SIGTERM end the server from a thread of their own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals are blocked before any thread starts, so every thread inherits the mask and the
    // signals stay pending until sigwait takes them, instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    quorvex::simweb::Server server(now);
    if (!nodeDir.empty()) server.releases().setNodeDir(nodeDir);
    if (!minerFile.empty()) server.releases().setMinerFile(minerFile);
    // bind returns the port it listens on; zero or less is treated as failure and reported with
    // errno.
    const int bound = server.bind(static_cast<int>(port));
    if (bound <= 0) {
        std::fprintf(stderr, "quorvex-sim-web: cannot listen on 127.0.0.1:%lld: %s\n", port, std::strerror(errno));
        return 1;
    }
    // The actual port, which differs from the argument when 0 was given.
    std::printf("http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);

    std::thread waiter([&] {
        int sig = 0;
        // Waits until SIGINT or SIGTERM is pending for the process.
        sigwait(&stopSignals, &sig);
        server.stop();
    });
    server.serve();
    // Ended by a signal: the waiter has returned. Otherwise wake it up.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
