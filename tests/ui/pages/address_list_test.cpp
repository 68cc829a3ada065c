// The home page's address list: which rows show and in what order (by
// tables over a wallet with marked addresses), one row's geometry, the
// button, panel and fade sums, then the block in the headless harness:
// its empty states, the toggles, the hidden-address box and the busy state
// of New Z-Address.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/address_list_model.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance_layouts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

using Strings = std::vector<std::string>;

// Marks for one address, as `fill` takes them. Later fields have defaults, so a table row can stop
// after the balance. An `order` of -1 means no custom position, which is also what entries carry
// when there are no settings.
struct Mark {
    const char* address;
    bool shielded;
    double balance;
    bool hidden = false;
    bool favorite = false;
    bool mining = false;
    const char* metaLabel = "";
    int order = -1;
};

// An App whose wallet lists and settings carry the marks.
void fill(App& app, const std::vector<Mark>& marks) {
    // A new Settings object means the hidden and favourite sets and `address_meta` begin empty on
    // every `fill`. Marks from an earlier table cannot leak into this one.
    app.settings = std::make_unique<Settings>();
    for (const Mark& m : marks) {
        AddressInfo info(m.address);
        info.type = m.shielded ? "shielded" : "transparent";
        info.balance = m.balance;
        (m.shielded ? app.walletState.zAddresses : app.walletState.tAddresses).push_back(info);
        // Hidden and favourite are sets of addresses kept in the settings, not fields of
        // AddressInfo. They are looked up by the address text.
        if (m.hidden) app.settings->hidden_addresses.insert(m.address);
        if (m.favorite) app.settings->favorite_addresses.insert(m.address);
        // Label, position and mining flag go together into one AddressMeta.
        Settings::AddressMeta meta;
        meta.label = m.metaLabel;
        meta.order = m.order;
        meta.mining = m.mining;
        // An entry is written only when `empty()` reports false. A plain mark, with no label,
        // order -1 and no mining, leaves `address_meta` without a key for that address.
        if (!meta.empty()) app.settings->address_meta[m.address] = meta;
    }
}

// Reduces entries to their address strings, so an order can be compared as one vector. `e.info`
// points into the wallet lists.
Strings addressesOf(const std::vector<AddressListEntry>& rows) {
    Strings out;
    for (const AddressListEntry& e : rows) out.push_back(e.info->address);
    return out;
}

// One wallet of eight addresses is run through every filter and toggle combination. Each case
// gives the expected rows in display order.
TEST(AddressRows, SelectionByFilterAndToggles) {
    App app;
    fill(app, {
                  {"zs1alpha", true, 5.0, false, false, false, "Savings"},
                  {"zs1beta", true, 0.0, false, true},
                  {"zs1gamma", true, 0.0, false, false, true},
                  {"zs1delta", true, 0.0},
                  {"zs1eps", true, 1e-9},
                  {"zs1tiny", true, 5e-10},
                  {"t1hidfav", false, 3.0, true, true},
                  {"t1deposit", false, 2.0, false, false, false, "Exchange Deposit"},
              });
    // All eight come back, including the hidden `t1hidfav`. Hiding is decided later, by
    // `sortAddressRows`, not by the builder.
    const auto entries = buildAddressListEntries(&app);
    ASSERT_EQ(entries.size(), 8u);

    struct Case {
        const char* what;
        const char* filter;
        bool hideZero;
        bool showHidden;
        Strings want;
    };
    // Worked order for the first case. The favourite `zs1beta` comes first. Then plain shielded
    // rows by falling balance: `zs1alpha` 5, `zs1eps` 1e-9, `zs1tiny` 5e-10, then `zs1gamma` and
    // `zs1delta`, which tie at 0 and keep list order. Last comes `t1deposit`. With hide zero,
    // `zs1eps` at 1e-9 stays while `zs1tiny` and `zs1delta` go. The mining `zs1gamma` and the
    // favourite `zs1beta` stay despite zero balances.
    const std::vector<Case> cases = {
        {"empty filter, toggles off: all but the hidden, shielded first", "", false, false,
         {"zs1beta", "zs1alpha", "zs1eps", "zs1tiny", "zs1gamma", "zs1delta", "t1deposit"}},
        {"show hidden: the hidden favourite joins the favourites", "", false, true,
         {"zs1beta", "t1hidfav", "zs1alpha", "zs1eps", "zs1tiny", "zs1gamma", "zs1delta", "t1deposit"}},
        {"hide zero: favourite and mining stay, 1e-9 stays, below it goes", "", true, false,
         {"zs1beta", "zs1alpha", "zs1eps", "zs1gamma", "t1deposit"}},
        {"hide zero and show hidden", "", true, true,
         {"zs1beta", "t1hidfav", "zs1alpha", "zs1eps", "zs1gamma", "t1deposit"}},
        {"capitals match a lower-case address", "ZS1AL", false, false, {"zs1alpha"}},
        {"a label kept in address_meta matches", "savings", false, false, {"zs1alpha"}},
        {"any part of a label matches", "deposit", false, false, {"t1deposit"}},
        {"a blank must occur as typed", "Exchange Deposit", false, false, {"t1deposit"}},
        {"no splitting into words", "Exchange  Deposit", false, false, {}},
        {"a hidden favourite with a balance stays out", "t1hid", false, false, {}},
        {"... unless hidden rows are shown", "t1hid", true, true, {"t1hidfav"}},
        {"a filter and hide zero together", "zs1", true, false, {"zs1beta", "zs1alpha", "zs1eps", "zs1gamma"}},
    };
    // `sortAddressRows` returns a new vector. The `entries` it reads are reused unchanged for
    // every case.
    for (const Case& c : cases)
        EXPECT_EQ(addressesOf(sortAddressRows(entries, c.filter, c.hideZero, c.showHidden)), c.want) << c.what;
    // Proves the sort did not reorder its input in place. Otherwise later cases would start from
    // an earlier result.
    EXPECT_EQ(addressesOf(entries)[0], "zs1alpha") << "the input stays in list order";
}

// One combined ordering check: custom positions, then the four favourite/kind groups, each by
// falling balance.
TEST(AddressRows, OrderPositionsThenGroupsByFallingBalance) {
    App app;
    fill(app, {
                  {"zsPlainSmall", true, 1.0},
                  {"zsFavSmall", true, 0.5, false, true},
                  {"zsPlainBig", true, 4.0},
                  {"zsFavBig", true, 6.0, false, true},
                  {"zsPos1", true, 0.3, false, false, false, "", 1},
                  {"zsTieFirst", true, 0.1, false, false, false, "", 2},
                  {"zsTieSecond", true, 9.0, false, false, false, "", 2},
                  {"t1PlainBig", false, 9.0},
                  {"t1FavBig", false, 8.0, false, true},
                  {"t1FavSmall", false, 0.1, false, true},
                  {"t1PlainSmall", false, 2.0},
                  {"t1Pos0", false, 0.0, false, false, false, "", 0},
                  {"t1EqualA", false, 2.0},
              });
    // Worked order. `t1Pos0` (position 0, balance 0) beats `zsPos1` (position 1), and both beat
    // `zsFavBig` at 6.0. `zsTieFirst` (0.1) stays ahead of `zsTieSecond` (9.0) because equal
    // positions ignore balance. `t1PlainSmall` and `t1EqualA` both hold 2.0 and keep list order.
    const Strings want = {
        // Custom positions first, even a zero balance before a rich
        // favourite; equal positions keep list order.
        "t1Pos0", "zsPos1", "zsTieFirst", "zsTieSecond",
        // Favourite shielded, favourite transparent, plain shielded, plain
        // transparent, each by falling balance; equal balances keep list order.
        "zsFavBig", "zsFavSmall", "t1FavBig", "t1FavSmall", "zsPlainBig", "zsPlainSmall", "t1PlainBig",
        "t1PlainSmall", "t1EqualA"};
    // Empty filter and both toggles off, so no row is dropped and only the ordering is tested.
    EXPECT_EQ(addressesOf(sortAddressRows(buildAddressListEntries(&app), "", false, false)), want);
}

// Marks from the settings reach each entry's fields. Without settings, every entry falls back to
// plain.
TEST(AddressRows, EntriesCarryTheMarksAndNothingWithoutSettings) {
    App app;
    // `t1b` is hidden, favourite and mining, labelled "Pool", at position 3. `zs1a` has no marks.
    fill(app, {{"t1b", false, 1.0, true, true, true, "Pool", 3}, {"zs1a", true, 2.0}});
    // Mark has no icon field, so the icon is written into the meta entry that `fill` created for
    // `t1b`.
    app.settings->address_meta["t1b"].icon = "savings";
    const auto entries = buildAddressListEntries(&app);
    ASSERT_EQ(entries.size(), 2u);
    // Shielded entries come first even though `t1b` was marked first. `info` is a pointer into
    // `zAddresses`, so a resize of that vector would leave entries pointing at freed storage.
    EXPECT_EQ(entries[0].info, &app.walletState.zAddresses[0]) << "shielded first, pointing into the wallet state";
    EXPECT_TRUE(entries[0].isShielded);
    const AddressListEntry& t = entries[1];
    EXPECT_FALSE(t.isShielded);
    EXPECT_TRUE(t.hidden);
    EXPECT_TRUE(t.favorite);
    EXPECT_TRUE(t.mining);
    EXPECT_EQ(t.label, "Pool");
    EXPECT_EQ(t.icon, "savings");
    EXPECT_EQ(t.order, 3);
    // The kind line joins the kind, "(hidden)" and "· Mining". A plain shielded entry gets the
    // bare kind.
    EXPECT_EQ(addressKindLine(t), "Transparent (hidden) · Mining");
    EXPECT_EQ(addressKindLine(entries[0]), "Shielded");

    // Without a settings object nothing is hidden, favourite or positioned.
    app.settings.reset();
    // Same wallet lists, no settings: `t1b` loses every mark it had.
    const auto bare = buildAddressListEntries(&app);
    ASSERT_EQ(bare.size(), 2u);
    for (const AddressListEntry& e : bare) {
        EXPECT_FALSE(e.hidden || e.favorite || e.mining) << e.info->address;
        EXPECT_TRUE(e.label.empty() && e.icon.empty());
        EXPECT_EQ(e.order, -1);
    }
    // With no favourites or positions, `zs1a` leads because plain shielded precedes plain
    // transparent.
    EXPECT_EQ(addressesOf(sortAddressRows(bare, "", false, false)), (Strings{"zs1a", "t1b"}));
    // A null App gives an empty list rather than failing.
    EXPECT_TRUE(buildAddressListEntries(nullptr).empty());
}

// Worked layout. `iconX` is 100 + P 12. `textTop` is 50 + V 8. Each button is 60 − 2·8 = 44
// square. The favourite button sits at the right edge less P. The hide button sits G 4 left of it.
// `textRight` (592) is G left of the hide button.
TEST(AddressRows, RowGeometryFieldByField) {
    // Row at (100, 50), 600 x 60; P 12, R 5, V 8, G 4.
    const AddressRowLayout l = layoutAddressRow(100, 50, 600, 60, 12, 5, 8, 4);
    EXPECT_FLOAT_EQ(l.iconX, 112);
    EXPECT_FLOAT_EQ(l.textTop, 58);
    EXPECT_FLOAT_EQ(l.textX, 130);  // 112 + 10 + 8
    EXPECT_FLOAT_EQ(l.buttonSize, 44);
    EXPECT_FLOAT_EQ(l.favoriteButton.x, 644);  // 700 - 44 - 12
    EXPECT_FLOAT_EQ(l.favoriteButton.y, 58);
    EXPECT_FLOAT_EQ(l.favoriteButton.w, 44);
    EXPECT_FLOAT_EQ(l.favoriteButton.h, 44);
    EXPECT_FLOAT_EQ(l.hideButton.x, 596);  // 644 - 4 - 44
    EXPECT_FLOAT_EQ(l.hideButton.y, 58);
    EXPECT_FLOAT_EQ(l.hideButton.w, 44);
    EXPECT_FLOAT_EQ(l.hideButton.h, 44);
    EXPECT_FLOAT_EQ(l.textRight, 592);
}

// Pure sums behind the block: button placement, panel height, edge fades and the copy flash.
TEST(AddressBlock, ButtonPositionPanelHeightFadeAndFlash) {
    struct ButtonCase {
        const char* what;
        AddressButtonsFacts f;
        float x;
    };
    // Worked defaults: 1000 − 328 − 16 = 656. Two buttons and their gap total 328, and the right
    // margin is 16. The scaled case doubles widths and gap to 656 but keeps the 16 margin.
    AddressButtonsFacts wide;
    wide.windowWidth = 1000;
    AddressButtonsFacts narrow = wide;
    narrow.windowWidth = 400;
    AddressButtonsFacts scaled = wide;
    scaled.windowWidth = 2000;
    scaled.s = 2.0f;
    scaled.hScale = 2.0f;
    // Zero or negative facts select fallbacks. Two 140 buttons plus gap 8 give 288, so 400 − 288 −
    // 16 = 96. A negative minimum imposes no lower bound, unlike the narrow case, which is held at
    // 200.
    AddressButtonsFacts unset = narrow;
    unset.buttonWidth = 0;
    unset.buttonGap = -1;
    unset.buttonsPosition = -1;
    unset.minButtonsPosition = -1;
    unset.rightMargin = -1;
    const std::vector<ButtonCase> cases = {
        {"right-aligned: 1000 - 328 - 16", wide, 656},
        {"a narrow window stops at buttons-position", narrow, 200},
        {"widths and gap scale by s", scaled, 2000 - (640 + 16) - 16},
        {"fallbacks: 140 wide, gap 8, margin 16, no lower bound", unset, 400 - 288 - 16},
    };
    // Each case calls `newAddressButtonsX` with its facts and checks the x of the New Address
    // buttons.
    for (const ButtonCase& c : cases) EXPECT_FLOAT_EQ(newAddressButtonsX(c.f), c.x) << c.what;

    // Worked heights. With reserve 120 and 400 available the cap is 280, below the asked 300. With
    // 130 available the cap is only 10, raised to the 40·s floor. At s = 2 the floor is 80.
    EXPECT_FLOAT_EQ(addressPanelHeight(300, 0, 100, 1), 300) << "no reserve: as asked";
    EXPECT_FLOAT_EQ(addressPanelHeight(300, 120, 400, 1), 280) << "capped by the reserve";
    EXPECT_FLOAT_EQ(addressPanelHeight(300, 120, 130, 1), 40) << "never below 40 x s";
    EXPECT_FLOAT_EQ(addressPanelHeight(10, 0, 0, 2), 80);

    // Panel 100..300, band 20.
    EXPECT_FLOAT_EQ(addressEdgeFade(110, 100, 300, 20, true, true), 0.5f);
    // A point 10 into the 20 band fades to 0.5 only when the top has content beyond it. With the
    // top flag false it stays at 1.0, and a point above the panel gets 0.
    EXPECT_FLOAT_EQ(addressEdgeFade(110, 100, 300, 20, false, true), 1.0f) << "top not scrolled";
    EXPECT_FLOAT_EQ(addressEdgeFade(90, 100, 300, 20, true, false), 0.0f) << "above the top";
    // 295 lies 5 from the bottom edge at 300, so 5/20 = 0.25.
    EXPECT_FLOAT_EQ(addressEdgeFade(295, 100, 300, 20, false, true), 0.25f);
    EXPECT_FLOAT_EQ(addressEdgeFade(200, 100, 300, 20, true, true), 1.0f);
    // In a 15-high panel, 105 is 5 from the top (0.25) and 10 from the bottom (0.5). The smaller
    // factor wins.
    EXPECT_FLOAT_EQ(addressEdgeFade(105, 100, 115, 20, true, true), 0.25f) << "both bands: the smaller factor";

    // Both points fit 1 minus the elapsed fraction: 0.25 gives 0.75, and 1.0 leaves nothing.
    EXPECT_FLOAT_EQ(copyFlashAlpha(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(copyFlashAlpha(1.0f), 0.0f);
}

// ---- The block in the harness ----------------------------------------------

class AddressListBlock : public ::testing::Test {
protected:
    // Loads the built-in schema and rebuilds tokens at scale 1, so sizes come from the schema
    // alone. The shared list state is a single object across tests, so it is reset here.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "address-list-test"));
        invalidateBalanceLayouts();
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        addressListState() = AddressListState{};
        app.settings = std::make_unique<Settings>();
    }

    // Fixed 1000×600 window at the origin, so hit rectangles from the record match harness clicks.
    // 300 is the panel height.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 600));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderSharedAddressList(&app, 300.0f, 980.0f, 8.0f, 1.0f, 1.0f, 0.0f);
        ImGui::End();
    }

    // The address keeps AddressInfo's default balance. Tests that need money set it afterwards.
    void addEmpty(const char* address, bool shielded) {
        AddressInfo info(address);
        info.type = shielded ? "shielded" : "transparent";
        (shielded ? app.walletState.zAddresses : app.walletState.tAddresses).push_back(info);
    }


    // `ui` draws one frame of the block. The harness calls it on each frame it runs or clicks
    // through.
    test::ImGuiHarness imgui;
    App app;
    std::function<void()> ui = [this] { frame(); };
};

// Disconnected, the count line still counts the wallet's one address while no rows are listed.
TEST_F(AddressListBlock, DisconnectedSaysSoAndKeepsTheCountLine) {
    addEmpty("zs1one", true);
    imgui.runFrames(2, ui);
    const AddressListRecord& r = lastAddressList();
    EXPECT_EQ(r.content, AddressListContent::NotConnected);
    EXPECT_EQ(r.message, "Not connected to daemon...");
    EXPECT_EQ(r.countLine, "Showing 0 of 1 addresses");
    EXPECT_TRUE(r.rows.empty());
}

// Hide 0 Balances starts on, so three zero-balance addresses give NoMatch rather than NoneYet.
// With nothing hidden, the Show Hidden box is not offered.
TEST_F(AddressListBlock, EmptyAddressesShowOnceHideZeroIsCleared) {
    app.walletState.connected = true;
    addEmpty("zs1one", true);
    addEmpty("zs1two", true);
    addEmpty("t1three", false);
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastAddressList().content, AddressListContent::NoMatch) << "three exist: none is missing";
    EXPECT_EQ(lastAddressList().message, "No addresses match filter");
    EXPECT_EQ(lastAddressList().countLine, "Showing 0 of 3 addresses");
    EXPECT_FALSE(lastAddressList().showHiddenBox);

    // The click lands on the checkbox centre from the previous record. The state flips during the
    // click frame, but rows change only on the next frame.
    imgui.click(test::centreOf(lastAddressList().hideZeroMin, lastAddressList().hideZeroMax), ui);
    EXPECT_FALSE(addressListState().hideZeroBalances);
    imgui.runFrame(ui);
    EXPECT_EQ(lastAddressList().content, AddressListContent::Rows);
    EXPECT_EQ(lastAddressList().rows, (Strings{"zs1one", "zs1two", "t1three"}));
    EXPECT_EQ(lastAddressList().countLine, "Showing 3 of 3 addresses");

    // A filter that matches nothing says so.
    std::snprintf(addressListState().filterText, sizeof addressListState().filterText, "%s", "nomatch");
    // The filter is written straight into the state buffer, as typing would leave it.
    imgui.runFrame(ui);
    EXPECT_EQ(lastAddressList().content, AddressListContent::NoMatch);
    EXPECT_EQ(lastAddressList().message, "No addresses match filter");
}

// An empty but connected wallet reports NoneYet.
TEST_F(AddressListBlock, NoAddressesAtAllIsNoneYetAndANewEmptyAddressShows) {
    app.walletState.connected = true;
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastAddressList().content, AddressListContent::NoneYet);
    EXPECT_EQ(lastAddressList().message, "No addresses yet");

    // Made by New Z-Address in this run: shown at zero with Hide 0 Balances on.
    addEmpty("zs1old", true);
    addEmpty("zs1fresh", true);
    // Addresses made in this run are exempt from hide-zero. `zs1old` stays filtered out but still
    // counts, hence "1 of 2".
    app.addressesCreatedThisRun.insert("zs1fresh");
    imgui.runFrames(2, ui);
    ASSERT_TRUE(addressListState().hideZeroBalances);
    EXPECT_EQ(lastAddressList().content, AddressListContent::Rows);
    EXPECT_EQ(lastAddressList().rows, (Strings{"zs1fresh"}));
    EXPECT_EQ(lastAddressList().countLine, "Showing 1 of 2 addresses");
}

TEST_F(AddressListBlock, RestoringTheLastHiddenAddressRemovesShowHidden) {
    app.walletState.connected = true;
    addEmpty("zs1shown", true);
    addEmpty("t1hidden", false);
    app.walletState.zAddresses[0].balance = 1.0;
    app.walletState.tAddresses[0].balance = 2.0;
    // Both balances are non-zero so hide-zero cannot hide a row. Only the hidden mark can.
    app.hideAddress("t1hidden");
    imgui.runFrames(2, ui);
    ASSERT_TRUE(lastAddressList().showHiddenBox);
    EXPECT_EQ(lastAddressList().rows, Strings{"zs1shown"});
    imgui.click(test::centreOf(lastAddressList().showHiddenMin, lastAddressList().showHiddenMax), ui);
    imgui.runFrame(ui);
    EXPECT_TRUE(addressListState().showHidden);
    EXPECT_EQ(lastAddressList().rows, (Strings{"zs1shown", "t1hidden"}));

    // Unhiding the last hidden address removes the box and clears its tick, so the row now shows
    // as an ordinary one.
    app.unhideAddress("t1hidden");
    imgui.runFrame(ui);
    EXPECT_FALSE(lastAddressList().showHiddenBox);
    EXPECT_FALSE(addressListState().showHidden);
    EXPECT_EQ(lastAddressList().rows, (Strings{"zs1shown", "t1hidden"}));
    // Hiding it again does not bring back the old tick.
    app.hideAddress("t1hidden");
    imgui.runFrame(ui);
    EXPECT_TRUE(lastAddressList().showHiddenBox);
    EXPECT_EQ(lastAddressList().rows, Strings{"zs1shown"});
}

// A pending New Z-Address is abandoned once the daemon is disconnected.
TEST_F(AddressListBlock, LosingTheConnectionEndsGenerating) {
    app.walletState.connected = true;
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastAddressList().shieldedButtonLabel, "New Z-Address##shared_z");
    // Without a worker the action drops the request and never answers.
    imgui.click(test::centreOf(lastAddressList().shieldedButtonMin, lastAddressList().shieldedButtonMax), ui);
    // The click itself sets the busy flag. Nothing here ever answers it.
    EXPECT_TRUE(addressListState().generatingShielded);
    imgui.runFrame(ui);
    // The busy label keeps the `##shared_z` suffix, so ImGui still sees the same button ID.
    EXPECT_EQ(lastAddressList().shieldedButtonLabel.rfind("Generating", 0), 0u) << lastAddressList().shieldedButtonLabel;
    EXPECT_NE(lastAddressList().shieldedButtonLabel.find("##shared_z"), std::string::npos);

    // Losing the connection clears the flag and restores the normal label.
    app.walletState.connected = false;
    imgui.runFrame(ui);
    EXPECT_FALSE(addressListState().generatingShielded);
    EXPECT_EQ(lastAddressList().shieldedButtonLabel, "New Z-Address##shared_z");
}

// While syncing, clicking New Z-Address never sets the busy flag.
TEST_F(AddressListBlock, SyncingDisablesTheNewAddressButtons) {
    app.walletState.connected = true;
    app.walletState.syncing = true;
    imgui.runFrames(2, ui);
    imgui.click(test::centreOf(lastAddressList().shieldedButtonMin, lastAddressList().shieldedButtonMax), ui);
    EXPECT_FALSE(addressListState().generatingShielded);
}

// A wallet of 100,000 addresses: every one counts and is listed, but only the
// rows in sight are laid out and drawn, at the top and scrolled to the end.
TEST_F(AddressListBlock, AHundredThousandAddressesDrawOnlyTheRowsInSight) {
    // Balances fall with the index, so display order equals list order and index i is row i.
    constexpr int kCount = 100000;
    app.walletState.connected = true;
    app.walletState.zAddresses.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        char address[32];
        std::snprintf(address, sizeof address, "zs1row%06d", i);
        addEmpty(address, true);
        app.walletState.zAddresses.back().balance = static_cast<double>(kCount - i);
    }
    imgui.runFrames(2, ui);
    const AddressListRecord& r = lastAddressList();
    ASSERT_EQ(r.content, AddressListContent::Rows);
    EXPECT_EQ(r.rows.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(r.countLine, "Showing 100000 of 100000 addresses");
    // `rowIndex` lists only the rows laid out this frame. `rows` holds every row.
    const std::size_t inSight = r.rowIndex.size();
    EXPECT_GE(inSight, 3u);
    EXPECT_LE(inSight, 8u) << "a 300 px panel shows a handful of rows";
    EXPECT_EQ(r.rowIndex.front(), 0);
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "zs1row000000"));
    EXPECT_FALSE(test::textDrawn(ImGui::GetDrawData(), "zs1row000020"));

    ImGuiWindow* list = test::drawnWindow("AddressList");
    ASSERT_NE(list, nullptr);
    // An out-of-range scroll is clamped to the end. Extra frames let the clipper follow it.
    ImGui::SetScrollY(list, 1e9f);
    imgui.runFrames(3, ui);
    // `r` refers to the shared record, so it already holds the latest frame.
    ASSERT_FALSE(r.rowIndex.empty());
    EXPECT_EQ(r.rowIndex.back(), kCount - 1) << "the last row, at the end";
    EXPECT_LE(r.rowIndex.size(), inSight + 1);
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "zs1row099999"));
    // The last row overlaps the panel vertically, so it is actually in view.
    EXPECT_GE(r.rowMax.back().y, r.panelMin.y);
    EXPECT_LE(r.rowMin.back().y, r.panelMax.y);

    // A row far down the list answers to its own place: a click copies it.
    imgui.click(test::centreOf(r.rowMin.back(), r.rowMax.back()), ui);
    // The selection stores the row's place in the full list, not among drawn rows.
    EXPECT_EQ(addressListState().selectedIndex, kCount - 1);
    EXPECT_STREQ(ImGui::GetClipboardText(), "zs1row099999");
}

TEST_F(AddressListBlock, ScrolledRowsFadeAtTheEdgesWithContentBeyond) {
    app.walletState.connected = true;
    for (int i = 0; i < 30; ++i) {
        addEmpty(("zs1row" + std::to_string(i)).c_str(), true);
        app.walletState.zAddresses.back().balance = 100.0 - i;
    }
    // Whether the address lines (on-surface-medium) within the fade band of
    // each edge keep their full alpha: the band is wider than a row, so each
    // band holds part of one.
    const ImU32 text = GetColorScheme().onSurfaceMedium;
    // The text colour's own alpha is the "sharp" reference.
    const int full = static_cast<int>((text >> IM_COL32_A_SHIFT) & 0xFF);
    const auto sharpEdges = [&](bool& top, bool& bottom) {
        ImGuiWindow* list = test::drawnWindow("AddressList");
        ASSERT_NE(list, nullptr);
        const AddressListRecord& r = lastAddressList();
        // Band height is 0.18 of the panel, enough to reach into one row at each edge.
        const float band = 0.18f * (r.panelMax.y - r.panelMin.y);
        int topMax = 0, bottomMax = 0;
        for (const ImDrawVert& v : list->DrawList->VtxBuffer) {
            // Vertices are matched on RGB only, since fading changes just the alpha.
            if ((v.col & ~IM_COL32_A_MASK) != (text & ~IM_COL32_A_MASK)) continue;
            const int a = static_cast<int>((v.col >> IM_COL32_A_SHIFT) & 0xFF);
            if (v.pos.y >= r.panelMin.y && v.pos.y < r.panelMin.y + band) topMax = std::max(topMax, a);
            if (v.pos.y <= r.panelMax.y && v.pos.y > r.panelMax.y - band) bottomMax = std::max(bottomMax, a);
        }
        // A failed ASSERT here returns only from the lambda. `top` and `bottom` then keep their
        // prior values.
        ASSERT_GT(topMax, 0);
        ASSERT_GT(bottomMax, 0);
        top = topMax == full;
        bottom = bottomMax == full;
    };
    imgui.runFrames(2, ui);
    ASSERT_EQ(lastAddressList().rows.size(), 30u);
    bool top = false, bottom = false;
    sharpEdges(top, bottom);
    EXPECT_TRUE(top) << "not scrolled: the top edge stays sharp";
    EXPECT_FALSE(bottom) << "rows below: the bottom edge fades";

    // The mouse must be over the panel for the wheel to scroll the list.
    imgui.moveMouse(ImVec2(500, (lastAddressList().panelMin.y + lastAddressList().panelMax.y) * 0.5f), ui);
    imgui.wheel(-5.0f, ui);
    // Sixty frames let a scroll that may animate come to rest before measuring.
    imgui.runFrames(60, ui);
    sharpEdges(top, bottom);
    EXPECT_FALSE(top) << "scrolled: the top edge fades";
    EXPECT_FALSE(bottom);

    // A large wheel step reaches the end, where no rows lie below.
    imgui.wheel(-100.0f, ui);
    imgui.runFrames(60, ui);
    sharpEdges(top, bottom);
    EXPECT_FALSE(top);
    EXPECT_TRUE(bottom) << "at the end: the bottom edge stays sharp";
}

}  // namespace
}  // namespace quorvex::ui
