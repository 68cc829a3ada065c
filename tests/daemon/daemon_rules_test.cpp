// Text rules of the node process and the controller: no process is started.
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "daemon/proc_scan.h"
#include "daemon/seed_create_smoke.h"
#include "rpc/node_hosts.h"
#include "test_support.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using quorvex::daemon::DaemonController;
using quorvex::daemon::EmbeddedDaemon;
namespace proc = quorvex::daemon::proc;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Checks rules of EmbeddedDaemon, DaemonController, the proc scan helpers, the seed self-test
// switch and DaemonLifecycle without starting any process. The rules cover how command arguments
// are quoted, how exit statuses and node output are read, how launch arguments are assembled from
// settings and one-shot flags, and which files chain-data removal keeps. Launch arguments are
// always the fixed list followed by the per-start ones, and perStart relies on that fixed list
// being 15 long. Most tests are tables of inputs and expected results.
TEST(DaemonRules, QuotesArgumentsForTheLoggedCommand) {
    struct Case {
        std::string in, out;
    };
    // An argument with no blank, tab or double quote, and not empty, is left as it is, backslashes
    // included. Otherwise it is wrapped in double quotes. A backslash run is doubled when it comes
    // before a quote or the closing quote, and each quote gets a backslash. A run before any other
    // character stays single.
    const std::vector<Case> cases = {
        {"-tls=only", "-tls=only"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"dir with blank\\", "\"dir with blank\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"C:\\no\\blank", "C:\\no\\blank"},
        {"x\\\\y z", "\"x\\\\y z\""},
    };
    for (const auto& c : cases) EXPECT_EQ(EmbeddedDaemon::quoteArgument(c.in), c.out) << c.in;
    // The program path is quoted even without a blank, while each argument is quoted only when its
    // own rules need it. Arguments are joined with single spaces.
    EXPECT_EQ(EmbeddedDaemon::buildCommandText("/opt/q/quorvexd", {"-a", "", "b c"}), "\"/opt/q/quorvexd\" -a \"\" \"b c\"");
}

TEST(DaemonRules, ExplainsExitsInPlainWords) {
    struct Case {
        int status;
        std::string hint;
    };
    // Only exit codes 126 and 127 get an explanation after the number. Every signal gets its name
    // and number, and most also get an explanation; SIGTERM does not.
    const std::vector<Case> cases = {
        {W_EXITCODE(3, 0), "exit code: 3"},
        {W_EXITCODE(0, 0), "exit code: 0"},
        {W_EXITCODE(255, 0), "exit code: 255"},
        {W_EXITCODE(127, 0), "exit code: 127 \xE2\x80\x94 program or a required shared library not found"},
        {W_EXITCODE(126, 0), "exit code: 126 \xE2\x80\x94 program could not be executed"},
        {W_EXITCODE(0, SIGSEGV), "SIGSEGV (signal 11) \xE2\x80\x94 memory access violation"},
        {W_EXITCODE(0, SIGABRT), "SIGABRT (signal 6) \xE2\x80\x94 aborted (failed check or heap corruption detected)"},
        {W_EXITCODE(0, SIGKILL), "SIGKILL (signal 9) \xE2\x80\x94 killed (possibly by the out-of-memory killer)"},
        {W_EXITCODE(0, SIGILL), "SIGILL (signal 4) \xE2\x80\x94 illegal instruction (wrong CPU architecture or corrupt binary)"},
        {W_EXITCODE(0, SIGTERM), "SIGTERM (signal 15)"},
        {W_EXITCODE(0, SIGBUS), "SIGBUS (signal 7) \xE2\x80\x94 bus error (truncated or corrupt binary or mapped file)"},
    };
    for (const auto& c : cases) EXPECT_EQ(EmbeddedDaemon::exitHint(c.status), c.hint) << c.status;
}

TEST(DaemonRules, AnOrderlyShutdownTheNodeAnnouncedIsNoCrash) {
    struct Case {
        int status;
        const char* output;
        bool announced;
    };
    // True only when the exit status is a normal exit with code 0 and the output contains one of
    // the shutdown phrases. A non-zero code or a signal makes it false even when the phrase is
    // there. Output with no phrase is false even with exit code 0.
    const std::vector<Case> cases = {
        {W_EXITCODE(0, 0), "Wallet encrypted; shutting down\nShutdown: In progress...\nShutdown: done\n", true},
        {W_EXITCODE(0, 0), "Received signal 15, shutting down\n", true},
        {W_EXITCODE(0, 0), "Shutdown requested over RPC: ending at once\n", true},
        {W_EXITCODE(0, 0), "Shutdown: In progress...\n", true},
        {W_EXITCODE(0, 0), "UpdateTip: new best=00ab  height=12\nShutdown: done\n", true},
        // Ended without a word, or in failure after announcing a stop.
        {W_EXITCODE(0, 0), "UpdateTip: new best=00ab  height=12\n", false},
        {W_EXITCODE(0, 0), "", false},
        {W_EXITCODE(1, 0), "Error: Cannot obtain a lock\nShutdown: In progress...\nShutdown: done\n", false},
        {W_EXITCODE(0, SIGSEGV), "Received signal 15, shutting down\n", false},
        {W_EXITCODE(0, SIGTERM), "Shutdown: In progress...\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmbeddedDaemon::announcedShutdown(c.status, c.output), c.announced) << c.status << " " << c.output;
}

// The buffer keeps at most kOutputCap bytes (1048576). For 1,400,000 bytes the plain cut starts at
// 1,400,000 − 1,048,576 = 351,424. The cut then moves past the next line feed so the buffer starts
// at a line.
TEST(DaemonRules, OutputBufferKeepsTheLastMebibyteFromALineStart) {
    {
        std::string buf;
        std::string big(1400000, 'x');
        big[1399999] = 'y';
        EmbeddedDaemon::appendBounded(buf, big.data(), big.size());
        EXPECT_EQ(buf.size(), 1048576u);
        EXPECT_EQ(buf.back(), 'y');
    }
    {
        // A line feed every 1000 bytes: the first one at or after 351,424 is at 351,999.
        std::string big(1400000, 'a');
        for (std::size_t i = 999; i < big.size(); i += 1000) big[i] = '\n';
        std::string buf;
        EmbeddedDaemon::appendBounded(buf, big.data(), big.size());
        // The line feed at 351,999 moves the start to 352,000, so the buffer is shorter than the
        // cap.
        EXPECT_EQ(buf, big.substr(352000));
    }
    {
        // The only line feed is the last byte: plain cut.
        std::string big(1400000, 'a');
        big.back() = '\n';
        std::string buf;
        EmbeddedDaemon::appendBounded(buf, big.data(), big.size());
        // Moving past a line feed that is the last byte would leave nothing, so the plain cut at
        // the cap is kept.
        EXPECT_EQ(buf.size(), 1048576u);
    }
    {
        // Exactly at the cap nothing is trimmed.
        std::string big(EmbeddedDaemon::kOutputCap, 'a');
        std::string buf;
        EmbeddedDaemon::appendBounded(buf, big.data(), big.size());
        EXPECT_EQ(buf.size(), EmbeddedDaemon::kOutputCap);
    }
}

TEST(DaemonRules, RecentLinesOldestFirst) {
    struct Case {
        std::string buffer;
        int count;
        Lines expected;
    };
    // Takes the last count lines, counting empty ones, then drops the empty ones. For
    // "a\n\nb\nc\n" with count 3 the last three lines are "", "b", "c", giving {"b", "c"}. A
    // trailing piece without a line feed counts as a line, "\r" is kept, and a count of zero or
    // less gives nothing.
    const std::vector<Case> cases = {
        {"a\n\nb\nc\n", 3, {"b", "c"}},
        {"a\n\nb\nc\n", 4, {"a", "b", "c"}},
        {"a\nb\nc", 2, {"b", "c"}},
        {"a\r\nb\r\n", 5, {"a\r", "b\r"}},
        {"only", 1, {"only"}},
        {"", 3, {}},
        {"a\nb\n", 0, {}},
        {"a\nb\n", -2, {}},
        {"\n", 1, {}},
        {"\n\n\nz\n", 10, {"z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmbeddedDaemon::recentLines(c.buffer, c.count), c.expected) << c.buffer << " / " << c.count;
}

// Reads of the node's log end wherever its writing stood: each read is
// split into whole lines, the unfinished rest waiting for its end.
TEST(DaemonRules, NodeLogReadsBecomeWholeLines) {
    // takeWholeLines(pending, read) adds the read to pending and returns each finished line with
    // its "\r" removed, leaving the unfinished rest in pending. A "\r" is removed only once its
    // "\n" arrives. When pending grows past kNodeLineMax without a line feed, a piece of exactly
    // kNodeLineMax bytes is returned and the rest waits.
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        Lines lines;          // over all reads, in order
        std::string pending;  // left at the end
    };
    const std::string longLine(EmbeddedDaemon::kNodeLineMax + 10, 'x');
    const std::vector<Case> cases = {
        {"whole lines", {"a\nb\n"}, {"a", "b"}, ""},
        {"a line cut by the read", {"Loading Typo", "graphy fonts\nnext"}, {"Loading Typography fonts"}, "next"},
        {"cut in many pieces", {"T", "y", "p", "o\n"}, {"Typo"}, ""},
        {"carriage returns go", {"a\r\nb\r", "\n"}, {"a", "b"}, ""},
        {"an empty line stays one", {"a\n\nb\n"}, {"a", "", "b"}, ""},
        {"a read of nothing", {""}, {}, ""},
        {"a line that never ends leaves in pieces",
         {longLine},
         {std::string(EmbeddedDaemon::kNodeLineMax, 'x')},
         std::string(10, 'x')},
    };
    for (const Case& c : cases) {
        std::string pending;
        Lines lines;
        for (const std::string& read : c.reads) {
            for (std::string& line : EmbeddedDaemon::takeWholeLines(pending, read)) lines.push_back(std::move(line));
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(pending, c.pending) << c.name;
    }
}

TEST(DaemonRules, DatabaseCacheFollowsInstalledMemory) {
    struct Case {
        long long mb;
        int cache;
    };
    // The cache is a sixth... no: the cache is the memory in MB divided by 8, rounded down, then
    // held between 450 and 4096. So 3607 gives 450 (3607 / 8 = 450.875), 3608 gives 451, 32767
    // gives 4095, and 65536 is capped at 4096. Zero and negative memory give the 450 floor.
    const std::vector<Case> cases = {
        {2048, 450}, {8192, 1024}, {65536, 4096}, {3607, 450}, {3608, 451},
        {32760, 4095}, {32767, 4095}, {32768, 4096}, {16384, 2048}, {-1, 450}, {0, 450},
    };
    for (const auto& c : cases) EXPECT_EQ(EmbeddedDaemon::dbcacheForMemoryMB(c.mb), c.cache) << c.mb;
}

namespace {

Lines fixedArguments() {
    Lines base = EmbeddedDaemon::buildBaseArguments();
    return Lines(base.begin(), base.end());
}

// Drops the 15 fixed arguments, leaving the per-start part. Each call takes the launch arguments
// again, which also uses up one-shot flags.
Lines perStart(EmbeddedDaemon& d) {
    Lines all = d.takeLaunchArguments();
    return Lines(all.begin() + 15, all.end());
}

} // namespace

// Pins the fixed order: eight chain parameters, one -addnode per entry of kAddNodeHosts in order,
// three flags, then -dbcache. Only the -dbcache prefix is checked because its value depends on
// installed memory.
TEST(DaemonRules, FixedArgumentsInOrder) {
    Lines base = fixedArguments();
    ASSERT_EQ(base.size(), 15u);
    const Lines head = {"-tls=only",          "-clientname=Corvalune", "-ac_name=QUORVEX",
                        "-ac_algo=randomx",   "-ac_halving=3500000",   "-ac_reward=300000000",
                        "-ac_blocktime=36",   "-ac_private=1"};
    EXPECT_EQ(Lines(base.begin(), base.begin() + 8), head);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(base[8 + i], "-addnode=" + std::string(quorvex::rpc::kAddNodeHosts[i]));
    EXPECT_EQ(base[11], "-experimentalfeatures");
    EXPECT_EQ(base[12], "-developerencryptwallet");
    EXPECT_EQ(base[13], "-usemnemonic=1");
    EXPECT_EQ(base[14].rfind("-dbcache=", 0), 0u);
}

TEST(DaemonRules, PerStartArgumentsFromSettings) {
    EmbeddedDaemon d;
    d.setDebugCategories({"mempool", "addrman"});
    d.setMaxConnections(8);
    d.setStratum(true, "127.0.0.1");
    d.setWalletFile("wallet-2.dat");
    // Debug categories come out sorted, so "mempool" and "addrman" swap. They are followed by max
    // connections, stratum, the allowed address and the wallet file.
    EXPECT_EQ(perStart(d), (Lines{"-debug=addrman", "-debug=mempool", "-maxconnections=8", "-stratum",
                                  "-stratumallowip=127.0.0.1", "-wallet=wallet-2.dat"}));

    // Each of these settings is left out: an allowed address without stratum, a max connections of
    // 0, and the default wallet.dat.
    EmbeddedDaemon quiet;
    quiet.setStratum(false, "10.0.0.1");  // allow-IP without the flag adds nothing
    quiet.setWalletFile("wallet.dat");
    quiet.setMaxConnections(0);
    EXPECT_EQ(perStart(quiet), Lines{});
}

TEST(DaemonRules, RepairFlagsArePrioritisedAndUsedOnce) {
    struct Case {
        bool rescan, zap, salvage, reindex;
        Lines expected;
    };
    // Salvage outranks zap, and zap outranks rescan; a rescan is passed only when neither of the
    // others is set. Reindex is independent. With all four set, only -salvagewallet and -reindex
    // are passed.
    const std::vector<Case> cases = {
        {true, false, true, false, {"-salvagewallet"}},
        {true, true, false, false, {"-zapwallettxes=2"}},
        {true, false, false, true, {"-rescan", "-reindex"}},
        {false, false, false, true, {"-reindex"}},
        {true, true, true, true, {"-salvagewallet", "-reindex"}},
    };
    for (const auto& c : cases) {
        EmbeddedDaemon d;
        d.setRescanOnNextStart(c.rescan);
        d.setZapOnNextStart(c.zap);
        d.setSalvageOnNextStart(c.salvage);
        d.setReindexOnNextStart(c.reindex);
        EXPECT_EQ(perStart(d), c.expected);
        // Dropped or consumed: nothing is left for the next start.
        EXPECT_FALSE(d.isRescanOnNextStart());
        EXPECT_FALSE(d.isZapOnNextStart());
        EXPECT_FALSE(d.isSalvageOnNextStart());
        EXPECT_FALSE(d.isReindexOnNextStart());
        EXPECT_EQ(perStart(d), Lines{});
    }
}

TEST(DaemonRules, IsolatedNodeArguments) {
    EmbeddedDaemon d;
    d.setIsolated(true);
    d.setWalletFile("other.dat");  // never passed with a private data folder
    d.setIsolatedDataDir("/tmp/x/seed-migrate/QUORVEX");
    d.setExtraArguments({"-usemnemonic=1", "-connect=0", "-listen=0", "-maxconnections=0"});
    // While the private data folder is set, the wallet file is held back and the extras follow
    // -datadir in the order given.
    EXPECT_EQ(perStart(d), (Lines{"-datadir=/tmp/x/seed-migrate/QUORVEX", "-usemnemonic=1", "-connect=0",
                                  "-listen=0", "-maxconnections=0"}));
    // The folder and the extras serve one start only.
    EXPECT_EQ(perStart(d), Lines{"-wallet=other.dat"});
}

TEST(DaemonRules, DisconnectPlans) {
    struct Case {
        bool hasDaemon, keep, external, stopExternal;
        int action;
        std::string reason, status;
    };
    // No embedded daemon, or keep_daemon_running, always gives action 0. Otherwise a daemon that
    // is not external is stopped (action 1). An external daemon is stopped only when stopExternal
    // is set.
    const std::vector<Case> cases = {
        {false, true, true, true, 0, "no embedded daemon", "Disconnecting..."},
        {false, false, false, false, 0, "no embedded daemon", "Disconnecting..."},
        {true, true, false, false, 0, "keep_daemon_running enabled", "Disconnecting (daemon stays running)..."},
        {true, true, true, true, 0, "keep_daemon_running enabled", "Disconnecting (daemon stays running)..."},
        {true, false, false, false, 1, "stopping managed daemon", "Sending stop command to daemon..."},
        {true, false, false, true, 1, "stopping managed daemon", "Sending stop command to daemon..."},
        {true, false, true, true, 1, "stopping managed daemon", "Sending stop command to daemon..."},
        {true, false, true, false, 0, "external daemon (not ours to stop)", "Disconnecting (daemon stays running)..."},
    };
    for (const auto& c : cases) {
        auto plan = DaemonController::planDisconnectFor(c.hasDaemon, c.keep, c.external, c.stopExternal);
        EXPECT_EQ(plan.action, c.action);
        EXPECT_STREQ(plan.reason, c.reason.c_str());
        EXPECT_STREQ(plan.statusText, c.status.c_str());
    }
    // A new controller owns a daemon, so disconnecting plans a stop. After releaseDaemonForTesting
    // the plan reports there is no embedded daemon.
    DaemonController controller;
    EXPECT_EQ(controller.planDisconnect(false, false).action, 1);
    controller.releaseDaemonForTesting();
    EXPECT_STREQ(controller.planDisconnect(false, false).reason, "no embedded daemon");
    // Every query tolerates the missing daemon.
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(controller.getLastReportedHeight(), -1);
    EXPECT_EQ(controller.getCrashCount(), 0);
    EXPECT_TRUE(controller.getRecentLines(5).empty());
}

TEST(DaemonRules, LastReportedHeight) {
    struct Case {
        std::string output;
        int height;
    };
    // Only the last "height=" counts, read from its leading digits. No digits, or a value of 0,
    // gives -1; the earlier 99 is not used as a fallback. Values past the int range are clamped to
    // 2147483647, and leading zeros are accepted.
    const std::vector<Case> cases = {
        {"", -1},
        {"no heights here\n", -1},
        {"UpdateTip: new best=ab  height=1234 log2_work=1\n", 1234},
        {"height=12\nheight=34\n", 34},
        {"height=99\nheight=0\n", -1},
        {"height=", -1},
        {"height=x5", -1},
        {"height=77abc", 77},
        {"height=2147483647", 2147483647},
        {"height=2147483648", 2147483647},
        {"height=99999999999999999999999999", 2147483647},
        {"height=0000042", 42},
    };
    for (const auto& c : cases) EXPECT_EQ(DaemonController::parseLastReportedHeight(c.output), c.height) << c.output;
}

// takeOutputSince returns the buffer from the cursor on and moves the cursor to the buffer's end.
TEST(DaemonRules, OutputCursor) {
    std::size_t cursor = 0;
    EXPECT_EQ(DaemonController::takeOutputSince("abcdef", cursor), "abcdef");
    EXPECT_EQ(cursor, 6u);
    EXPECT_EQ(DaemonController::takeOutputSince("abcdef", cursor), "");
    EXPECT_EQ(cursor, 6u);
    EXPECT_EQ(DaemonController::takeOutputSince("abcdefgh", cursor), "gh");
    EXPECT_EQ(cursor, 8u);
    // After a trim the cursor lies beyond the end: resynchronised silently.
    cursor = 100;
    // A cursor past the end returns nothing and is set to the buffer size. The next call with
    // cursor 2 starts from that position in the current text.
    EXPECT_EQ(DaemonController::takeOutputSince("short", cursor), "");
    EXPECT_EQ(cursor, 5u);
    cursor = 2;
    EXPECT_EQ(DaemonController::takeOutputSince("short", cursor), "ort");
}

TEST(DaemonRules, WalletFileForTheNode) {
    quorvex::test::TempDir dir;
    quorvex::test::writeFile(dir / "wallet-ip-kept.dat", "x");
    struct Case {
        std::string setting, expected;
    };
    // A setting with a folder part or ".." falls back to wallet.dat. A "wallet-ip-" name also
    // falls back when that file is not in the given folder. Any other missing name is kept, and an
    // empty setting stays empty.
    const std::vector<Case> cases = {
        {"wallet.dat", "wallet.dat"},
        {"wallet-ip-gone.dat", "wallet.dat"},
        {"wallet-ip-kept.dat", "wallet-ip-kept.dat"},
        {"missing-other.dat", "missing-other.dat"},
        {"../outside.dat", "wallet.dat"},
        {"/etc/passwd", "wallet.dat"},
        {"..", "wallet.dat"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaemonController::resolveWalletFile(c.setting, dir.str()), c.expected) << c.setting;
}

// Applying the settings adds five per-start arguments: two -debug entries, -maxconnections,
// -stratum and -stratumallowip. A null settings pointer changes nothing. prepareLifecycle turns
// request flags into next-start flags on the controller.
TEST(DaemonRules, ApplySettingsCopiesTheNodeOptions) {
    quorvex::test::TempDir home;
    quorvex::test::ScopedHome scoped(home.path());
    quorvex::Settings settings;
    settings.debug_categories = {"rpc", "net"};
    settings.max_connections = 4;
    settings.stratum_host_enabled = true;
    settings.stratum_allowip = "192.168.1.0/24";
    // This file is absent from the node folder, so it resolves to wallet.dat and adds no -wallet
    // argument.
    settings.active_wallet_file = "wallet-ip-123.dat";  // not in the node folder
    DaemonController controller;
    controller.applySettings(&settings);
    controller.applySettings(nullptr);  // ignored
    // The null call left the first settings in place, so the count is 15 fixed plus those five.
    EXPECT_EQ(controller.daemon()->takeLaunchArguments().size(), 15u + 5u);
    controller.applySettings(&settings);
    Lines args = controller.daemon()->takeLaunchArguments();
    EXPECT_EQ(Lines(args.begin() + 15, args.end()),
              (Lines{"-debug=net", "-debug=rpc", "-maxconnections=4", "-stratum", "-stratumallowip=192.168.1.0/24"}));

    DaemonController::LifecycleRequest request;
    request.resetCrashCount = true;
    request.setRescan = true;
    request.setZap = true;
    controller.prepareLifecycle(request, &settings);
    EXPECT_TRUE(controller.isRescanOnNextStart());
    EXPECT_TRUE(controller.isZapOnNextStart());
}

// The header and the garbage line are skipped, leaving four four-part-address rows and one
// long-address row. Ports are read as hex: 0x5509 is 21769.
TEST(DaemonRules, ProcNetTcpRows) {
    const std::string text =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:5509 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1 0 100 0 0 10 0\n"
        "   1: 0100007F:D2A4 0100007F:5509 01 00000000:00000000 00:00000000 00000000  1000        0 222 1 0 20 4 30 10 -1\n"
        "   2: 0100007F:5509 0100007F:D2A4 01 00000000:00000000 00:00000000 00000000  1000        0 333 1 0 20 4 30 10 -1\n"
        "   3: 0100007F:5509 0100007F:D2A6 06 00000000:00000000 03:00001000 00000000     0        0 0 3 0\n"
        "garbage line\n"
        "   4: 00000000000000000000000001000000:5509 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1000        0 444 1 0 100 0 0 10 0\n";
    auto rows = proc::parseProcNetTcp(text);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].localPort, 21769u);
    EXPECT_EQ(rows[0].state, proc::kTcpListen);
    EXPECT_EQ(rows[0].inode, 111u);
    EXPECT_EQ(rows[1].localPort, 0xD2A4u);
    // Matches the local port only. The two listening rows come first, then the connected row. Row
    // 3, in state 06 with inode 0, is left out.
    EXPECT_EQ(proc::socketInodesForPort(rows, 21769), (std::vector<unsigned long>{111, 444, 333}));
    EXPECT_TRUE(proc::socketInodesForPort(rows, 80).empty());
}

TEST(DaemonRules, NodeDataFolderOfAProcess) {
    using std::nullopt;
    using Opt = std::optional<std::string>;
    struct Case {
        Lines args;
        Opt xdg, home;
        std::string cwd, expected;
    };
    // The last -datadir or --datadir after the program name wins, with a trailing slash dropped. A
    // relative path is joined to cwd, and an empty value gives "". Without one, a non-empty XDG
    // folder or else HOME/.config gets the fixed subfolders, and with neither the result is "".
    // The first argument is never read as an option.
    const std::vector<Case> cases = {
        {{"quorvexd"}, Opt("/h/.cfg"), Opt("/h"), "/", "/h/.cfg/Velmora/QUORVEX"},
        {{"quorvexd"}, Opt(""), Opt("/h"), "/", "/h/.config/Velmora/QUORVEX"},
        {{"quorvexd"}, nullopt, Opt("/h"), "/", "/h/.config/Velmora/QUORVEX"},
        {{"quorvexd"}, nullopt, nullopt, "/", ""},
        {{"quorvexd", "-datadir=/d/one", "-datadir=/d/two/"}, Opt("/x"), nullopt, "/", "/d/two"},
        {{"quorvexd", "--datadir=rel"}, nullopt, nullopt, "/w", "/w/rel"},
        {{"-datadir=/ignored"}, nullopt, Opt("/h"), "/", "/h/.config/Velmora/QUORVEX"},
        {{"quorvexd", "-datadir="}, Opt("/x"), nullopt, "/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(proc::nodeDataDirFor(c.args, c.xdg, c.home, c.cwd), c.expected);
}

TEST(DaemonRules, SeedSelfTestWordsAndSwitch) {
    EXPECT_EQ(quorvex::daemon::countSeedWords(""), 0);
    EXPECT_EQ(quorvex::daemon::countSeedWords("one two  three "), 3);
    // Words are split on spaces only, so "a\tb" counts as one word.
    EXPECT_EQ(quorvex::daemon::countSeedWords("  a\tb  "), 1);  // only the space separates
    struct Case {
        const char* value;
        bool runs;
    };
    // The self-test runs only when the variable is exactly "1". Trailing blanks, other words, an
    // empty value and an unset variable all mean no.
    const std::vector<Case> cases = {{"1", true}, {"0", false}, {"yes", false}, {"1 ", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        quorvex::test::ScopedEnv env("QUORVEX_SEED_CREATE_SMOKE", c.value);
        EXPECT_EQ(quorvex::daemon::isSeedCreateSmokeRequested(), c.runs) << (c.value ? c.value : "(unset)");
    }
}

TEST(DaemonRules, RemoveChainDataKeepsWalletsAndConfig) {
    quorvex::test::TempDir dir;
    quorvex::test::writeFile(dir / "wallet.dat", "w");
    // The count returned is the number of entries removed. With only a wallet file present,
    // nothing matches and it returns 0.
    EXPECT_EQ(quorvex::daemon::DaemonLifecycle::removeChainData(dir.path(), true), 0);
    EXPECT_TRUE(fs::exists(dir / "wallet.dat"));

    fs::create_directories(dir / "blocks" / "index");
    quorvex::test::writeFile(dir / "blocks" / "blk00000.dat", "b");
    quorvex::test::writeFile(dir / "blocks" / "index" / "000001.ldb", "i");
    fs::create_directories(dir / "chainstate");
    fs::create_directories(dir / "notarizations");
    for (const char* f : {"peers.dat", "banlist.dat", ".lock", "QUORVEX.conf", "debug.log", "wallet-2.dat"})
        quorvex::test::writeFile(dir / f, "x");
    // blocks (4 entries) + chainstate (1) + notarizations (1) + 3 files.
    EXPECT_EQ(quorvex::daemon::DaemonLifecycle::removeChainData(dir.path(), true), 9);
    for (const char* gone : {"blocks", "chainstate", "notarizations", "peers.dat", "banlist.dat", ".lock"})
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    for (const char* kept : {"wallet.dat", "wallet-2.dat", "QUORVEX.conf", "debug.log"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
}

// The wallet's database logs are never deleted: set aside (dated) after a
// clean stop, left for the node to replay after any other end.
TEST(DaemonRules, RemoveChainDataNeverDeletesTheWalletDatabaseLogs) {
    // For both kinds of stop, "blocks" is removed and an existing aside name is left alone. After
    // a clean stop the "database" folder is moved to a new aside name and counted as two entries.
    // After an unclean stop it stays for the node to replay.
    for (const bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "clean stop" : "unclean stop");
        quorvex::test::TempDir dir;
        quorvex::test::writeFile(dir / "database" / "log.0000000001", "wallet changes");
        quorvex::test::writeFile(dir / "blocks" / "blk00000.dat", "b");
        // One aside name of this second is taken already: the next is used.
        const std::string aside = quorvex::daemon::DaemonLifecycle::databaseAsideName(std::time(nullptr));
        quorvex::test::writeFile(dir / aside, "earlier");

        const int removed = quorvex::daemon::DaemonLifecycle::removeChainData(dir.path(), clean);
        EXPECT_FALSE(fs::exists(dir / "blocks"));
        EXPECT_EQ(quorvex::test::readFile(dir / aside), "earlier");
        if (clean) {
            EXPECT_EQ(removed, 2 + 2);  // blocks and its file, database and its log
            EXPECT_FALSE(fs::exists(dir / "database"));
            std::string movedTo;
            for (const auto& e : fs::directory_iterator(dir.path())) {
                const std::string name = e.path().filename().string();
                if (name.rfind("database.pre-delete-", 0) == 0 && name != aside) movedTo = name;
            }
            ASSERT_FALSE(movedTo.empty());
            EXPECT_EQ(quorvex::test::readFile(dir / movedTo / "log.0000000001"), "wallet changes");
        } else {
            EXPECT_EQ(removed, 2);
            EXPECT_EQ(quorvex::test::readFile(dir / "database" / "log.0000000001"), "wallet changes");
        }
    }
    // The fields in order are seconds, minutes, hours, day, month from 0 and years since 1900;
    // isdst -1 lets mktime choose daylight saving. The name then shows the same clock fields in
    // local time, as year, month and day, a hyphen, then hour, minute and second.
    const std::tm when{0, 4, 3, 2, 0, 124, 0, 0, -1};
    std::tm copy = when;
    EXPECT_EQ(quorvex::daemon::DaemonLifecycle::databaseAsideName(std::mktime(&copy)),
              "database.pre-delete-20240102-030400.bak");
}
