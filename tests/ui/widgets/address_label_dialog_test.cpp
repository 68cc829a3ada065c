// Opening the address label dialog with a fake App lookup, and the icon
// table against the icon font the program carries.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/embedded_fonts.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/address_label_dialog.h"

namespace {

using namespace quorvex;
using ui::AddressLabelDialog;

// What the fake App has stored, by address.
std::map<std::string, std::string> g_labels;
// Icon names by address, read by fakeIcon.
std::map<std::string, std::string> g_icons;
// Holds the App pointer last given to the label reader, so a test can check that show passes its
// app through.
App* g_askedApp = nullptr;

std::string fakeLabel(App* app, const std::string& address) {
    g_askedApp = app;
    auto it = g_labels.find(address);
    return it == g_labels.end() ? std::string() : it->second;
}

std::string fakeIcon(App*, const std::string& address) {
    auto it = g_icons.find(address);
    return it == g_icons.end() ? std::string() : it->second;
}

// One table row: what is stored for the address, and the label text and icon index the dialog
// should open with.
struct ShowCase {
    const char* name;
    std::string label;  // stored label ("" none)
    const char* icon;   // stored icon name (null none)
    std::string shownLabel;
    // Row index into the icon table, or -1 for no icon.
    int selected;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class AddressLabelShow : public ::testing::TestWithParam<ShowCase> {
protected:
    // Empties the fake store and leaves stale values in the dialog's static state, so each case
    // proves that show overwrites the search, label and selection.
    void SetUp() override {
        g_labels.clear();
        g_icons.clear();
        g_askedApp = nullptr;
        ui::SetAddressMetadataReaders({&fakeLabel, &fakeIcon});
        // Leftovers of an earlier opening must not survive.
        std::strcpy(AddressLabelDialog::iconSearch, "old search");
        std::strcpy(AddressLabelDialog::labelBuffer, "old label");
        AddressLabelDialog::selectedIcon = 7;
        AddressLabelDialog::open = false;
    }
    // Removes the fake readers so later tests cannot reach the store.
    void TearDown() override { ui::SetAddressMetadataReaders({}); }
};

TEST_P(AddressLabelShow, OpensWithStoredLabelAndIcon) {
    const ShowCase& c = GetParam();
    const std::string address = "zs1qv8exampleshieldedpaymentaddress0f3k9";
    if (!c.label.empty()) g_labels[address] = c.label;
    if (c.icon) g_icons[address] = c.icon;
    // Any non-null pointer works here, because the fakes only store or compare it.
    App* app = reinterpret_cast<App*>(&g_labels);  // never dereferenced

    // The third argument marks the address as shielded.
    AddressLabelDialog::show(app, address, true);

    EXPECT_TRUE(AddressLabelDialog::open);
    EXPECT_EQ(AddressLabelDialog::app, app);
    EXPECT_EQ(g_askedApp, app);
    EXPECT_EQ(AddressLabelDialog::address, address);
    EXPECT_TRUE(AddressLabelDialog::shielded);
    EXPECT_EQ(std::string(AddressLabelDialog::labelBuffer), c.shownLabel);
    EXPECT_STREQ(AddressLabelDialog::iconSearch, "");
    EXPECT_EQ(AddressLabelDialog::selectedIcon, c.selected);
}

// A 200-character label, longer than the dialog's buffer keeps.
const std::string k200(200, 'q');

// The icon index is the row of the stored name in the table. The match is exact and
// case-sensitive, so "Savings" or an unknown name selects -1 while the label is kept. Long labels
// are cut to 127 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressLabelShow,
    ::testing::Values(ShowCase{"nothing_stored", "", nullptr, "", -1},
                      ShowCase{"label_and_known_icon", "Savings", "savings", "Savings", 0},
                      ShowCase{"icon_only", "", "watch", "", 145},
                      ShowCase{"unknown_icon_none_label_kept", "Mining", "old_icon_name", "Mining", -1},
                      ShowCase{"name_matched_exactly", "x", "Savings", "x", -1},
                      ShowCase{"stored_volunteer_found", "", "volunteer", "", 141},
                      ShowCase{"long_label_cut_to_127", k200, "pickaxe", std::string(127, 'q'), 35},
                      // 127 bytes would end inside a two-byte character: the cut
                      // goes back before it, so a save never meets half a one.
                      ShowCase{"cut_mid_character", std::string(126, 'a') + "\xC3\xA9z", nullptr,
                               std::string(126, 'a'), -1}),
    [](const auto& info) { return std::string(info.param.name); });

// With no readers installed and a null app, show still opens, clears the old label and selects
// nothing.
TEST(AddressLabelShowPlain, WithoutReadersOpensEmptyAndTransparent) {
    ui::SetAddressMetadataReaders({});
    std::strcpy(AddressLabelDialog::labelBuffer, "old label");
    AddressLabelDialog::selectedIcon = 3;
    AddressLabelDialog::show(nullptr, "t1exampletransparentaddress", false);
    EXPECT_TRUE(AddressLabelDialog::open);
    EXPECT_FALSE(AddressLabelDialog::shielded);
    EXPECT_STREQ(AddressLabelDialog::labelBuffer, "");
    EXPECT_EQ(AddressLabelDialog::selectedIcon, -1);
}

// Only whole names match: the prefix "account", an empty name and "volunteer_activism" all give
// -1.
TEST(MaterialIcons, FirstExactNameWins) {
    EXPECT_EQ(ui::FindMaterialIcon("savings"), 0);
    EXPECT_EQ(ui::FindMaterialIcon("account_balance"), 1);
    EXPECT_EQ(ui::FindMaterialIcon("account_balance_wallet"), 2);
    EXPECT_EQ(ui::FindMaterialIcon("account"), -1);
    EXPECT_EQ(ui::FindMaterialIcon(""), -1);
    EXPECT_EQ(ui::FindMaterialIcon("volunteer_activism"), -1);
    // Every name is found at its own row: names are unique.
    for (std::size_t i = 0; i < ui::MaterialIconTable.size(); ++i)
        EXPECT_EQ(ui::FindMaterialIcon(ui::MaterialIconTable[i].name), static_cast<int>(i))
            << ui::MaterialIconTable[i].name;
}

// Loads the built-in schema and the typography without the default font. It then checks that each
// glyph is one code point, at or above 0xE000, present in the medium icon font.
TEST(MaterialIcons, EveryGlyphIsInTheEmbeddedIconFont) {
    ASSERT_FALSE(ui::embeddedFontData(ui::EmbeddedFont::Icons).empty());
    test::ImGuiHarness h(test::ImGuiHarnessOptions{.defaultFont = false});
    ASSERT_TRUE(ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "embedded"));
    ui::Typography typo;
    ASSERT_TRUE(typo.load(h.io(), 1.0f));
    ImFont* icons = typo.iconFont(ui::IconSize::Medium);
    ASSERT_NE(icons, nullptr);

    for (const ui::MaterialIcon& row : ui::MaterialIconTable) {
        const std::string glyph = row.glyph;
        // The pickaxe row is the one row with an empty glyph, and it must stay empty.
        if (std::string(row.name) == "pickaxe") {
            EXPECT_TRUE(glyph.empty());
            continue;
        }
        unsigned int cp = 0;
        // ImTextCharFromUtf8 returns the number of bytes it consumed. A count equal to the glyph's
        // size means the glyph is exactly one code point.
        const int used = ImTextCharFromUtf8(&cp, glyph.c_str(), glyph.c_str() + glyph.size());
        EXPECT_EQ(used, static_cast<int>(glyph.size())) << row.name << ": one code point";
        EXPECT_GE(cp, 0xE000u) << row.name;
        EXPECT_TRUE(icons->IsGlyphInFont(static_cast<ImWchar>(cp))) << row.name;
    }
    // Spot checks against the font's published code points.
    const std::map<std::string, unsigned int> known = {
        {"savings", 0xE2EB}, {"account_balance", 0xE84F}, {"wallet", 0xF8FF},
        {"token", 0xEA25},   {"shield", 0xE9E0},          {"watch", 0xE334},
        {"volunteer", 0xEA70}};
    // Decodes each listed name's glyph through FindMaterialIcon and compares its code point with
    // the value given.
    for (const auto& [name, expected] : known) {
        const std::string glyph = ui::MaterialIconTable[static_cast<std::size_t>(ui::FindMaterialIcon(name))].glyph;
        unsigned int cp = 0;
        ImTextCharFromUtf8(&cp, glyph.c_str(), glyph.c_str() + glyph.size());
        EXPECT_EQ(cp, expected) << name;
    }
}

}  // namespace
