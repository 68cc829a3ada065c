// The transaction history cache across a restart, against a simulated node:
// the first App keeps the history on disk; a second App in the same HOME
// shows it as soon as the wallet's addresses are known, before the node is
// asked for any transaction, then reconciles it with the node.
#include "app_sim_fixture.h"

#include "app/history_cache_rules.h"
#include "log_capture.h"
#include "rpc/rpc_client.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;

bool hasTxid(const App& app, const std::string& txid) {
    const auto& list = app.walletState.transactions;
    return std::any_of(list.begin(), list.end(), [&](const TransactionInfo& t) { return t.txid == txid; });
}

// The frame upkeep of AppSim for an App of the test's own.
bool pump(App& app, const std::function<bool()>& done, bool refreshStep, int seconds = 90) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (app.rpcWorker) app.rpcWorker->drainResults();
        if (app.fastRpcWorker) app.fastRpcWorker->drainResults();
        app.tasks.reapFinished();
        if (refreshStep) app.runRefreshStep(0.05f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(HistoryCacheSim, ARestartedAppShowsTheStoredHistoryBeforeAskingTheNode) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string t = node.call("getnewaddress").get<std::string>();
    const std::string first = node.call("sim_credit", json::array({z, 2.0, "kept on disk"})).get<std::string>();
    const std::string second = node.call("sim_credit", json::array({t, 0.5})).get<std::string>();
    node.call("sim_mine", json::array({1}));

    // First run: the history arrives from the node and is written.
    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil(
        [&] { return hasTxid(sim.app, first) && hasTxid(sim.app, second) && sim.app.transactionHistoryCache.count() == 1; },
        90));
    const std::string path = sim.app.transactionHistoryCache.path();
    sim.app.transactionHistoryCache.close();

    // Meanwhile the node learns of a payment the snapshot cannot hold.
    const std::string later = node.call("sim_credit", json::array({z, 0.25})).get<std::string>();
    node.call("sim_mine", json::array({1}));

    // Second run, same HOME: the refresh cadence stays still, so nothing
    // but the connection and the address job reach the node.
    App second_run;
    second_run.settings = std::make_unique<Settings>();
    second_run.rpcClient = std::make_unique<rpc::RPCClient>();
    second_run.rpcWorker = std::make_unique<rpc::RPCWorker>();
    second_run.rpcWorker->start();
    second_run.setCurrentPage(NavPage::History);
    second_run.tryConnect();
    ASSERT_TRUE(pump(second_run, [&] { return second_run.transactionCacheLoaded; }, false))
        << second_run.connectionStatus;
    EXPECT_TRUE(hasTxid(second_run, first));
    EXPECT_TRUE(hasTxid(second_run, second));
    EXPECT_FALSE(hasTxid(second_run, later)) << "the list came from the snapshot, not the node";
    EXPECT_EQ(second_run.lastTransactionRefreshMs, 0.0) << "no transaction job has run";
    const auto loaded = std::find_if(second_run.walletState.transactions.begin(),
                                     second_run.walletState.transactions.end(),
                                     [&](const TransactionInfo& r) { return r.txid == first; });
    EXPECT_EQ(loaded->memo, "kept on disk");

    // The cadence then reconciles the list with the node and writes it back.
    ASSERT_TRUE(pump(second_run, [&] { return hasTxid(second_run, later); }, true));
    EXPECT_EQ(second_run.transactionHistoryCache.count(), 1);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A cache file made of these statements, as its bytes.
std::string cacheOf(const std::filesystem::path& file, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    for (const std::string& sql : statements) sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return test::readFile(file);
}

const std::string kKeysTable = "CREATE TABLE transaction_history_keys (wallet_hash TEXT PRIMARY KEY,salt BLOB NOT NULL)";
// The snapshots table of this version, without its closing parenthesis.
const std::string kSnapshotsTable =
    "CREATE TABLE transaction_history_snapshots (wallet_hash TEXT PRIMARY KEY,schema_version INTEGER NOT NULL,"
    "tip_height INTEGER NOT NULL,tip_hash TEXT NOT NULL,updated_at INTEGER NOT NULL,nonce BLOB NOT NULL,"
    "ciphertext BLOB NOT NULL";

// A newer version's cache: its snapshots table has a column every row must
// fill, which this version does not write.
std::string newerFormatCache(const std::filesystem::path& scratch) {
    return cacheOf(scratch / "newer.sqlite", {kKeysTable, kSnapshotsTable + ",origin TEXT NOT NULL)"});
}

// A newer version's cache whose triggers silently drop every row this
// version writes: each statement completes, nothing changes.
std::string ignoringCache(const std::filesystem::path& scratch) {
    return cacheOf(scratch / "ignoring.sqlite",
                   {kKeysTable, kSnapshotsTable + ")",
                    "CREATE TRIGGER keys_v2 BEFORE INSERT ON transaction_history_keys BEGIN SELECT RAISE(IGNORE); END",
                    "CREATE TRIGGER snapshots_v2 BEFORE INSERT ON transaction_history_snapshots BEGIN SELECT "
                    "RAISE(IGNORE); END"});
}

// A cache file of random bytes once logged SQL errors at every refresh and
// never worked again; one of a newer format failed every store, or (with
// triggers that ignore our rows) took none, without a word while the chain
// moved on. Now each is set aside once, with one log line and one notice
// that says what it was, and a fresh cache fills from the node.
TEST(HistoryCacheSim, ACacheThatCannotBeUsedIsSetAsideOnceAndAFreshOneFillsFromTheNode) {
    std::string random(256 * 1024, '\0');
    randombytes_buf(random.data(), random.size());
    test::TempDir scratch;
    const std::string damaged = "The transaction history cache was damaged. It was kept aside and a fresh one "
                                "started; your history is read again from the node.";
    const std::string newer = "The transaction history cache is of a newer format that this version cannot write. It "
                              "was kept aside and a fresh one started; your history is read again from the node.";
    const struct {
        const char* name;
        std::string bytes;
        std::string line;    // the log line's start
        std::string notice;  // the one warning
    } cases[] = {
        {"random bytes", random, "Transaction history cache was damaged", damaged},
        {"a newer format", newerFormatCache(scratch.path()),
         "Transaction history cache is of a newer format this version cannot write", newer},
        {"a newer format whose triggers ignore our rows", ignoringCache(scratch.path()),
         "Transaction history cache is of a newer format this version cannot write (ignores the rows written into", newer},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ui::NotificationManager::instance().clearHistory();
        AppSim sim;
        test::LogCapture log;
        const std::filesystem::path cacheFile = sim.app.transactionHistoryCache.path();
        std::filesystem::create_directories(cacheFile.parent_path());
        test::writeFile(cacheFile, k.bytes);

        ASSERT_TRUE(sim.startNode());
        test::simnode::SimNode& node = sim.node();
        const std::string z = node.call("z_getnewaddress").get<std::string>();
        const std::string paid = node.call("sim_credit", json::array({z, 1.5, "after the damage"})).get<std::string>();
        node.call("sim_mine", json::array({1}));

        sim.app.setCurrentPage(NavPage::History);
        sim.app.tryConnect();
        ASSERT_TRUE(sim.pumpUntil(
            [&] { return hasTxid(sim.app, paid) && sim.app.transactionHistoryCache.count() == 1; }, 90))
            << sim.app.connectionStatus;

        // More refreshes find nothing more to say.
        const std::string later = node.call("sim_credit", json::array({z, 0.5})).get<std::string>();
        node.call("sim_mine", json::array({1}));
        ASSERT_TRUE(sim.pumpUntil([&] { return hasTxid(sim.app, later); }, 90));
        sim.pumpUntil([] { return false; }, 3);

        std::vector<std::filesystem::path> kept;
        for (const auto& e : std::filesystem::directory_iterator(cacheFile.parent_path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("transaction_history.sqlite.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                kept.push_back(e.path());
        }
        ASSERT_EQ(kept.size(), 1u);
        if (k.line.find("ignores") == std::string::npos) {
            EXPECT_EQ(test::readFile(kept[0]), k.bytes) << "kept as it was";
        } else {
            // Opened and written to before it showed what it does: its
            // journal setting changed, its triggers are there.
            EXPECT_NE(test::readFile(kept[0]).find("CREATE TRIGGER snapshots_v2"), std::string::npos);
        }
        const auto lines = log.lines();
        const auto countWith = [&](const std::string& part) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(part) != l.npos; });
        };
        EXPECT_EQ(countWith(k.line), 1);
        EXPECT_EQ(countWith("Transaction history cache was damaged") + countWith("Transaction history cache is of"), 1)
            << "one line";
        EXPECT_EQ(countWith("Transaction history cache SQL error"), 0);
        EXPECT_EQ(test::toastCount(ui::NotificationType::Warning, k.notice), 1);
        EXPECT_EQ(test::toastCount(ui::NotificationType::Warning, k.notice == newer ? damaged : newer), 0);

        // The fresh file holds what the node gave: a new App reads it back,
        // the later payment too.
        sim.app.transactionHistoryCache.close();
        TransactionHistoryCache reread(cacheFile.string());
        const std::string identity = sim.app.collectWalletAddresses();
        ASSERT_TRUE(reread.unlock(identity, history_cache_rules::unencryptedWalletPassphrase(
                                               TransactionHistoryCache::walletHash(identity))));
        const TransactionHistorySnapshot snapshot = reread.load(identity, 0, "");
        ASSERT_TRUE(snapshot.loaded);
        EXPECT_TRUE(std::any_of(snapshot.transactions.begin(), snapshot.transactions.end(),
                                [&](const TransactionInfo& t) { return t.txid == paid && t.memo == "after the damage"; }));
        EXPECT_TRUE(std::any_of(snapshot.transactions.begin(), snapshot.transactions.end(),
                                [&](const TransactionInfo& t) { return t.txid == later; }));
    }
}

}  // namespace
}  // namespace quorvex
