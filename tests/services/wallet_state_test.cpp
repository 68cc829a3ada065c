// The wallet picture's apply rules: chain and sync, balances, node and
// encryption readings, capped sample lists, price errors, and the reset that
// keeps market data.
#include "services/wallet_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

// Marks only the chain part valid and leaves balancesValid at its default, so applying the result
// exercises the chain and sync rules alone. longestchain may be nullopt to test what happens to
// the stored value.
CoreRefreshResult chainResult(int blocks, int headers, std::optional<int> longestchain) {
    CoreRefreshResult r;
    r.chainValid = true;
    r.blocks = blocks;
    r.headers = headers;
    r.longestchain = longestchain;
    return r;
}

// A non-zero longestchain is taken and reported, and it is raised to blocks when lower (998
// becomes 1000). A longestchain of 0 or none keeps the stored value and clears the flag. Syncing
// means more than 2 blocks behind: 1003 against 1000 syncs, 1002 does not. While the chain stays 0
// the gap is measured against headers instead, so headers 1005 syncs. Once a stored 900 is raised
// to 1000, headers 1200 no longer make it sync.
TEST(Apply, ChainAndSyncRules) {
    struct Case {
        const char* name;
        int storedLongestChain;
        CoreRefreshResult result;
        int longestChain;
        bool reported;
        bool syncing;
    };
    const Case cases[] = {
        {"headers 5 ahead, no longestchain anywhere", 0, chainResult(1000, 1005, std::nullopt), 0, false, true},
        {"headers 2 ahead counts as synced", 0, chainResult(1000, 1002, std::nullopt), 0, false, false},
        {"longestchain below blocks is raised", 0, chainResult(1000, 1000, 998), 1000, true, false},
        {"3 blocks behind the network", 0, chainResult(1000, 1000, 1003), 1003, true, true},
        {"2 blocks behind the network", 0, chainResult(1000, 1000, 1002), 1002, true, false},
        {"longestchain 0 keeps the stored value", 1010, chainResult(1000, 1000, 0), 1010, false, true},
        {"no longestchain keeps the stored value", 1001, chainResult(1000, 1000, std::nullopt), 1001, false, false},
        {"stored value below the new tip is raised", 900, chainResult(1000, 1200, std::nullopt), 1000, false, false},
    };
    for (const Case& c : cases) {
        WalletState s;
        // Every case starts with the flag set, so an expected false shows that applyCoreRefresh
        // cleared it.
        s.longestChain = c.storedLongestChain;
        s.longestChainReported = true;
        s.applyCoreRefresh(c.result, 50);
        // blocks and headers are optionals in the result; every case sets both through
        // chainResult, so the dereference always has a value.
        EXPECT_EQ(s.blocks, *c.result.blocks) << c.name;
        EXPECT_EQ(s.headers, *c.result.headers) << c.name;
        EXPECT_EQ(s.longestChain, c.longestChain) << c.name;
        EXPECT_EQ(s.longestChainReported, c.reported) << c.name;
        EXPECT_EQ(s.syncing, c.syncing) << c.name;
        // Only a balance result stamps the core refresh time.
        EXPECT_EQ(s.lastCoreRefresh, 0) << c.name;
    }
}

// Within the chain part, bestblockhash and verificationprogress change the picture only when
// present, while notarized is taken from the result. The first apply carries neither of the first
// two, so the old hash and 0.5 survive while notarized goes from 7 to 9.
TEST(Apply, ChainPartStoresOnlyPresentFiguresAndNotarizedLast) {
    WalletState s;
    s.bestBlockHash = "old";
    s.verificationProgress = 0.5;
    s.notarized = 7;
    CoreRefreshResult r = chainResult(10, 10, std::nullopt);
    r.notarized = 9;
    s.applyCoreRefresh(r, 1);
    EXPECT_EQ(s.bestBlockHash, "old");
    EXPECT_DOUBLE_EQ(s.verificationProgress, 0.5);
    EXPECT_EQ(s.notarized, 9);

    r.bestblockhash = "abc";
    r.verificationprogress = 0.99;
    s.applyCoreRefresh(r, 1);
    EXPECT_EQ(s.bestBlockHash, "abc");
    EXPECT_DOUBLE_EQ(s.verificationProgress, 0.99);

    // Without the chain part nothing of the chain moves.
    CoreRefreshResult none;
    // blocks 99 is given but chainValid stays unset, so s.blocks keeps the 10 from the first
    // apply.
    none.blocks = 99;
    s.applyCoreRefresh(none, 1);
    EXPECT_EQ(s.blocks, 10);
}

// Each present figure replaces its member. An absent confirmed figure falls back to its matching
// balance after the update. Unconfirmed is total minus confirmed total, floored at 0: 3.0 minus
// 2.5 gives 0.5, and 5.0 minus 5.5 gives 0, not -0.5. In the last case total keeps 15 and
// confirmed total is 10, giving 5.0, and confirmed shielded falls back to the kept 7.
TEST(Apply, BalanceRules) {
    struct Figures {
        std::optional<double> shielded, transparent, total, confirmedShielded, confirmedTransparent, confirmedTotal;
    };
    struct Case {
        const char* name;
        Figures in;
        double shielded, transparent, total, confirmedShielded, confirmedTransparent, confirmedTotal, unconfirmed;
    };
    // The picture starts with 7 / 8 / 15 in the three unconfirmed balances.
    const Case cases[] = {
        {"all figures", {1.0, 2.0, 3.0, 0.5, 2.0, 2.5}, 1.0, 2.0, 3.0, 0.5, 2.0, 2.5, 0.5},
        {"no confirmed figures: confirmed equal the totals", {1.0, 2.0, 3.0, {}, {}, {}}, 1.0, 2.0, 3.0, 1.0, 2.0, 3.0, 0.0},
        {"confirmed above total is never negative", {1.0, 4.0, 5.0, 1.0, 4.5, 5.5}, 1.0, 4.0, 5.0, 1.0, 4.5, 5.5, 0.0},
        {"absent figures keep their values", {{}, 2.0, {}, {}, {}, 10.0}, 7.0, 2.0, 15.0, 7.0, 2.0, 10.0, 5.0},
    };
    for (const Case& c : cases) {
        WalletState s;
        s.shieldedBalance = 7.0;
        s.transparentBalance = 8.0;
        s.totalBalance = 15.0;
        CoreRefreshResult r;
        r.balancesValid = true;
        r.shielded = c.in.shielded;
        r.transparent = c.in.transparent;
        r.total = c.in.total;
        r.confirmedShielded = c.in.confirmedShielded;
        r.confirmedTransparent = c.in.confirmedTransparent;
        r.confirmedTotal = c.in.confirmedTotal;
        // balancesValid is set, so this apply also stamps lastCoreRefresh with 1234.
        s.applyCoreRefresh(r, 1234);
        EXPECT_DOUBLE_EQ(s.shieldedBalance, c.shielded) << c.name;
        EXPECT_DOUBLE_EQ(s.transparentBalance, c.transparent) << c.name;
        EXPECT_DOUBLE_EQ(s.totalBalance, c.total) << c.name;
        EXPECT_DOUBLE_EQ(s.confirmedShielded, c.confirmedShielded) << c.name;
        EXPECT_DOUBLE_EQ(s.confirmedTransparent, c.confirmedTransparent) << c.name;
        EXPECT_DOUBLE_EQ(s.confirmedTotal, c.confirmedTotal) << c.name;
        EXPECT_DOUBLE_EQ(s.unconfirmedBalance, c.unconfirmed) << c.name;
        // pendingBalance() reads the same member as unconfirmedBalance, as the Aliases test also
        // shows.
        EXPECT_DOUBLE_EQ(s.pendingBalance(), c.unconfirmed) << c.name;
        EXPECT_EQ(s.lastCoreRefresh, 1234) << c.name;
    }

    // A result without its balance part leaves every balance and the time.
    WalletState s;
    s.totalBalance = 3.0;
    CoreRefreshResult r;
    // total is present but balancesValid stays at its default, so the 9.0 is dropped and no time
    // is stamped.
    r.total = 9.0;
    s.applyCoreRefresh(r, 99);
    EXPECT_DOUBLE_EQ(s.totalBalance, 3.0);
    EXPECT_EQ(s.lastCoreRefresh, 0);
}

// NodeInfo's brace order, read from the every-figure row, is: a flag that the reading was an
// object, version, protocol version, port, longestchain, notarized, blocks. A non-object reading
// changes nothing, and a longestchain of 0 is ignored. A longestchain below the reported blocks is
// raised to them (600 becomes 650), and blocks alone above the stored 500 raise it too (510).
TEST(Apply, NodeInfoRules) {
    struct Case {
        const char* name;
        NodeInfo info;
        int version, protocolVersion, p2pPort, longestChain, notarized, blocks;
    };
    // The picture starts at version 1, protocol 2, port 3, longest chain 500,
    // notarized 4, blocks 400.
    const Case cases[] = {
        {"not an object: nothing changes", {false, 9, 9, 9, 900, 9, 9}, 1, 2, 3, 500, 4, 400},
        {"every figure", {true, 10, 20, 30, 800, 40, 700}, 10, 20, 30, 800, 40, 700},
        {"longestchain 0 is ignored", {true, {}, {}, {}, 0, {}, {}}, 1, 2, 3, 500, 4, 400},
        {"longestchain below blocks is raised", {true, {}, {}, {}, 600, {}, 650}, 1, 2, 3, 650, 4, 650},
        {"only blocks, above the stored chain", {true, {}, {}, {}, {}, {}, 510}, 1, 2, 3, 510, 4, 510},
    };
    for (const Case& c : cases) {
        WalletState s;
        s.version = 1;
        s.protocolVersion = 2;
        s.p2pPort = 3;
        s.longestChain = 500;
        s.notarized = 4;
        s.blocks = 400;
        s.applyNodeInfo(c.info);
        EXPECT_EQ(s.version, c.version) << c.name;
        EXPECT_EQ(s.protocolVersion, c.protocolVersion) << c.name;
        EXPECT_EQ(s.p2pPort, c.p2pPort) << c.name;
        EXPECT_EQ(s.longestChain, c.longestChain) << c.name;
        EXPECT_EQ(s.notarized, c.notarized) << c.name;
        EXPECT_EQ(s.blocks, c.blocks) << c.name;
    }
}

// EncryptionInfo's brace order, read from the rows, is: reading present, unlocked_until present,
// its value. Without unlocked_until the wallet counts as not encrypted. With it, a value of 0
// means locked and any other value is kept as the unlock time. A missing reading keeps the start
// values, including unlockedUntil 77, and leaves the state unknown.
TEST(Apply, EncryptionReadings) {
    struct Case {
        const char* name;
        EncryptionInfo info;
        bool encrypted, locked;
        std::int64_t unlockedUntil;
        bool known;
    };
    // The picture starts encrypted and unlocked until 77, state unknown.
    const Case cases[] = {
        {"no reading: nothing changes", {false, true, 0}, true, false, 77, false},
        {"encrypted and locked", {true, true, 0}, true, true, 0, true},
        {"encrypted and unlocked", {true, true, 1700000000}, true, false, 1700000000, true},
        {"no unlocked_until: not encrypted", {true, false, 0}, false, false, 0, true},
    };
    for (const Case& c : cases) {
        WalletState s;
        s.encrypted = true;
        s.unlockedUntil = 77;
        s.applyEncryptionInfo(c.info);
        EXPECT_EQ(s.encrypted, c.encrypted) << c.name;
        EXPECT_EQ(s.locked, c.locked) << c.name;
        EXPECT_EQ(s.unlockedUntil, c.unlockedUntil) << c.name;
        EXPECT_EQ(s.encryptionStateKnown, c.known) << c.name;
    }
}

// The longestchain of 1200 stays as given because it is above the reported blocks of 1000.
TEST(Apply, ConnectionInitAppliesNodeThenEncryption) {
    WalletState s;
    ConnectionInitResult r;
    r.nodeInfo = {true, 2000000, 170011, 21770, 1200, 1190, 1000};
    r.encryption = {true, true, 0};
    s.applyConnectionInit(r);
    EXPECT_EQ(s.version, 2000000);
    EXPECT_EQ(s.longestChain, 1200);
    EXPECT_EQ(s.blocks, 1000);
    EXPECT_TRUE(s.encrypted);
    EXPECT_TRUE(s.locked);
    EXPECT_TRUE(s.encryptionStateKnown);
}

// 301 samples through a 300-entry cap drop only the oldest, so the front is sample 2 and the back
// is sample 301. hasMiningInfo stays unset here, yet each localHashrate is still recorded.
TEST(Apply, HashRateHistoryKeepsTheNewest300) {
    WalletState s;
    for (int i = 1; i <= 301; ++i) {
        MiningInfoResult r;
        r.localHashrate = i;
        s.applyMiningInfo(r, 5);
    }
    ASSERT_EQ(s.hashrateHistory.size(), 300u);
    EXPECT_DOUBLE_EQ(s.hashrateHistory.front(), 2.0);
    EXPECT_DOUBLE_EQ(s.hashrateHistory.back(), 301.0);
    EXPECT_DOUBLE_EQ(s.localHashrate, 301.0);
}

// Only a result with hasMiningInfo changes the mining figures and stamps lastMiningRefresh, while
// nodeMemoryMB is taken from every result. The first result gives no localHashrate, and the
// history stays empty.
TEST(Apply, MiningFiguresCountOnlyWithTheirPart) {
    WalletState s;
    s.difficulty = 3.0;
    MiningInfoResult neither;
    neither.nodeMemoryMB = 812.5;
    neither.difficulty = 99.0;  // ignored without hasMiningInfo
    s.applyMiningInfo(neither, 100);
    EXPECT_DOUBLE_EQ(s.nodeMemoryMB, 812.5);
    EXPECT_DOUBLE_EQ(s.difficulty, 3.0);
    EXPECT_EQ(s.lastMiningRefresh, 0);
    EXPECT_TRUE(s.hashrateHistory.empty());

    MiningInfoResult full;
    full.hasMiningInfo = true;
    full.generate = true;
    full.genproclimit = 4;
    full.blocks = 321;
    full.difficulty = 1.5;
    full.networkhashps = 2500.0;
    full.chain = "main";
    s.applyMiningInfo(full, 200);
    EXPECT_TRUE(s.generate);
    EXPECT_EQ(s.genProcLimit, 4);
    EXPECT_EQ(s.miningBlocks, 321);
    EXPECT_DOUBLE_EQ(s.difficulty, 1.5);
    EXPECT_DOUBLE_EQ(s.networkHashrate, 2500.0);
    EXPECT_EQ(s.chain, "main");
    EXPECT_EQ(s.lastMiningRefresh, 200);
    // The memory figure is taken every time, 0 included.
    EXPECT_DOUBLE_EQ(s.nodeMemoryMB, 0.0);
}

TEST(Apply, PriceHistoryKeepsTheNewest24AndOtherMarketFieldsStay) {
    WalletState s;
    s.market.chartLoaded = true;
    s.market.chartDay = {{1, 0.5}};
    s.setPriceLoading();
    for (int i = 1; i <= 25; ++i) {
        MarketInfo price;
        price.usd = i;
        price.btc = 0.001 * i;
        price.change24h = -2.5;
        price.volume24h = 1000.0;
        price.marketCap = 5e6;
        price.lastUpdated = "2024-05-01 10:00:00";
        price.chartLoaded = false;  // only the six price fields are taken
        s.applyPrice(price, 1000 + i);
    }
    ASSERT_EQ(s.market.priceHistory.size(), 24u);
    EXPECT_DOUBLE_EQ(s.market.priceHistory.front(), 2.0);
    EXPECT_DOUBLE_EQ(s.market.usd, 25.0);
    EXPECT_DOUBLE_EQ(s.market.btc, 0.025);
    EXPECT_EQ(s.market.lastUpdated, "2024-05-01 10:00:00");
    EXPECT_EQ(s.market.priceUpdatedAt, 1025);
    EXPECT_FALSE(s.market.priceLoading);
    EXPECT_TRUE(s.market.chartLoaded);
    EXPECT_EQ(s.market.chartDay.size(), 1u);
}

// An empty message is shown as the fixed text "Price fetch failed". A later setPriceLoading clears
// the shown error but keeps priceFailedAt, and only an applied price clears that.
TEST(Apply, PriceErrorAndLoading) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {{"", "Price fetch failed"}, {"HTTP 429", "HTTP 429"}};
    for (const Case& c : cases) {
        WalletState s;
        s.setPriceLoading();
        s.setPriceError(c.message, "2024-05-01 10:05:00");
        EXPECT_FALSE(s.market.priceLoading) << c.message;
        EXPECT_EQ(s.market.priceError, c.shown) << c.message;
        s.setPriceLoading();
        EXPECT_TRUE(s.market.priceLoading);
        EXPECT_TRUE(s.market.priceError.empty());
        EXPECT_EQ(s.market.priceFailedAt, "2024-05-01 10:05:00") << "the failure is told until a price comes";
        MarketInfo price;
        price.usd = 1.0;
        price.lastUpdated = "2024-05-01 10:10:00";
        s.applyPrice(price, 1);
        EXPECT_EQ(s.market.priceFailedAt, "");
    }
}

// The two lists are kept, and addresses is built as the shielded entries in their order followed
// by the transparent ones.
TEST(Apply, AddressListsAreShieldedThenTransparent) {
    WalletState s;
    AddressRefreshResult r;
    AddressInfo z1("zs1a"), z2("zs1b"), t1("R1");
    z1.type = z2.type = "shielded";
    z2.spendable = false;
    r.zAddresses = {z1, z2};
    r.tAddresses = {t1};
    s.applyAddressRefresh(std::move(r));
    ASSERT_EQ(s.addresses.size(), 3u);
    EXPECT_EQ(s.addresses[0], z1);
    EXPECT_EQ(s.addresses[1], z2);
    EXPECT_EQ(s.addresses[2], t1);
    EXPECT_EQ(s.zAddresses.size(), 2u);
    EXPECT_EQ(s.tAddresses.size(), 1u);
    // t1 was built from its address alone, so these lines check AddressInfo's defaults: type
    // transparent and spendable.
    EXPECT_EQ(t1.type, "transparent");
    EXPECT_TRUE(t1.spendable);
}

// The result's lists replace the old ones outright: one peer replaces three, and the result's
// empty ban list empties bannedPeers. The time argument 77 becomes lastPeerRefresh.
TEST(Apply, PeersAndBansAreReplacedEvenByEmptyLists) {
    WalletState s;
    s.peers.resize(3);
    s.bans().push_back({"10.0.0.1/32", 99});
    PeerRefreshResult r;
    r.peers.resize(1);
    r.peers[0].addr = "127.0.0.1:9999";
    s.applyPeers(std::move(r), 77);
    ASSERT_EQ(s.peers.size(), 1u);
    EXPECT_EQ(s.peers[0].addr, "127.0.0.1:9999");
    EXPECT_TRUE(s.bannedPeers.empty());
    EXPECT_EQ(s.lastPeerRefresh, 77);
}

// Every member away from its default.
WalletState populated() {
    WalletState s;
    s.connected = s.warmingUp = s.nodeStarting = true;
    s.warmupStatus = "Loading";
    s.warmupDetail = "detail";
    s.version = 1;
    s.protocolVersion = 2;
    s.p2pPort = 3;
    s.longestChain = 4;
    s.notarized = 5;
    s.blocks = 6;
    s.headers = 7;
    s.verificationProgress = 0.5;
    s.syncing = true;
    s.bestBlockHash = "hash";
    s.rescanning = true;
    s.rescanProgress = 0.4f;
    s.rescanStatus = "rescan";
    s.witnessBuild = true;
    s.witnessPhase = 2;
    s.witnessProgress = 0.3f;
    s.witnessRemaining = 9;
    s.longestChainReported = true;
    s.shieldedBalance = s.transparentBalance = s.totalBalance = s.unconfirmedBalance = 1.0;
    s.confirmedShielded = s.confirmedTransparent = s.confirmedTotal = 1.0;
    s.zAddresses.assign(40, AddressInfo("zs1"));
    s.tAddresses.assign(40, AddressInfo("R1"));
    // Fills addresses from the 40 shielded and then the 40 transparent entries, so the Clear test
    // has list storage to measure.
    s.rebuildAddressList();
    s.transactions.resize(50);
    s.peers.resize(8);
    s.bannedPeers.resize(2);
    s.generate = true;
    s.genProcLimit = 2;
    s.localHashrate = s.networkHashrate = s.difficulty = s.nodeMemoryMB = 1.0;
    s.miningBlocks = 3;
    s.chain = "main";
    s.hashrateHistory.assign(10, 1.0);
    s.nodeOutput.assign(10, "line");
    s.poolMining = s.poolConnected = true;
    s.poolUrl = s.poolAlgorithm = s.minerVersion = "x";
    s.poolHashrate10s = s.poolHashrate60s = s.poolHashrate15m = s.poolTotalHashrate = 1.0;
    s.sharesAccepted = s.sharesRejected = s.poolUptime = s.minerMemoryBytes = 1;
    s.poolDifficulty = 1;
    s.minerThreads = 1;
    s.poolHashrateHistory.assign(10, 1.0);
    s.minerOutput.assign(10, "line");
    s.market.usd = 1.25;
    s.market.priceHistory = {1.0, 1.25};
    s.market.exchanges.push_back({"OurBit", "https://example.invalid", {}});
    s.market.chartLoaded = true;
    s.encrypted = s.locked = s.encryptionStateKnown = true;
    s.unlockedUntil = 5;
    s.lastCoreRefresh = s.lastAddressRefresh = s.lastTransactionUpdate = s.lastPeerRefresh = s.lastMiningRefresh = 9;
    return s;
}

// After clear() the state must equal a default-built one given the old market, checked in one
// comparison through WalletState's operator==.
TEST(Clear, BackToNotConnectedWithMarketDataKept) {
    WalletState s = populated();
    // Taken before clear(), so the kept market and the list capacities can be checked afterwards.
    const MarketInfo market = s.market;
    const std::size_t transactionCapacity = s.transactions.capacity();
    const std::size_t addressCapacity = s.addresses.capacity();

    s.clear();

    WalletState expected;
    expected.market = market;
    EXPECT_TRUE(s == expected) << "a member kept its value through clear()";
    EXPECT_EQ(s.market, market);
    EXPECT_FALSE(s.encryptionStateKnown);
    EXPECT_FLOAT_EQ(s.rescanProgress, 0.0f);
    // The lists keep their storage for the next connection; the output and
    // sample lists give theirs back.
    EXPECT_GE(s.transactions.capacity(), transactionCapacity);
    EXPECT_GE(s.addresses.capacity(), addressCapacity);
    EXPECT_EQ(s.hashrateHistory.capacity(), 0u);
    EXPECT_EQ(s.nodeOutput.capacity(), 0u);
    EXPECT_EQ(s.poolHashrateHistory.capacity(), 0u);
    EXPECT_EQ(s.minerOutput.capacity(), 0u);
}

// The aliases return references into the object, so writing through them changes the named
// members.
TEST(Aliases, ReachTheirMembers) {
    WalletState s;
    s.privateBalance() = 1.0;
    s.publicBalance() = 2.0;
    s.overallBalance() = 3.0;
    s.pendingBalance() = 4.0;
    s.bans().push_back({"1.2.3.4", 5});
    EXPECT_DOUBLE_EQ(s.shieldedBalance, 1.0);
    EXPECT_DOUBLE_EQ(s.transparentBalance, 2.0);
    EXPECT_DOUBLE_EQ(s.totalBalance, 3.0);
    EXPECT_DOUBLE_EQ(s.unconfirmedBalance, 4.0);
    ASSERT_EQ(s.bannedPeers.size(), 1u);

    // A copy's aliases reach the copy.
    WalletState copy = s;
    // Clearing the copy's bans and setting its private balance to 8 leaves the original at one ban
    // and 1.0.
    copy.bans().clear();
    copy.privateBalance() = 8.0;
    EXPECT_EQ(s.bannedPeers.size(), 1u);
    EXPECT_DOUBLE_EQ(s.shieldedBalance, 1.0);
    EXPECT_DOUBLE_EQ(copy.shieldedBalance, 8.0);
}

}  // namespace
}  // namespace quorvex
