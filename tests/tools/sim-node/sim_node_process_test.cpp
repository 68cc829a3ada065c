// The simulated node as a process: configuration, authentication, warm-up,
// stopping, crashing, the lock on its data folder and its version text.
#include "sim_node_harness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <chrono>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace quorvex::test;
using namespace quorvex::test::simnode;
namespace fs = std::filesystem;

namespace {

// SO_REUSEADDR lets the bind succeed over sockets the node left in TIME_WAIT, so a true result
// means no socket still listens on the port.
bool portFree(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Each warm-up error message must contain at least one of these words.
const std::vector<std::string> kWarmupWords = {"Loading", "Verifying", "Activating", "Rewinding", "Rescanning",
                                               "Pruning"};

} // namespace

TEST(SimNodeProcess, AnswersJsonRpcWithBasicAuthentication) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // start only waits for some HTTP answer, and the checks below decide which answer is right.
    ASSERT_TRUE(node.start());

    // Wrong password and no credentials: 401 with an empty body.
    for (bool withAuth : {true, false}) {
        HttpReply r = httpPost(node.port(), "tester", "wrong", R"({"method":"getinfo","params":[]})", withAuth);
        EXPECT_EQ(r.status, 401);
        EXPECT_TRUE(r.body.empty());
    }

    // params null counts as an empty list; the id comes back.
    HttpReply ok = httpPost(node.port(), node.user, node.password,
                            R"({"id":"Corvalune","jsonrpc":"1.0","method":"getblockcount","params":null})");
    EXPECT_EQ(ok.status, 200);
    json d = ok.doc();
    EXPECT_EQ(d["result"], 0);
    EXPECT_TRUE(d["error"].is_null());
    EXPECT_EQ(d["id"], "Corvalune");

    // raw is used because call would throw on the error this expects.
    HttpReply missing = node.raw("no_such_method");
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(missing.doc()["error"]["code"], -32601);
    EXPECT_EQ(missing.doc()["error"]["message"], "Method not found");

    // An unparseable request still gets a JSON body with the parse-error code.
    HttpReply garbage = httpPost(node.port(), node.user, node.password, "{not json");
    EXPECT_EQ(garbage.status, 500);
    EXPECT_EQ(garbage.doc()["error"]["code"], -32700);

    // Also on the IPv6 loopback when the machine has one.
    HttpReply v6 = httpPost(node.port(), node.user, node.password, R"({"method":"getblockcount","params":[]})",
                            true, "[::1]");
    // Status 0 means no IPv6 loopback connection, so the check is skipped instead of failing.
    if (v6.status != 0) {
        EXPECT_EQ(v6.status, 200);
    }

    json info = node.call("getinfo");
    EXPECT_TRUE(info["version"].is_number_integer());
    // Only the types of these fields are checked, not their values.
    for (auto key : {"protocolversion", "p2pport", "longestchain", "notarized", "blocks", "connections"})
        EXPECT_TRUE(info[key].is_number()) << key;
    node.stop();
}

TEST(SimNodeProcess, CookieWhenConfigHasNoPassword) {
    TempDir tmp;
    SimNode node(tmp / "node", /*cookie=*/true);
    ASSERT_TRUE(node.start());
    fs::path cookie = node.dir() / ".cookie";
    ASSERT_TRUE(fs::exists(cookie));
    struct stat st {};
    ASSERT_EQ(::stat(cookie.c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text = readFile(cookie);
    // The colon must follow a ten-character user part, the length of "__cookie__". The user text
    // itself is not compared.
    EXPECT_EQ(text.find(':'), std::string("__cookie__").size());
    // This authenticates because waitReady copied the cookie's user and password into node.user
    // and node.password.
    EXPECT_EQ(node.call("getblockcount"), 0);
    node.stop();
    // The node removes its cookie when it stops.
    EXPECT_FALSE(fs::exists(cookie));
}

TEST(SimNodeProcess, WritesAConfigWhenThereIsNone) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // With the harness-written file gone, the node has to write its own config, and the port must
    // come from the command line instead.
    fs::remove(node.dir() / "QUORVEX.conf");
    node.args.push_back("-rpcport=" + std::to_string(node.port()));
    node.launch();
    std::string conf;
    // Waits up to 500 × 10 ms for the generated file to contain a password line.
    for (int i = 0; i < 500 && conf.find("rpcpassword=") == std::string::npos; ++i) {
        conf = readFile(node.dir() / "QUORVEX.conf");
        if (conf.find("rpcpassword=") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(conf.find("rpcpassword=pass"), std::string::npos);
    // Takes the text from "key=" to the next newline. For example,
    // "rpcuser=u1\nrpcpassword=passX\n" gives "u1" for rpcuser. Without a trailing newline it
    // takes the rest of the file.
    auto value = [&](const std::string& key) {
        size_t b = conf.find(key + "=") + key.size() + 1;
        return conf.substr(b, conf.find('\n', b) - b);
    };
    node.user = value("rpcuser");
    node.password = value("rpcpassword");
    // waitReady, not start, because the process was already launched above.
    ASSERT_TRUE(node.waitReady());
    EXPECT_EQ(node.call("getblockcount"), 0);
    EXPECT_FALSE(fs::exists(node.dir() / ".cookie"));
    struct stat st {};
    ASSERT_EQ(::stat((node.dir() / "QUORVEX.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    node.stop();
}

TEST(SimNodeProcess, WarmupAnswersMinus28ExceptStop) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // 600000 ms is ten minutes, far longer than the test, so warm-up lasts unless ended by RPC.
    node.env["QUORVEX_SIM_WARMUP_MS"] = "600000";
    // start still returns true, because waitReady accepts the -28 error replies as answers.
    ASSERT_TRUE(node.start());
    for (auto method : {"getinfo", "getblockcount", "help", "z_gettotalbalance"}) {
        std::string msg;
        EXPECT_EQ(node.errorCode(method, json::array(), &msg), -28) << method;
        bool known = false;
        for (auto& w : kWarmupWords) known = known || msg.find(w) != std::string::npos;
        EXPECT_TRUE(known) << msg;
    }
    // The control methods still answer, so a test can end the warm-up.
    node.call("sim_setwarmup", {0});
    EXPECT_EQ(node.errorCode("getblockcount"), 0);
    // Warm-up can be turned back on with a message of its own, which the next refusal must echo
    // exactly.
    node.call("sim_setwarmup", {600000, "Rewinding blocks..."});
    std::string msg;
    EXPECT_EQ(node.errorCode("getinfo", json::array(), &msg), -28);
    EXPECT_EQ(msg, "Rewinding blocks...");
    // stop works during warm-up.
    EXPECT_EQ(node.call("stop"), "Quorvex server stopping");
    int st = node.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    // The log must keep the first init message written when warm-up began.
    EXPECT_NE(node.readLog().find("init message: Loading block index..."), std::string::npos);
}

TEST(SimNodeProcess, StopAndSigtermExitZeroAndFreeThePort) {
    // Each pass uses its own folder and node, so the port check tests only that pass's process.
    for (bool viaSignal : {false, true}) {
        TempDir tmp;
        SimNode node(tmp / "node");
        ASSERT_TRUE(node.start());
        if (viaSignal) {
            node.kill(SIGTERM);
        } else {
            EXPECT_EQ(node.call("stop"), "Quorvex server stopping");
        }
        int st = node.waitExit();
        ASSERT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), 0);
        // The port must be bindable again right after exit.
        EXPECT_TRUE(portFree(node.port()));
    }
}

// Steered to end at once on stop: the process is gone before any answer.
TEST(SimNodeProcess, AbruptStopEndsBeforeItAnswers) {
    TempDir tmp;
    SimNode node(tmp / "node");
    node.env["QUORVEX_SIM_ABRUPT_STOP"] = "1";
    ASSERT_TRUE(node.start());
    // raw, not call, because call throws when status is 0, and status 0 is what is expected here.
    HttpReply r = node.raw("stop");
    EXPECT_EQ(r.status, 0) << "no answer: " << r.body;
    int st = node.waitExit();
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_TRUE(portFree(node.port()));
    EXPECT_NE(node.readLog().find("Shutdown requested over RPC: ending at once"), std::string::npos);
}

TEST(SimNodeProcess, SecondNodeOnSameFolderFails) {
    TempDir tmp;
    SimNode first(tmp / "node");
    ASSERT_TRUE(first.start());
    // This constructor rewrites the shared QUORVEX.conf with its own port before launching.
    SimNode second(tmp / "node");
    second.launch();
    int st = second.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_NE(WEXITSTATUS(st), 0);
    EXPECT_NE(second.stderrText().find("Cannot obtain a lock on data directory"), std::string::npos);
    EXPECT_EQ(first.call("getblockcount"), 0);

    // Another folder but the same port: the bind fails instead of sharing the port.
    SimNode third(tmp / "other");
    // Overwrites the port third picked with the one first holds, so only the port clashes.
    writeFile(third.dir() / "QUORVEX.conf", "rpcuser=a\nrpcpassword=b\nrpcport=" + std::to_string(first.port()) + "\n");
    third.launch();
    st = third.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_NE(WEXITSTATUS(st), 0);
    EXPECT_NE(third.stderrText().find("Unable to bind"), std::string::npos);
    EXPECT_EQ(first.call("getblockcount"), 0);
    first.stop();
}

TEST(SimNodeProcess, CrashModes) {
    // how is sent to sim_crash as the exit code or "abort". signalled selects how the status is
    // decoded, and value is the expected exit code or signal number.
    struct Case {
        json how;
        bool signalled;
        int value;
    };
    for (const Case& c : {Case{42, false, 42}, Case{"abort", true, SIGABRT}}) {
        TempDir tmp;
        SimNode node(tmp / "node");
        ASSERT_TRUE(node.start());
        // A crash due at once may end the process before its answer leaves.
        node.raw("sim_crash", {0, c.how, "Error loading block database"});
        int st = node.waitExit();
        if (c.signalled) {
            ASSERT_TRUE(WIFSIGNALED(st));
            EXPECT_EQ(WTERMSIG(st), c.value);
        } else {
            ASSERT_TRUE(WIFEXITED(st));
            EXPECT_EQ(WEXITSTATUS(st), c.value);
        }
        EXPECT_NE(node.readLog().find("Error loading block database"), std::string::npos);
    }
    // From the environment, before the node ever answers.
    TempDir tmp;
    SimNode node(tmp / "node");
    node.env["QUORVEX_SIM_CRASH_MS"] = "0";
    node.env["QUORVEX_SIM_CRASH_CODE"] = "3";
    node.env["QUORVEX_SIM_CRASH_LOG"] = "LoadBlockIndex(): failed";
    // start is false because the child exits before answering, which waitReady reports as ended
    // early.
    EXPECT_FALSE(node.start());
    int st = node.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
}

TEST(SimNodeProcess, IgnoreStopKeepsRunningUntilSignalled) {
    TempDir tmp;
    SimNode node(tmp / "node");
    node.env["QUORVEX_SIM_IGNORE_STOP"] = "1";
    ASSERT_TRUE(node.start());
    // stop still answers with the usual text, but the process must keep serving.
    EXPECT_EQ(node.call("stop"), "Quorvex server stopping");
    EXPECT_EQ(node.call("getblockcount"), 0);
    EXPECT_TRUE(node.running());
    // With 2 set, the SIGTERM below must not end the node; after 0, the next SIGTERM ends it with
    // code 0.
    node.call("sim_ignorestop", {2});
    node.kill(SIGTERM);
    EXPECT_EQ(node.call("getblockcount"), 0);
    node.call("sim_ignorestop", {0});
    node.kill(SIGTERM);
    int st = node.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

TEST(SimNodeProcess, ControlMethodsNeedTheSwitch) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // Dropping the default -simcontrol=1 leaves the sim_ methods unregistered, hence "Method not
    // found".
    node.args.clear();
    ASSERT_TRUE(node.start());
    EXPECT_EQ(node.errorCode("sim_mine", {1}), -32601);
    node.stop();

    // A separate folder, because the first node's folder may still be locked or hold its config.
    SimNode viaEnv(tmp / "node2");
    viaEnv.args.clear();
    // The environment variable alone must enable control, and sim_mine 2 returns two entries.
    viaEnv.env["QUORVEX_SIM_CONTROL"] = "1";
    ASSERT_TRUE(viaEnv.start());
    EXPECT_EQ(viaEnv.call("sim_mine", {2}).size(), 2u);
    viaEnv.stop();
}

TEST(SimNodeProcess, SteeringFailsDelaysAndGarbles) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // The message keeps its own colon, so only the first two colons separate method, code and
    // message.
    node.env["QUORVEX_SIM_FAIL"] = "getmempoolinfo:-7:Out of memory: really";
    ASSERT_TRUE(node.start());
    std::string msg;
    EXPECT_EQ(node.errorCode("getmempoolinfo", json::array(), &msg), -7);
    EXPECT_EQ(msg, "Out of memory: really");

    // The trailing 1 limits the failure to one call, as the next check shows.
    node.call("sim_fail", {"getblockcount", -1, "boom", 1});
    EXPECT_EQ(node.errorCode("getblockcount", json::array(), &msg), -1);
    EXPECT_EQ(msg, "boom");
    EXPECT_EQ(node.errorCode("getblockcount"), 0); // only once

    // wrongtypes must change a numeric result into a string.
    node.call("sim_malformed", {"getblockcount", "wrongtypes", 1});
    EXPECT_TRUE(node.call("getblockcount").is_string());
    // Only string answers are emptied; others pass unchanged.
    node.call("sim_malformed", {"getbestblockhash", "emptystring", 1});
    EXPECT_EQ(node.call("getbestblockhash"), "");
    EXPECT_EQ(node.call("getbestblockhash").get<std::string>().size(), 64u);
    node.call("sim_malformed", {"getblockcount", "emptystring", 1});
    EXPECT_EQ(node.call("getblockcount"), 0);
    node.call("sim_malformed", {"getinfo", "garbage"});
    HttpReply g = node.raw("getinfo");
    EXPECT_EQ(g.status, 200);
    // The body is not JSON, and doc() parses without exceptions, so the result is the discarded
    // value.
    EXPECT_TRUE(g.doc().is_discarded());
    node.call("sim_clear", {"getinfo"});
    EXPECT_TRUE(node.call("getinfo").is_object());

    node.call("sim_delay", {"getblockcount", 50, 1});
    // Only the result is checked after the 50 ms delay, not the time it took.
    EXPECT_EQ(node.call("getblockcount"), 0);
    node.stop();
}

TEST(SimNodeProcess, DebugLogCarriesArgvAndTimestamps) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // An older, readable log is made private; the password never shows.
    writeFile(node.dir() / "debug.log", "from before\n");
    // others_read is set so the test can check that start strips it.
    fs::permissions(node.dir() / "debug.log", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    node.password = "hunter2-on-the-command-line";
    // The file still says "secret", so call only authenticates if this command-line password
    // overrides the config.
    node.args.push_back("-rpcpassword=" + node.password);
    node.args.insert(node.args.end(), {"-tls=only", "-clientname=Corvalune", "-ac_name=QUORVEX", "-ac_algo=randomx",
                                       "-ac_halving=3500000", "-ac_reward=300000000", "-ac_blocktime=36",
                                       "-ac_private=1", "-addnode=seed.quorvex.example", "-experimentalfeatures",
                                       "-developerencryptwallet", "-usemnemonic=1", "-dbcache=450",
                                       "-debug=mempool", "-maxconnections=8", "-stratum",
                                       "-stratumallowip=127.0.0.1", "-connect=0", "-listen=0"});
    ASSERT_TRUE(node.start());
    node.call("sim_mine", {2});
    node.call("sim_log", {"custom line one", json::array({"custom line two"})});
    node.call("sim_witnessrebuild", {3, false});
    // -connect=0 must leave the peer list empty.
    EXPECT_EQ(node.call("getpeerinfo").size(), 0u); // -connect=0
    node.stop();
    std::string log = node.readLog();
    EXPECT_NE(log.find("Command-line arg: -ac_reward=300000000"), std::string::npos);
    EXPECT_NE(log.find("Command-line arg: -stratumallowip=127.0.0.1"), std::string::npos);
    EXPECT_NE(log.find("height=2"), std::string::npos);
    EXPECT_NE(log.find("custom line two"), std::string::npos);
    EXPECT_NE(log.find("Reading blocks for witness rebuild: 0/2"), std::string::npos);
    EXPECT_NE(log.find("Setting Initial Sapling Witness for tx "), std::string::npos);
    // The three-block rebuild with false must log its read and Sapling lines but no witness-cache
    // line.
    EXPECT_EQ(log.find("note witness cache(s) to height"), std::string::npos);
    // multiline makes ^ and $ match at each line, so the custom line must get a "YYYY-MM-DD
    // HH:MM:SS " prefix and nothing after it.
    std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} custom line one$)", std::regex::multiline);
    EXPECT_TRUE(std::regex_search(log, stamp));
    // The password text must appear nowhere, and both the per-argument line and the full command
    // line show it as ****.
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_NE(log.find("Command-line arg: -rpcpassword=****"), std::string::npos);
    EXPECT_NE(log.find(" -rpcpassword=**** "), std::string::npos) << "the command line too";
    // Of all permission bits, only owner read and write may remain.
    EXPECT_EQ(fs::status(node.dir() / "debug.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SimNodeProcess, DataFolderFilesAndDefaultFolder) {
    TempDir tmp;
    ScopedHome home(tmp.path());
    // The folder the node must pick on its own, under the folder given to ScopedHome. The
    // constructor writes QUORVEX.conf there first, so the node still gets the test's port.
    fs::path def = tmp.path() / ".config" / "Velmora" / "QUORVEX";
    SimNode node(def);
    node.passDataDir = false; // the same folder rule as the wallet
    ASSERT_TRUE(node.start());
    // All of these must exist in the default folder right after start.
    for (auto name : {"blocks", "chainstate", "database", "notarizations", "peers.dat", "fee_estimates.dat",
                      "banlist.dat", "db.log", "debug.log", ".lock"})
        EXPECT_TRUE(fs::exists(def / name)) << name;
    node.stop();
}

// The first "v<digits>.<digits>.<digits>" in the file, with a "-<6+ hex>" suffix when present.
static std::string firstVersion(const std::string& b) {
    // Moves i past a run of digits, and returns true if at least one digit was read.
    auto digits = [&](size_t& i) {
        size_t s = i;
        while (i < b.size() && std::isdigit(static_cast<unsigned char>(b[i]))) ++i;
        return i > s;
    };
    // A match needs at least six characters ("v1.2.3"), hence i + 5 < size.
    for (size_t i = 0; i + 5 < b.size(); ++i) {
        if (b[i] != 'v') continue;
        size_t j = i + 1;
        // j is checked against the size before b[j++] is read, so a number at the very end cannot
        // be read past.
        if (!digits(j) || j >= b.size() || b[j++] != '.') continue;
        if (!digits(j) || j >= b.size() || b[j++] != '.') continue;
        if (!digits(j)) continue;
        size_t end = j;
        if (j < b.size() && b[j] == '-') {
            size_t k = j + 1;
            while (k < b.size() && std::isxdigit(static_cast<unsigned char>(b[k]))) ++k;
            // The suffix counts only with at least six hex digits. "v1.0.4-0123abcd" is kept
            // whole, while "v1.0.4-abc" gives "v1.0.4".
            if (k - j - 1 >= 6) end = k;
        }
        return b.substr(i, end - i);
    }
    return "";
}

TEST(SimNodeProcess, ProgramsCarryTheVersionText) {
    for (auto name : {"quorvexd", "quorvex-cli", "quorvex-tx"})
        EXPECT_EQ(firstVersion(readFile(programDir() / name)), "v1.0.4-0123abcd") << name;
    for (auto arg : {"--version", "--help"}) {
        std::string out;
        // runProgram merges stdout and stderr, so the version may come out on either stream.
        EXPECT_EQ(runProgram({(programDir() / "quorvex-tx").string(), arg}, &out), 0) << arg;
        EXPECT_NE(out.find("v1.0.4-0123abcd"), std::string::npos);
    }
}
