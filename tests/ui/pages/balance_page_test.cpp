// The home page: stepping between layouts, the eased balances, the texts and
// the rules of the recent block and the classic layout by tables; then the
// page itself in the headless harness with a hand-filled wallet picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "home_modal_check.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/balance_rules.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/balance_layouts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

namespace br = balance_rules;

// Loads the built-in UI schema into the shared UISchema instance. It then invalidates the cached
// balance layouts so that getBalanceLayouts builds its list from this schema and not from one
// loaded by an earlier test.
void loadBuiltinSchema() {
    ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "balance-test"));
    invalidateBalanceLayouts();
}

// The builtin list's order, as the cases show, puts classic first and minimal last. Donut, right
// after classic, and shield, right after vertical-2x2, are disabled. stepLayout moves one enabled
// step with wrap-around, treats an unknown or disabled current id as the first entry, and returns
// nullopt when no key is pressed or nothing is enabled.
TEST(Switching, StepsOverEnabledLayoutsWithWrap) {
    loadBuiltinSchema();
    const auto& builtin = getBalanceLayouts();
    // Two hand-made tables. In allOff every option is off, so no step can land anywhere. In allOn
    // donut is enabled, which shows that enablement comes from the list passed in and not from the
    // id.
    const std::vector<BalanceLayoutOption> allOff = {{"classic", "Classic", false}, {"minimal", "Minimal", false}};
    const std::vector<BalanceLayoutOption> allOn = {{"classic", "Classic", true}, {"donut", "Donut", true}};
    struct Case {
        const char* what;
        const std::vector<BalanceLayoutOption>* options;
        const char* current;
        bool left;
        bool right;
        // nullopt means no switch: the caller keeps the current layout.
        std::optional<std::string> next;
    };
    // Example: right from "foo" acts as right from classic, so the result is consolidated, because
    // donut is skipped. Left from "foo" wraps to minimal. "Minimal" with a capital letter is
    // unknown, so it behaves like "foo".
    const std::vector<Case> cases = {
        {"right skips the disabled donut", &builtin, "classic", false, true, "consolidated"},
        {"right skips the disabled shield", &builtin, "vertical-2x2", false, true, "timeline"},
        {"right wraps", &builtin, "minimal", false, true, "classic"},
        {"left wraps", &builtin, "classic", true, false, "minimal"},
        {"unknown id counts as the first: right", &builtin, "foo", false, true, "consolidated"},
        {"unknown id counts as the first: left", &builtin, "foo", true, false, "minimal"},
        {"a disabled current id counts as the first", &builtin, "donut", false, true, "consolidated"},
        {"both keys: left wins", &builtin, "consolidated", true, true, "classic"},
        {"no key", &builtin, "classic", false, false, std::nullopt},
        {"all disabled: nothing", &allOff, "classic", false, true, std::nullopt},
        {"without the schema table donut is enabled", &allOn, "classic", false, true, "donut"},
        {"the id comparison is case-sensitive", &builtin, "Minimal", false, true, "consolidated"},
    };
    for (const Case& c : cases) EXPECT_EQ(br::stepLayout(*c.options, c.current, c.left, c.right), c.next) << c.what;

    // layoutDisplayName looks the id up in the table; an id with no entry comes back unchanged as
    // its own name.
    EXPECT_EQ(br::layoutDisplayName(builtin, "consolidated"), "Consolidated Card");
    EXPECT_EQ(br::layoutDisplayName(builtin, "donut"), "Donut Chart") << "disabled options keep their names";
    EXPECT_EQ(br::layoutDisplayName(builtin, "foo"), "foo");
    // An empty stored id falls back to the default passed as the second argument; any other stored
    // id is kept, even one that is not in the table.
    EXPECT_EQ(br::currentLayoutId("", "minimal"), "minimal");
    EXPECT_EQ(br::currentLayoutId("timeline", "minimal"), "timeline");
}

// The cases below bear out the rule: easeFactor is speed × dt, capped at 1. A speed of 0 or less
// is replaced by 8, and reduced motion gives 1. Example: 8 × 1/60 ≈ 0.1333, so one step from 0
// toward 10 moves by 10 × 0.1333 = 1.3333.
TEST(Easing, ApproachesWithoutOvershootAndLands) {
    const double k = br::easeFactor(8.0, 1.0 / 60.0, false);
    double v = br::easeToward(0.0, 10.0, k);
    EXPECT_NEAR(v, 1.3333, 1e-3) << "one frame at 60 fps";
    int frames = 1;
    // Each step must rise and must never pass 10. The loop ends only when v equals 10 exactly, so
    // easeToward has to land on the target rather than creep toward it forever. The 1000-frame cap
    // keeps a failure from hanging the test.
    while (v != 10.0 && frames < 1000) {
        const double next = br::easeToward(v, 10.0, k);
        ASSERT_GT(next, v);
        ASSERT_LE(next, 10.0);
        v = next;
        ++frames;
    }
    EXPECT_EQ(v, 10.0) << "lands exactly";
    EXPECT_LT(frames, 1000);

    struct Case {
        const char* what;
        double speed;
        double dt;
        bool reduceMotion;
        double k;
    };
    // Worked values: 8 × 0.5 = 4 is capped to 1. Speed 0 or -3 falls back to 8, giving 8/60. A
    // theme speed of 2 over 0.25 s gives 0.5. Reduced motion gives 1 even in a 1/5000 s frame.
    const std::vector<Case> cases = {
        {"a half-second frame is capped at the target", 8.0, 0.5, false, 1.0},
        {"reduced motion snaps", 8.0, 1.0 / 60.0, true, 1.0},
        {"reduced motion snaps in the shortest frame", 8.0, 1.0 / 5000.0, true, 1.0},
        {"speed 0 counts as absent, not as frozen", 0.0, 1.0 / 60.0, false, 8.0 / 60.0},
        {"a negative speed counts as absent", -3.0, 1.0 / 60.0, false, 8.0 / 60.0},
        {"a theme speed is used", 2.0, 0.25, false, 0.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(br::easeFactor(c.speed, c.dt, c.reduceMotion), c.k, 1e-12) << c.what;
    // A factor of 1 jumps straight from 3.0 to the target 7.5 in one step.
    EXPECT_EQ(br::easeToward(3.0, 7.5, br::easeFactor(8.0, 0.5, false)), 7.5);

    // Speed 0 still reaches the target.
    v = 0.0;
    // The fallback speed of 8 keeps speed 0 moving, so v reaches 10 well within 600 frames.
    for (int i = 0; i < 600 && v != 10.0; ++i) v = br::easeToward(v, 10.0, br::easeFactor(0.0, 1.0 / 60.0, false));
    EXPECT_EQ(v, 10.0);
}

// The formatters round the product of amount and price. For example, 2 × 0.5 = 1 prints with two
// places, a product under 0.01 prints with six places, and a zero product prints as empty. A
// signed amount takes its sign from the transaction type, not from the number. It is printed to
// four places, and a value that rounds to 0.0000 gets no sign.
TEST(Texts, AmountsPricesAndRates) {
    struct Case {
        std::string got;
        const char* want;
    };
    const std::vector<Case> cases = {
        {br::formatUsdValue(2.0, 0.5), "$1.00"},
        {br::formatUsdValue(1.0, 0.005), "$0.005000"},  // below 0.01: six places
        {br::formatUsdValue(1.0, 0.05), "$0.0500"},
        {br::formatUsdValue(1.0, 0.00001234), "$0.000012"},
        {br::formatUsdValue(1.0, 0.0), ""},
        {br::formatUsdValue(0.0, 3.0), ""},
        {br::formatSignedAmount("send", -1.5), "-1.5000 QRVX"},
        {br::formatSignedAmount("receive", 2.0), "+2.0000 QRVX"},
        {br::formatSignedAmount("mined", 0.3), "+0.3000 QRVX"},
        {br::formatSignedAmount("receive", -2.0), "+2.0000 QRVX"},
        {br::formatSignedAmount("send", 0.0), "0.0000 QRVX"},
        {br::formatSignedAmount("send", -0.00004), "0.0000 QRVX"},
        {br::formatSignedAmount("receive", 0.0), "0.0000 QRVX"},
        {br::formatSignedAmount("send", -0.00005001), "-0.0001 QRVX"},
        {br::unconfirmedBadgeText(0.5), "+0.5000"},
        {br::unconfirmedBadgeText(0.00006), "+0.0001"},
        {br::unconfirmedBadgeText(0.00004), "0.0000"},
        {br::unconfirmedBadgeText(0.00000001), "0.0000"},
        {br::formatUsdCaption(10.0, 0.25), "$2.50 USD"},
        {br::formatUsdCaption(10.0, 0.0), "$-.-- USD"},
        {br::formatMarketPrice(0.1234), "$0.1234"},
        {br::formatMarketPrice(0.005), "$0.005000"},
        {br::formatMarketPrice(0.00001234), "$0.00001234"},
        {br::formatMarketPrice(0.0), "$--.--"},
        {br::formatMarketPrice(-1.0), "$--.--"},
        {br::changeSign(0.0), ""},
        {br::changeSign(-0.04), ""},
        {br::changeSign(0.2), "+"},
        {br::changeSign(-2.5), "-"},
    };
    // Further rules from the table: market prices widen to six or eight places as they shrink, and
    // a price of zero or below shows a dash placeholder. changeSign gives no sign for zero or for
    // small moves such as -0.04.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    // The shielded share is a percentage: 3 / 4 × 100 = 75. A zero total returns 0 instead of
    // dividing by zero.
    EXPECT_EQ(br::shieldedShare(3.0, 4.0), 75.0);
    EXPECT_EQ(br::shieldedShare(3.0, 0.0), 0.0) << "a total of 0 shows 0 %";
}

// The arguments after the prices bound the box. Points spread evenly from the left x to the right
// x. Price is mapped so that the lowest sits on the bottom y and the highest on the top y. For
// example, {1, 2, 3} in a 100 × 50 box gives the middle point (50, 25). Fewer than two prices draw
// nothing.
TEST(Sparkline, PointsInTheBox) {
    EXPECT_TRUE(br::sparklinePoints({1.0}, 0, 0, 100, 50).empty()) << "one price draws nothing";
    // A flat series has no range to scale by, so every point is put on the bottom edge rather than
    // dividing by zero.
    const auto flat = br::sparklinePoints(std::vector<double>(24, 0.2), 10, 0, 56, 50);
    ASSERT_EQ(flat.size(), 24u);
    for (const auto& p : flat) EXPECT_EQ(p.y, 50.0f) << "equal prices lie on the bottom edge";
    EXPECT_EQ(flat.front().x, 10.0f);
    EXPECT_EQ(flat.back().x, 56.0f);
    const auto rising = br::sparklinePoints({1.0, 2.0, 3.0}, 0, 0, 100, 50);
    ASSERT_EQ(rising.size(), 3u);
    EXPECT_EQ(rising[0].y, 50.0f);
    EXPECT_EQ(rising[1].x, 50.0f);
    EXPECT_EQ(rising[1].y, 25.0f);
    EXPECT_EQ(rising[2].y, 0.0f);
}

// The row count is (budget − header) / pitch rounded down, at least 1 and at most 4, and never
// more than the number of transactions. For example, (100 − 30) / 22 = 3.18 gives 3; (75 − 30) /
// 22 gives 2; a budget below the header still gives 1. With no transactions the result is 0.
TEST(RecentBlock, RowCount) {
    struct Case {
        const char* what;
        float budget;
        float header;
        float pitch;
        std::size_t txs;
        int rows;
    };
    const std::vector<Case> cases = {
        {"100 / 30 / 22", 100, 30, 22, 10, 3},
        {"budget below the header", 20, 30, 22, 10, 1},
        {"room for exactly one", 52, 30, 22, 10, 1},
        {"room for two", 75, 30, 22, 10, 2},
        {"large budget: four at most", 1000, 30, 22, 10, 4},
        {"two transactions, room for four", 1000, 30, 22, 2, 2},
        {"no transactions", 1000, 30, 22, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(br::recentRowCount(c.budget, c.header, c.pitch, c.txs), c.rows) << c.what;
}

// Normal and Expanded use numCols. Compact uses compactCols, or narrowCols when the width is
// narrow; the test puts 380 on the narrow side and 480 on the other. Any count below 1 from a
// theme is raised to 1.
TEST(Classic, ColumnsAndCardHeight) {
    struct Case {
        const char* what;
        br::SizeClass size;
        float width;
        int num, compact, narrow;
        int cols;
    };
    const std::vector<Case> cases = {
        {"normal: four", br::SizeClass::Normal, 1000, 4, 2, 1, 4},
        {"expanded: four", br::SizeClass::Expanded, 1600, 4, 2, 1, 4},
        {"compact: two", br::SizeClass::Compact, 480, 4, 2, 1, 2},
        {"compact and narrow: one", br::SizeClass::Compact, 380, 4, 2, 1, 1},
        {"a theme's 0 is raised to 1", br::SizeClass::Normal, 1000, 0, 2, 1, 1},
        {"a theme's negative compact count is raised to 1", br::SizeClass::Compact, 480, 4, -2, 1, 1},
    };
    for (const Case& c : cases) {
        br::ColumnFacts f;
        f.size = c.size;
        f.availWidth = c.width;
        f.numCols = c.num;
        f.compactCols = c.compact;
        f.narrowCols = c.narrow;
        EXPECT_EQ(br::classicColumns(f), c.cols) << c.what;
    }

    // Example: 2 × padding 12 + overline 11 + subtitle 16 + caption 12, plus 8 not set here, gives
    // a content height of 71.
    br::CardHeightFacts h;
    h.overline = 11;
    h.subtitle1 = 16;
    h.caption = 12;
    h.padding = 12;
    // cardHeight is not set here, yet the result is 80, which the check names as the card-height.
    // It wins over the content height of 71.
    EXPECT_EQ(br::classicCardHeight(h), 80.0f) << "content 71 under card-height 80";
    h.subtitle1 = 40;
    // A subtitle of 40 raises the content height to 24 + 11 + 40 + 12 + 8 = 95, which beats 80.
    EXPECT_EQ(br::classicCardHeight(h), 95.0f) << "content wins";
    h.subtitle1 = 16;
    // -1 marks the card height as absent, so the content height of 71 is used; it lies above the
    // minimum of 70.
    h.cardHeight = -1;
    EXPECT_EQ(br::classicCardHeight(h), 71.0f) << "without card-height: content, minimum 70, tokens";
    // With v = 2 the expected value is 59 × 2 = 118, a sum that leaves out the caption.
    h.v = 2.0f;
    EXPECT_EQ(br::classicCardHeight(h), (24.0f + 11.0f + 8.0f + 16.0f) * 2.0f);

    // With the later arguments 500, 400, 1400 and 900, 1000 × 700 is Normal, a width of 480 is
    // Compact and 1500 × 1000 is Expanded.
    EXPECT_EQ(br::sizeClass(1000, 700, 1, 500, 400, 1400, 900), br::SizeClass::Normal);
    EXPECT_EQ(br::sizeClass(480, 700, 1, 500, 400, 1400, 900), br::SizeClass::Compact);
    EXPECT_EQ(br::sizeClass(1500, 1000, 1, 500, 400, 1400, 900), br::SizeClass::Expanded);
}

// Priority order: syncing, which counts only when there are headers, then mining, then staleness.
// Staleness applies only while connected and after at least one refresh: under 45 s shows nothing,
// 45–179 s is Stale and 180 s or more is StaleOld.
TEST(Classic, StatusLine) {
    using S = br::StatusLine;
    struct Case {
        const char* what;
        bool syncing;
        int headers;
        bool generating;
        bool connected;
        std::int64_t age;  // seconds since the last core refresh; -1: never
        S want;
    };
    const std::vector<Case> cases = {
        {"syncing wins over mining and stale data", true, 100, true, true, 600, S::Syncing},
        {"syncing without headers is not shown", true, 0, false, true, 10, S::None},
        {"mining wins over stale data", false, 100, true, true, 600, S::Mining},
        {"44 s is fresh", false, 100, false, true, 44, S::None},
        {"45 s is stale", false, 100, false, true, 45, S::Stale},
        {"179 s still warns", false, 100, false, true, 179, S::Stale},
        {"180 s is old", false, 100, false, true, 180, S::StaleOld},
        {"never refreshed", false, 100, false, true, -1, S::None},
        {"not connected", false, 100, false, false, 600, S::None},
    };
    for (const Case& c : cases) {
        br::StatusFacts f;
        f.syncing = c.syncing;
        f.headers = c.headers;
        f.generating = c.generating;
        f.connected = c.connected;
        f.now = 1'700'000'000;
        // An age of -1 becomes a lastCoreRefresh of 0, which classicStatusLine treats as never
        // refreshed.
        f.lastCoreRefresh = c.age < 0 ? 0 : f.now - c.age;
        EXPECT_EQ(br::classicStatusLine(f), c.want) << c.what;
    }
}

// ---- The page in the harness ----------------------------------------------

class BalancePage : public ::testing::Test {
protected:
    // Every test starts from the built-in schema and layout tokens at scale 1. The balances are
    // 12.5 = 10 shielded + 2.5 transparent, the price is 0.25 with a three-point history, and
    // there is one receive transaction.
    void SetUp() override {
        loadBuiltinSchema();
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        app.settings = std::make_unique<Settings>();
        app.settings->balance_layout = "classic";
        app.walletState.totalBalance = 12.5;
        app.walletState.shieldedBalance = 10.0;
        app.walletState.transparentBalance = 2.5;
        app.walletState.market.usd = 0.25;
        app.walletState.market.priceHistory = {0.2, 0.22, 0.25};
        TransactionInfo tx;
        tx.txid = "t1";
        tx.type = "receive";
        tx.amount = 1.25;
        tx.timestamp = 1'700'000'000;
        tx.address = "zs1qv8exampleshieldedpaymentaddress0f3k9";
        app.walletState.transactions = {tx};
    }

    // The page window fills 1000 x 700; a text field sits beside it.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        // Zero window padding lets the page content start at x = 0 and fill the full 1000 px; the
        // row-span check relies on this. The style is popped right after Begin, which has already
        // used it.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleVar();
        RenderBalanceTab(&app);
        ImGui::End();
        // The side window sits outside the page at x = 1010, so clicking its field takes keyboard
        // focus away from the page without covering it.
        ImGui::SetNextWindowPos(ImVec2(1010, 10));
        ImGui::SetNextWindowSize(ImVec2(260, 80));
        ImGui::Begin("side", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::InputText("##field", field, sizeof field);
        // Names the field so that itemCenter("field") can find it later.
        imgui.markLastItem("field");
        ImGui::End();
    }

    // Reads the card rectangles that the last drawn frame stored in lastClassicLayout.
    ImVec2 cardCentre(int k) const {
        const auto& r = lastClassicLayout();
        return ImVec2((r.cardMin[k].x + r.cardMax[k].x) * 0.5f, (r.cardMin[k].y + r.cardMax[k].y) * 0.5f);
    }

    test::ImGuiHarness imgui;
    App app;
    char field[32] = {};
    // The harness calls this once per frame, so every frame draws both the page and the side
    // field.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(BalancePage, RightSwitchesToTheNextLayoutWithOneToast) {
    // Two frames first, so the layout record and item positions exist before any input arrives.
    imgui.runFrames(2, ui);
    // NotificationManager is a shared instance, so the test counts from a baseline instead of
    // expecting zero.
    const auto before = NotificationManager::instance().totalPushed();
    imgui.pressKey(ImGuiKey_RightArrow, ui);
    EXPECT_EQ(app.settings->balance_layout, "consolidated");
    EXPECT_EQ(NotificationManager::instance().totalPushed(), before + 1);
    ASSERT_FALSE(NotificationManager::instance().toasts().empty());
    EXPECT_EQ(NotificationManager::instance().toasts().back().message, "Layout: Consolidated Card");
    EXPECT_EQ(NotificationManager::instance().toasts().back().type, NotificationType::Info);
    imgui.pressKey(ImGuiKey_LeftArrow, ui);
    EXPECT_EQ(app.settings->balance_layout, "classic");

    // Not while a text field takes the keys, nor with Ctrl.
    imgui.click(imgui.itemCenter("field"), ui);
    const auto typed = NotificationManager::instance().totalPushed();
    imgui.pressKey(ImGuiKey_RightArrow, ui);
    EXPECT_EQ(app.settings->balance_layout, "classic");
    // A click near the bottom of the page window, away from the field, takes focus off the text
    // field.
    imgui.click(ImVec2(500, 690), ui);  // focus leaves the field
    imgui.pressKey(ImGuiKey_RightArrow, ui, ImGuiMod_Ctrl);
    EXPECT_EQ(app.settings->balance_layout, "classic");
    // Neither blocked key press may push a toast.
    EXPECT_EQ(NotificationManager::instance().totalPushed(), typed);
}

TEST_F(BalancePage, FourCardsOfHeight80AndWhereClicksLead) {
    imgui.runFrames(2, ui);
    const auto& r = lastClassicLayout();
    EXPECT_EQ(r.columns, 4);
    EXPECT_EQ(r.cardHeight, 80.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(r.cardMax[k].y - r.cardMin[k].y, 80.0f) << k;
        EXPECT_FLOAT_EQ(r.cardMin[k].y, r.cardMin[0].y) << "one row";
    }
    EXPECT_NEAR(r.cardMax[3].x, 1000.0f, 0.5f) << "the row spans the width";

    struct Case {
        int card;
        NavPage page;
    };
    // The expected targets: card 0 leads to Overview, cards 1 and 2 to Receive, and card 3 to
    // Market.
    for (const Case c : {Case{0, NavPage::Overview}, Case{1, NavPage::Receive}, Case{2, NavPage::Receive},
                         Case{3, NavPage::Market}}) {
        // Resetting the page before each click means a card leading to Overview is told apart only
        // by its expected value, not by what an earlier click left behind.
        app.currentPage = NavPage::Overview;
        imgui.click(cardCentre(c.card), ui);
        EXPECT_EQ(app.currentPage, c.page) << "card " << c.card;
    }

    app.currentPage = NavPage::Overview;
    const ImVec2 viewAll((r.viewAllMin.x + r.viewAllMax.x) * 0.5f, (r.viewAllMin.y + r.viewAllMax.y) * 0.5f);
    // The "view all" link must lie below the row of cards.
    ASSERT_GT(viewAll.y, r.cardMax[0].y);
    imgui.click(viewAll, ui);
    EXPECT_EQ(app.currentPage, NavPage::History);
}

TEST_F(BalancePage, ARecentRowLeadsToHistoryUnlessAModalCoversIt) {
    imgui.runFrames(2, ui);
    const auto& r = lastClassicLayout();
    // The first row sits right below the header line.
    const ImVec2 row(500.0f, r.viewAllMax.y + 16.0f);

    // Passes the row point, a second point at (10, 10) and History, the page the row is expected
    // to reach, to the shared modal check.
    test::expectInertUnderAModal(imgui, ui, app, row, ImVec2(10, 10), NavPage::History);
}

// Each recent row's amount, as drawn, carries the sign of what it was: a
// move between own addresses (a shielding) and nothing at all carry none.
TEST_F(BalancePage, TheRecentBlockSignsOnlyMoneyInOrOut) {
    // Builds one transaction with 3 confirmations; only the fields the recent block reads are
    // filled in.
    const auto entry = [](const char* txid, const char* type, double amount, std::int64_t time, const char* to) {
        TransactionInfo t;
        t.txid = txid;
        t.type = type;
        t.amount = amount;
        t.timestamp = time;
        t.confirmations = 3;
        t.address = to;
        return t;
    };
    // Registering this address as the wallet's own z-address is what makes a send to it count as a
    // shielding.
    const char* own = "zs1ownshieldedaddress000000000000000000000000000000000000000000";
    AddressInfo z;
    z.address = own;
    app.walletState.zAddresses = {z};
    // The pair with txid "s1" shows as a single "Shielded" row, so five transactions give the four
    // kinds checked below.
    app.walletState.transactions = {
        entry("s1", "send", -2.0, 1'700'000'400, own),  // a shielding: the send and its receipt
        entry("s1", "receive", 2.0, 1'700'000'400, own),
        entry("p1", "send", -1.5, 1'700'000'300, "zs1payee"),
        entry("r1", "receive", 1.25, 1'700'000'200, "zs1payer"),
        entry("c1", "send", -0.0, 1'700'000'100, "zs1chatpeer"),  // a chat message that paid nothing
    };
    // Three frames are run before reading the recent-block record and the drawn texts.
    imgui.runFrames(3, ui);
    const RecentBlockRecord& recent = lastRecentBlock();
    ASSERT_EQ(recent.kinds, (std::vector<std::string>{"Shielded", "Sent", "Received", "Sent"}));
    const std::vector<std::string> runs = test::drawnTextRuns();
    // Counts exact text runs, so "1.5000 QRVX" matches only an unsigned run and not "-1.5000
    // QRVX".
    const auto drawn = [&](const std::string& text) { return std::count(runs.begin(), runs.end(), text); };
    struct Case {
        const char* what;
        const char* shown;
        const char* notShown;
    };
    for (const Case& c : {Case{"a shielding has no sign", "2.0000 QRVX", "+2.0000 QRVX"},
                          Case{"a send goes out", "-1.5000 QRVX", "1.5000 QRVX"},
                          Case{"a receipt comes in", "+1.2500 QRVX", "1.2500 QRVX"},
                          Case{"nothing has no sign", "0.0000 QRVX", "-0.0000 QRVX"}}) {
        EXPECT_EQ(drawn(c.shown), 1) << c.what;
        EXPECT_EQ(drawn(c.notShown), 0) << c.what;
    }
    // The shielding's send half must not appear as an outgoing -2.
    EXPECT_EQ(drawn("-2.0000 QRVX"), 0) << "a shielding sent nothing";
}

// While syncing with headers, RenderSyncBar advances the cursor by the 3 px bar plus the item
// spacing. In every other case it does not move the cursor at all.
TEST_F(BalancePage, TheSyncBarTakesRoomOnlyWhileSyncing) {
    struct Case {
        const char* what;
        bool syncing;
        int headers;
        float height;
    };
    for (const Case c : {Case{"not syncing: no bar, no gap", false, 100, 0.0f},
                         Case{"syncing without headers", true, 0, 0.0f}, Case{"syncing", true, 100, 3.0f}}) {
        app.walletState.syncing = c.syncing;
        app.walletState.headers = c.headers;
        // A progress above 1 is used so that the check covers a full bar.
        app.walletState.verificationProgress = 1.7;  // above 1: a full bar
        float used = -1.0f;
        // The bar is drawn alone in its own window, so the cursor difference measures only the
        // space it takes.
        imgui.runFrame([&] {
            ImGui::Begin("bar");
            const float before = ImGui::GetCursorPosY();
            RenderSyncBar(&app, ImGui::GetWindowDrawList(), 1.0f);
            used = ImGui::GetCursorPosY() - before;
            ImGui::End();
        });
        EXPECT_FLOAT_EQ(used, c.height > 0.0f ? c.height + ImGui::GetStyle().ItemSpacing.y : 0.0f) << c.what;
    }
}

// An unknown stored id draws the classic layout with four columns. The setting itself stays "foo"
// and is not rewritten.
TEST_F(BalancePage, AnUnknownLayoutDrawsClassicAndKeepsTheSetting) {
    app.settings->balance_layout = "foo";
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastClassicLayout().columns, 4);
    EXPECT_EQ(app.settings->balance_layout, "foo");
}

}  // namespace
}  // namespace quorvex::ui
