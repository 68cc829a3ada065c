// The App's address metadata operations on the settings: queries and their
// defaults, the setters and their saves, the settings file they leave, and
// the mining flag's reclassification of the transaction list.
#include "app/app.h"

#include "test_support.h"
#include "util/settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Each test gets an App whose settings live in a fresh temporary folder, so every save lands in a
// file the test can inspect or delete.
class AddressMeta : public ::testing::Test {
protected:
    // The App is given its own settings object here, and its path points at the temporary file, so
    // no save reaches the user's real settings.
    AddressMeta() {
        app_.settings = std::make_unique<Settings>();
        app_.settings->path = file_.string();
    }

    Settings& settings() { return *app_.settings; }
    // Parses whatever the last save wrote, so it reflects the file on disk rather than the
    // settings held in memory.
    json savedFile() const { return json::parse(test::readFile(file_)); }
    // Runs a change and tells whether it wrote the settings file.
    bool saves(const std::function<void()>& change) {
        // The file is deleted first, so its existence afterwards can only come from a write made
        // by this change and not by an earlier one.
        fs::remove(file_);
        change();
        return fs::exists(file_);
    }

    // The declaration order matters: tmp_ must be constructed before file_, which is built from
    // it, and members are initialised in declaration order.
    test::TempDir tmp_;
    fs::path file_ = tmp_ / "settings.json";
    App app_;
};

TEST_F(AddressMeta, QueriesOfUnknownAddressesGiveTheDefaults) {
    settings().address_meta["zs1label"].label = "Savings";
    // "zs1label" has an entry that holds only a label, so this shows that a partly filled entry
    // still gives the defaults for its other fields.
    for (const char* a : {"zs1unknown", "zs1label"}) {
        EXPECT_FALSE(app_.isAddressHidden(a)) << a;
        EXPECT_FALSE(app_.isAddressFavorite(a)) << a;
        EXPECT_EQ(app_.getAddressIcon(a), "") << a;
        // A sort order of -1 means that no order has been set.
        EXPECT_EQ(app_.getAddressSortOrder(a), -1) << a;
        EXPECT_FALSE(app_.isMiningAddress(a)) << a;
    }
    EXPECT_EQ(app_.getAddressLabel("zs1label"), "Savings");
    EXPECT_EQ(app_.hiddenAddressCount(), 0);
    EXPECT_EQ(app_.nextAddressSortOrder(), 0);
    EXPECT_FALSE(fs::exists(file_));  // queries never save
}

// The cases run in order against one shared App, and later cases depend on earlier ones. For
// example, "unhide" undoes the earlier hide, and the swaps use the order 3 that "sort order" gave
// zs1d.
TEST_F(AddressMeta, EveryChangeSaves) {
    struct Case {
        const char* name;
        std::function<void(App&)> change;
        std::function<void(App&)> check;
    };
    const Case cases[] = {
        {"hide twice keeps one",
         [](App& a) { a.hideAddress("zs1a"); a.hideAddress("zs1a"); },
         [](App& a) {
             EXPECT_TRUE(a.isAddressHidden("zs1a"));
             EXPECT_EQ(a.hiddenAddressCount(), 1);
         }},
        {"unhide", [](App& a) { a.unhideAddress("zs1a"); }, [](App& a) { EXPECT_FALSE(a.isAddressHidden("zs1a")); }},
        {"unhide a stranger", [](App& a) { a.unhideAddress("zs1stranger"); },
         [](App& a) { EXPECT_EQ(a.hiddenAddressCount(), 0); }},
        {"favourite", [](App& a) { a.favoriteAddress("t1b"); }, [](App& a) { EXPECT_TRUE(a.isAddressFavorite("t1b")); }},
        {"unfavourite", [](App& a) { a.unfavoriteAddress("t1b"); },
         [](App& a) { EXPECT_FALSE(a.isAddressFavorite("t1b")); }},
        {"label on an unknown address",
         [](App& a) { a.setAddressLabel("zs1c", "Rent"); },
         [](App& a) {
             EXPECT_EQ(a.getAddressLabel("zs1c"), "Rent");
             EXPECT_EQ(a.getAddressSortOrder("zs1c"), -1);
             EXPECT_FALSE(a.isMiningAddress("zs1c"));
         }},
        {"icon", [](App& a) { a.setAddressIcon("zs1c", "savings"); },
         [](App& a) { EXPECT_EQ(a.getAddressIcon("zs1c"), "savings"); }},
        {"sort order", [](App& a) { a.setAddressSortOrder("zs1d", 3); },
         [](App& a) { EXPECT_EQ(a.getAddressSortOrder("zs1d"), 3); }},
        {"swap of two unknown addresses",
         [](App& a) { a.swapAddressSortOrder("zs1e", "zs1f"); },
         [](App& a) {
             EXPECT_EQ(a.getAddressSortOrder("zs1e"), -1);
             EXPECT_EQ(a.getAddressSortOrder("zs1f"), -1);
             // Swapping two unknown addresses still creates a map entry for each, both with order
             // -1.
             EXPECT_EQ(a.settings->address_meta.count("zs1e") + a.settings->address_meta.count("zs1f"), 2u);
         }},
        {"swap with a known order",
         [](App& a) { a.swapAddressSortOrder("zs1d", "zs1f"); },
         [](App& a) {
             // The two orders are exchanged: zs1d had 3 and zs1f had -1, so they now hold -1 and
             // 3.
             EXPECT_EQ(a.getAddressSortOrder("zs1d"), -1);
             EXPECT_EQ(a.getAddressSortOrder("zs1f"), 3);
         }},
        {"order of a list",
         [](App& a) { a.setAddressOrder({"zs1c", "zs1e", "zs1g"}); },
         [](App& a) {
             // The list positions become the orders, 0, 1 and 2. zs1f keeps its 3, so the highest
             // order is 3 and the next one offered is 4.
             EXPECT_EQ(a.getAddressSortOrder("zs1c"), 0);
             EXPECT_EQ(a.getAddressSortOrder("zs1e"), 1);
             EXPECT_EQ(a.getAddressSortOrder("zs1g"), 2);
             EXPECT_EQ(a.getAddressSortOrder("zs1f"), 3);  // not in the list: kept
             EXPECT_EQ(a.nextAddressSortOrder(), 4);
         }},
        {"order of an empty list", [](App& a) { a.setAddressOrder({}); },
         [](App& a) { EXPECT_EQ(a.getAddressSortOrder("zs1g"), 2); }},
        {"mining flag", [](App& a) { a.setMiningAddress("t1m", true); },
         [](App& a) { EXPECT_TRUE(a.isMiningAddress("t1m")); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(saves([&] { c.change(app_); })) << c.name;
        c.check(app_);
    }

    // What the file carries: only entries that hold something, only the fields set.
    const json saved = savedFile();
    // After hiding and unhiding, and favouriting and unfavouriting, both lists are empty. The
    // entries zs1a, t1b and zs1d hold only defaults, so none of them appears in address_meta.
    EXPECT_EQ(saved["hidden_addresses"], json::array());
    EXPECT_EQ(saved["favorite_addresses"], json::array());
    EXPECT_EQ(saved["address_meta"], json::parse(R"({
        "zs1c": {"label": "Rent", "icon": "savings", "order": 0},
        "zs1e": {"order": 1},
        "zs1f": {"order": 3},
        "zs1g": {"order": 2},
        "t1m": {"mining": true}
    })"));
}

// One save after each change leaves a file that a fresh Settings can load back into the same lists
// and metadata.
TEST_F(AddressMeta, SettingsFileRoundTrip) {
    app_.hideAddress("zs1hidden");
    app_.favoriteAddress("t1fav");
    app_.setAddressLabel("zs1hidden", "Old");
    app_.setAddressIcon("t1fav", "star");
    app_.setAddressOrder({"t1fav", "zs1hidden"});
    app_.setMiningAddress("t1pool", true);
    // The swap creates entries for zs1x and zs1y with only default fields. They are not written to
    // the file, so they are removed from the expected map below.
    app_.swapAddressSortOrder("zs1x", "zs1y");  // entries with nothing in them

    Settings loaded;
    ASSERT_TRUE(loaded.loadFrom(file_.string()));
    EXPECT_EQ(loaded.hidden_addresses, settings().hidden_addresses);
    EXPECT_EQ(loaded.favorite_addresses, settings().favorite_addresses);
    std::map<std::string, Settings::AddressMeta> kept = settings().address_meta;
    kept.erase("zs1x");
    kept.erase("zs1y");
    EXPECT_EQ(loaded.address_meta, kept);
}

TEST(AddressMetaWithoutSettings, QueriesGiveDefaultsAndChangesDoNothing) {
    test::TempDir home;
    // HOME points at a temporary folder, so the default settings path checked at the end cannot
    // find a real user's file.
    test::ScopedHome scopedHome(home.path());
    App app;
    app.hideAddress("a");
    app.favoriteAddress("a");
    app.setAddressLabel("a", "x");
    app.setAddressIcon("a", "x");
    app.setAddressSortOrder("a", 4);
    app.setAddressOrder({"a"});
    app.swapAddressSortOrder("a", "b");
    // A receive row at "a" is added; it would turn into "mined" if the mining flag below took
    // effect.
    app.walletState.transactions.push_back({"tx", "receive", 1.0, 0, 1, "a"});
    app.setMiningAddress("a", true);

    EXPECT_FALSE(app.isAddressHidden("a"));
    EXPECT_EQ(app.hiddenAddressCount(), 0);
    EXPECT_FALSE(app.isAddressFavorite("a"));
    EXPECT_EQ(app.getAddressLabel("a"), "");
    EXPECT_EQ(app.getAddressIcon("a"), "");
    EXPECT_EQ(app.getAddressSortOrder("a"), -1);
    EXPECT_FALSE(app.isMiningAddress("a"));
    EXPECT_EQ(app.nextAddressSortOrder(), 0);
    EXPECT_EQ(app.walletState.transactions[0].type, "receive");
    EXPECT_EQ(app.historyCacheStores, 0u);
    // Without settings, no change writes a file, not even at the default path.
    EXPECT_FALSE(fs::exists(Settings::getDefaultPath()));
}

TEST_F(AddressMeta, MiningFlagReclassifiesAndStoresTheHistoryOnce) {
    auto& txs = app_.walletState.transactions;
    // Only t1 is a receive row at the pool address. t2 is at another address, t3 is a send, t4 has
    // no address, and t5 is already "generate".
    txs = {
        {"t1", "receive", 1.0, 0, 1, "zs1pool"},
        {"t2", "receive", 1.0, 0, 1, "zs1other"},
        {"t3", "send", -1.0, 0, 1, "zs1pool"},
        {"t4", "receive", 1.0, 0, 1, ""},
        {"t5", "generate", 1.0, 0, 1, "zs1pool"},
    };
    auto types = [&] {
        std::vector<std::string> out;
        for (const auto& t : txs) out.push_back(t.type);
        return out;
    };
    using Types = std::vector<std::string>;

    // Only t1 is reclassified, and the changed history is stored exactly once.
    app_.setMiningAddress("zs1pool", true);
    EXPECT_EQ(types(), (Types{"mined", "receive", "send", "receive", "generate"}));
    EXPECT_EQ(app_.historyCacheStores, 1u);

    // Marked again: nothing changes, nothing is stored, the settings still save.
    EXPECT_TRUE(saves([&] { app_.setMiningAddress("zs1pool", true); }));
    EXPECT_EQ(app_.historyCacheStores, 1u);

    // An empty address as a mining address never reaches rows without one.
    app_.setMiningAddress("", true);
    EXPECT_EQ(types(), (Types{"mined", "receive", "send", "receive", "generate"}));
    EXPECT_EQ(app_.historyCacheStores, 1u);

    // Clearing the flag turns "mined" back into "receive" and leaves the other rows alone. Since
    // rows changed, the history is stored a second time.
    app_.setMiningAddress("zs1pool", false);
    EXPECT_EQ(types(), (Types{"receive", "receive", "send", "receive", "generate"}));
    EXPECT_EQ(app_.historyCacheStores, 2u);
}

}  // namespace
}  // namespace quorvex
