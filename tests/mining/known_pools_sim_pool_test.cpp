// With QUORVEX_SIM_POOL naming a local stand-in pool (set for this test
// program), the built-in pool is mined there, everywhere the program
// looks it up, while its statistics stay at the built-in address.
#include "test_support.h"
#include "util/known_hosts.h"
#include "mining/known_pools.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::util {
namespace {

constexpr const char* kSimPool = "127.0.0.1:34330";

TEST(KnownPoolsOnASimPool, TheBuiltInAddressIsTheStandIn) {
    EXPECT_EQ(builtinPoolUrl(), kSimPool);
    const KnownPool& builtin = knownPools().front();
    EXPECT_EQ(builtin.stratumUrl, kSimPool);
    EXPECT_EQ(builtin.name, hosts::kPoolHost);
    EXPECT_EQ(builtin.statsUrl, "https://pool.quorvex.example/api/stats");

    // The miner passes the bare host it is connected to.
    EXPECT_EQ(findKnownPoolByUrl("127.0.0.1"), &builtin);
    EXPECT_EQ(knownPoolAlgorithm(kSimPool, "rx/0"), "rx/velmora");
    const auto endpoint = poolStatsEndpoint("127.0.0.1");
    ASSERT_TRUE(endpoint.has_value()) << "a known pool is asked even on a loopback host";
    EXPECT_EQ(endpoint->url, builtin.statsUrl);
    EXPECT_FALSE(poolStatsEndpoint("127.0.0.2").has_value()) << "other loopback hosts stay refused";

    EXPECT_EQ(mergeKnownPools(kSimPool, {"127.0.0.1"}).size(), 1u);
}

TEST(KnownPoolsOnASimPool, SettingsDefaultToTheStandIn) {
    test::TempDir dir;
    EXPECT_EQ(Settings().pool_url, kSimPool);

    const std::string bare = (dir.path() / "bare.json").string();
    test::writeFile(bare, R"({"pool_url": "pool.quorvex.example"})");
    Settings s;
    ASSERT_TRUE(s.loadFrom(bare));
    EXPECT_EQ(s.pool_url, kSimPool);

    const std::string other = (dir.path() / "other.json").string();
    test::writeFile(other, R"({"pool_url": "pool.other.example:3333"})");
    Settings t;
    ASSERT_TRUE(t.loadFrom(other));
    EXPECT_EQ(t.pool_url, "pool.other.example:3333");
}

}  // namespace
}  // namespace quorvex::util
