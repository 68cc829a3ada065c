// quorvex-sim-web as a program: start-up, routing by host, steering under
// /_sim/, the request log, served files and the market answers.
#include "sim_web_harness.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace quorvex::test;
using namespace quorvex::test::simweb;

namespace {

// Passed as --now so every timestamp below can be computed exactly from it; for example kNow / 300
// * 300 = 1700000100.
constexpr long long kNow = 1700000123;  // a fixed clock for the market answers
// The host is named as the first path segment to reach the simulated price API.
const std::string kGecko = "api.coingecko.com";

}  // namespace

// One instance is started, and its port is then reused to provoke the busy-port exit. The expected
// exit codes are 1 for a port in use, 2 for an out-of-range port or an unknown flag, and 0 for
// --help.
TEST(SimWebProgram, PrintsItsBaseAndRefusesBadArguments) {
    SimWeb web;
    EXPECT_GT(web.port(), 0);
    // base() must be the loopback address with the printed port and no trailing slash, because
    // every test appends paths that start with "/".
    EXPECT_EQ(web.base(), "http://127.0.0.1:" + std::to_string(web.port()));
    EXPECT_EQ(httpRequest("GET", web.base() + "/_sim/health").doc().value("ok", false), true);

    // The first instance still holds the port, so a second one asked for the same port must fail.
    EXPECT_EQ(runSimWebToExit({"--port", std::to_string(web.port())}), 1);  // busy
    // 70000 lies above the 16-bit port range, 0 to 65535.
    EXPECT_EQ(runSimWebToExit({"--port", "70000"}), 2);
    EXPECT_EQ(runSimWebToExit({"--bogus"}), 2);
    EXPECT_EQ(runSimWebToExit({"--help"}), 0);
}

// The first path segment is taken as the host and the rest is split into path and query at "?".
// For example, "/unknown.example/a/b?q=2&r=3" logs host unknown.example, path /a/b and query
// q=2&r=3.
TEST(SimWebRouting, LeadingSegmentNamesTheHostAndEveryRequestIsLogged) {
    SimWeb web;
    struct Case {
        std::string target;
        long status;
        std::string host, path, query;
    };
    // The cases mix known and unknown hosts and paths. An unknown host or path answers 404, and
    // klines with an unknown symbol answers 400, yet all four requests are logged.
    const Case cases[] = {
        {"/api.coingecko.com/api/v3/ping", 200, kGecko, "/api/v3/ping", ""},
        {"/api.coingecko.com/api/v3/nothing?x=1", 404, kGecko, "/api/v3/nothing", "x=1"},
        {"/unknown.example/a/b?q=2&r=3", 404, "unknown.example", "/a/b", "q=2&r=3"},
        {"/api.ourbit.quorvex.example/api/v3/klines?symbol=NOPE&interval=5m", 400, "api.ourbit.quorvex.example",
         "/api/v3/klines", "symbol=NOPE&interval=5m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The User-Agent header is sent so that the log's user_agent field can be checked below.
        EXPECT_EQ(httpRequest("GET", web.base() + c.target, {}, {"User-Agent: sim-web-test/1"}).status, c.status);
    }
    // Steering and log reads are not logged themselves.
    web.route("/x.example/y", {{"status", 204}});
    // The route() call and this read both go through /_sim/, so the log must hold exactly the four
    // cases.
    const json log = web.requests();
    ASSERT_EQ(log.size(), std::size(cases));
    // Log order must match request order, so indexing by i pairs each entry with its case.
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(cases[i].target);
        EXPECT_EQ(log[i]["method"], "GET");
        EXPECT_EQ(log[i]["host"], cases[i].host);
        EXPECT_EQ(log[i]["path"], cases[i].path);
        EXPECT_EQ(log[i]["query"], cases[i].query);
        EXPECT_EQ(log[i]["status"], cases[i].status);
        EXPECT_EQ(log[i]["user_agent"], "sim-web-test/1");
    }
    // After clearing, reading the log back yields an empty array, because the read itself adds no
    // entry.
    web.clearRequests();
    EXPECT_TRUE(web.requests().empty());
}

// Route overrides are counted: with count 2 the steered reply is answered twice, and then the
// host's own answer returns.
TEST(SimWebControl, RoutesAnswerTheirCountThenTheHostAnswersAgain) {
    SimWeb web({"--now", std::to_string(kNow)});
    const std::string path = "/api.coingecko.com/api/v3/ping";
    web.route(path, {{"status", 429}, {"body", "slow down"}, {"content_type", "text/plain"}, {"count", 2}});
    for (int i = 0; i < 2; ++i) {
        HttpReply r = httpRequest("GET", web.base() + path);
        EXPECT_EQ(r.status, 429);
        EXPECT_EQ(r.body, "slow down");
        // Reply headers are keyed in lower case, so the route's content_type arrives as
        // content-type.
        EXPECT_EQ(r.headers["content-type"], "text/plain");
    }
    // The count is spent by now, so the ping answers 200 as usual.
    EXPECT_EQ(httpRequest("GET", web.base() + path).status, 200);

    // A body alone answers 200; a route without status or body passes the host's answer through.
    web.route(path, {{"body", "{}"}});
    // A route with a body but no status serves that body.
    EXPECT_EQ(httpRequest("GET", web.base() + path).body, "{}");
    web.route(path, {{"delay_ms", 10}});
    // A route that only sets a delay still forwards to the host, whose ping body contains
    // "gecko_says".
    EXPECT_NE(httpRequest("GET", web.base() + path).body.find("gecko_says"), std::string::npos);

    // Clearing one path leaves the others steered; clearing all also empties the log.
    web.route("/a.example/one", {{"status", 500}});
    web.route("/a.example/two", {{"status", 501}});
    // Clearing by path removes only that route. /a.example has no answer of its own, so the
    // cleared path falls back to 404.
    web.control("clear", {{"path", "/a.example/one"}});
    EXPECT_EQ(httpRequest("GET", web.base() + "/a.example/one").status, 404);
    EXPECT_EQ(httpRequest("GET", web.base() + "/a.example/two").status, 501);
    // A clear without a path drops every route and empties the log, so afterwards the log holds
    // only the next request.
    web.control("clear");
    EXPECT_EQ(httpRequest("GET", web.base() + "/a.example/two").status, 404);
    EXPECT_EQ(web.requests().size(), 1u);

    // Each of these is rejected with 400: count 0, a body that is not JSON, and an object without
    // a path. An unknown /_sim/ command gets 404.
    EXPECT_EQ(httpRequest("POST", web.base() + "/_sim/route", R"({"path":"/a","count":0})").status, 400);
    EXPECT_EQ(httpRequest("POST", web.base() + "/_sim/route", "not json").status, 400);
    EXPECT_EQ(httpRequest("POST", web.base() + "/_sim/route", "{}").status, 400);
    EXPECT_EQ(httpRequest("POST", web.base() + "/_sim/nothing", "{}").status, 404);
}

// The route delays its answer by 5000 ms while the client gives up after 200 ms, and the test
// expects status 0 for that timed-out request.
TEST(SimWebControl, DelayHoldsTheAnswer) {
    SimWeb web;
    web.route("/slow.example/x", {{"status", 200}, {"body", "late"}, {"delay_ms", 5000}});
    // A client that gives up long before the delay ends gets nothing; a patient one gets the answer.
    EXPECT_EQ(httpRequest("GET", web.base() + "/slow.example/x", {}, {}, 200).status, 0);
    // Routing the same path again replaces the earlier route, so only the 200 ms delay applies
    // now.
    web.route("/slow.example/x", {{"status", 200}, {"body", "late"}, {"delay_ms", 200}});
    EXPECT_EQ(httpRequest("GET", web.base() + "/slow.example/x").body, "late");
}

// serveFile reports the size and digests of the body. The test then checks ranges, HEAD, the
// checksum side files, per-method routes, and the ignore_range, no_length and checksums modes.
TEST(SimWebFiles, RangesHeadChecksumsAndModes) {
    SimWeb web;
    const std::string path = "/files.example/dir/hello.bin";
    json info = web.serveFile(path, "", {{"body", "hello world"}});
    // The reported size is the 11 bytes of the body, and the hex sha256 and md5 digests are the
    // same ones the side files must repeat.
    EXPECT_EQ(info["size"], 11);
    EXPECT_EQ(info["sha256"], "b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9");
    EXPECT_EQ(info["md5"], "5eb63bbbe01eeed093cb22bb8f5acdc3");

    struct Case {
        const char* name;
        std::string method;
        std::vector<std::string> headers;
        long status;
        std::string body;
        std::string contentRange;  // "-": header absent
    };
    const Case cases[] = {
        {"whole", "GET", {}, 200, "hello world", "-"},
        {"open range", "GET", {"Range: bytes=6-"}, 206, "world", "bytes 6-10/11"},
        {"closed range", "GET", {"Range: bytes=0-4"}, 206, "hello", "bytes 0-4/11"},
        {"range past the end", "GET", {"Range: bytes=11-"}, 416, "", "bytes */11"},
        {"head", "HEAD", {}, 200, "", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReply r = httpRequest(c.method, web.base() + path, {}, c.headers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        // A missing header maps to "-", so both absence and content are checked by one
        // expectation.
        EXPECT_EQ(r.headers.count("content-range") ? r.headers["content-range"] : "-", c.contentRange);
    }
    // HEAD still carries the size in content-length even though its body is empty.
    EXPECT_EQ(httpRequest("HEAD", web.base() + path).headers["content-length"], "11");
    // The side file holds one line: the digest, two spaces, the base name and a newline, the
    // sha256sum/md5sum line format.
    EXPECT_EQ(httpRequest("GET", web.base() + path + ".sha256").body,
              "b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9  hello.bin\n");
    EXPECT_EQ(httpRequest("GET", web.base() + path + ".md5").body, "5eb63bbbe01eeed093cb22bb8f5acdc3  hello.bin\n");

    // Steering one method leaves the others alone.
    web.route(path, {{"status", 503}, {"body", "<html>busy</html>"}, {"method", "GET"}});
    EXPECT_EQ(httpRequest("HEAD", web.base() + path).status, 200);
    EXPECT_EQ(httpRequest("GET", web.base() + path).status, 503);
    web.control("clear", {{"path", path}});
    // The file is served again after the clear, so the next checks start from the plain file.
    web.serveFile(path, "", {{"body", "hello world"}});

    // A steered checksum path wins over the computed one.
    web.route(path + ".md5", {{"status", 404}, {"body", "gone"}});
    // A route on the .md5 path overrides the computed checksum answer.
    EXPECT_EQ(httpRequest("GET", web.base() + path + ".md5").status, 404);

    // A server that ignores ranges sends everything with 200.
    web.serveFile(path, "", {{"body", "hello world"}, {"mode", "ignore_range"}});
    HttpReply ignored = httpRequest("GET", web.base() + path, {}, {"Range: bytes=6-"});
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.body, "hello world");

    // Without a length: chunked, and HEAD announces no size.
    web.serveFile(path, "", {{"body", "hello world"}, {"mode", "no_length"}});
    // no_length sends the whole body with no content-length, on GET and on HEAD alike.
    HttpReply chunked = httpRequest("GET", web.base() + path);
    EXPECT_EQ(chunked.body, "hello world");
    EXPECT_EQ(chunked.headers.count("content-length"), 0u);
    EXPECT_EQ(httpRequest("HEAD", web.base() + path).headers.count("content-length"), 0u);

    // Without checksums nothing lies beside the file.
    web.serveFile(path, "", {{"body", "x"}, {"checksums", false}});
    EXPECT_EQ(httpRequest("GET", web.base() + path + ".sha256").status, 404);
}

TEST(SimWebFiles, BootstrapHostAndMirrorServeTheArchiveSlowly) {
    SimWeb web;
    TempDir tmp;
    std::string content;
    // Byte i is i*7 mod 256. Since 7 and 256 share no factor, the 3000 bytes cover every byte
    // value and are not text.
    for (int i = 0; i < 3000; ++i) content.push_back(static_cast<char>(i * 7));
    writeFile(tmp / "QUORVEX.zip", content);
    // serveBootstrap publishes the archive under both the bootstrap host and the mirror host, with
    // a rate option of 20000.
    json info = web.serveBootstrap((tmp / "QUORVEX.zip").string(), {{"rate", 20000}});
    EXPECT_EQ(info["size"], 3000);
    for (const std::string host : {"bootstrap.quorvex.example", "mirror.quorvex.example"}) {
        SCOPED_TRACE(host);
        HttpReply whole = httpRequest("GET", web.url(host, "/QUORVEX.zip"));
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.body, content);
        // bytes=2999- asks for the last single byte of the 3000.
        HttpReply tail = httpRequest("GET", web.url(host, "/QUORVEX.zip"), {}, {"Range: bytes=2999-"});
        EXPECT_EQ(tail.status, 206);
        EXPECT_EQ(tail.body, content.substr(2999));
        // The side file's digest must equal the one serveBootstrap reported.
        EXPECT_EQ(httpRequest("GET", web.url(host, "/QUORVEX.zip.sha256")).body,
                  info["sha256"].get<std::string>() + "  QUORVEX.zip\n");
    }
    // Only QUORVEX.zip is served on that host; any other name answers 404.
    EXPECT_EQ(httpRequest("GET", web.url("bootstrap.quorvex.example", "/other.zip")).status, 404);
}

// Every market answer depends only on --now, so both values and timestamps can be checked exactly.
TEST(SimWebMarket, PriceChartsTickersAndCandlesFollowTheFixedClock) {
    SimWeb web({"--now", std::to_string(kNow)});
    const std::string gecko = web.url(kGecko, "/api/v3");

    json price = httpRequest("GET", gecko + "/simple/price?ids=quorvex-2&vs_currencies=usd,btc&include_24hr_change=true"
                                            "&include_24hr_vol=true&include_market_cap=true")
                     .doc();
    ASSERT_TRUE(price.contains("quorvex-2"));
    EXPECT_DOUBLE_EQ(price["quorvex-2"]["usd"].get<double>(), 0.0421);
    EXPECT_DOUBLE_EQ(price["quorvex-2"]["btc"].get<double>(), 6.2e-7);
    EXPECT_DOUBLE_EQ(price["quorvex-2"]["usd_24h_change"].get<double>(), 3.25);
    EXPECT_DOUBLE_EQ(price["quorvex-2"]["usd_24h_vol"].get<double>(), 18250.5);
    EXPECT_DOUBLE_EQ(price["quorvex-2"]["usd_market_cap"].get<double>(), 2875000.0);
    // An id the simulator does not know yields an empty object rather than an error status.
    EXPECT_EQ(httpRequest("GET", gecko + "/simple/price?ids=bitcoin&vs_currencies=usd").doc(), json::object());

    struct Chart {
        const char* days;
        std::size_t points;
        long long stepMs;
    };
    // days=1 gives 288 points 300000 ms apart, since 288 five-minute steps make 24 hours. days=365
    // gives 365 points one day apart.
    for (const Chart c : {Chart{"1", 288, 300000}, Chart{"365", 365, 86400000}}) {
        SCOPED_TRACE(c.days);
        json chart = httpRequest("GET", gecko + "/coins/quorvex-2/market_chart?vs_currency=usd&days=" + c.days).doc();
        const json& prices = chart["prices"];
        ASSERT_EQ(prices.size(), c.points);
        for (std::size_t i = 1; i < prices.size(); ++i) {
            EXPECT_EQ(prices[i][0].get<long long>() - prices[i - 1][0].get<long long>(), c.stepMs);
        }
        // The series ends no later than now and starts inside the requested window.
        EXPECT_LE(prices.back()[0].get<long long>(), kNow * 1000);
        EXPECT_GT(prices.front()[0].get<long long>(), (kNow - std::stoll(c.days) * 86400) * 1000);
    }
    // An unknown coin answers 404 here, unlike /simple/price, which returns an empty object.
    EXPECT_EQ(httpRequest("GET", gecko + "/coins/bitcoin/market_chart?vs_currency=usd&days=1").status, 404);

    json tickers = httpRequest("GET", gecko + "/coins/quorvex-2/tickers").doc()["tickers"];
    // There are three tickers in a fixed order: two on tradeport and one on ourbit, and only the
    // third quotes USDC.
    ASSERT_EQ(tickers.size(), 3u);
    EXPECT_EQ(tickers[0]["market"]["identifier"], "tradeport");
    EXPECT_EQ(tickers[1]["market"]["identifier"], "ourbit");
    EXPECT_EQ(tickers[2]["market"]["identifier"], "tradeport");
    for (const auto& t : tickers) EXPECT_EQ(t["base"], "QRVX");
    EXPECT_EQ(tickers[0]["target"], "USDT");
    EXPECT_EQ(tickers[1]["target"], "USDT");
    EXPECT_EQ(tickers[2]["target"], "USDC") << "one more pair";

    struct Klines {
        const char* interval;
        int limit;
        long long stepS;
    };
    // With 5m, a limit of 576 covers two days of five-minute rows; 1d asks for 365 daily rows.
    for (const Klines k : {Klines{"5m", 576, 300}, Klines{"1d", 365, 86400}}) {
        SCOPED_TRACE(k.interval);
        json rows = httpRequest("GET", web.url("api.ourbit.quorvex.example", "/api/v3/klines?symbol=QRVXUSDT&interval=") +
                                           k.interval + "&limit=" + std::to_string(k.limit))
                        .doc();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(k.limit));
        // The last row opens at now floored to the interval. For 300 s that is 1700000123 floored
        // to 1700000100, then times 1000. For 86400 s it is 1699920000, then times 1000.
        EXPECT_EQ(rows.back()[0].get<long long>(), kNow / k.stepS * k.stepS * 1000);
        EXPECT_EQ(rows[1][0].get<long long>() - rows[0][0].get<long long>(), k.stepS * 1000);
        // Column 4 of each row must be a JSON string, not a number.
        EXPECT_TRUE(rows[0][4].is_string());
    }

    // from and to are in seconds and resolution is in minutes.
    const std::string candles = web.url("api.tradeport.quorvex.example", "/api/v2/market/candles?symbol=QRVX_USDT");
    json bars = httpRequest("GET", candles + "&resolution=5&from=" + std::to_string(kNow - 172800) +
                                       "&to=" + std::to_string(kNow))
                    .doc()["bars"];
    // 172800 s divided by 300 s gives 576 bars.
    ASSERT_EQ(bars.size(), 576u);
    EXPECT_EQ(bars.front()["time"].get<long long>(), kNow / 300 * 300 * 1000);  // newest first
    EXPECT_GE(bars.back()["time"].get<long long>(), (kNow - 172800) * 1000);
    // A resolution of 7 is not supported and answers 400.
    EXPECT_EQ(httpRequest("GET", candles + "&resolution=7&from=0&to=1").status, 400);

    // The same clock gives the same answers.
    SimWeb twin({"--now", std::to_string(kNow)});
    const std::string chartPath = "/api/v3/coins/quorvex-2/market_chart?vs_currency=usd&days=365";
    // A second instance with the same --now must return a byte-identical chart body.
    EXPECT_EQ(httpRequest("GET", web.url(kGecko, chartPath)).body, httpRequest("GET", twin.url(kGecko, chartPath)).body);
}
