// The pages' state that exists before main: the balance page's default
// layout and layout list; and the explorer's block cache, built on first use,
// which touches nothing on disk when it is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "ui/pages/balance_layouts.h"
#include "explorer/explorer_block_cache.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;

// Each id gets a trailing "-" when disabled, so a single vector compares both the ids and their
// enabled state.
std::vector<std::string> ids(const std::vector<BalanceLayoutOption>& options) {
    std::vector<std::string> out;
    for (const auto& o : options) out.push_back(o.id + (o.enabled ? "" : "-"));
    return out;
}

void loadSchema(const std::string& text) {
    ASSERT_TRUE(UISchema::instance().loadFromString(text, "pages-test"));
    // The cached layouts are dropped after loading, so the next call reads the new schema.
    invalidateBalanceLayouts();
}

TEST(BalanceLayouts, DefaultIdAndList) {
    EXPECT_EQ(getDefaultBalanceLayout(), "classic") << "before any schema";

    struct Case {
        const char* what;
        std::string schema;
        std::string defaultId;
        std::vector<std::string> ids;
    };
    const std::vector<std::string> builtinAllOn = {"classic", "donut", "consolidated", "dashboard", "vertical-stack",
                                                   "vertical-2x2", "shield", "timeline", "two-row", "minimal"};
    // The rows run in order against the one schema singleton, so the fourth row expects donut only
    // because the third row set it. In the options row, 0 disables, while 2 and the text "no" both
    // enable, and the entry with no name is dropped.
    const std::vector<Case> cases = {
        {"no layouts table: the built-in ids, all enabled", "[theme]\nname = \"x\"\n", "classic", builtinAllOn},
        {"selected wins over default",
         "[tabs.balance.layouts]\nselected = \"minimal\"\ndefault = \"donut\"\n", "minimal", builtinAllOn},
        {"default when selected is not a text", "[tabs.balance.layouts]\nselected = 3\ndefault = \"donut\"\n",
         "donut", builtinAllOn},
        {"neither: the default stays as it was", "[tabs.balance.layouts]\nother = 1\n", "donut", builtinAllOn},
        {"options: enabled rules, an entry without a name dropped",
         "[tabs.balance.layouts]\nselected = \"classic\"\n"
         "[[tabs.balance.layouts.options]]\nid = \"a\"\nname = \"A\"\nenabled = 0\n"
         "[[tabs.balance.layouts.options]]\nid = \"b\"\nname = \"B\"\nenabled = 2\n"
         "[[tabs.balance.layouts.options]]\nid = \"c\"\nname = \"C\"\nenabled = \"no\"\n"
         "[[tabs.balance.layouts.options]]\nid = \"d\"\n",
         "classic", {"a-", "b", "c"}},
    };
    for (const Case& c : cases) {
        loadSchema(c.schema);
        EXPECT_EQ(getDefaultBalanceLayout(), c.defaultId) << c.what;
        EXPECT_EQ(ids(getBalanceLayouts()), c.ids) << c.what;
    }
    // The built-in schema: ten options, donut and shield disabled.
    loadSchema(std::string(builtinUiSchemaText()));
    EXPECT_EQ(ids(getBalanceLayouts()),
              (std::vector<std::string>{"classic", "donut-", "consolidated", "dashboard", "vertical-stack",
                                        "vertical-2x2", "shield-", "timeline", "two-row", "minimal"}));
    // Index 8's display name comes from the schema and its id from balanceLayoutName; indexes
    // outside the list fall back to classic.
    EXPECT_EQ(getBalanceLayouts()[8].name, "Two-Row Compact");
    EXPECT_EQ(balanceLayoutName(8), "two-row");
    EXPECT_EQ(balanceLayoutName(-1), "classic");
    EXPECT_EQ(balanceLayoutName(10), "classic");
}

TEST(BalanceLayouts, BuiltInNamesComeFromTheIds) {
    // With no layouts table the names are made from the ids: the first letter is capitalised and
    // the rest is kept as it is.
    loadSchema("[theme]\nname = \"x\"\n");
    EXPECT_EQ(getBalanceLayouts()[0].name, "Classic");
    EXPECT_EQ(getBalanceLayouts()[8].name, "Two-row");
}

TEST(BalanceLayouts, ThePreFrameStepReloadsThemAfterASchemaChange) {
    test::ImGuiHarness imgui;
    App app;
    ASSERT_TRUE(UISchema::instance().loadFromString("[tabs.balance.layouts]\nselected = \"minimal\"\n", "one"));
    // preFrame is what reloads the layouts; a schema loaded between frames is not seen until the
    // next call.
    app.preFrame();
    EXPECT_EQ(getDefaultBalanceLayout(), "minimal");
    ASSERT_TRUE(UISchema::instance().loadFromString("[tabs.balance.layouts]\nselected = \"timeline\"\n", "two"));
    EXPECT_EQ(getDefaultBalanceLayout(), "minimal") << "stale until the next frame";
    app.preFrame();
    EXPECT_EQ(getDefaultBalanceLayout(), "timeline");
}

TEST(ExplorerCache, BuildingItTouchesNothingOnDisk) {
    test::TempDir root;
    // HOME points at a folder that does not exist yet, so any folder or file the cache created
    // would show up.
    const test::ScopedHome home(root.path() / "home");
    const fs::path config = root.path() / "home" / ".config" / "Corvalune";
    ASSERT_FALSE(fs::exists(root.path() / "home"));
    // Constructing the cache only works out its two paths under HOME's config folder and opens
    // nothing.
    const ExplorerBlockCache cache;
    EXPECT_EQ(cache.dbPath(), (config / "explorer_blocks.sqlite").string());
    EXPECT_EQ(cache.legacyJsonPath(), (config / "explorer_blocks_cache.json").string());
    EXPECT_FALSE(cache.isOpen());
    EXPECT_FALSE(fs::exists(root.path() / "home")) << "no folder and no file";
    // The process-wide one is built on its first use, with the folder of that
    // moment: nothing before main decides where it lives.
    EXPECT_FALSE(explorerBlockCache().isOpen());
    EXPECT_EQ(explorerBlockCache().dbPath(), (config / "explorer_blocks.sqlite").string());
    EXPECT_FALSE(fs::exists(root.path() / "home")) << "still no folder and no file";
}

}  // namespace
}  // namespace quorvex::ui
