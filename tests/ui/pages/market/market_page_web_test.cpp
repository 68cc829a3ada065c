// The market page of an App pointed at quorvex-sim-web, drawn in a headless
// ImGui: price, chart and chips load; a chip click stores the pair and
// fetches its candles; the highlighted chip names the charted pair once the
// tickers replace the registry; with fetch_prices off nothing is asked.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <imgui.h>

#include "../../harness/imgui_harness.h"
#include "app/app.h"
#include "market_fixture.h"
#include "rpc/rpc_worker.h"
#include "sim_web_harness.h"
#include "test_support.h"
#include "ui/pages/market/market_page.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
using quorvex::test::simweb::SimWeb;
namespace fx = quorvex::test::market;

// Hosts and paths as the simulated web server records them: the price service, two exchange APIs
// and their two candle paths. requests() counts by these.
const std::string kGecko(util::hosts::kMarketPriceHost);
const std::string kTradeportApi(util::hosts::kFirstExchangeApiHost);
const std::string kOurBitApi(util::hosts::kOurBitApiHost);
const std::string kBarsPath = "/api/v2/market/candles";
const std::string kKlinesPath = "/api/v3/klines";

class MarketPageOnSimWeb : public ::testing::Test {
protected:
    // The harness display is 1200 by 900, the same size frame() gives the page window, so item
    // centres fall inside the display. The constructor body hands this server's base to the URL
    // layer before any fetch can start.
    MarketPageOnSimWeb() : imgui(test::ImGuiHarnessOptions{ImVec2(1200, 900)}) {
        util::setSimWebBaseForTesting(web.base());
    }
    // Moves the base off this server before it is destroyed, so a later fetch in the same process
    // is not sent to a server that no longer exists.
    ~MarketPageOnSimWeb() override { util::setSimWebBaseForTesting("http://127.0.0.1:9"); }

    // resetUi clears page state left by an earlier test. The settings file lives in the temporary
    // home so a test can reread what a click stored.
    void SetUp() override {
        fx::resetUi("market-web-test");
        // Items drawn through the pickers are marked under their name, with the index appended
        // when it is not negative. That is how the tests find chips as market-chip1 and
        // market-chip2.
        SetPickerItemProbe([this](const char* name, int index) {
            imgui.markLastItem(index < 0 ? std::string(name) : std::string(name) + std::to_string(index));
        });
        app.settings = std::make_unique<Settings>();
        app.settings->path = (home.path() / "settings.json").string();
        // frame() drains this worker's results on every frame, so the worker has to exist before
        // the first frame runs.
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
    }
    // The probe captures this fixture, so it is cleared before the fixture goes. resetMarketPage
    // clears the page state kept outside the App, so the next test starts fresh.
    void TearDown() override {
        SetPickerItemProbe({});
        resetMarketPage();
    }

    void frame() {
        // Results are drained before drawing, so a frame shows whatever the worker finished since
        // the last one. The fixed position and size keep item centres the same from frame to
        // frame, which clicks by itemCenter rely on.
        app.rpcWorker->drainResults();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 900));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderMarketTab(&app);
        ImGui::End();
    }
    // Frames until done holds (bounded).
    bool pumpUntil(const std::function<bool()>& done, int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            imgui.runFrame(ui);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // No fetch running (the tickers flag stays set once a list arrived).
    bool idle() {
        return (!app.exchangesInFlight || !market().exchanges.empty()) && !app.marketChartInFlight &&
               !app.exchangeChartInFlight && !app.walletState.market.priceLoading;
    }
    MarketInfo& market() { return app.walletState.market; }
    // Counts recorded requests to host and path whose query text contains needle. With the default
    // empty needle every such request counts, since find of an empty string returns 0.
    std::size_t requests(const std::string& host, const std::string& path, const std::string& needle = "") {
        std::size_t n = 0;
        for (const auto& r : web.requestsFor(host, path)) {
            if (r["query"].get<std::string>().find(needle) != std::string::npos) ++n;
        }
        return n;
    }

    // Members are built in this order: scopedHome takes home's path, and the constructor body
    // reads web. Destruction runs in reverse, so the App and its worker go before the harness and
    // the server.
    SimWeb web;
    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::ImGuiHarness imgui;
    App app;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(MarketPageOnSimWeb, PriceChartAndChipsLoadAndAChipBringsItsPairsCandles) {
    // The wait needs a price, both exchanges, the exchange candles and the service chart, all
    // started from this one call.
    app.refreshMarketData();  // as a new connection does
    ASSERT_TRUE(pumpUntil([&] {
        return market().usd > 0.0 && market().exchanges.size() == 2 && market().exchangeChartLoaded &&
               market().chartLoaded;
    }));
    EXPECT_DOUBLE_EQ(market().usd, 0.0421);
    EXPECT_EQ(market().exchanges[0].tickers.size(), 2u) << "Tradeport's USDT and USDC pairs";
    EXPECT_EQ(app.exchangeChartKey, "tradeport:QRVX/USDT");
    // Two more frames let the page lay out with the arrived data before positions are read. A
    // non-negative x is taken here as proof that the item was drawn.
    imgui.runFrames(2, ui);
    EXPECT_GE(imgui.itemCenter("market-chip2").x, 0.0f) << "three chips";
    EXPECT_GE(imgui.itemCenter("market-trade").x, 0.0f) << "a price and the trade button";
    EXPECT_FALSE(marketPageState().chart.candles.empty());
    // Before any click only the first pair is charted, so the second pair's candles have not been
    // asked for.
    EXPECT_EQ(requests(kTradeportApi, kBarsPath, "QRVX_USDC"), 0u);

    // The second chip is the first exchange's second pair. The click stores both names in the
    // settings and writes the file, which the fresh Settings rereads from disk.
    imgui.click(imgui.itemCenter("market-chip1"), ui);
    EXPECT_EQ(app.settings->selected_exchange, "Tradeport");
    EXPECT_EQ(app.settings->selected_pair, "QRVX/USDC");
    Settings reread;
    ASSERT_TRUE(reread.loadFrom(app.settings->path));
    EXPECT_EQ(reread.selected_pair, "QRVX/USDC");
    // The chart key must switch to the new pair and every fetch must end before the requests are
    // counted.
    ASSERT_TRUE(pumpUntil([&] { return app.exchangeChartKey == "tradeport:QRVX/USDC" && idle(); }));
    EXPECT_EQ(requests(kTradeportApi, kBarsPath, "symbol=QRVX_USDC"), 2u) << "five-minute and daily candles";
    // The chart is drawn from that pair's candles.
    imgui.runFrames(1, ui);
    ASSERT_FALSE(marketPageState().chart.candles.empty());
    // Equal last closes tie the drawn chart to the daily candles just fetched for this pair.
    EXPECT_EQ(marketPageState().chart.candles.back().close, market().exchangeCandlesDaily.back().close);

    // The third chip belongs to the second exchange, whose candles come from a different host and
    // path.
    imgui.click(imgui.itemCenter("market-chip2"), ui);
    ASSERT_TRUE(pumpUntil([&] { return app.exchangeChartKey == "ourbit:QRVX/USDT" && idle(); }));
    EXPECT_EQ(requests(kOurBitApi, kKlinesPath), 2u);
}

TEST_F(MarketPageOnSimWeb, TheChipFollowsTheChartedPairWhenTheTickersArrive) {
    // Nothing calls refreshMarketData in this test, so the tickers and candles arrive from fetches
    // the page starts on its own.
    app.settings->selected_exchange = "Tradeport";
    app.settings->selected_pair = "QRVX/USDC";
    imgui.runFrames(1, ui);
    EXPECT_EQ(marketPageState().pairIndex, 0) << "the registry lists no USDC pair yet";
    ASSERT_TRUE(pumpUntil([&] { return !market().exchanges.empty() && idle() && market().exchangeChartLoaded; }));
    // Two frames after the tickers arrive let the page see the changed list and look the stored
    // names up again: first exchange, second pair.
    imgui.runFrames(2, ui);
    EXPECT_EQ(marketPageState().exchangeIndex, 0);
    EXPECT_EQ(marketPageState().pairIndex, 1);
    // The candle refresh that followed picked the same pair by its names.
    ASSERT_TRUE(pumpUntil([&] { return app.exchangeChartKey == "tradeport:QRVX/USDC"; }));
}

TEST_F(MarketPageOnSimWeb, FetchPricesOffAsksNothing) {
    // With fetch_prices off, neither the page's own frames nor an explicit refreshMarketData may
    // reach the server. The 200 ms sleep gives any queued request time to arrive before the check.
    app.settings->fetch_prices = false;
    imgui.runFrames(30, ui);
    app.refreshMarketData();
    imgui.runFrames(5, ui);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(web.requests().empty());
    EXPECT_TRUE(market().exchanges.empty());
}

TEST_F(MarketPageOnSimWeb, TheSweepsDemonstrationIsNotReplaced) {
    // While the sweep demonstration runs, thirty frames send nothing. Once it is cleared, the page
    // fetches the tickers by itself, with no refresh call.
    app.sweepDemoActive = true;
    imgui.runFrames(30, ui);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(web.requests().empty());
    app.sweepDemoActive = false;
    ASSERT_TRUE(pumpUntil([&] { return !market().exchanges.empty(); })) << "asked once the sweep is over";
}

TEST_F(MarketPageOnSimWeb, AFailingServiceIsNotAskedEveryFrame) {
    // The tickers path now answers 503. The wait lasts until the one failed ask is recorded and
    // every fetch is over.
    web.route("/" + kGecko + "/api/v3/coins/quorvex-2/tickers", {{"status", 503}, {"count", 1000}});
    ASSERT_TRUE(pumpUntil([&] { return requests(kGecko, "/api/v3/coins/quorvex-2/tickers") >= 1 && idle(); }));
    // Frames and a sleep after the failure leave the count at one, so the page does not retry on
    // each frame after a failed ask.
    imgui.runFrames(120, ui);  // two seconds of frames
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    imgui.runFrames(5, ui);
    EXPECT_EQ(requests(kGecko, "/api/v3/coins/quorvex-2/tickers"), 1u);
    // The refresh button asks at once.
    app.refreshMarketData();
    ASSERT_TRUE(pumpUntil([&] { return requests(kGecko, "/api/v3/coins/quorvex-2/tickers") == 2 && idle(); }));
}

// A 200 answer without a price after a good one is a failed update: the
// price, the Live chart and the time of the last good answer stay, and the
// line under the chips says the update failed.
TEST_F(MarketPageOnSimWeb, AnAnswerWithoutAPriceIsAFailedUpdate) {
    // The Live chart draws priceHistory, so the test can check that a failed answer adds no point
    // to it.
    app.settings->chart_interval = 0;  // Live: the price history
    // A failed fetch holds the next one back: the clock moves past each wait.
    std::int64_t steady = 1'000'000'000'000;
    // The lambda holds steady by reference, so the increments below reach the App without setting
    // the clock again.
    app.setSteadyClockForTesting([&steady] { return steady; });
    app.refreshPrice();
    ASSERT_TRUE(pumpUntil([&] { return market().usd > 0.0 && !market().priceLoading; }));
    // The time of the first good answer. Every failed answer below must leave it unchanged and
    // still drawn.
    const std::string good = market().lastUpdated;
    ASSERT_FALSE(good.empty());
    imgui.runFrames(2, ui);
    ASSERT_TRUE(test::textDrawn(imgui.drawData(), good));

    // Each body is a 200 answer with no usable price: no field, zero, a negative number, a NaN
    // string and a price sent as text. Every one counts as a failed update.
    for (const char* body : {R"({"quorvex-2":{}})", R"({"quorvex-2":{"usd":0}})", R"({"quorvex-2":{"usd":-1}})",
                             R"({"quorvex-2":{"usd":"NaN"}})", R"({"quorvex-2":{"usd":"0.0421"}})"}) {
        SCOPED_TRACE(body);
        web.route("/" + kGecko + "/api/v3/simple/price", {{"body", body}});
        // Without this step, the refresh after the previous failed body would be held back and the
        // wait below would time out.
        steady += 900'000'000'000;
        app.refreshPrice();
        // A non-empty priceFailedAt marks the failure, and priceLoading clear means the answer was
        // handled.
        ASSERT_TRUE(pumpUntil([&] { return !market().priceLoading && !market().priceFailedAt.empty(); }));
        imgui.runFrames(2, ui);
        EXPECT_DOUBLE_EQ(market().usd, 0.0421);
        // The history still holds only the first good price, so a failed answer adds no point to
        // it or to the Live chart.
        EXPECT_EQ(market().priceHistory, (std::vector<double>{0.0421}));
        EXPECT_EQ(marketPageState().chart.values, (std::vector<double>{0.0421})) << "the Live chart";
        EXPECT_EQ(market().lastUpdated, good);
        EXPECT_EQ(market().priceError, "Price fetch returned no usable price");
        // "· Updated <good> · the update at <failed> failed"
        EXPECT_NE(marketPageState().drawnUpdated.find("Updated " + good), std::string::npos)
            << marketPageState().drawnUpdated;
        // The expected text has no spaces between its words, as the check is made against the draw
        // data. It joins the good time and the failed time in one line.
        EXPECT_TRUE(test::textDrawn(imgui.drawData(), good + "\xC2\xB7theupdateat" + market().priceFailedAt + "failed"))
            << test::drawnText(imgui.drawData());
        // This is what formatPrice prints for 0, so a price taken from a bad body would show here.
        EXPECT_FALSE(test::textDrawn(imgui.drawData(), "$0.00000000"));
    }
    // A good answer after them.
    web.control("clear", {{"path", "/" + kGecko + "/api/v3/simple/price"}});
    steady += 900'000'000'000;
    app.refreshPrice();
    ASSERT_TRUE(pumpUntil([&] { return !market().priceLoading && market().priceHistory.size() == 2; }));
    EXPECT_EQ(market().priceError, "");
    EXPECT_EQ(market().priceFailedAt, "");
}

// Hostile answers cost only what is bad in them: one malformed ticker, a
// link that is no https link, candles that are no prices, an absurd change.
TEST_F(MarketPageOnSimWeb, HostileAnswersCostOnlyTheirBadEntries) {
    // Four tickers for the same pair: a sound one, one whose link is null, one whose price is a
    // string, and one with a non-https link and a price of 1e308.
    const std::string tickers = R"json({"tickers":[
        {"base":"QRVX","target":"USDT","market":{"name":"Tradeport","identifier":"tradeport"},
         "trade_url":"https://tradeport.quorvex.example/market/QRVX_USDT","converted_last":{"usd":0.04215},
         "converted_volume":{"usd":1000}},
        {"base":"QRVX","target":"USDT","market":{"name":"Unlinked","identifier":"broken"},"trade_url":null},
        {"base":"QRVX","target":"USDT","market":{"name":"Typed","identifier":"typed"},
         "trade_url":"https://typed.example/x","converted_last":{"usd":"0.04"}},
        {"base":"QRVX","target":"USDT","market":{"name":"Sneaky","identifier":"sneaky"},
         "trade_url":"javascript:alert(1)","converted_last":{"usd":1e308}}]})json";
    web.route("/" + kGecko + "/api/v3/coins/quorvex-2/tickers", {{"body", tickers}});
    // A good price whose change and market cap are out of any sane range; both come out as zero.
    web.route("/" + kGecko + "/api/v3/simple/price",
              {{"body", R"({"quorvex-2":{"usd":0.0421,"usd_24h_change":1e308,"usd_market_cap":-1e308}})"}});
    // Six bars: three closes that are no finite number, one good close with an absurd low, then
    // two plain closes. Only two five-minute candles may remain, and every low left must be a sane
    // price.
    const std::string bars = R"({"bars":[{"time":1700000000000,"close":"nan"},{"time":1700000300000,"close":"inf"},
        {"time":1700000600000,"close":"1e999"},{"time":1700000900000,"close":0.0421,"low":-1e308},
        {"time":1700001200000,"close":0.0422},{"time":1700001500000,"close":0.0420}]})";
    web.route("/" + kTradeportApi + kBarsPath, {{"body", bars}});

    app.refreshMarketData();
    ASSERT_TRUE(pumpUntil([&] { return market().usd > 0.0 && !market().exchanges.empty() && idle(); }));
    // The ticker whose price is text is dropped entirely. The unlinked and the non-https ones
    // stay, with an empty link, in the order of the answer.
    ASSERT_EQ(market().exchanges.size(), 3u) << "Tradeport, Unlinked and Sneaky; the ticker with a price as text is left out";
    EXPECT_EQ(market().exchanges[0].name, "Tradeport");
    EXPECT_EQ(market().exchanges[1].name, "Unlinked");
    EXPECT_EQ(market().exchanges[1].tickers[0].pair, "QRVX/USDT") << "a pair without a link is still a pair";
    EXPECT_EQ(market().exchanges[1].tickers[0].tradeUrl, "");
    EXPECT_EQ(market().exchanges[2].name, "Sneaky");
    EXPECT_EQ(market().exchanges[2].tickers[0].tradeUrl, "") << "no link that is not https";
    // An out-of-range price becomes 0 rather than dropping the ticker, unlike a price given as
    // text.
    EXPECT_EQ(market().exchanges[2].tickers[0].last, 0.0) << "1e308 is no price";
    EXPECT_EQ(market().change24h, 0.0);
    EXPECT_EQ(market().marketCap, 0.0);
    ASSERT_TRUE(pumpUntil([&] { return market().exchangeChartLoaded && idle(); }));
    ASSERT_EQ(market().exchangeCandles5m.size(), 2u) << "only the candles with prices";
    for (const PriceCandle& c : market().exchangeCandles5m) EXPECT_TRUE(isSanePrice(c.low)) << c.time;
    imgui.runFrames(3, ui);
    EXPECT_GE(imgui.itemCenter("market-chip2").x, 0.0f) << "the page draws the three exchanges";
}

}  // namespace
