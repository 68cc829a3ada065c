// The portfolio's pure rules by tables: visibility, balances in base units,
// value, change and series of an entry, pruning, the shielded ratio, the
// sparkline points and the fitting of labels.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "../../harness/imgui_harness.h"
#include "market_fixture.h"
#include "ui/pages/market/portfolio_rules.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/widgets/picker_common.h"
#include "util/utf8_text.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace pr = quorvex::ui::portfolio_rules;
namespace fx = quorvex::test::market;

// Two different wallet hashes, one for the current wallet and one for another.
const std::string kHash = "9f2c1a7b3e5d4f60718293a4b5c6d7e8f9a0b1c2d3e4f5061728394a5b6c7d8e";
const std::string kOther = "0000000000000000000000000000000000000000000000000000000000000000";

TEST(PortfolioVisibility, ScopeAgainstTheWalletHash) {
    struct Case {
        std::string scope, hash;
        bool visible;
    };
    // An empty scope is visible under any hash, even an empty one. A scoped entry is visible only
    // when its scope equals the hash, so an empty hash hides it.
    const Case cases[] = {{"", "", true}, {"", kHash, true}, {kHash, kHash, true}, {kHash, "", false},
                          {kOther, kHash, false}};
    for (const Case& c : cases) EXPECT_EQ(pr::entryVisible(c.scope, c.hash), c.visible) << c.scope << "/" << c.hash;

    // Entries 2 and 3 keep an empty scope and are visible under both hashes. The results are
    // indices in ascending order, and firstVisibleEntry returns -1 when no entry is visible.
    std::vector<pr::Entry> entries(4);
    entries[0].scope = kOther;
    entries[1].scope = kHash;
    entries[3].scope = "";
    EXPECT_EQ(pr::visibleEntries(entries, kHash), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pr::visibleEntries(entries, ""), (std::vector<int>{2, 3}));
    EXPECT_EQ(pr::firstVisibleEntry(entries, kHash), 1);
    EXPECT_EQ(pr::firstVisibleEntry(entries, ""), 2);
    EXPECT_EQ(pr::firstVisibleEntry({entries[0]}, kHash), -1);
}

TEST(PortfolioBalance, EachWalletRecordCountsOnceAndStrangersAddNothing) {
    WalletState w;
    fx::fillWallet(w);
    struct Case {
        const char* name;
        std::vector<std::string> addresses;
        std::int64_t units;
    };
    // Units are base units, 1e8 per coin, as the division below shows. Two addresses sum to
    // 90,883,000,000. An address listed twice counts once, an unknown address adds nothing, and
    // the spare record holds nothing.
    const Case cases[] = {
        {"one", {fx::kSavings}, 81'250'000'000},
        {"two", {fx::kSavings, fx::kMining}, 81'250'000'000 + 9'633'000'000},
        {"listed twice", {fx::kMining, fx::kMining}, 9'633'000'000},
        {"not in the wallet", {"t1Stranger", fx::kSpending}, 4'125'000'000},
        {"empty address", {fx::kSpare}, 0},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pr::entryUnits(c.addresses, w.addresses), c.units) << c.name;
        EXPECT_DOUBLE_EQ(portfolioEntryBalance(c.addresses, w), static_cast<double>(c.units) / 1e8) << c.name;
    }
    // A wallet listing one address twice counts both records.
    w.addresses.push_back(w.addresses[0]);
    EXPECT_EQ(pr::entryUnits({fx::kSavings}, w.addresses), 2 * 81'250'000'000);
    // NaN yields zero units rather than an undefined conversion.
    EXPECT_EQ(pr::coinUnits(std::nan("")), 0);
    // Tenths of a base unit that doubles leave behind do not add up to a unit.
    EXPECT_EQ(pr::coinUnits(0.1 + 0.2), 30'000'000);
}

TEST(PortfolioFigures, ValueTextByBasisWithAndWithoutPrices) {
    MarketInfo priced;
    priced.usd = 0.05;
    priced.btc = 7e-07;
    MarketInfo unpriced;
    struct Case {
        int basis;
        const MarketInfo* market;
        double manual;
        const char* text;
    };
    // Each case uses an amount of 100. Basis 0 gives 100*0.05 = $5.00 and basis 1 gives 100*7e-07
    // to eight decimals. Basis 3 uses the manual price, 100*0.25 = 25.00 EUR, whether or not the
    // market is priced. A missing market price, a manual price of zero or below, basis 2, and the
    // unknown basis 7 all give empty text.
    const Case cases[] = {
        {0, &priced, 0, "$5.00"},           {0, &unpriced, 0, ""},
        {1, &priced, 0, "0.00007000 BTC"},  {1, &unpriced, 0, ""},
        {2, &priced, 0, ""},                {3, &priced, 0.25, "25.00 EUR"},
        {3, &unpriced, 0.25, "25.00 EUR"},  {3, &priced, 0.0, ""},
        {3, &priced, -1.0, ""},             {7, &priced, 1.0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pr::valueText(c.basis, 100.0, *c.market, c.manual, "EUR"), c.text) << c.basis << " " << c.manual;

    pr::Entry e;
    e.price_basis = 2;
    // 150,000,000 units is 1.5 coins, shown with four decimals. Basis 2 has no value text.
    const pr::EntryFigures f = pr::entryFigures(e, 150'000'000, priced);
    EXPECT_FALSE(f.hasValue);
    EXPECT_EQ(f.valueText, "\xE2\x80\x94") << "an em dash in place of a value";
    EXPECT_EQ(f.amountText, "1.5000 QRVX");
}

TEST(PortfolioFigures, WalletValueLine) {
    // Below 1 the value has six decimals, and from 1 up it has two. 1234.567 rounds to 1234.57
    // with no thousands separator.
    EXPECT_EQ(pr::walletValueText(0.999), "$0.999000 USD");
    EXPECT_EQ(pr::walletValueText(1.0), "$1.00 USD");
    EXPECT_EQ(pr::walletValueText(0.0), "$0.000000 USD");
    EXPECT_EQ(pr::walletValueText(1234.567), "$1234.57 USD");
}

TEST(PortfolioFigures, ChangeOnlyWhenAskedWithAMarketBasisAndNotZero) {
    MarketInfo m;
    m.usd = 0.05;
    m.change24h = -2.345;
    struct Case {
        bool show24h;
        int basis;
        double change;
        bool has;
        const char* text;
    };
    // A change shows as a signed figure with two decimals, so -2.345 becomes -2.35%. There is no
    // change text for a zero change, for show_24h off, or for basis 2 or 3.
    const Case cases[] = {{true, 0, -2.345, true, "-2.35%"}, {true, 1, 4.0, true, "+4.00%"},
                          {true, 0, 0.0, false, ""},         {false, 0, 4.0, false, ""},
                          {true, 2, 4.0, false, ""},         {true, 3, 4.0, false, ""}};
    for (const Case& c : cases) {
        pr::Entry e;
        e.show_24h = c.show24h;
        e.price_basis = c.basis;
        // The manual price gives basis 3 a value, which shows that the missing change is not
        // caused by a missing value.
        e.manual_price = 1.0;
        m.change24h = c.change;
        const pr::EntryFigures f = pr::entryFigures(e, 100'000'000, m);
        EXPECT_EQ(f.hasChange, c.has) << c.basis << " " << c.change;
        EXPECT_EQ(f.changeText, c.text) << c.basis << " " << c.change;
    }
}

TEST(PortfolioFigures, SeriesNeedsTwoValuesAndAMarketBasis) {
    MarketInfo m;
    m.priceHistory = {0.04};
    pr::Entry e;
    e.show_sparkline = true;
    e.sparkline_interval = 0;
    // A single history point is too few for a line.
    EXPECT_FALSE(pr::entryFigures(e, 1, m).hasSeries) << "one value";
    m.priceHistory = {0.04, 0.05, 0.045};
    EXPECT_TRUE(pr::entryFigures(e, 1, m).hasSeries);
    EXPECT_EQ(pr::entryFigures(e, 1, m).series.size(), 3u);
    // The fourth argument turns the series off even when the history is long enough.
    EXPECT_FALSE(pr::entryFigures(e, 1, m, false).hasSeries) << "not asked for";
    e.price_basis = 2;
    EXPECT_FALSE(pr::entryFigures(e, 1, m).hasSeries);
    EXPECT_FALSE(pr::wantsTrend(e));
    e.price_basis = 1;
    EXPECT_TRUE(pr::wantsTrend(e));
}

TEST(PortfolioPruning, EntriesWithoutAddressesGoInEveryScope) {
    // Entries 1 and 3 have no addresses and go regardless of scope. The call returns true when it
    // removes something, and the kept entries stay in order.
    std::vector<pr::Entry> entries(4);
    entries[0].label = "mine";
    entries[0].addresses = {"t1a"};
    entries[1].label = "other wallet, empty";
    entries[1].scope = kOther;
    entries[2].label = "kept";
    entries[2].scope = kOther;
    entries[2].addresses = {"t1b"};
    entries[3].label = "empty";
    EXPECT_TRUE(pr::pruneEmptyEntries(entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "mine");
    EXPECT_EQ(entries[1].label, "kept");
    EXPECT_FALSE(pr::pruneEmptyEntries(entries)) << "nothing more to remove";
}

TEST(PortfolioRatio, ClampedAndZeroWithoutATotal) {
    // The ratio is shielded/total clamped to [0, 1]. A zero total gives 0 instead of a division.
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(75, 100), 0.75);
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(150, 100), 1.0) << "shielded above the total";
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(-5, 100), 0.0);
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(5, 0), 0.0);
}

TEST(PortfolioSparkline, PointsOfOneValueFlatAndRisingSeries) {
    // The output is seeded with a sentinel point so the test can show that a one-value series
    // returns false without touching it.
    std::vector<ImVec2> points = {ImVec2(-1, -1)};
    EXPECT_FALSE(sparklinePoints({1.0}, ImVec2(0, 0), ImVec2(100, 50), points));
    ASSERT_EQ(points.size(), 1u) << "untouched";
    EXPECT_FLOAT_EQ(points[0].x, -1.0f);

    // Points are spread evenly across x, with a step of (110-10)/2 = 50, giving 10, 60 and 110.
    ASSERT_TRUE(sparklinePoints({2.0, 2.0, 2.0}, ImVec2(10, 20), ImVec2(110, 70), points));
    ASSERT_EQ(points.size(), 3u);
    for (const ImVec2& p : points) EXPECT_FLOAT_EQ(p.y, 70.0f) << "a flat series lies on the bottom edge";
    EXPECT_FLOAT_EQ(points[0].x, 10.0f);
    EXPECT_FLOAT_EQ(points[1].x, 60.0f);
    EXPECT_FLOAT_EQ(points[2].x, 110.0f);

    // The lowest value maps to max.y and the highest to min.y, because screen y grows downward.
    ASSERT_TRUE(sparklinePoints({1.0, 3.0}, ImVec2(0, 0), ImVec2(10, 10), points));
    EXPECT_FLOAT_EQ(points[0].y, 10.0f);
    EXPECT_FLOAT_EQ(points[1].y, 0.0f);
}

TEST(PortfolioFitting, LabelsAreCutBetweenCharacters) {
    test::ImGuiHarness imgui;
    imgui.beginFrame();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const std::string label = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE8\xB3\x87\xE7\x94\xA3";  // Ünïcødé 資産
    const float full = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label.c_str()).x;
    // For each width below the full one, in 3-pixel steps, the cut label must stay valid UTF-8 and
    // end in the same three-byte marker.
    for (float room = 0.0f; room < full; room += 3.0f) {
        const std::string fitted = fitTextFromEnd(label, font, size, room);
        EXPECT_TRUE(util::isValidUtf8(fitted)) << room;
        // ASSERT stops the loop early, because substr below needs at least three bytes.
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6") << room;
    }
    EXPECT_EQ(fitTextFromEnd(label, font, size, full + 1.0f), label);
    // A single character is returned whole even with no room, for both multibyte and ASCII input.
    EXPECT_EQ(fitTextFromEnd("\xE8\xB3\x87", font, size, 0.0f), "\xE8\xB3\x87") << "one character stays whole";
    EXPECT_EQ(fitTextFromEnd("Q", font, size, 0.0f), "Q");
    imgui.endFrame();
}

}  // namespace
