// The one switch that points every outside address at the local stand-in.
#include "util/exchange_data.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::util;

namespace {

// Restores "no stand-in" after a test that set one.
struct NoSimWebAfter {
    // Runs on every exit from the test, including an early return from a failed ASSERT, so no base
    // is left to redirect later tests.
    ~NoSimWebAfter() { setSimWebBaseForTesting(""); }
};

}  // namespace

TEST(SimWebBase, AcceptsOnlyLoopbackHttpWithAPort) {
    struct Case {
        const char* value;
        const char* base;
    };
    // Only http with a loopback host (127.x.x.x, localhost, [::1]) and a port from 1 to 65535 is
    // accepted. Surrounding whitespace and one trailing slash are trimmed, and the scheme is
    // lowercased. Anything else gives "": a path, userinfo, https, no port, or a host that only
    // begins with 127.0.0.1.
    const Case cases[] = {
        {"http://127.0.0.1:18090", "http://127.0.0.1:18090"},
        {" http://127.0.0.1:18090/ \n", "http://127.0.0.1:18090"},
        {"HTTP://localhost:1", "http://localhost:1"},
        {"http://[::1]:65535", "http://[::1]:65535"},
        {"http://127.8.9.10:80", "http://127.8.9.10:80"},
        {"http://127.0.0.1", ""},
        {"http://127.0.0.1:0", ""},
        {"http://127.0.0.1:65536", ""},
        {"http://127.0.0.1:80x", ""},
        {"http://127.0.0.1:80/prefix", ""},
        {"https://127.0.0.1:18090", ""},
        {"http://10.0.0.1:18090", ""},
        {"http://example.com:18090", ""},
        {"http://127.0.0.1.example.com:80", ""},
        {"http://user@127.0.0.1:80", ""},
        {"127.0.0.1:18090", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseSimWebBase(c.value), c.base);
    }
}

TEST(OutsideUrl, RewritesHttpsAddressesWhileAStandInIsSet) {
    NoSimWebAfter restore;
    struct Case {
        const char* url;
        const char* real;
        const char* standIn;
    };
    const Case cases[] = {
        {"https://api.coingecko.com/api/v3/ping?x=1", "https://api.coingecko.com/api/v3/ping?x=1",
         "http://127.0.0.1:18090/api.coingecko.com/api/v3/ping?x=1"},
        {"HTTPS://Host.example/a", "HTTPS://Host.example/a", "http://127.0.0.1:18090/Host.example/a"},
        {"https://bare.example", "https://bare.example", "http://127.0.0.1:18090/bare.example"},
        {"http://user-server.example:9067/x", "http://user-server.example:9067/x", "http://user-server.example:9067/x"},
        {"ftp://files.example/x", "ftp://files.example/x", "ftp://files.example/x"},
        {"", "", ""},
    };
    setSimWebBaseForTesting("");
    // With no base set, every URL passes through unchanged.
    for (const auto& c : cases) EXPECT_EQ(outsideUrl(c.url), c.real) << c.url;
    setSimWebBaseForTesting("http://127.0.0.1:18090/");
    EXPECT_EQ(simWebBase(), "http://127.0.0.1:18090");
    // With a base set, each https URL, whatever the case of its scheme, becomes the base, a slash,
    // then host and path. http, other schemes and empty input stay as they were.
    for (const auto& c : cases) EXPECT_EQ(outsideUrl(c.url), c.standIn) << c.url;
    // The two-argument form joins host and path onto the base in the same way.
    EXPECT_EQ(outsideUrl("api.coingecko.com", "/api/v3/ping"), "http://127.0.0.1:18090/api.coingecko.com/api/v3/ping");

    // Candle requests follow the switch too.
    EXPECT_EQ(buildCandleUrl("ourbit", "QRVX", "USDT", false, 1),
              "http://127.0.0.1:18090/api.ourbit.quorvex.example/api/v3/klines?symbol=QRVXUSDT&interval=5m&limit=576");
    // A non-loopback base is refused, so simWebBase is empty and addresses go out unchanged.
    setSimWebBaseForTesting("http://192.168.1.5:18090");
    EXPECT_EQ(simWebBase(), "");
    EXPECT_EQ(outsideUrl(std::string(hosts::kMarketPriceBase) + "/ping"), "https://api.coingecko.com/api/v3/ping");
}
