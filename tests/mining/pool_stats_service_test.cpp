// The pool statistics service against quorvex-sim-web: what a pass stores
// for each answer the pool server may give, one pass at a time, and a quick
// end while an answer stalls.
#include "sim_web_harness.h"

#include "util/known_hosts.h"
#include "mining/known_pools.h"
#include "util/outside_url.h"
#include "mining/pool_stats.h"

#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::util {
namespace {

using test::simweb::json;
using test::simweb::SimWeb;

const std::string kPoolHost(hosts::kPoolHost);
const std::string kStatsPath = "/api/stats";
const std::string kStatsRoute = "/" + kPoolHost + kStatsPath;
constexpr double kSimPoolHashrate = 3250000.0;  // the stand-in's figure
constexpr const char* kNoWeb = "http://127.0.0.1:9";

std::string coinKeyed(const std::string& hashrate, const std::string& fee) {
    return R"({"pools":{"quorvex":{"hashrate":)" + hashrate + R"(,"poolFee":)" + fee + "}}}";
}

// A valid answer padded with blanks to exactly size bytes.
std::string paddedAnswer(std::size_t size) {
    std::string body = coinKeyed("5", "1");
    body.append(size - body.size(), ' ');
    return body;
}

class PoolStatsOnSimWeb : public ::testing::Test {
protected:
    PoolStatsOnSimWeb() { setSimWebBaseForTesting(web.base()); }
    ~PoolStatsOnSimWeb() override { setSimWebBaseForTesting(kNoWeb); }

    // Waits for the running pass to end.
    static void settle(PoolStatsService& service) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (service.loading && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(service.loading) << "the pass ends";
    }

    // One pass over pools on a fresh service; its snapshot.
    PoolStatsSnapshot pass(const std::vector<KnownPool>& pools) {
        PoolStatsService service;
        service.refresh(pools);
        settle(service);
        return service.snapshot();
    }

    std::size_t statsRequests() { return web.requestsFor(kPoolHost, kStatsPath).size(); }

    SimWeb web;
};

TEST_F(PoolStatsOnSimWeb, TheBuiltInPoolsDefaultAnswer) {
    PoolStatsService service;
    const PoolStatsSnapshot before = service.snapshot();
    EXPECT_FALSE(before.hasData);
    EXPECT_TRUE(before.stats.empty());

    service.refresh(knownPools());
    settle(service);
    const PoolStatsSnapshot snap = service.snapshot();
    EXPECT_TRUE(snap.hasData);
    ASSERT_EQ(snap.stats.size(), 1u);
    const std::string id = knownPools().front().id;
    ASSERT_EQ(snap.stats.count(id), 1u);
    EXPECT_EQ(snap.stats.at(id), (PoolStats{id, kSimPoolHashrate, true, 1.0}));

    const auto asked = web.requestsFor(kPoolHost, kStatsPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].value("method", ""), "GET");
    EXPECT_EQ(asked[0].value("user_agent", ""), "Mozilla/5.0 (compatible; Corvalune)");
}

TEST_F(PoolStatsOnSimWeb, AnswersThatGiveNothingLeaveThePoolUnknown) {
    struct Case {
        const char* what;
        json steer;
    };
    const std::vector<Case> cases = {
        {"404 with a valid body", {{"status", 404}, {"body", coinKeyed("5", "1")}}},
        {"500 with a valid body", {{"status", 500}, {"body", coinKeyed("5", "1")}}},
        {"one byte over the cap", {{"body", paddedAnswer(kPoolStatsMaxBytes + 1)}}},
        {"not JSON", {{"body", "<html>maintenance</html>"}}},
        {"the other format", {{"body", R"({"pools":[{"id":"a","poolStats":{"poolHashrate":5}}]})"}}},
        {"empty 200", {{"status", 200}, {"body", ""}}},
    };
    const std::string id = knownPools().front().id;
    for (const Case& c : cases) {
        web.route(kStatsRoute, c.steer);
        const PoolStatsSnapshot snap = pass(knownPools());
        EXPECT_TRUE(snap.hasData) << c.what;
        ASSERT_EQ(snap.stats.count(id), 1u) << c.what;
        EXPECT_EQ(snap.stats.at(id), (PoolStats{id, 0.0, false, -1.0})) << c.what;
    }
    EXPECT_EQ(statsRequests(), cases.size()) << "each pass asked once";

    // Exactly at the cap the answer is read.
    web.route(kStatsRoute, {{"body", paddedAnswer(kPoolStatsMaxBytes)}});
    EXPECT_EQ(pass(knownPools()).stats.at(id), (PoolStats{id, 5.0, true, 1.0}));

    // Nobody listening.
    setSimWebBaseForTesting(kNoWeb);
    EXPECT_EQ(pass(knownPools()).stats.at(id), (PoolStats{id, 0.0, false, -1.0}));
}

TEST_F(PoolStatsOnSimWeb, FeesOutsideZeroToHundredAreDropped) {
    struct Case {
        const char* fee;
        double kept;
    };
    const std::vector<Case> cases = {{"100", 100.0}, {"0", 0.0}, {"100.5", -1.0}, {"-0.1", -1.0}, {"\"1\"", -1.0}};
    const std::string id = knownPools().front().id;
    for (const Case& c : cases) {
        web.route(kStatsRoute, {{"body", coinKeyed("777", c.fee)}});
        EXPECT_EQ(pass(knownPools()).stats.at(id), (PoolStats{id, 777.0, true, c.kept})) << "fee " << c.fee;
    }
}

TEST_F(PoolStatsOnSimWeb, SeveralPoolsInOnePass) {
    KnownPool arrayPool;
    arrayPool.id = "array";
    arrayPool.statsUrl = "https://" + kPoolHost + "/api/pools";
    arrayPool.statsFormat = 1;
    arrayPool.statsPoolId = "b";
    web.route("/" + kPoolHost + "/api/pools",
              {{"body", R"({"pools":[{"id":"a","poolStats":{"poolHashrate":1}},)"
                        R"({"id":"b","poolStats":{"poolHashrate":2},"poolFeePercent":0.5}]})"}});
    KnownPool later = knownPools().front();  // same id, later in the list: replaces the first record
    later.statsUrl = "https://" + kPoolHost + "/api/none";
    const KnownPool user = knownPoolFromUrl("rig.example:3333");  // no statistics address

    const PoolStatsSnapshot snap = pass({knownPools().front(), arrayPool, user, later});
    const std::string id = knownPools().front().id;
    ASSERT_EQ(snap.stats.size(), 3u);
    EXPECT_EQ(snap.stats.at("array"), (PoolStats{"array", 2.0, true, 0.5}));
    EXPECT_EQ(snap.stats.at(user.id), (PoolStats{user.id, 0.0, false, -1.0}));
    EXPECT_EQ(snap.stats.at(id), (PoolStats{id, 0.0, false, -1.0})) << "the later entry's 404 wins";
    EXPECT_EQ(web.requests().size(), 3u) << "the user pool is not asked";
}

// The running miner's reading of its pool joins the pass's results: the
// fee read before stays, a bad figure is not taken, the next pass replaces it.
TEST_F(PoolStatsOnSimWeb, TheMinersReadingJoinsThePassUntilTheNext) {
    web.route("/" + kPoolHost + "/api/pools",
              {{"body", R"({"pools":[{"id":"b","poolStats":{"poolHashrate":2},"poolFeePercent":0.5}]})"}});
    KnownPool arrayPool;
    arrayPool.id = "array";
    arrayPool.statsUrl = "https://" + kPoolHost + "/api/pools";
    arrayPool.statsFormat = 1;
    arrayPool.statsPoolId = "b";
    PoolStatsService service;
    service.recordHashrate("array", 7.0);
    EXPECT_EQ(service.snapshot().stats.at("array"), (PoolStats{"array", 7.0, true, -1.0}));
    EXPECT_FALSE(service.snapshot().hasData) << "a reading is not a pass";

    service.refresh({arrayPool});
    settle(service);
    ASSERT_TRUE(service.snapshot().hasData);
    service.recordHashrate("array", 3.25e6);
    for (const double bad : {-1.0, std::nan(""), HUGE_VAL}) service.recordHashrate("array", bad);
    service.recordHashrate("", 5.0);
    const PoolStatsSnapshot snap = service.snapshot();
    EXPECT_EQ(snap.stats.size(), 1u);
    EXPECT_EQ(snap.stats.at("array"), (PoolStats{"array", 3.25e6, true, 0.5})) << "the fee read before stays";

    service.refresh({arrayPool});
    settle(service);
    EXPECT_EQ(service.snapshot().stats.at("array"), (PoolStats{"array", 2.0, true, 0.5})) << "the pass's own figure";
}

TEST_F(PoolStatsOnSimWeb, TwoRefreshesStartOnePass) {
    const std::string id = knownPools().front().id;
    PoolStatsService service;
    web.route(kStatsRoute, {{"delay_ms", 400}, {"count", 1}});
    service.refresh(knownPools());
    EXPECT_TRUE(service.loading);
    service.refresh(knownPools());
    settle(service);
    EXPECT_EQ(statsRequests(), 1u);
    EXPECT_EQ(service.snapshot().stats.at(id).hashrate, kSimPoolHashrate);

    // A later pass: the old results stay readable while it runs, then are replaced.
    web.route(kStatsRoute, {{"delay_ms", 400}, {"count", 1}, {"body", coinKeyed("12", "2")}});
    service.refresh(knownPools());
    ASSERT_TRUE(service.loading);
    const PoolStatsSnapshot during = service.snapshot();
    EXPECT_TRUE(during.hasData);
    EXPECT_EQ(during.stats.at(id).hashrate, kSimPoolHashrate);
    settle(service);
    const PoolStatsSnapshot after = service.snapshot();
    EXPECT_TRUE(after.hasData);
    EXPECT_EQ(after.stats.at(id), (PoolStats{id, 12.0, true, 2.0}));
    EXPECT_EQ(statsRequests(), 2u);
}

TEST_F(PoolStatsOnSimWeb, DestroyingDuringAStalledAnswerDoesNotWait) {
    web.route(kStatsRoute, {{"delay_ms", 60000}});
    auto service = std::make_unique<PoolStatsService>();
    service->refresh(knownPools());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the request is out
    ASSERT_TRUE(service->loading);
    const auto start = std::chrono::steady_clock::now();
    service.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    // The transfer's own limit is 8 s: ending well before it means the stop aborted it.
    EXPECT_LT(took, std::chrono::seconds(4));
}

TEST_F(PoolStatsOnSimWeb, DerivedRequestsNeverConnectToAPrivateAddress) {
    // Not rewritten to the stand-in: the check sees where the request goes.
    const std::string direct = web.url(kPoolHost, kStatsPath);
    PoolStatsFetch checked;
    checked.refusePrivatePeers = true;
    EXPECT_EQ(fetchPoolStatsBody(direct, checked), "") << "127.0.0.1 is refused before the request";
    EXPECT_EQ(statsRequests(), 0u);

    PoolStatsFetch plain;
    EXPECT_NE(fetchPoolStatsBody(direct, plain), "");
    EXPECT_EQ(statsRequests(), 1u);

    // Through the stand-in switch (tests only) the derived request is made.
    EXPECT_NE(fetchPoolStatsBody("https://" + kPoolHost + kStatsPath, checked), "");
    EXPECT_EQ(statsRequests(), 2u);
}

TEST_F(PoolStatsOnSimWeb, FetchOptionsOfTheMinerManager) {
    web.route(kStatsRoute, {{"status", 503}, {"body", coinKeyed("9", "1")}});
    PoolStatsFetch how;
    EXPECT_EQ(fetchPoolStatsBody("https://" + kPoolHost + kStatsPath, how), "") << "only a 2xx answer counts";
    how.anyStatus = true;
    how.acceptJson = false;
    EXPECT_EQ(fetchPoolStatsBody("https://" + kPoolHost + kStatsPath, how), coinKeyed("9", "1"));
}

}  // namespace
}  // namespace quorvex::util
