// quorvexd: the simulated Velmora node.
#include "common/version.h"
#include "datadir.h"
#include "node/node.h"
#include "node/server.h"
#include "node/wallet.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Places "Quorvex Daemon v…" in the version note section of this executable.
QUORVEX_SIM_VERSION_TAG("Quorvex Daemon")

using namespace quorvex::simnode;
namespace fs = std::filesystem;

namespace quorvex::simnode {
// Opens the wallet (wallet.cpp); returns false with a message when it cannot.
bool openWallet(Node& node, std::string& err);
void closeWallet(Node& node);
} // namespace quorvex::simnode

namespace {

void usage() {
    std::printf("Quorvex Daemon version %s\n\n"
                "Usage:\n  quorvexd [options]    Start Quorvex Daemon\n\n"
                "Options:\n"
                "  -datadir=<dir>        Specify data directory\n"
                "  -conf=<file>          Specify configuration file (default: QUORVEX.conf)\n"
                "  -rpcport=<port>       Listen for JSON-RPC connections on <port> (default: 21769)\n"
                "  -rpcuser=<user>       Username for JSON-RPC connections\n"
                "  -rpcpassword=<pw>     Password for JSON-RPC connections\n"
                "  -wallet=<file>        Specify wallet file (within data directory) (default: wallet.dat)\n"
                "  -rescan, -reindex, -salvagewallet, -zapwallettxes=<mode>, -usemnemonic=1\n"
                "  -simcontrol=1         Accept the simulator's sim_* control methods\n"
                "  -simnetwork=<dir>     Share one chain with other simulated nodes through <dir>\n",
                QUORVEX_SIM_VERSION);
}

// Reports to stderr and to the log when one is open. It returns 1 for main to use as its exit
// status.
int fail(const std::string& msg, DebugLog* log = nullptr) {
    std::fprintf(stderr, "Error: %s\n", msg.c_str());
    if (log) log->line("Error: " + msg);
    return 1;
}

// Creates an empty 0600 file only when none exists; existing contents are kept.
void touch(const fs::path& p) {
    if (!fs::exists(p)) writeFileAtomic(p, "", 0600);
}

} // namespace

int main(int argc, char** argv) {
    Node node;
    node.opts.parseCommandLine(argc, argv);
    Options& o = node.opts;
    // Help and version return before any file is created.
    if (o.has("?") || o.has("h") || o.has("help")) {
        usage();
        return 0;
    }
    if (o.has("version")) {
        std::printf("Quorvex Daemon version %s\n", QUORVEX_SIM_VERSION);
        return 0;
    }

    // Data folder.
    std::string dir = o.get("datadir");
    // The default folder is created and restricted to its owner. An explicit -datadir must already
    // exist.
    if (dir.empty()) {
        dir = defaultDataDir();
        std::error_code ec;
        fs::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
    } else if (!fs::is_directory(dir)) {
        return fail("Specified data directory \"" + dir + "\" does not exist.");
    }
    // Later paths are built as dir + name, so the folder path must end in a slash.
    if (dir.back() != '/') dir.push_back('/');
    node.dataDir = dir;

    std::string conf = o.get("conf", "QUORVEX.conf");
    // A relative -conf is taken inside the data folder; an absolute one is used as given.
    node.confPath = conf.front() == '/' ? conf : dir + conf;
    bool createdConf = false;
    // A config is written only when no -conf is given and the default file is missing. wipe then
    // clears the in-memory copy of the generated password.
    if (!o.has("conf") && !fs::exists(node.confPath)) {
        // Like the real node on its first run: a config with fresh credentials.
        std::string text = "rpcuser=user" + randomAlnum(10) + "\nrpcpassword=pass" + randomAlnum(32) +
                           "\nrpcport=" + o.get("rpcport", "21769") + "\nserver=1\ntxindex=1\nrpcworkqueue=256\n"
                           "rpcallowip=127.0.0.1\nrpcbind=127.0.0.1\n";
        createdConf = writeFileAtomic(node.confPath, text, 0600);
        wipe(text);
    }
    // Read after the write above, so freshly generated credentials take effect on this run.
    o.loadConfig(node.confPath);

    // One node per data folder.
    int lockFd = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a second instance fail at once instead of waiting. lockFd stays open until
    // shutdown, which holds the lock for the whole run.
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
        return fail("Cannot obtain a lock on data directory " + dir + ". Quorvex Daemon is probably already running.");

    // Opened only after the folder lock, so a refused second instance never writes to debug.log.
    if (!node.log.open(dir + "debug.log", o.getBool("printtoconsole", false)))
        return fail("Cannot open debug.log in " + dir);
    node.log.line("Quorvex Daemon version " + std::string(QUORVEX_SIM_VERSION) + " (simulated node)");
    // Passwords never reach the log, as on a real node.
    auto shown = [](const std::string& arg) {
        for (const char* secret : {"-rpcpassword=", "--rpcpassword="}) {
            if (arg.rfind(secret, 0) == 0) return std::string(secret) + "****";
        }
        return arg;
    };
    std::string cmdline;
    for (auto& a : o.argv()) cmdline += (cmdline.empty() ? "" : " ") + shown(a);
    node.log.line("Command line: " + cmdline);
    // Starts at 1 to skip the program name.
    for (size_t i = 1; i < o.argv().size(); ++i) node.log.line("Command-line arg: " + shown(o.argv()[i]));
    for (auto& u : o.unexpected()) node.log.line("Ignoring unexpected command-line token: " + u);
    node.log.line("Using data directory " + dir);
    node.log.line("Using config file " + node.confPath);
    if (createdConf) node.log.line("Created config file " + node.confPath);

    // Settings.
    node.controlEnabled = o.getSimBool("CONTROL", false);
    node.rpcPort = static_cast<int>(o.getInt("rpcport", 21769));
    node.exportDir = o.get("exportdir");
    node.networkDir = o.getSim("NETWORK");
    node.rescanMs = o.getSimInt("RESCAN_MS", 1500);
    // Clamped to at least 10 ms.
    node.minePaceMs = std::max<int64_t>(10, o.getSimInt("MINE_MS", 2000));
    node.networkBlockMs = o.getSimInt("NETWORK_BLOCK_MS", 0);
    node.longestChainOverride = static_cast<int>(o.getSimInt("LONGEST_CHAIN", 0));
    node.pruneBelow = static_cast<int>(o.getSimInt("PRUNE_BELOW", 0));
    node.madeUpHolders = o.getSimInt("MADEUP_HOLDERS", 0);
    node.madeUpAddresses = o.getSimInt("MADEUP_ADDRESSES", 0);
    node.ignoreStop = static_cast<int>(o.getSimInt("IGNORE_STOP", 0));
    node.abruptStop = o.getSimBool("ABRUPT_STOP", false);
    int peers = static_cast<int>(o.getSimInt("PEERS", 3));
    // -connect=0 or an explicit maxconnections=0 means no peers. A positive maxconnections caps
    // the count: PEERS 3 with maxconnections 2 gives 2.
    if (o.get("connect") == "0" || o.getInt("maxconnections", 1) == 0) peers = 0;
    else if (o.getInt("maxconnections", 0) > 0) peers = std::min<int>(peers, static_cast<int>(o.getInt("maxconnections", 0)));

    // Chain data: the files the wallet's maintenance actions count.
    for (auto sub : {"blocks", "chainstate", "database", "notarizations"}) {
        std::error_code ec;
        // Permissions are tightened only on folders created now.
        if (fs::create_directories(dir + sub, ec)) ::chmod((dir + sub).c_str(), 0700);
    }
    for (auto f : {"peers.dat", "fee_estimates.dat", "banlist.dat", "db.log"}) touch(dir + f);
    if (o.getBool("reindex", false)) {
        node.log.line("Reindexing block file blk00000.dat...");
        node.log.line("Reindexing finished");
    }
    writeFileAtomic(dir + "chainstate/CURRENT", "MANIFEST-000001\n", 0600);
    std::string chainFile = node.networkDir.empty() ? dir + "blocks/simchain.json" : node.networkDir + "/chain.json";
    std::string err;
    // On -reindex, the unreadable file is renamed aside so that the second open creates a new
    // chain holding only genesis. Without -reindex, startup stops here.
    if (!node.chain.open(chainFile, err)) {
        if (!o.getBool("reindex", false)) return fail(err, &node.log);
        // A reindex starts over from what can be read: here, from the genesis block.
        node.log.line(err);
        std::error_code ec;
        fs::rename(chainFile, chainFile + ".corrupt", ec);
        node.log.line("Block database unreadable; rebuilding it from scratch");
        if (!node.chain.open(chainFile, err)) return fail(err, &node.log);
    }
    node.logNewTips(); // remembers the tip we start from
    int64_t initBlocks = o.getSimInt("INIT_BLOCKS", 0);
    // Tops the chain up to INIT_BLOCKS: a value of 5 on a genesis-only chain (height 0) mines 5
    // blocks, with an empty coinbase address.
    if (initBlocks > node.chain.height()) node.mineBlocks(static_cast<int>(initBlocks - node.chain.height()), "");
    node.net.init(dir + "banlist.dat", peers, node.p2pPort);

    // A crash may be tied to one wallet file; other wallets start normally.
    const std::string crashWallet = o.getSim("CRASH_WALLET");
    // The crash applies when no CRASH_WALLET is given or when it matches -wallet (default
    // wallet.dat).
    const bool crashApplies = crashWallet.empty() || crashWallet == o.get("wallet", "wallet.dat");
    std::string crashMs = crashApplies ? o.getSim("CRASH_MS") : std::string();
    // A crash time of "0" exits before the wallet and the RPC port open. CRASH_CODE "abort"
    // aborts; any other value is the exit status after atoi, and non-numeric text gives 0.
    if (crashMs == "0") {
        std::string line = o.getSim("CRASH_LOG");
        if (!line.empty()) node.log.line(line);
        std::string how = o.getSim("CRASH_CODE", "1");
        if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
        if (how == "abort") std::abort();
        return std::atoi(how.c_str());
    }

    // The wallet is skipped only when -disablewallet is present and true.
    if (!o.get("disablewallet").empty() && o.getBool("disablewallet", false)) {
        node.log.line("Wallet disabled!");
    } else if (!openWallet(node, err)) {
        return fail(err, &node.log);
    }

    // Credentials: from the config file, else a fresh cookie.
    node.rpcUser = o.get("rpcuser");
    node.rpcPassword = o.get("rpcpassword");
    // Without a configured password, clients authenticate with a cookie: 32 random bytes as 64 hex
    // characters. The file is written after the bind and removed at shutdown.
    if (node.rpcPassword.empty()) {
        node.cookieAuth = true;
        node.rpcUser = "__cookie__";
        node.rpcPassword = hexEncode(randomBytes(32));
    }

    // Methods are registered before server.start, so no request arrives at an empty method table.
    registerChainMethods(node);
    registerWalletMethods(node);
    if (node.controlEnabled) registerControlMethods(node);
    applySteeringSettings(node);

    // Signals are taken by one thread; every other thread is started with them blocked.
    sigset_t sigs;
    // Blocked here, before any thread starts, so every thread inherits the mask and only the
    // sigwait thread receives these signals. With SIGPIPE ignored, writes to a closed client
    // socket fail with an error instead of ending the process.
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    RpcServer server(node);
    // The cookie is written only after a successful bind, so it exists only while this node holds
    // the port.
    if (!server.bind(node.rpcPort, err)) return fail(err, &node.log);
    node.log.logf("Binding RPC on address 127.0.0.1 port %d", node.rpcPort);
    if (node.cookieAuth) {
        if (!writeFileAtomic(dir + ".cookie", node.rpcUser + ":" + node.rpcPassword, 0600))
            return fail("Unable to start HTTP server. See debug log for details.", &node.log);
        node.log.line("Generated RPC authentication cookie " + dir + ".cookie");
    }

    node.startWarmup(o.getSimInt("WARMUP_MS", 2000), o.getSim("WARMUP_PHRASE"));
    const std::string& crash = crashMs;
    if (!crash.empty()) node.scheduleCrash(std::atoll(crash.c_str()), o.getSim("CRASH_CODE", "1"), o.getSim("CRASH_LOG"));
    server.start();
    node.startBackground();

    // At IGNORE_STOP 2 or more, signals are logged and ignored; otherwise each one requests a
    // stop. The thread is detached and lasts until _exit.
    std::thread([&node, sigs] {
        for (;;) {
            int sig = 0;
            if (sigwait(&sigs, &sig) != 0) continue;
            if (node.ignoreStop.load() >= 2) {
                node.log.logf("Received signal %d (ignored)", sig);
                continue;
            }
            node.requestStop("Received signal " + std::to_string(sig) + ", shutting down");
        }
    }).detach();

    const std::int64_t flushMs = o.getSimInt("SHUTDOWN_MS", 0);
    node.waitForStop();
    node.log.line("Shutdown: In progress...");
    // The RPC port closes first; the optional flush delay and marker come after it.
    server.shutdown();
    node.generate = false;
    if (flushMs > 0) {
        // A real node flushes its chain state after its RPC port has closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(flushMs));
        std::FILE* marker = std::fopen((dir + "chainstate/shutdown.flush").c_str(), "w");
        if (marker) {
            std::fputs("flushed\n", marker);
            std::fclose(marker);
        }
        node.log.line("Shutdown: chain state flushed");
    }
    // After the wallet closes, the cookie is removed and the folder lock released.
    closeWallet(node);
    if (node.cookieAuth) ::unlink((dir + ".cookie").c_str());
    node.log.line("Shutdown: done");
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
    std::fflush(stdout);
    // _exit runs no destructors or atexit handlers and does not flush stdio, hence the explicit
    // fflush just before it.
    _exit(0);
}
