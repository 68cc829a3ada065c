// The address list's pointer, keys and context menu: the reorder rule, the
// selection keys, the menu's items and the portfolio toggle by tables; then
// the list in the headless harness: a press dragged onto a row's edge
// rewrites the user's order, the favourite button marks without selecting,
// a click copies and selects, and F2 opens the label dialog.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/debug_gate.h"
#include "i18n/i18n.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "harness/imgui_harness.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/address_list_actions.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance_layouts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/address_label_dialog.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"
#include "util/utf8_text.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace quorvex::ui {
namespace {

using Strings = std::vector<std::string>;

// Tests the address list's actions in two layers. The first layer is table-driven checks of pure
// rule functions: reordering, key stepping, menu contents, portfolio scope, icon search, label
// trimming and transfer previews. The second is a fixture that renders the shared address list in
// the headless harness on every frame and drives it with the pointer and keys. Those tests share
// process-wide state: addressListState(), the list recorded by the latest frame
// (lastAddressList()), and the static members of the label, transfer and key-export dialogs. SetUp
// resets that state, and each test runs frames before it reads row rectangles or dialog results.
TEST(AddressActionsRules, Reorder) {
    const Strings rows = {"r0", "r1", "r2", "r3", "r4", "r5", "r6"};
    struct Case {
        const char* what;
        int pressed;
        // k counts the gaps between rows: 0 is above the first row and rows.size() is below the
        // last. The pressed row lands before row k, so k equal to pressed or pressed + 1 leaves
        // the order as it was.
        int k;
        Strings order;  // empty: nothing moves
    };
    const Case cases[] = {
        {"row 2 on the top edge of row 3", 2, 3, {}},
        {"row 2 on its own top edge", 2, 2, {}},
        {"row 2 on the bottom edge of row 5", 2, 6, {"r0", "r1", "r3", "r4", "r5", "r2", "r6"}},
        {"row 2 below the last row", 2, 7, {"r0", "r1", "r3", "r4", "r5", "r6", "r2"}},
        {"row 5 above the first row", 5, 0, {"r5", "r0", "r1", "r2", "r3", "r4", "r6"}},
        {"row 5 on the top edge of row 1", 5, 1, {"r0", "r5", "r1", "r2", "r3", "r4", "r6"}},
        {"pressed row gone", 7, 2, {}},
        {"no pressed row", -1, 2, {}},
    };
    // Traced for pressed 2, k 6: removing r2 leaves r0 r1 r3 r4 r5 r6, and putting it back before
    // r6 gives r0 r1 r3 r4 r5 r2 r6. A pressed index outside the rows, or -1, yields an empty
    // vector.
    for (const Case& c : cases) EXPECT_EQ(reorderedAddresses(rows, c.pressed, c.k), c.order) << c.what;
}

TEST(AddressActionsRules, KeySelectionAndWhenKeysCount) {
    struct Case {
        int selected;
        int rows;
        AddressListKey key;
        int after;
    };
    // Up and Down stay within 0 to rows - 1. With no selection (-1), either key picks row 0. A
    // selection past the end (5 of 3) restarts at 0. Copy leaves the selection alone, and with no
    // rows the result stays -1.
    const Case cases[] = {
        {0, 3, AddressListKey::Up, 0},   {-1, 3, AddressListKey::Down, 0}, {-1, 3, AddressListKey::Up, 0},
        {1, 3, AddressListKey::Down, 2}, {2, 3, AddressListKey::Down, 2},  {2, 3, AddressListKey::Up, 1},
        {5, 3, AddressListKey::Up, 0},   {1, 3, AddressListKey::Copy, 1},  {-1, 0, AddressListKey::Down, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepAddressSelection(c.selected, c.rows, c.key), c.after) << c.selected << " of " << c.rows;
    // The arguments are: rows exist, the search field has the keyboard, Ctrl is held, a drag is
    // running. Keys count only with rows and none of the other three.
    EXPECT_TRUE(addressKeysActive(true, false, false, false));
    EXPECT_FALSE(addressKeysActive(true, true, false, false));   // the search field has the keyboard
    EXPECT_FALSE(addressKeysActive(true, false, true, false));   // Ctrl held
    EXPECT_FALSE(addressKeysActive(true, false, false, true));   // dragging
    EXPECT_FALSE(addressKeysActive(false, false, false, false)); // no rows
    // Between a press and the current pointer, 6 pixels at factor 1 is not a drag and 7 is. At
    // factor 2, even 11 is not, so the distance needed grows with the third argument.
    EXPECT_FALSE(pressBecomesDrag(100.0f, 106.0f, 1.0f));
    EXPECT_TRUE(pressBecomesDrag(100.0f, 93.0f, 1.0f));
    EXPECT_FALSE(pressBecomesDrag(100.0f, 111.0f, 2.0f));
}

TEST(AddressActionsRules, MenuItems) {
    struct Case {
        AddressMenuFacts facts;
        bool viewingKey;
        HideItem hide;
        const char* mining;
        const char* favorite;
        const char* qr;
    };
    const Case cases[] = {
        {{true, false, false, false, 0.0}, true, HideItem::Hide, "mark_mining_address", "favorite_address", "z_address"},
        {{false, false, true, true, 2.0}, false, HideItem::None, "unmark_mining_address", "remove_favorite", "t_address"},
        {{false, true, false, false, 2.0}, false, HideItem::Restore, "mark_mining_address", "favorite_address",
         "t_address"},
    };
    // Each row gives the translation keys the menu should carry for one set of facts. They are
    // compared as C strings because the menu holds const char* keys.
    for (const Case& c : cases) {
        const AddressMenu m = addressMenu(c.facts);
        EXPECT_EQ(m.viewingKey, c.viewingKey);
        EXPECT_EQ(m.hide, c.hide);
        EXPECT_STREQ(m.miningKey, c.mining);
        EXPECT_STREQ(m.favoriteKey, c.favorite);
        EXPECT_STREQ(m.qrLabelKey, c.qr);
    }
}

TEST(AddressActionsRules, PortfolioScopeAndToggle) {
    std::vector<Settings::PortfolioEntry> entries(4);
    entries[1].scope = "otherwallet";
    entries[2].scope = "thiswallet";
    // Entries with no scope, and those scoped to the named wallet, are listed. An empty wallet
    // name lists every entry.
    EXPECT_EQ(listedPortfolioEntries(entries, "thiswallet"), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(listedPortfolioEntries(entries, ""), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(listedPortfolioEntries({}, "thiswallet").empty());

    Strings addresses = {"a", "b", "c"};
    // Toggling removes an address that is present and appends one that is absent, so "b" comes
    // back at the end rather than in its old place.
    togglePortfolioAddress(addresses, "b");
    EXPECT_EQ(addresses, (Strings{"a", "c"}));
    togglePortfolioAddress(addresses, "b");
    EXPECT_EQ(addresses, (Strings{"a", "c", "b"}));
}

TEST(AddressLabelRules, IconSearchAndLabelTrim) {
    const auto names = [](std::string_view search) {
        Strings out;
        // matchingIcons returns row indices into MaterialIconTable; here they become names.
        // "CHART" finding lower-case names shows the search ignores case.
        for (int row : matchingIcons(search)) out.push_back(MaterialIconTable[static_cast<std::size_t>(row)].name);
        return out;
    };
    EXPECT_EQ(names("CHART"), (Strings{"show_chart", "candlestick_chart", "bar_chart", "pie_chart", "area_chart",
                                       "stacked_bar_chart", "waterfall_chart"}));
    EXPECT_TRUE(names("zzznothing").empty());
    EXPECT_EQ(matchingIcons("").size(), kMaterialIconCount);
    // Spaces, tabs and line breaks go from both ends. A label of blanks only becomes empty.
    EXPECT_EQ(trimmedLabel("   "), "");
    EXPECT_EQ(trimmedLabel(" \tSavings pot\r\n"), "Savings pot");
    EXPECT_EQ(trimmedLabel(""), "");
}

TEST(AddressTransferRules, PreviewValidityAndNotices) {
    // The third argument of transferPreview, 0.0001, is taken from the sender as well. For
    // "1.49990000": 1.5 - 1.4999 - 0.0001 leaves 0, so this is the full balance, and the recipient
    // gets 0.25 + 1.4999 = 1.7499. Any amount past 1.4999 is insufficient. Zero, empty and
    // non-numeric input is invalid without being insufficient. Every invalid case leaves both
    // balances unchanged.
    TransferFundsRequest r;
    r.fromBalance = 1.5;
    r.toBalance = 0.25;
    struct Case {
        const char* amount;
        bool valid;
        double senderAfter;
        double recipientAfter;
        bool full;
        bool insufficient;
    };
    const Case cases[] = {
        {"1.49990000", true, 0.0, 1.7499, true, false},
        {"1.0", true, 0.4999, 1.25, false, false},
        {"1.4999001", false, 1.5, 0.25, false, true},
        {"0", false, 1.5, 0.25, false, false},
        {"", false, 1.5, 0.25, false, false},
        {"abc", false, 1.5, 0.25, false, false},
    };
    for (const Case& c : cases) {
        const TransferPreview p = transferPreview(r, c.amount, 0.0001);
        EXPECT_EQ(p.valid, c.valid) << c.amount;
        EXPECT_NEAR(p.senderAfter, c.senderAfter, 1e-9) << c.amount;
        EXPECT_NEAR(p.recipientAfter, c.recipientAfter, 1e-9) << c.amount;
        EXPECT_EQ(p.fullBalance, c.full) << c.amount;
        EXPECT_EQ(p.insufficient, c.insufficient) << c.amount;
    }
    char line[128];
    // Printing with %.8f pins the text a user would see. A tiny negative residue from the
    // subtraction would print as -0.00000000 and fail here.
    std::snprintf(line, sizeof line, "%.8f", transferPreview(r, "1.49990000", 0.0001).senderAfter);
    EXPECT_STREQ(line, "0.00000000");

    EXPECT_EQ(transferNotice(true, false), 1);   // de-shielding
    EXPECT_EQ(transferNotice(false, true), 2);   // shielding
    EXPECT_EQ(transferNotice(true, true), 0);
    EXPECT_EQ(transferNotice(false, false), 0);
    const std::string id(64, 'f');
    // A 64-character id keeps its first 20 and last 10 characters around "...". An id this short
    // comes back unchanged.
    EXPECT_EQ(shortOperationId(id), std::string(20, 'f') + "..." + std::string(10, 'f'));
    EXPECT_EQ(shortOperationId("opid-short"), "opid-short");
}

// Each test gets a fresh harness and App. Everything else it touches is static, so SetUp resets it
// before anything is drawn.
class AddressActions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "address-actions-test"));
        invalidateBalanceLayouts();
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        // addressListState() hands out state that outlives each test; without this reset, a
        // selection or drag from one test would carry into the next.
        addressListState() = AddressListState{};
        addressListState().hideZeroBalances = false;
        AddressLabelDialog::open = false;
        app.settings = std::make_unique<Settings>();
        app.walletState.connected = true;
        // Six shielded addresses, so the list holds rows 0 to 5 for the pointer tests.
        for (const char* a : {"zs1row0", "zs1row1", "zs1row2", "zs1row3", "zs1row4", "zs1row5"}) {
            AddressInfo info(a);
            info.type = "shielded";
            app.walletState.zAddresses.push_back(info);
        }
        app.walletState.rebuildAddressList();
        // A new window is measured on its first frame and drawn from the second. Three frames
        // leave row rectangles in lastAddressList() for rowPoint to read.
        imgui.runFrames(3, ui);
    }

    // The page window is fixed in place and size, so row rectangles stay the same from frame to
    // frame. The dialogs and the secret gate render on every frame, so one opened from the list
    // appears on the next.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderSharedAddressList(&app, 600.0f, 980.0f, 8.0f, 1.0f, 1.0f, 0.0f);
        ImGui::End();
        AddressLabelDialog::render();
        AddressTransferDialog::render();
        app.renderSecretGate();
    }
    // Gives the horizontal centre of row i, at fraction f down its height. For a row from y 100 to
    // 130, f 0.5 gives 115 and f 0.9 gives 127, near its bottom edge. The index is not checked
    // against the recorded rows.
    ImVec2 rowPoint(int i, float f) const {
        const AddressListRecord& r = lastAddressList();
        const ImVec2 a = r.rowMin[static_cast<std::size_t>(i)];
        const ImVec2 b = r.rowMax[static_cast<std::size_t>(i)];
        return ImVec2(a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * f);
    }

    test::ImGuiHarness imgui;
    App app;
    // Every input helper gets this ui, so the frames it runs to deliver events also draw the list.
    std::function<void()> ui = [this] { frame(); };
};

// The row menu's key exports: on an encrypted wallet each opens the PIN or
// passphrase check, which says what the secret lets its holder do (a viewing
// key shows transactions, it spends nothing), and the export dialog only once
// it is passed; an unencrypted wallet opens the dialog at once.
TEST_F(AddressActions, KeyExportsFromTheRowMenuAskFirstOnAnEncryptedWallet) {
    // A right click (button 1) on row 0 opens the row menu. The popup is found by the window name
    // drawnWindow matches.
    const auto chooseFromMenu = [&](const char* item) {
        imgui.moveMouse(rowPoint(0, 0.5f), ui);
        imgui.click(rowPoint(0, 0.5f), ui, 1);
        imgui.runFrame(ui);
        ImGuiWindow* menu = test::drawnWindow("##Popup_");
        ASSERT_NE(menu, nullptr) << item;
        // Hashing the translated label with the popup's ID as seed gives the ID ImGui assigns an
        // item with that label in that window, so the item is activated without locating it on
        // screen.
        ImGui::ActivateItemByID(ImHashStr(util::tr(item), 0, menu->ID));
        imgui.runFrames(2, ui);
    };
    struct Case {
        const char* item;
        debug_gate::Secret secret;
        const char* warning;  // what the check says, as drawn
        bool spends;          // the secret can spend the wallet's funds
    };
    const Case cases[] = {
        {"export_private_key", debug_gate::Secret::PrivateKey,
         "Anyone who gets hold of these secrets can spend your funds. Confirm that it is you before they are revealed.",
         true},
        {"export_viewing_key", debug_gate::Secret::ViewingKey,
         "Anyone who gets hold of this viewing key can see the address's incoming and outgoing transactions and their "
         "amounts, but cannot spend your funds. Confirm that it is you before it is revealed.",
         false},
    };
    // The gate applies only when the wallet is known to be encrypted, so both flags are set.
    app.walletState.encryptionStateKnown = true;
    app.walletState.encrypted = true;
    for (const Case& c : cases) {
        // The export dialog and gate are static, so both are closed before each case; otherwise a
        // state left open would satisfy the next case's checks.
        KeyExportDialog::close();
        App::closeCredentialGate(app.secretGate);
        chooseFromMenu(c.item);
        EXPECT_TRUE(app.secretGate.open) << c.item;
        EXPECT_EQ(app.secretGateTarget, c.secret) << c.item;
        imgui.runFrames(2, ui);
        EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), c.warning)) << c.item;
        // textDrawn ignores spaces. The viewing-key warning says "cannot spend your funds", which
        // does not contain the phrase, so only the private-key warning matches.
        EXPECT_EQ(test::textDrawn(ImGui::GetDrawData(), "can spend your funds"), c.spends) << c.item;
        EXPECT_FALSE(KeyExportDialog::isOpen()) << c.item << " opened without the check";
        // secretGateOpens holds what a passed check runs. Calling it directly opens the export
        // without typing a PIN or passphrase.
        ASSERT_TRUE(app.secretGateOpens) << c.item;
        app.secretGateOpens();
        EXPECT_TRUE(KeyExportDialog::isOpen()) << c.item;
    }

    app.walletState.encrypted = false;
    for (const Case& c : cases) {
        KeyExportDialog::close();
        App::closeCredentialGate(app.secretGate);
        chooseFromMenu(c.item);
        EXPECT_FALSE(app.secretGate.open) << c.item;
        EXPECT_TRUE(KeyExportDialog::isOpen()) << c.item << ": nothing to ask on an unencrypted wallet";
    }
    KeyExportDialog::close();
}

TEST_F(AddressActions, DragOntoARowEdgeRewritesTheOrder) {
    ASSERT_EQ(lastAddressList().rows.size(), 6u);
    imgui.moveMouse(rowPoint(2, 0.5f), ui);
    imgui.mouseDown(0, ui);
    // A 7-pixel move passes the drag threshold shown by pressBecomesDrag at factor 1, so the press
    // turns into a drag.
    imgui.moveMouse(ImVec2(rowPoint(2, 0.5f).x, rowPoint(2, 0.5f).y + 7.0f), ui);
    EXPECT_TRUE(addressListState().dragging);
    imgui.moveMouse(rowPoint(5, 0.9f), ui);  // the bottom edge of row 5
    imgui.runFrames(2, ui);
    // Nine tenths down row 5 counts as its bottom edge. Release then behaves like the rule case
    // "row 2 on the bottom edge of row 5", giving r0 r1 r3 r4 r5 r2 with six rows.
    EXPECT_EQ(addressListState().dropTargetIndex, 5);
    EXPECT_TRUE(addressListState().dropOnEdge);
    imgui.mouseUp(0, ui);
    imgui.runFrames(2, ui);
    EXPECT_FALSE(addressListState().dragging);
    EXPECT_EQ(addressListState().pressedIndex, -1);
    const Strings expected = {"zs1row0", "zs1row1", "zs1row3", "zs1row4", "zs1row5", "zs1row2"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The new order is written into each address's settings entry as positions 0 to 5.
        EXPECT_EQ(app.settings->address_meta[expected[i]].order, static_cast<int>(i)) << expected[i];
    }
    EXPECT_EQ(lastAddressList().rows, expected);
    EXPECT_EQ(addressListState().selectedIndex, -1);  // a drag selects nothing
}

TEST_F(AddressActions, CentreDropWithConfirmedFundsOpensTheTransferElseMoves) {
    struct Case {
        double confirmed;
        bool opens;
    };
    for (const Case c : {Case{1.5, true}, Case{0.0, false}}) {
        AddressTransferDialog::open = false;
        // Clearing the saved order keeps the previous case's move from changing where rows start.
        app.settings->address_meta.clear();
        auto& z = app.walletState.zAddresses;
        z[0].balance = 1.5;
        z[0].confirmedBalance = c.confirmed;
        app.walletState.rebuildAddressList();
        imgui.runFrames(2, ui);
        const Strings before = lastAddressList().rows;
        // The source row is found by address rather than assumed to be row 0. The target is row 3,
        // or row 4 when the source is row 3, so the drop always lands on another row.
        const int from = static_cast<int>(std::find(before.begin(), before.end(), "zs1row0") - before.begin());
        const int to = from == 3 ? 4 : 3;
        imgui.moveMouse(rowPoint(from, 0.5f), ui);
        imgui.mouseDown(0, ui);
        imgui.moveMouse(ImVec2(rowPoint(from, 0.5f).x, rowPoint(from, 0.5f).y + 8.0f), ui);
        imgui.moveMouse(rowPoint(to, 0.5f), ui);  // the centre of another row
        imgui.runFrames(2, ui);
        imgui.mouseUp(0, ui);
        imgui.runFrames(2, ui);
        EXPECT_EQ(AddressTransferDialog::open, c.opens) << c.confirmed;
        if (c.opens) {
            // This is the same full-balance figure the preview table expects for a balance of 1.5.
            // The empty settings map shows the drop wrote no order.
            EXPECT_STREQ(AddressTransferDialog::amountText, "1.49990000");
            EXPECT_EQ(AddressTransferDialog::request.fromAddress, "zs1row0");
            EXPECT_EQ(AddressTransferDialog::request.toAddress, before[static_cast<std::size_t>(to)]);
            EXPECT_TRUE(app.settings->address_meta.empty());
        } else {
            EXPECT_NE(lastAddressList().rows, before);  // moved instead
        }
    }
    AddressTransferDialog::open = false;
}

TEST_F(AddressActions, ClickCopiesAndSelectsFavouriteButtonOnlyMarks) {
    // A plain click on a row copies its address to the clipboard, selects the row and marks it as
    // copied.
    imgui.click(rowPoint(1, 0.5f), ui);
    imgui.runFrames(2, ui);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), "zs1row1");
    EXPECT_EQ(addressListState().selectedIndex, 1);
    EXPECT_EQ(addressListState().copiedIndex, 1);

    const AddressListRecord& r = lastAddressList();
    // Clicking the centre of row 3's favourite button marks that address only. The selection stays
    // on row 1 and no row is left pressed.
    imgui.click(ImVec2((r.favoriteMin[3].x + r.favoriteMax[3].x) * 0.5f, (r.favoriteMin[3].y + r.favoriteMax[3].y) * 0.5f),
                ui);
    imgui.runFrames(2, ui);
    EXPECT_TRUE(app.settings->favorite_addresses.count("zs1row3"));
    EXPECT_EQ(addressListState().selectedIndex, 1);
    EXPECT_EQ(addressListState().pressedIndex, -1);
}

TEST_F(AddressActions, F2OpensTheLabelDialogForTheSelection) {
    // F2 acts on the selection; with none, nothing opens.
    imgui.pressKey(ImGuiKey_F2, ui);
    EXPECT_FALSE(AddressLabelDialog::open);  // no selection: nothing
    imgui.pressKey(ImGuiKey_DownArrow, ui);
    // Down picks row 0 from no selection; J then steps to row 1, as the selection index shows.
    imgui.pressKey(ImGuiKey_J, ui);
    EXPECT_EQ(addressListState().selectedIndex, 1);
    imgui.pressKey(ImGuiKey_F2, ui);
    EXPECT_TRUE(AddressLabelDialog::open);
    EXPECT_EQ(AddressLabelDialog::address, lastAddressList().rows[1]);

    // Save stores the trimmed label and the chosen icon by name.
    std::snprintf(AddressLabelDialog::labelBuffer, sizeof(AddressLabelDialog::labelBuffer), "  Savings  ");
    AddressLabelDialog::selectedIcon = FindMaterialIcon("volunteer");
    // Several frames let the dialog appear and record saveButtonRect, which holds min x, min y,
    // max x, max y. The click aims at its centre.
    imgui.runFrames(6, ui);
    const float* r = AddressLabelDialog::saveButtonRect;
    imgui.click(ImVec2((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f), ui);
    imgui.runFrames(2, ui);
    EXPECT_FALSE(AddressLabelDialog::open);
    EXPECT_EQ(app.getAddressLabel(lastAddressList().rows[1]), "Savings");
    EXPECT_EQ(app.getAddressIcon(lastAddressList().rows[1]), "volunteer");
}

TEST_F(AddressActions, ALongLabelIsCutAtACharacterAndAFailedSaveKeepsTheDialog) {
    // The list reads labels and icons through these readers; each returns an empty string when no
    // App is given.
    SetAddressMetadataReaders(
        {[](App* a, const std::string& address) { return a ? a->getAddressLabel(address) : std::string(); },
         [](App* a, const std::string& address) { return a ? a->getAddressIcon(address) : std::string(); }});
    std::string label;
    for (int i = 0; i < 60; ++i) label += "\xE2\x82\xAC";  // 180 bytes
    ASSERT_TRUE(app.setAddressLabel("zs1row0", label));
    // "half" followed by a cut-off three-byte sequence is not valid UTF-8. It is refused, and the
    // 180-byte label stays stored.
    EXPECT_FALSE(app.setAddressLabel("zs1row0", "half \xE2\x82")) << "never stored: no later save could write it";
    EXPECT_EQ(app.getAddressLabel("zs1row0"), label);

    AddressLabelDialog::show(&app, "zs1row0", true);
    // The dialog keeps at most 127 bytes of text. 127 bytes would end one byte into the 43rd
    // three-byte character, so it stops at 126 bytes, 42 characters.
    EXPECT_EQ(std::strlen(AddressLabelDialog::labelBuffer), 126u) << "127 bytes would split a character";
    EXPECT_TRUE(util::isValidUtf8(AddressLabelDialog::labelBuffer));

    // A plain file where the settings folder should be: the save fails.
    const std::string blocker = std::string(std::getenv("HOME")) + "/occupied-settings";
    std::ofstream(blocker) << "x";
    // The default path is kept so the second save can be pointed back at it.
    const std::string goodPath = Settings::getDefaultPath();
    app.settings->path = blocker + "/settings.json";
    NotificationManager::instance().clearHistory();
    imgui.runFrames(6, ui);
    const float* r = AddressLabelDialog::saveButtonRect;
    imgui.click(ImVec2((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f), ui);
    // After a failed save the dialog stays open, and the failure is the latest notification.
    EXPECT_TRUE(AddressLabelDialog::open) << "the user sees it was not saved";
    ASSERT_FALSE(NotificationManager::instance().history().empty());
    EXPECT_EQ(NotificationManager::instance().history().back().message,
              "The label could not be saved \xE2\x80\x94 the change was not saved.");

    app.settings->path = goodPath;
    // With the path restored, the same click saves. A fresh Settings loaded from the default path
    // sees the 126-byte label the buffer held.
    imgui.click(ImVec2((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f), ui);
    imgui.runFrames(2, ui);
    EXPECT_FALSE(AddressLabelDialog::open);
    Settings reloaded;
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.address_meta["zs1row0"].label, std::string(AddressLabelDialog::labelBuffer));
    std::remove(blocker.c_str());
}

TEST(AddressTransferDialogState, ALateAnswerToAnEarlierTransferOnlyRaisesItsToast) {
    App app;
    TransferFundsRequest request;
    request.fromAddress = "zs1from";
    request.toAddress = "zs1to";
    request.fromBalance = 2.01;
    AddressTransferDialog::show(&app, request);
    EXPECT_STREQ(AddressTransferDialog::amountText, "2.00990000");
    // Each show bumps the opening counter. A result is matched to its form through the counter
    // value it was sent with.
    const unsigned first = AddressTransferDialog::opening;
    AddressTransferDialog::sending = true;
    // Cancelled while sending, then opened for another pair.
    AddressTransferDialog::open = false;
    request.fromBalance = 1.0;
    AddressTransferDialog::show(&app, request);
    NotificationManager::instance().clearHistory();
    // The answer carries the first opening's counter, so it only raises a toast and clears
    // sending; the new form's result text stays empty.
    AddressTransferDialog::applyResult(true, std::string(64, 'a'), first);
    EXPECT_TRUE(AddressTransferDialog::resultText.empty()) << "the new form is not the old transfer's result";
    EXPECT_FALSE(AddressTransferDialog::sending);
    EXPECT_EQ(NotificationManager::instance().history().size(), 1u);

    AddressTransferDialog::sending = true;
    // A result carrying the current counter fills the form's result text.
    AddressTransferDialog::applyResult(false, "node said no", AddressTransferDialog::opening);
    EXPECT_EQ(AddressTransferDialog::resultText, "node said no");
    EXPECT_FALSE(AddressTransferDialog::sending);
    AddressTransferDialog::open = false;
}

}  // namespace
}  // namespace quorvex::ui
