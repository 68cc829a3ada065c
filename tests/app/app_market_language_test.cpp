// The market page and the home page's market card as the main window draws
// them at 1280 x 800 with the shipped fonts, read back from the drawn glyphs:
// a failed price fetch's text keeps clear of the chart's range chips in every
// language, and German writes the 24-hour range as it writes the others.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "test_wait.h"
#include "ui/pages/market/market_common.h"
#include "ui/pages/market/market_page.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/picker_common.h"
#include "util/outside_url.h"
#include "util/settings.h"
#include "widgets/widget_test_util.h"

#include "../ui/pages/market/market_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fx = test::market;

// An offline start: the transfer library's text is outside text, kept as it came.
constexpr const char* kOfflineText = "Couldn't resolve host name";
const PriceFailure kOffline{PriceFailureKind::Transfer, kOfflineText, 0};

bool overlap(const ImVec2& aMin, const ImVec2& aMax, const ImVec2& bMin, const ImVec2& bMax) {
    return aMin.x < bMax.x && bMin.x < aMax.x && aMin.y < bMax.y && bMin.y < aMax.y;
}

class MarketInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetMainWindowGlobals();
        ui::userFontScale = 1.0f;
        ASSERT_TRUE(ui::Typography::instance().reload(harness.io(), 1.0f));
        ui::Layout::refreshTokens();
        ui::resetMarketPage();
        ui::resetPortfolioManager();
        ui::SetPickerItemProbe([this](const char* name, int index) {
            harness.markLastItem(index < 0 ? std::string(name) : std::string(name) + std::to_string(index));
        });
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        app.settings->path = (home.path() / "settings.json").string();
        app.settings->portfolio_entries = fx::entries();
        fx::fillWallet(app.walletState);
        fx::fillMarket(app.walletState.market, static_cast<std::int64_t>(std::time(nullptr)), true);
        app.walletState.connected = true;
        app.walletState.encryptionStateKnown = true;
        // The demonstration guard keeps the page from asking the web.
        app.sweepDemoActive = true;
        app.currentPage = NavPage::Market;
    }
    void TearDown() override {
        ui::SetPickerItemProbe({});
        ui::resetMarketPage();
        ui::resetPortfolioManager();
        util::I18n::instance().loadLanguage("en");
    }

    std::vector<test::DrawnTextBox> draw(NavPage page) {
        app.currentPage = page;
        harness.runFrames(4, ui);
        return test::drawnTextBoxes();
    }
    static std::vector<std::string> texts(const std::vector<test::DrawnTextBox>& boxes) {
        std::vector<std::string> out;
        for (const test::DrawnTextBox& b : boxes) out.push_back(b.text);
        return out;
    }
    static bool anyHas(const std::vector<std::string>& runs, const std::string& part) {
        for (const std::string& r : runs) {
            if (r.find(part) != std::string::npos) return true;
        }
        return false;
    }
    static std::string joined(const std::vector<std::string>& runs) {
        std::string all;
        for (const std::string& r : runs) all += r + "\n";
        return all;
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::ImGuiHarness harness{test::ImGuiHarnessOptions{.displaySize = ImVec2(1280, 800), .defaultFont = false}};
    App app;
    test::ImGuiHarness::Ui ui = [this] { app.render(); };
};

// An offline start: no price ever came and every fetch fails. The status and
// the failure share no place with the Live, 1H, 1D, 1W and 1M chips.
TEST_F(MarketInTheWindow, AFailedFetchKeepsClearOfTheRangeChipsInEveryLanguage) {
    app.walletState.market = MarketInfo{};
    app.walletState.setPriceError(kOffline, "2025-03-01 09:30:00");
    for (const auto& [code, name] : util::I18n::instance().getAvailableLanguages()) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        const std::vector<test::DrawnTextBox> boxes = draw(NavPage::Market);
        const std::string status = util::tr("market_price_unavailable");
        const test::DrawnTextBox* error = nullptr;
        const test::DrawnTextBox* shown = nullptr;
        for (const test::DrawnTextBox& b : boxes) {
            if (b.text.find(kOfflineText) != std::string::npos) error = &b;
            if (b.text == status) shown = &b;
        }
        ASSERT_NE(error, nullptr) << joined(texts(boxes));
        ASSERT_NE(shown, nullptr) << joined(texts(boxes));
        EXPECT_TRUE(error->text.ends_with(std::string(kOfflineText) + " (HTTP 0)"))
            << error->text << ": room enough for the whole text at 1280 x 800";
        EXPECT_EQ(error->text.find("Price fetch") == 0, code == "en") << error->text;
        EXPECT_LE(error->max.x, 1280.0f);
        for (int i = 0; i < 5; ++i) {
            ImVec2 min, max;
            ASSERT_TRUE(harness.itemRect("market-interval" + std::to_string(i), min, max)) << i;
            EXPECT_FALSE(overlap(error->min, error->max, min, max))
                << "chip " << i << " [" << min.x << "," << min.y << " " << max.x << "," << max.y << "] error ["
                << error->min.x << "," << error->min.y << " " << error->max.x << "," << error->max.y << "]";
            EXPECT_FALSE(overlap(shown->min, shown->max, min, max)) << "chip " << i;
        }
    }
}

// A page narrower than the failure: the text is shortened on its line and
// still keeps clear of the chips.
TEST_F(MarketInTheWindow, AFailureTooLongForItsLineIsShortenedOnIt) {
    app.walletState.market = MarketInfo{};
    std::string longText = kOfflineText;
    for (int i = 0; i < 12; ++i) longText += " and then some";
    app.walletState.setPriceError(PriceFailure{PriceFailureKind::Transfer, longText, 0}, "2025-03-01 09:30:00");
    ASSERT_TRUE(util::I18n::instance().loadLanguage("de"));
    const std::vector<test::DrawnTextBox> boxes = draw(NavPage::Market);
    const test::DrawnTextBox* error = nullptr;
    for (const test::DrawnTextBox& b : boxes) {
        if (b.text.rfind("Kursabruf fehlgeschlagen: Couldn't", 0) == 0) error = &b;
    }
    ASSERT_NE(error, nullptr) << joined(texts(boxes));
    EXPECT_LT(error->text.size(), longText.size());
    EXPECT_TRUE(error->text.ends_with(ui::kEllipsis)) << error->text;
    EXPECT_LE(error->max.x, 1280.0f);
    ImVec2 min, max;
    ASSERT_TRUE(harness.itemRect("market-interval0", min, max));
    EXPECT_LE(error->max.y, min.y);
}

// A failed price fetch in the user's language: our own words from the
// language table, the transfer library's text and the status as they came.
// The first through the App's own price job against a service that cannot be
// reached; the others as the job hands them over.
TEST_F(MarketInTheWindow, AFailedFetchIsToldInTheUsersLanguage) {
    app.walletState.market = MarketInfo{};
    app.settings->fetch_prices = true;
    util::setSimWebBaseForTesting("http://127.0.0.1:9");  // a closed port: the service cannot be reached
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.rpcWorker->start();
    app.refreshPrice();
    ASSERT_TRUE(test::waitUntil([&] {
        app.rpcWorker->drainResults();
        return !app.walletState.market.priceLoading;
    }));
    ASSERT_EQ(app.walletState.market.priceError, "Price fetch failed: Couldn't connect to server (HTTP 0)")
        << "the log's English";

    struct Case {
        const char* language;
        std::optional<PriceFailure> failure;  // none: the App's own
        const char* shown;
    };
    const Case cases[] = {
        {"ja", std::nullopt, "価格の取得に失敗しました: Couldn't connect to server (HTTP 0)"},
        {"ja", PriceFailure{PriceFailureKind::NoPrice, "", 0}, "価格の取得で有効な価格が返されませんでした"},
        {"de", PriceFailure{PriceFailureKind::Status, "", 503},
         "Kursabruf fehlgeschlagen: Der Dienst antwortete mit HTTP 503"},
        {"de", PriceFailure{PriceFailureKind::NoPrice, "", 0}, "Der Kursabruf lieferte keinen verwertbaren Kurs"},
        {"ko", PriceFailure{PriceFailureKind::Transfer, kOfflineText, 0},
         "시세를 가져오지 못했습니다: Couldn't resolve host name (HTTP 0)"},
        {"ko", PriceFailure{PriceFailureKind::Unrecognized, "", 0}, "시세 조회 응답을 인식할 수 없습니다"},
        {"ko", PriceFailure{PriceFailureKind::Error, "bad_alloc", 0}, "시세 조회 오류: bad_alloc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.shown);
        if (c.failure) app.walletState.setPriceError(*c.failure, "2025-03-01 09:30:00");
        ASSERT_TRUE(util::I18n::instance().loadLanguage(c.language));
        const std::vector<std::string> runs = texts(draw(NavPage::Market));
        EXPECT_TRUE(std::find(runs.begin(), runs.end(), c.shown) != runs.end()) << joined(runs);
        EXPECT_FALSE(anyHas(runs, "Price fetch")) << joined(runs);
        EXPECT_TRUE(anyHas(runs, util::tr("market_price_unavailable"))) << joined(runs);
    }
}

// The range of the service's 24-hour change, in German as the other ranges
// are written: the Live chip's change pill, the portfolio's value line and
// the home page's market card.
TEST_F(MarketInTheWindow, GermanWritesTheDaysRangeAsItsOtherRanges) {
    app.settings->chart_interval = 0;  // Live: the service's 24-hour change
    ASSERT_TRUE(util::I18n::instance().loadLanguage("en"));
    const std::vector<std::string> english = texts(draw(NavPage::Market));
    EXPECT_TRUE(anyHas(english, "+3.25% 24h")) << "the Live pill and the portfolio line\n" << joined(english);
    ui::resetMarketPage();

    ASSERT_TRUE(util::I18n::instance().loadLanguage("de"));
    const std::string range = util::tr("market_span_hours");
    ASSERT_EQ(range, "%d Std.");
    const std::vector<std::string> market = texts(draw(NavPage::Market));
    int withRange = 0;
    for (const std::string& run : market) {
        EXPECT_EQ(run.find("24h"), std::string::npos) << run;
        if (run.find("+3.25% 24 Std.") != std::string::npos) ++withRange;
    }
    EXPECT_GE(withRange, 2) << "the Live pill and the portfolio line\n" << joined(market);
    EXPECT_EQ(ui::marketPageState().drawnPill, "+3.25% 24 Std.");

    const std::vector<std::string> home = texts(draw(NavPage::Overview));
    for (const std::string& run : home) EXPECT_EQ(run.find("24h"), std::string::npos) << run;
    EXPECT_TRUE(anyHas(home, "+3.2% 24 Std.") || anyHas(home, "+3.3% 24 Std.")) << joined(home);
}

}  // namespace
}  // namespace quorvex
