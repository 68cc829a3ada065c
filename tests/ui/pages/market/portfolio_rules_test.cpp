// The portfolio's pure rules by tables: visibility, balances in base units,
// value, change and series of an entry, pruning, the shielded ratio, the
// sparkline points and the fitting of labels.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "../../harness/imgui_harness.h"
#include "market_fixture.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/market/portfolio_rules.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/widgets/picker_common.h"
#include "util/utf8_text.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace pr = quorvex::ui::portfolio_rules;
namespace fx = quorvex::test::market;

// Two different scope hashes: kHash stands for the open wallet and kOther for some other wallet.
const std::string kHash = "9f2c1a7b3e5d4f60718293a4b5c6d7e8f9a0b1c2d3e4f5061728394a5b6c7d8e";
const std::string kOther = "0000000000000000000000000000000000000000000000000000000000000000";

TEST(PortfolioVisibility, ScopeAgainstTheWalletHash) {
    struct Case {
        std::string scope, hash;
        bool visible;
    };
    // An empty scope is visible with any hash, even with no hash at all. A scoped entry is visible
    // only with its exact hash, so it hides when no hash is known.
    const Case cases[] = {{"", "", true}, {"", kHash, true}, {kHash, kHash, true}, {kHash, "", false},
                          {kOther, kHash, false}};
    for (const Case& c : cases) EXPECT_EQ(pr::entryVisible(c.scope, c.hash), c.visible) << c.scope << "/" << c.hash;

    // entries[2] keeps its default scope, which the results treat as empty, like entries[3]. With
    // kHash, entries 1, 2 and 3 are visible. With no hash, only the unscoped entries 2 and 3 are.
    std::vector<pr::Entry> entries(4);
    entries[0].scope = kOther;
    entries[1].scope = kHash;
    entries[3].scope = "";
    EXPECT_EQ(pr::visibleEntries(entries, kHash), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pr::visibleEntries(entries, ""), (std::vector<int>{2, 3}));
    EXPECT_EQ(pr::firstVisibleEntry(entries, kHash), 1);
    EXPECT_EQ(pr::firstVisibleEntry(entries, ""), 2);
    // A list that holds only the foreign entry has no visible entry, so the result is -1.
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
    // Units are base units at 1e8 per coin, matching the division by 1e8 in the balance check. An
    // address listed twice in an entry counts once. An address the wallet lacks adds nothing, so
    // the stranger row sums only the spending address.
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
    // Duplicates on the wallet side are different: the copied record adds its balance again, so
    // one address yields twice the units.
    EXPECT_EQ(pr::entryUnits({fx::kSavings}, w.addresses), 2 * 81'250'000'000);
    // A NaN balance converts to zero units instead of an undefined integer.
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
    // Each row values 100 coins. Basis 0 is USD: 100 × 0.05 gives $5.00. Basis 1 is BTC: 100 ×
    // 7e-7 gives 0.00007000 BTC. Both are empty without market prices. Basis 2 never has a value.
    // Basis 3 uses the manual price and the given currency, ignoring the market: 100 × 0.25 gives
    // 25.00 EUR. A manual price of zero or below gives nothing, and so does an unknown basis such
    // as 7.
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
    // 150,000,000 base units make 1.5 coins, shown with four decimals. Because basis 2 has no
    // value, the value text becomes a dash and hasValue is false.
    const pr::EntryFigures f = pr::entryFigures(e, 150'000'000, priced);
    EXPECT_FALSE(f.hasValue);
    EXPECT_EQ(f.valueText, "\xE2\x80\x94") << "an em dash in place of a value";
    EXPECT_EQ(f.amountText, "1.5000 QRVX");
}

TEST(PortfolioFigures, WalletValueLine) {
    // Values below one dollar are shown with six decimals and others with two. Zero counts as
    // below one. 1234.567 rounds to 1234.57.
    EXPECT_EQ(pr::walletValueText(0.999), "$0.999000 USD");
    EXPECT_EQ(pr::walletValueText(1.0), "$1.00 USD");
    EXPECT_EQ(pr::walletValueText(0.0), "$0.000000 USD");
    EXPECT_EQ(pr::walletValueText(1234.567), "$1234.57 USD");
}

// A total the node's figures did not give reads "—" in each figure's place:
// never a zero value, total or split, no BTC value and no share to draw.
TEST(PortfolioFigures, WalletTotalsKnownAndRefused) {
    const std::string dash = "\xE2\x80\x94";
    struct Case {
        const char* what;
        bool known;
        std::int64_t total, shielded, transparent;
        double usd, btc;
        std::string value, btc_, totalText, split;
        bool bar;
    };
    // Refused totals give a dash in every figure, whatever the amounts passed in, with no BTC line
    // and no bar. Known totals: 1.5 coins × $2 gives $3.00, and × 0.00001 gives ≈ 0.00001500 BTC.
    // The split shows 1.0000 and 0.5000. A BTC price of zero leaves the BTC line empty. A known
    // total of zero shows zeros but no bar.
    const Case cases[] = {
        {"refused", false, 0, 0, 0, 2.0, 0.00001, "$" + dash + " USD", "", dash + " QRVX",
         "Z " + dash + "  \xC2\xB7  T " + dash, false},
        {"refused, whatever the last figures held", false, 150000000, 100000000, 50000000, 2.0, 0.0,
         "$" + dash + " USD", "", dash + " QRVX", "Z " + dash + "  \xC2\xB7  T " + dash, false},
        {"known", true, 150000000, 100000000, 50000000, 2.0, 0.00001, "$3.00 USD", "\xE2\x89\x88 0.00001500 BTC",
         "1.50000000 QRVX", "Z 1.0000  \xC2\xB7  T 0.5000", true},
        {"known and empty", true, 0, 0, 0, 2.0, 0.0, "$0.000000 USD", "", "0.00000000 QRVX",
         "Z 0.0000  \xC2\xB7  T 0.0000", false},
    };
    for (const Case& c : cases) {
        const pr::WalletTotalTexts t = pr::walletTotalTexts(c.known, c.total, c.shielded, c.transparent, c.usd, c.btc);
        EXPECT_EQ(t.value, c.value) << c.what;
        EXPECT_EQ(t.btc, c.btc_) << c.what;
        EXPECT_EQ(t.total, c.totalText) << c.what;
        EXPECT_EQ(t.split, c.split) << c.what;
        EXPECT_EQ(t.ratioBar, c.bar) << c.what;
    }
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
    // The change is shown only when show_24h is set, the basis is 0 or 1, and the change is not
    // zero. It is rounded to two decimals with an explicit sign: -2.345 gives -2.35% and 4.0 gives
    // +4.00%. Bases 2 and 3 never show it.
    const Case cases[] = {{true, 0, -2.345, true, "-2.35%"}, {true, 1, 4.0, true, "+4.00%"},
                          {true, 0, 0.0, false, ""},         {false, 0, 4.0, false, ""},
                          {true, 2, 4.0, false, ""},         {true, 3, 4.0, false, ""}};
    for (const Case& c : cases) {
        pr::Entry e;
        e.show_24h = c.show24h;
        e.price_basis = c.basis;
        e.manual_price = 1.0;
        m.change24h = c.change;
        const pr::EntryFigures f = pr::entryFigures(e, 100'000'000, m);
        EXPECT_EQ(f.hasChange, c.has) << c.basis << " " << c.change;
        EXPECT_EQ(f.changeText, c.text) << c.basis << " " << c.change;
    }
}

// The series comes from priceHistory and needs at least two values. The optional fourth argument
// set to false turns it off. Basis 2 has no series, and wantsTrend agrees with that: false for
// basis 2, true for basis 1.
TEST(PortfolioFigures, SeriesNeedsTwoValuesAndAMarketBasis) {
    MarketInfo m;
    m.priceHistory = {0.04};
    pr::Entry e;
    e.show_sparkline = true;
    e.sparkline_interval = 0;
    EXPECT_FALSE(pr::entryFigures(e, 1, m).hasSeries) << "one value";
    m.priceHistory = {0.04, 0.05, 0.045};
    EXPECT_TRUE(pr::entryFigures(e, 1, m).hasSeries);
    EXPECT_EQ(pr::entryFigures(e, 1, m).series.size(), 3u);
    EXPECT_FALSE(pr::entryFigures(e, 1, m, false).hasSeries) << "not asked for";
    e.price_basis = 2;
    EXPECT_FALSE(pr::entryFigures(e, 1, m).hasSeries);
    EXPECT_FALSE(pr::wantsTrend(e));
    e.price_basis = 1;
    EXPECT_TRUE(pr::wantsTrend(e));
}

// Pruning removes every entry without addresses, whatever its scope, and keeps the others in
// order. It returns true only when something was removed, so a second pass returns false.
TEST(PortfolioPruning, EntriesWithoutAddressesGoInEveryScope) {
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

// The ratio is shielded divided by total, clamped to 0..1. A total of zero gives 0 rather than a
// division by zero.
TEST(PortfolioRatio, ClampedAndZeroWithoutATotal) {
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(75, 100), 0.75);
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(150, 100), 1.0) << "shielded above the total";
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(-5, 100), 0.0);
    EXPECT_DOUBLE_EQ(pr::shieldedRatio(5, 0), 0.0);
}

// Fewer than two values returns false and leaves the output vector as it was. Otherwise x is
// spread evenly across the box: three points over 10..110 fall at 10, 60 and 110. The minimum maps
// to the bottom edge and the maximum to the top. A flat series has no range and sits on the
// bottom.
TEST(PortfolioSparkline, PointsOfOneValueFlatAndRisingSeries) {
    std::vector<ImVec2> points = {ImVec2(-1, -1)};
    EXPECT_FALSE(sparklinePoints({1.0}, ImVec2(0, 0), ImVec2(100, 50), points));
    ASSERT_EQ(points.size(), 1u) << "untouched";
    EXPECT_FLOAT_EQ(points[0].x, -1.0f);

    ASSERT_TRUE(sparklinePoints({2.0, 2.0, 2.0}, ImVec2(10, 20), ImVec2(110, 70), points));
    ASSERT_EQ(points.size(), 3u);
    for (const ImVec2& p : points) EXPECT_FLOAT_EQ(p.y, 70.0f) << "a flat series lies on the bottom edge";
    EXPECT_FLOAT_EQ(points[0].x, 10.0f);
    EXPECT_FLOAT_EQ(points[1].x, 60.0f);
    EXPECT_FLOAT_EQ(points[2].x, 110.0f);

    ASSERT_TRUE(sparklinePoints({1.0, 3.0}, ImVec2(0, 0), ImVec2(10, 10), points));
    EXPECT_FLOAT_EQ(points[0].y, 10.0f);
    EXPECT_FLOAT_EQ(points[1].y, 0.0f);
}

// Room grows in 3-pixel steps while it stays below the full width. Every cut result must be valid
// UTF-8 and end in the three-byte ellipsis, so no multi-byte character is ever split. Given enough
// room, the label comes back unchanged. A lone character is kept whole, even with zero room.
TEST(PortfolioFitting, LabelsAreCutBetweenCharacters) {
    test::ImGuiHarness imgui;
    imgui.beginFrame();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const std::string label = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE8\xB3\x87\xE7\x94\xA3";  // Ünïcødé 資産
    const float full = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label.c_str()).x;
    for (float room = 0.0f; room < full; room += 3.0f) {
        const std::string fitted = fitTextFromEnd(label, font, size, room);
        EXPECT_TRUE(util::isValidUtf8(fitted)) << room;
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6") << room;
    }
    EXPECT_EQ(fitTextFromEnd(label, font, size, full + 1.0f), label);
    EXPECT_EQ(fitTextFromEnd("\xE8\xB3\x87", font, size, 0.0f), "\xE8\xB3\x87") << "one character stays whole";
    EXPECT_EQ(fitTextFromEnd("Q", font, size, 0.0f), "Q");
    imgui.endFrame();
}

// ---- the manager's editor ----

PortfolioEditorState editorWith(const char* label, std::vector<std::string> addresses, int basis = 0,
                                double manual = 0.0) {
    // Builds a minimal editor. copyCut bounds the label by the buffer's size.
    PortfolioEditorState e;
    pr::copyCut(e.label, sizeof e.label, label);
    e.addresses = std::move(addresses);
    e.priceBasis = basis;
    e.manualPrice = manual;
    return e;
}

TEST(PortfolioEditor, ValidityAndTheFirstMissingCondition) {
    struct Case {
        const char* name;
        PortfolioEditorState editor;
        const char* missing;
    };
    // missingConditionKey reports only the first unmet condition, checked as name, then address,
    // then price. A label of whitespace only counts as blank. A price is needed only for basis 3,
    // and there it must be above zero.
    const Case cases[] = {
        {"complete", editorWith("Savings", {"t1a"}), nullptr},
        {"blank label", editorWith(" \t ", {"t1a"}), "portfolio_save_need_name"},
        {"blank label and no address", editorWith("", {}), "portfolio_save_need_name"},
        {"no address", editorWith("Savings", {}), "portfolio_save_need_address"},
        {"manual price 0", editorWith("Savings", {"t1a"}, 3, 0.0), "portfolio_save_need_price"},
        {"manual price set", editorWith("Savings", {"t1a"}, 3, 0.5), nullptr},
        {"price 0 without manual basis", editorWith("Savings", {"t1a"}, 1, 0.0), nullptr},
    };
    for (const Case& c : cases) {
        const char* missing = pr::missingConditionKey(c.editor);
        EXPECT_EQ(missing ? std::string(missing) : "", c.missing ? std::string(c.missing) : "") << c.name;
        EXPECT_EQ(pr::editorValid(c.editor), c.missing == nullptr) << c.name;
    }
}

// Dirty compares the trimmed label, so surrounding spaces and tabs do not count as a change. An
// empty currency buffer compares as USD. A NaN price never equals itself, so it always reads
// dirty. An editing index with no entry has nothing to compare against and is never dirty.
TEST(PortfolioEditor, DirtyComparesTheTrimmedLabelAndUsdForAnEmptyCurrency) {
    std::vector<pr::Entry> entries(1);
    entries[0].label = "Savings";
    entries[0].addresses = {"t1a"};
    PortfolioEditorState e;
    pr::loadEditor(e, entries, 0);
    EXPECT_FALSE(pr::editorDirty(e, entries));
    pr::copyCut(e.label, sizeof e.label, "  Savings \t");
    EXPECT_EQ(pr::editorLabel(e), "Savings");
    EXPECT_FALSE(pr::editorDirty(e, entries)) << "the trimmed label matches";
    pr::copyCut(e.label, sizeof e.label, "Savings 2");
    EXPECT_TRUE(pr::editorDirty(e, entries));

    entries[0].manual_currency = "";
    pr::loadEditor(e, entries, 0);
    EXPECT_STREQ(e.currency, "");
    EXPECT_TRUE(pr::editorDirty(e, entries)) << "an empty buffer compares as USD";
    entries[0].manual_currency = "USD";
    EXPECT_FALSE(pr::editorDirty(e, entries));

    entries[0].manual_price = std::nan("");
    pr::loadEditor(e, entries, 0);
    EXPECT_TRUE(pr::editorDirty(e, entries)) << "NaN never matches";
    e.editingIndex = 3;
    EXPECT_FALSE(pr::editorDirty(e, entries)) << "no entry, nothing to compare";
}

// Loading clears the address search, the type filter and the funded-only flag. It keeps the icon
// search, the detail tab and the custom colour. An index with no entry loads defaults but keeps
// the index: currency USD, outline 25, sparkline interval 4, QRVX shown and sparkline hidden.
TEST(PortfolioEditor, LoadingResetsTheAddressFiltersOnly) {
    std::vector<pr::Entry> entries(1);
    entries[0].label = "Cold";
    entries[0].addresses = {"zs1a", "t1b"};
    entries[0].icon = "diamond";
    entries[0].color = 0xFF00FF00u;
    entries[0].show_24h = true;
    PortfolioEditorState e;
    std::strcpy(e.addressSearch, "abc");
    e.typeFilter = 2;
    e.fundedOnly = true;
    std::strcpy(e.iconSearch, "sav");
    e.detailTab = 2;
    e.customColour[0] = 0.5f;
    pr::loadEditor(e, entries, 0);
    EXPECT_EQ(e.editingIndex, 0);
    EXPECT_STREQ(e.label, "Cold");
    EXPECT_EQ(e.addresses, entries[0].addresses);
    EXPECT_EQ(e.icon, "diamond");
    EXPECT_TRUE(e.show24h);
    EXPECT_STREQ(e.addressSearch, "");
    EXPECT_EQ(e.typeFilter, 0);
    EXPECT_FALSE(e.fundedOnly);
    EXPECT_STREQ(e.iconSearch, "sav");
    EXPECT_EQ(e.detailTab, 2);
    EXPECT_FLOAT_EQ(e.customColour[0], 0.5f);

    pr::loadEditor(e, entries, 7);
    EXPECT_EQ(e.editingIndex, 7) << "the index is kept even without an entry";
    EXPECT_STREQ(e.label, "");
    EXPECT_TRUE(e.addresses.empty());
    EXPECT_STREQ(e.currency, "USD");
    EXPECT_EQ(e.outlineOpacity, 25);
    EXPECT_EQ(e.sparklineInterval, 4);
    EXPECT_TRUE(e.showQrvx);
    EXPECT_FALSE(e.showSparkline);
}

// With editingIndex -1, saving appends an entry. The entry gets the trimmed label, the given
// wallet hash as its scope, and USD for an empty currency, and the editor moves to the new index.
// An unchanged editor writes nothing and returns false. Overwriting keeps the entry's grid
// placement and binds an empty scope to the hash given at that save. An invalid editor is never
// written.
TEST(PortfolioEditor, SaveAppendsWithTheWalletHashOrOverwritesKeepingTheGrid) {
    std::vector<pr::Entry> entries;
    PortfolioEditorState e = editorWith("  New group ", {"t1a", "zs1b"});
    e.editingIndex = -1;
    std::strcpy(e.currency, "");
    ASSERT_TRUE(pr::saveEditor(e, entries, kHash));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "New group");
    EXPECT_EQ(entries[0].scope, kHash);
    EXPECT_EQ(entries[0].manual_currency, "USD");
    EXPECT_EQ(e.editingIndex, 0) << "the editor follows the new entry";
    EXPECT_FALSE(pr::saveEditor(e, entries, kHash)) << "unchanged: nothing written";

    entries[0].grid_col = 3;
    entries[0].grid_w = 5;
    entries[0].scope.clear();
    e.icon = "savings";
    ASSERT_TRUE(pr::saveEditor(e, entries, kOther));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].icon, "savings");
    EXPECT_EQ(entries[0].grid_col, 3);
    EXPECT_EQ(entries[0].grid_w, 5);
    EXPECT_EQ(entries[0].scope, kOther) << "an empty scope is bound to the wallet at this save";

    e.addresses.clear();
    EXPECT_FALSE(pr::saveEditor(e, entries, kHash)) << "an invalid editor is never written";
    EXPECT_EQ(entries[0].addresses.size(), 2u);
}

TEST(PortfolioEditor, IndexAfterDelete) {
    struct Case {
        const char* name;
        int editing, deleted, newCount, next;
    };
    // If the edited entry is deleted, the entry now at its index is chosen, or the new last one
    // when the index runs off the end. Deleting an earlier entry shifts the edited index down by
    // one. Deleting a later entry leaves it as is. No entries left, or nothing edited, gives -1.
    const Case cases[] = {
        {"edited last entry deleted: the new last", 2, 2, 2, 1},
        {"edited entry deleted in the middle: the next takes its place", 1, 1, 3, 1},
        {"the only entry", 0, 0, 0, -1},
        {"an entry before the edited one", 3, 1, 3, 2},
        {"an entry after the edited one", 1, 2, 3, 1},
        {"nothing edited", -1, 0, 2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(pr::indexAfterDelete(c.editing, c.deleted, c.newCount), c.next) << c.name;
}

TEST(PortfolioEditor, TheDeleteGlyphStaysWhileItIsHeld) {
    struct Case {
        const char* name;
        bool selected, hovered, held, shown;
    };
    // The glyph shows when its row is selected, hovered or held. Held matters because pressing a
    // glyph can block the row's hover.
    const Case cases[] = {
        {"a row at rest", false, false, false, false},
        {"the selected row", true, false, false, true},
        {"a hovered row", false, true, false, true},
        {"a press on another row's glyph: its hover is blocked", false, false, true, true},
        {"the selected row's glyph held", true, false, true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(pr::deleteGlyphShown(c.selected, c.hovered, c.held), c.shown) << c.name;
}

TEST(PortfolioEditor, TextCutsEndBetweenCharacters) {
    char label[64];
    // The buffer holds 63 bytes plus the terminator. The three-byte character would need bytes 62
    // to 64, so it is dropped whole.
    const std::string longLabel = std::string(62, 'a') + "\xE8\xB3\x87";  // 65 bytes, the last character straddles 63
    pr::copyCut(label, sizeof label, longLabel);
    EXPECT_EQ(std::string(label), std::string(62, 'a'));
    EXPECT_TRUE(util::isValidUtf8(label));
    char currency[12];
    // A 12-byte buffer leaves 11 bytes for text. Three three-byte euro signs take 9; a fourth
    // would need 12.
    pr::copyCut(currency, sizeof currency, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");  // four euro signs
    EXPECT_EQ(std::string(currency), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC") << "11 bytes hold three";
    pr::copyCut(currency, sizeof currency, "EUR");
    EXPECT_STREQ(currency, "EUR");
}

TEST(PortfolioEditor, ManualPriceAndOutlineAreKeptInRange) {
    // NaN, infinity and negative prices become 0. Percentages are clamped to 0..100.
    EXPECT_EQ(pr::saneManualPrice(std::nan("")), 0.0);
    EXPECT_EQ(pr::saneManualPrice(INFINITY), 0.0);
    EXPECT_EQ(pr::saneManualPrice(-0.5), 0.0);
    EXPECT_EQ(pr::saneManualPrice(0.25), 0.25);
    EXPECT_EQ(pr::clampPercent(140), 100);
    EXPECT_EQ(pr::clampPercent(-3), 0);
    EXPECT_EQ(pr::clampPercent(42), 42);
}

TEST(PortfolioColours, PaletteCustomAndPacking) {
    EXPECT_EQ(pr::paletteColour(1), 0xFFFF9D4Fu) << "#4F9DFF";
    EXPECT_EQ(pr::paletteColour(25), 0xFFB8A38Fu) << "#8FA3B8";
    EXPECT_EQ(pr::swatchValue(0), 0u);
    EXPECT_EQ(pr::paletteColour(26), 0u);
    EXPECT_FALSE(pr::isCustomColour(0));
    EXPECT_FALSE(pr::isCustomColour(0xFFFF9D4Fu));
    EXPECT_TRUE(pr::isCustomColour(0xFF123456u));
    EXPECT_EQ(pr::packColour(0.309804f, 0.615686f, 1.0f), 0xFFFF9D4Fu) << "the custom popup's start colour";
    float rgb[3];
    pr::unpackColour(0xFF123456u, rgb);
    EXPECT_EQ(pr::packColour(rgb[0], rgb[1], rgb[2]), 0xFF123456u);
    EXPECT_EQ(pr::packColour(1.5f, -1.0f, 0.5f), 0xFF8000FFu);
}

TEST(PortfolioColours, SwatchesThatFitANarrowColumn) {
    EXPECT_EQ(pr::swatchesThatFit(1000.0f, 1.0f), 26);
    EXPECT_EQ(pr::swatchesThatFit(200.0f, 1.0f), 6);  // custom at 174: six swatches end at 157
    EXPECT_EQ(pr::swatchesThatFit(40.0f, 1.0f), 0) << "the custom swatch keeps one width from the left";
    // Width and scale change together, so 400 at scale 2 fits as many swatches as 200 at scale 1.
    // The count tops out at the palette's 26.
    EXPECT_EQ(pr::swatchesThatFit(400.0f, 2.0f), pr::swatchesThatFit(200.0f, 1.0f));
}

std::vector<AddressInfo> pickerWallet() {
    // zs1beta holds 1e-9 coins, under one base unit, so funded-only treats it as empty. t1delta
    // holds exactly zero.
    return {fx::address("zs1alpha", "shielded", 2.0), fx::address("zs1beta", "shielded", 0.000000001),
            fx::address("t1gamma", "transparent", 5.0), fx::address("t1delta", "transparent", 0.0),
            fx::address("zs1eps", "shielded", 9.0)};
}

std::vector<std::string> shownAddresses(const std::vector<pr::PickerRow>& rows) {
    std::vector<std::string> out;
    for (const pr::PickerRow& r : rows) out.push_back(r.info->address);
    return out;
}

// Only t1delta has a label, so a search can match a label rather than an address.
std::string labelOf(const std::string& address) { return address == "t1delta" ? "Rent jar" : ""; }

// Rows list selected addresses first, then each group by balance, highest first. Selected t1gamma
// (5) comes before zs1alpha (2). Then come unselected zs1eps (9), zs1beta and t1delta. Type filter
// 1 keeps the zs1 addresses and filter 2 keeps the t1 ones. Search matches labels without regard
// to case.
TEST(PortfolioPicker, FiltersAndOrder) {
    const std::vector<AddressInfo> wallet = pickerWallet();
    PortfolioEditorState e;
    e.addresses = {"t1gamma", "zs1alpha"};
    EXPECT_EQ(shownAddresses(pr::pickerRows(wallet, e, labelOf)),
              (std::vector<std::string>{"t1gamma", "zs1alpha", "zs1eps", "zs1beta", "t1delta"}))
        << "selected first, each group by balance";
    e.typeFilter = 1;
    EXPECT_EQ(shownAddresses(pr::pickerRows(wallet, e, labelOf)), (std::vector<std::string>{"zs1alpha", "zs1eps", "zs1beta"}));
    e.typeFilter = 2;
    EXPECT_EQ(shownAddresses(pr::pickerRows(wallet, e, labelOf)), (std::vector<std::string>{"t1gamma", "t1delta"}));
    e.typeFilter = 0;
    e.fundedOnly = true;
    EXPECT_EQ(shownAddresses(pr::pickerRows(wallet, e, labelOf)), (std::vector<std::string>{"t1gamma", "zs1alpha", "zs1eps"}))
        << "1e-9 is not funded";
    e.fundedOnly = false;
    std::strcpy(e.addressSearch, "RENT");
    EXPECT_EQ(shownAddresses(pr::pickerRows(wallet, e, labelOf)), (std::vector<std::string>{"t1delta"}))
        << "found by its label, in any case";
    std::strcpy(e.addressSearch, "zs1");
    EXPECT_EQ(pr::pickerRows(wallet, e, labelOf).size(), 3u);

    pr::PickerRow a, b;
    a.selected = false;
    a.units = 900;
    b.selected = true;
    b.units = 1;
    // Being selected outranks balance: the selected row with 1 unit sorts before the unselected
    // one with 900.
    EXPECT_TRUE(pr::addressPickerOrder(b, a));
    EXPECT_FALSE(pr::addressPickerOrder(a, b));
    EXPECT_TRUE(addressPickerOrder(b, a)) << "the ui name";
}

// selectShown appends only shown rows not yet chosen. It keeps addresses that the wallet lacks and
// adds no duplicate of zs1eps. toggleAddress removes an address that is present and appends one
// that is absent.
TEST(PortfolioPicker, SelectAllAppendsOnlyTheShownAndToggleFlips) {
    const std::vector<AddressInfo> wallet = pickerWallet();
    PortfolioEditorState e;
    e.addresses = {"t1other-wallet", "zs1eps"};
    e.typeFilter = 1;
    pr::selectShown(e, pr::pickerRows(wallet, e, labelOf));
    EXPECT_EQ(e.addresses, (std::vector<std::string>{"t1other-wallet", "zs1eps", "zs1alpha", "zs1beta"}));
    pr::toggleAddress(e, "zs1eps");
    EXPECT_EQ(e.addresses, (std::vector<std::string>{"t1other-wallet", "zs1alpha", "zs1beta"}));
    pr::toggleAddress(e, "t1delta");
    EXPECT_EQ(e.addresses.back(), "t1delta");
}

}  // namespace
