/*
 * Tests the settings record: its defaults, the JSON file it writes and reads, and what loading
 * does with bad input. A fixture gives each test a temporary folder and a settings.json path. It
 * writes text there, loads it into a fresh record and lists any settings.json.corrupt- copies left
 * beside the file. The tests check three load outcomes: a file read normally, a file read with
 * some setting rejected (a copy kept beside it and the file left in place), and a file that cannot
 * be read at all (moved aside whole). Logger output is captured to check the messages each case
 * writes.
 */
#include "util/settings.h"

#include "test_support.h"
#include "util/known_hosts.h"
#include "util/logger.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <limits>
#include <set>

using quorvex::Settings;
using quorvex::test::readFile;
using quorvex::test::TempDir;
using quorvex::test::writeFile;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Collects log messages for the lifetime of the object.
class LogCapture {
public:
    // Routes every logger message into lines; the logger is one shared instance, so the sink stays
    // set until the destructor clears it.
    LogCapture() {
        quorvex::util::Logger::instance().setSink([this](const std::string& m) { lines.push_back(m); });
    }
    // Clears the sink so the logger no longer calls a lambda that holds this object after it is
    // destroyed.
    ~LogCapture() { quorvex::util::Logger::instance().setSink({}); }
    // Looks for a substring in each captured message in turn, so a needle can be part of a longer
    // line; returns false when nothing was logged.
    bool contains(const std::string& needle) const {
        for (const auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

class SettingsFile : public ::testing::Test {
protected:
    // Declared before file, so the folder exists when file's initializer joins the name onto it;
    // putting file first would read dir before it is built.
    TempDir dir;
    std::string file = (dir / "settings.json").string();

    // Writes content, loads it into a fresh record and returns that record.
    Settings loadText(const std::string& content, bool* ok = nullptr) {
        // Overwrites the same path on every call, so a loop of cases reuses one file; copies set
        // aside by earlier cases stay unless the caller removes them.
        writeFile(file, content);
        Settings s;
        // loadFrom records file as the record's path and may move or copy the file; its result
        // reaches ok only when a pointer is given.
        const bool r = s.loadFrom(file);
        if (ok) *ok = r;
        return s;
    }

    // Lists only the direct entries whose name starts with settings.json.corrupt- (rfind at
    // position 0 is a prefix test); the order follows the directory iterator, so callers that
    // expect one copy check the count first.
    std::vector<fs::path> corruptFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) out.push_back(e.path());
        return out;
    }
};

// Beside this file, so the check does not depend on the test environment.
std::string goldenPath() { return (quorvex::test::sourceDir() / "tests/util/golden/settings-default.json").string(); }

} // namespace

// A default-constructed record with nothing loaded: empty path and version, no resave pending, and
// window sizes of 0, meaning no size stored.
TEST(SettingsDefaults, FreshRecordHoldsTheDefaults) {
    Settings s;
    EXPECT_EQ(s.path, "");
    EXPECT_EQ(s.loadedVersion, "");
    EXPECT_FALSE(s.needsResave);
    EXPECT_EQ(s.theme, "quorvex");
    EXPECT_FLOAT_EQ(s.chat_poll_rate_sec, 2.5f);
    EXPECT_DOUBLE_EQ(s.default_fee, 0.0001);
    EXPECT_EQ(s.tx_explorer_url, "https://explorer.quorvex.example/tx/");
    EXPECT_EQ(s.address_explorer_url, "https://explorer.quorvex.example/address/");
    EXPECT_EQ(s.pool_url, "pool.quorvex.example:3433");
    EXPECT_EQ(s.selected_exchange, quorvex::util::hosts::kFirstExchangeName);
    EXPECT_EQ(s.active_wallet_file, "wallet.dat");
    EXPECT_EQ(s.mine_idle_delay, 120);
    EXPECT_EQ(s.window_width, 0);
    EXPECT_EQ(s.window_height, 0);
    // Eight built-in lite servers. The first has its own label and the rest are numbered 1 to 7 in
    // both url and label. All are enabled, and the sticky server starts as the first one.
    ASSERT_EQ(s.lite_wallet.servers.size(), 8u);
    EXPECT_EQ(s.lite_wallet.servers[0].url, "https://lite.quorvex.example");
    EXPECT_EQ(s.lite_wallet.servers[0].label, "Quorvex Lite");
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(s.lite_wallet.servers[n].url, "https://lite" + std::to_string(n) + ".quorvex.example");
        EXPECT_EQ(s.lite_wallet.servers[n].label, "Quorvex Lite " + std::to_string(n));
    }
    for (const auto& srv : s.lite_wallet.servers) EXPECT_TRUE(srv.enabled);
    EXPECT_EQ(s.lite_wallet.sticky_server_url, s.lite_wallet.servers[0].url);
    EXPECT_EQ(s.lite_wallet.chain_name, "main");
    EXPECT_EQ(s.lite_wallet.rollout_override, "auto");
    // The defaults are -1 for an address's order and for a portfolio entry's grid column and row,
    // with a grid size of 8 by 3.
    EXPECT_EQ(Settings::AddressMeta{}.order, -1);
    const Settings::PortfolioEntry p;
    EXPECT_EQ(p.grid_col, -1);
    EXPECT_EQ(p.grid_row, -1);
    EXPECT_EQ(p.grid_w, 8);
    EXPECT_EQ(p.grid_h, 3);
    EXPECT_EQ(p.outline_opacity, 25);
    EXPECT_EQ(p.manual_currency, "USD");
}

// ScopedHome points the home folder at a temporary one, so the default path can be predicted:
// home, then .config, the program folder and settings.json.
TEST(SettingsDefaults, DefaultPathIsInTheProgramDataFolder) {
    TempDir home;
    quorvex::test::ScopedHome scoped(home.path());
    const std::string p = Settings::getDefaultPath();
    EXPECT_EQ(p, (home / ".config").string() + "/Corvalune/settings.json");
    // Checks that no doubled separator appears where the parts are joined.
    EXPECT_EQ(p.find("//"), std::string::npos);
}

// The output must equal the stored golden file byte for byte, so any change to the default output,
// key order or formatting included, fails here until the golden file is updated.
TEST_F(SettingsFile, DefaultOutputMatchesGoldenFile) {
    Settings s;
    ASSERT_TRUE(s.saveTo(file));
    EXPECT_EQ(readFile(file), readFile(goldenPath()));
    // A record with no window size and no signing keys writes 96 top-level keys; the window test
    // below counts from this number.
    EXPECT_EQ(json::parse(readFile(file)).size(), 96u);
    // The file is written readable and writable by its owner only (0600).
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(s.path, "") << "saveTo does not change path";
}

// Window keys are written only when both width and height are non-zero. 1280 by 800 adds two keys
// (96 to 98), and setting the width back to 0 drops both keys, height included.
TEST_F(SettingsFile, WindowKeysOnlyWithBothSides) {
    Settings s;
    s.window_width = 1280;
    s.window_height = 800;
    ASSERT_TRUE(s.saveTo(file));
    json j = json::parse(readFile(file));
    EXPECT_EQ(j.size(), 98u);
    EXPECT_EQ(j["window_width"], 1280);
    s.window_width = 0;
    ASSERT_TRUE(s.saveTo(file));
    j = json::parse(readFile(file));
    EXPECT_EQ(j.size(), 96u);
    EXPECT_FALSE(j.contains("window_height"));
}

// The pinned release-signing keys come from the build (none here) and reach
// the file only when they differ from it, so a later build's key is not
// shadowed by a stale copy.
TEST_F(SettingsFile, SigningKeysAreWrittenOnlyWhenChanged) {
    Settings s;
    EXPECT_EQ(s.xmrig_signing_key, "");
    EXPECT_EQ(s.daemon_signing_key, "");
    ASSERT_TRUE(s.saveTo(file));
    json j = json::parse(readFile(file));
    EXPECT_FALSE(j.contains("xmrig_signing_key"));
    EXPECT_FALSE(j.contains("daemon_signing_key"));

    // With only the daemon key set, only that key is written; loading reads it back while the
    // other key stays empty.
    const std::string key = "kpT2d4Hho5Fj8vN9r3n/xPBrflLl5LXfpkvfnI3yq7o=";
    s.daemon_signing_key = key;
    ASSERT_TRUE(s.saveTo(file));
    j = json::parse(readFile(file));
    EXPECT_EQ(j["daemon_signing_key"], key);
    EXPECT_FALSE(j.contains("xmrig_signing_key"));
    Settings back;
    ASSERT_TRUE(back.loadFrom(file));
    EXPECT_EQ(back.daemon_signing_key, key);
    EXPECT_EQ(back.xmrig_signing_key, "");
}

TEST_F(SettingsFile, KeyRulesTable) {
    // name labels failures through SCOPED_TRACE, and check runs on the loaded record.
    struct Case {
        const char* name;
        std::string content;
        std::function<void(const Settings&)> check;
    };
    // Integers must be JSON integers: an idle delay of 10.5 or a density of 1.0 keeps the default,
    // a quoted 60 keeps 900, and 1 for a boolean keeps false. Integers too wide for their field
    // wrap: 4294967297 is 2^32 + 1 and reads as 1, and 2^64 - 1 reads as -1. A numeric
    // balance_layout picks a named layout (4 gives vertical-stack, 9 and -1 give classic). Legacy
    // reduced_transparency sets ui_opacity to 1 or 0.5 only when ui_opacity is absent. The default
    // pool host without a port gets the default port.
    const Case cases[] = {
        {"bubble -1", R"({"chat_bubble_style": -1})", [](const Settings& s) { EXPECT_EQ(s.chat_bubble_style, 0); }},
        {"accent 5", R"({"chat_bubble_accent": 5})", [](const Settings& s) { EXPECT_EQ(s.chat_bubble_accent, 5); }},
        {"accent 6", R"({"chat_bubble_accent": 6})", [](const Settings& s) { EXPECT_EQ(s.chat_bubble_accent, 0); }},
        {"font 2", R"({"chat_font_scale": 2})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.chat_font_scale, 1.5f); }},
        {"font .5", R"({"chat_font_scale": 0.5})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.chat_font_scale, 0.8f); }},
        {"poll", R"({"chat_poll_rate_sec": 99})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.chat_poll_rate_sec, 15.f); }},
        {"poll low", R"({"chat_poll_rate_sec": 0.1})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.chat_poll_rate_sec, .5f); }},
        {"zoom 4", R"({"console_zoom": 4})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.console_zoom, 4.f); }},
        {"zoom 4.5", R"({"console_zoom": 4.5})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.console_zoom, 1.f); }},
        {"zoom .2", R"({"console_zoom": 0.2})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.console_zoom, 1.f); }},
        {"zoom .25", R"({"console_zoom": 0.25})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.console_zoom, .25f); }},
        {"ui font .9", R"({"font_scale": 0.9})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.font_scale, 1.f); }},
        {"ui font 3", R"({"font_scale": 3})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.font_scale, 1.5f); }},
        {"idle 10", R"({"mine_idle_delay": 10})", [](const Settings& s) { EXPECT_EQ(s.mine_idle_delay, 30); }},
        {"idle 10.5", R"({"mine_idle_delay": 10.5})", [](const Settings& s) { EXPECT_EQ(s.mine_idle_delay, 120); }},
        {"idle 500", R"({"mine_idle_delay": 500})", [](const Settings& s) { EXPECT_EQ(s.mine_idle_delay, 500); }},
        {"density 1.0", R"({"chat_density": 1.0})", [](const Settings& s) { EXPECT_EQ(s.chat_density, 0); }},
        {"density 1", R"({"chat_density": 1})", [](const Settings& s) { EXPECT_EQ(s.chat_density, 1); }},
        {"time fmt 2", R"({"time_format": 2})", [](const Settings& s) { EXPECT_EQ(s.time_format, 0); }},
        {"int wraps", R"({"auto_lock_timeout": 4294967297})", [](const Settings& s) { EXPECT_EQ(s.auto_lock_timeout, 1); }},
        {"int unsigned", R"({"max_connections": 18446744073709551615})",
         [](const Settings& s) { EXPECT_EQ(s.max_connections, -1); }},
        {"int as text", R"({"auto_lock_timeout": "60"})", [](const Settings& s) { EXPECT_EQ(s.auto_lock_timeout, 900); }},
        {"bool as int", R"({"use_tor": 1})", [](const Settings& s) { EXPECT_FALSE(s.use_tor); }},
        {"fee", R"({"default_fee": -3})", [](const Settings& s) { EXPECT_DOUBLE_EQ(s.default_fee, -3.0); }},
        {"size64", R"({"daemon_update_prompted_size": 9000000000})",
         [](const Settings& s) { EXPECT_EQ(s.daemon_update_prompted_size, 9000000000LL); }},
        {"layout 4", R"({"balance_layout": 4})", [](const Settings& s) { EXPECT_EQ(s.balance_layout, "vertical-stack"); }},
        {"layout 9", R"({"balance_layout": 9})", [](const Settings& s) { EXPECT_EQ(s.balance_layout, "classic"); }},
        {"layout -1", R"({"balance_layout": -1})", [](const Settings& s) { EXPECT_EQ(s.balance_layout, "classic"); }},
        {"layout str", R"({"balance_layout": "whatever"})", [](const Settings& s) { EXPECT_EQ(s.balance_layout, "whatever"); }},
        {"legacy rt", R"({"reduced_transparency": true})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.ui_opacity, 1.f); }},
        {"legacy rt off", R"({"reduced_transparency": false})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.ui_opacity, .5f); }},
        {"rt ignored", R"({"ui_opacity": 0.3, "reduced_transparency": "x"})",
         [](const Settings& s) { EXPECT_FLOAT_EQ(s.ui_opacity, .3f); EXPECT_EQ(s.loadedVersion, ""); }},
        {"opacity true", R"({"ui_opacity": true})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.ui_opacity, 1.f); }},
        {"opacity false", R"({"ui_opacity": false})", [](const Settings& s) { EXPECT_FLOAT_EQ(s.ui_opacity, 0.f); }},
        {"pool bare", R"({"pool_url": "pool.quorvex.example"})",
         [](const Settings& s) { EXPECT_EQ(s.pool_url, "pool.quorvex.example:3433"); }},
        {"pool empty", R"({"pool_url": ""})", [](const Settings& s) { EXPECT_EQ(s.pool_url, ""); }},
        {"pool other", R"({"pool_url": "pool.other.example"})",
         [](const Settings& s) { EXPECT_EQ(s.pool_url, "pool.other.example"); }},
        {"select auto", R"({"pool_select_mode": "auto"})", [](const Settings& s) { EXPECT_EQ(s.pool_select_mode, 1); }},
        {"select junk", R"({"pool_select_mode": 1})", [](const Settings& s) { EXPECT_EQ(s.pool_select_mode, 0); }},
        {"lists", R"({"muted_chat_cids": ["b", "a", "b", 3], "hidden_addresses": ["b", "a", "b", null]})",
         [](const Settings& s) {
             // Plain lists keep order and duplicates and drop non-string items. hidden_addresses
             // is a set, so the same input comes out sorted and de-duplicated, with null dropped.
             EXPECT_EQ(s.muted_chat_cids, (std::vector<std::string>{"b", "a", "b"}));
             EXPECT_EQ(s.hidden_addresses, (std::set<std::string>{"a", "b"}));
         }},
        {"list wrong type", R"({"saved_pool_urls": "x"})", [](const Settings& s) { EXPECT_TRUE(s.saved_pool_urls.empty()); }},
        {"blocked", R"({"blocked_chat_convs": [{"cid": "c1"}, {"cid": 2}, "x", {"cid": "c2", "name": "N"}]})",
         [](const Settings& s) {
             // Entries that are not objects, or whose cid is not a string, are dropped; name is
             // optional and defaults to empty.
             ASSERT_EQ(s.blocked_chat_convs.size(), 2u);
             EXPECT_EQ(s.blocked_chat_convs[0], (Settings::BlockedConversation{"c1", ""}));
             EXPECT_EQ(s.blocked_chat_convs[1], (Settings::BlockedConversation{"c2", "N"}));
         }},
        {"meta", R"({"address_meta": {"a": "str", "b": {"label": "L", "order": 3, "mining": true, "icon": 5}}})",
         [](const Settings& s) {
             // A string where an object is expected still creates the entry, with empty metadata;
             // the numeric icon is not taken.
             ASSERT_EQ(s.address_meta.size(), 2u);
             EXPECT_TRUE(s.address_meta.at("a").empty());
             EXPECT_EQ(s.address_meta.at("b"), (Settings::AddressMeta{"L", "", 3, true}));
         }},
        {"chain bad", R"({"lite_wallet": {"chain_name": "mainnet"}})",
         [](const Settings& s) {
             // An unknown chain name falls back to main and marks the record for resave.
             EXPECT_EQ(s.lite_wallet.chain_name, "main");
             EXPECT_TRUE(s.needsResave);
         }},
        {"chain test", R"({"lite_wallet": {"chain_name": "test"}})",
         [](const Settings& s) { EXPECT_EQ(s.lite_wallet.chain_name, "test"); }},
        {"lite modes", R"({"lite_wallet": {"server_selection_mode": "Random", "rollout_override": "yes",
                           "random_selection_seed": -5}})",
         [](const Settings& s) {
             // Mode names are matched regardless of case here: Random reads as 1, while the writer
             // uses lowercase. An unknown override falls back to auto, and a negative seed becomes
             // 0.
             EXPECT_EQ(s.lite_wallet.server_selection_mode, 1);
             EXPECT_EQ(s.lite_wallet.rollout_override, "auto");
             EXPECT_EQ(s.lite_wallet.random_selection_seed, 0u);
         }},
        {"lite seed max", R"({"lite_wallet": {"random_selection_seed": 18446744073709551615, "rollout_override": "force_off"}})",
         [](const Settings& s) {
             // The seed spans the full unsigned 64-bit range, and force_off is one of the accepted
             // overrides.
             EXPECT_EQ(s.lite_wallet.random_selection_seed, std::numeric_limits<std::uint64_t>::max());
             EXPECT_EQ(s.lite_wallet.rollout_override, "force_off");
         }},
        {"lite sticky", R"({"lite_wallet": {"server_selection_mode": 7}})",
         [](const Settings& s) { EXPECT_EQ(s.lite_wallet.server_selection_mode, 0); }},
        {"servers merge", R"({"lite_wallet": {"servers": [{"url": "https://mine.example", "enabled": false}, 5,
                              {"label": "no url"}]}})",
         [](const Settings& s) {
             // The file's servers come first and the eight built-ins are appended after them,
             // giving 2 + 8 = 10. The bare number 5 is dropped, and a server without a url is kept
             // with enabled true.
             const auto& v = s.lite_wallet.servers;
             ASSERT_EQ(v.size(), 10u);
             EXPECT_EQ(v[0], (Settings::LiteServer{"https://mine.example", "", false}));
             EXPECT_EQ(v[1], (Settings::LiteServer{"", "no url", true}));
             EXPECT_EQ(v[2].url, "https://lite.quorvex.example");
             EXPECT_EQ(v[9].url, "https://lite7.quorvex.example");
         }},
        {"portfolio", R"({"portfolio_entries": [{"label": ""}, {"icon": "x"}, 4, {"label": "Only"},
                          {"label": "Full", "color": 4294967295, "manual_price": 2, "grid_w": 2.5, "addresses": ["a", 1]}]})",
         [](const Settings& s) {
             // Of five items only two survive: the empty label, the missing label and the bare
             // number are dropped. Comparing with a default entry shows that every other field of
             // Only took its default. In Full, a grid width of 2.5 keeps 8, a full 32-bit color is
             // kept, and non-string addresses are dropped.
             ASSERT_EQ(s.portfolio_entries.size(), 2u);
             Settings::PortfolioEntry only;
             only.label = "Only";
             EXPECT_EQ(s.portfolio_entries[0], only);
             EXPECT_EQ(s.portfolio_entries[1].color, 0xFFFFFFFFu);
             EXPECT_DOUBLE_EQ(s.portfolio_entries[1].manual_price, 2.0);
             EXPECT_EQ(s.portfolio_entries[1].grid_w, 8);
             EXPECT_EQ(s.portfolio_entries[1].addresses, (std::vector<std::string>{"a"}));
         }},
        {"no lite", R"({"theme": "dark"})",
         [](const Settings& s) {
             // With no lite_wallet object, the lite settings stay at their defaults.
             EXPECT_EQ(s.theme, "dark");
             EXPECT_EQ(s.lite_wallet.chain_name, "main");
         }},
        {"duplicate key", R"({"theme": "a", "theme": "b"})", [](const Settings& s) { EXPECT_EQ(s.theme, "b"); }},
        {"trailing text", R"({"theme": "t", "settings_version": "2.0.2"} this is ignored)",
         [](const Settings& s) {
             // Text after the closing brace is ignored, and a version matching the wallet's leaves
             // no resave pending.
             EXPECT_EQ(s.theme, "t");
             EXPECT_FALSE(s.needsResave);
         }},
    };
    // SCOPED_TRACE tags any failure inside check with the case name. Each case loads a fresh
    // record from a rewritten file, so the cases do not affect one another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const Settings s = loadText(c.content, &ok);
        EXPECT_TRUE(ok);
        c.check(s);
    }
    // None of these values, whether accepted, corrected or defaulted, makes loading leave a copy
    // beside the file.
    EXPECT_TRUE(corruptFiles().empty());
}

// Any version other than the wallet's own, a missing one included, sets needsResave and logs the
// mismatch; an equal version leaves the record as loaded.
TEST_F(SettingsFile, VersionDecidesResave) {
    {
        LogCapture log;
        bool ok = false;
        // An empty object loads and leaves every setting at its default, but it has no version,
        // which the log shows as (none).
        const Settings s = loadText("{}", &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(s.needsResave);
        EXPECT_EQ(s.loadedVersion, "");
        EXPECT_TRUE(log.contains("Settings version (none) differs from wallet 2.0.2 — will re-save\n"));
        EXPECT_EQ(s.theme, Settings().theme);
    }
    // A top level that is not an object is no settings file this wallet can
    // read: it is kept aside whole, never re-saved over.
    for (const char* top : {"[1, 2]", "42", "\"text\"", "null"}) {
        // Copies left from the previous top-level value are removed, so exactly one new copy is
        // expected for each value.
        for (const auto& f : corruptFiles()) fs::remove(f);
        bool ok = true;
        const Settings s = loadText(top, &ok);
        EXPECT_FALSE(ok) << top;
        EXPECT_FALSE(s.needsResave) << top;
        EXPECT_EQ(s.keptAside, Settings::KeptAside::WholeFile) << top;
        // The moved file holds the original text unchanged, and nothing remains at the settings
        // path.
        const auto moved = corruptFiles();
        ASSERT_EQ(moved.size(), 1u) << top;
        EXPECT_EQ(readFile(moved[0]), top);
        EXPECT_FALSE(fs::exists(file)) << top;
    }
    {
        // With a matching version there is no resave, and loadedVersion records the value read.
        const Settings s = loadText(R"({"settings_version": "2.0.2"})");
        EXPECT_FALSE(s.needsResave);
        EXPECT_EQ(s.loadedVersion, "2.0.2");
    }
    {
        LogCapture log;
        const Settings s = loadText(R"({"settings_version": "1.9"})");
        EXPECT_TRUE(s.needsResave);
        EXPECT_TRUE(log.contains("Settings version 1.9 differs from wallet 2.0.2"));
    }
}

// Each text fails to parse: empty, whitespace only, cut off mid-value, a leading comment (comments
// are not accepted), or an unclosed array.
TEST_F(SettingsFile, UnparsableFileIsQuarantined) {
    const std::string bad[] = {"", "   \n", "{\"theme\": ", "// c\n{}", "{\"theme\": \"t\", \"x\": [1, 2,"};
    for (const auto& content : bad) {
        SCOPED_TRACE(content);
        for (const auto& f : corruptFiles()) fs::remove(f);
        LogCapture log;
        bool ok = true;
        const Settings s = loadText(content, &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(fs::exists(file));
        const auto moved = corruptFiles();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(readFile(moved[0]), content);
        // The copy's name is settings.json.corrupt- followed by a non-empty run of digits only;
        // nothing else about the number is assumed.
        const std::string suffix = moved[0].filename().string().substr(std::string("settings.json.corrupt-").size());
        EXPECT_FALSE(suffix.empty());
        EXPECT_EQ(suffix.find_first_not_of("0123456789"), std::string::npos);
        // Both log lines are written, the second naming the copy's full path, and the record
        // reports the whole file set aside at that path with no resave pending.
        EXPECT_TRUE(log.contains("Failed to parse settings: "));
        EXPECT_TRUE(log.contains("Quarantined corrupt settings to " + moved[0].string() + "\n"));
        EXPECT_FALSE(s.needsResave);
        EXPECT_EQ(s.keptAside, Settings::KeptAside::WholeFile);
        EXPECT_EQ(s.keptAsidePath, moved[0].string());
    }
}

// A file far beyond any settings file is not read; it is kept aside like an
// unreadable one, so the next save cannot replace it.
TEST_F(SettingsFile, OversizedFileIsSetAsideUnread) {
    // The 16 MiB of padding alone puts the file over the 16777216-byte limit named in the log, so
    // it is moved aside without being parsed and the theme stays at its default.
    const std::string content = "{\"theme\": \"big\", \"pad\": \"" + std::string(16 * 1024 * 1024, 'x') + "\"}";
    LogCapture log;
    bool ok = true;
    const Settings s = loadText(content, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.theme, "quorvex");
    EXPECT_TRUE(log.contains("Failed to parse settings: " + file + " is larger than 16777216 bytes (not read)\n"));
    EXPECT_FALSE(fs::exists(file));
    const auto moved = corruptFiles();
    ASSERT_EQ(moved.size(), 1u);
    // Matching sizes show the whole file was moved, not a cut-off part.
    EXPECT_EQ(fs::file_size(moved[0]), content.size());
}

TEST_F(SettingsFile, FieldsReadBeforeASyntaxErrorStay) {
    bool ok = true;
    const Settings s = loadText(R"({"theme": "kept", "zzz": [1, 2,)", &ok);
    EXPECT_FALSE(ok);
    // The parser fails before any key is read, so nothing changed.
    EXPECT_EQ(s.theme, "quorvex");
}

// Each case puts one value of the wrong type among good keys. The theme and font_scale around it
// must still load, and the case's check shows the bad setting at its default.
TEST_F(SettingsFile, WrongTypedKeyKeepsDefaultAndTheRestLoads) {
    struct Case { const char* name; std::string content; std::function<void(const Settings&)> check; };
    const Case cases[] = {
        {"ui_opacity", R"({"theme": "t", "ui_opacity": "half", "font_scale": 1.25, "settings_version": "2.0.2"})",
         [](const Settings& s) { EXPECT_FLOAT_EQ(s.ui_opacity, 0.5f); }},
        {"reduced_transparency", R"({"theme": "t", "reduced_transparency": 1, "font_scale": 1.25})",
         [](const Settings& s) { EXPECT_FLOAT_EQ(s.ui_opacity, 0.5f); }},
        {"blocked name", R"({"theme": "t", "blocked_chat_convs": [{"cid": "c", "name": 5}], "font_scale": 1.25})",
         [](const Settings& s) {
             // The conversation is kept; only its name falls back to empty.
             ASSERT_EQ(s.blocked_chat_convs.size(), 1u);
             EXPECT_EQ(s.blocked_chat_convs[0], (Settings::BlockedConversation{"c", ""}));
         }},
        {"portfolio scope", R"({"theme": "t", "portfolio_entries": [{"label": "P", "scope": 7}], "font_scale": 1.25})",
         [](const Settings& s) {
             // The entry is kept; only its scope is empty.
             ASSERT_EQ(s.portfolio_entries.size(), 1u);
             EXPECT_EQ(s.portfolio_entries[0].scope, "");
         }},
        // A number beyond a double once ended the whole parse.
        {"number too large", R"({"theme": "t", "default_fee": 1e400, "chat_font_scale": -1e999, "font_scale": 1.25})",
         [](const Settings& s) {
             // Numbers beyond the range of a double, positive or negative, leave those settings at
             // their defaults while the parse continues.
             EXPECT_DOUBLE_EQ(s.default_fee, 0.0001);
             EXPECT_FLOAT_EQ(s.chat_font_scale, 1.0f);
         }},
        // A text setting of another type, as a newer version may write one:
        // that setting keeps its value, the file as it was is kept.
        {"text of another type",
         R"({"theme": "t", "language": {}, "pool_worker": 5, "skin_id": null, "lite_wallet": {"install_id": []},
             "portfolio_entries": [{"label": "P", "icon": 7}], "font_scale": 1.25})",
         [](const Settings& s) {
             // Each text setting of the wrong type keeps its default, inside lite_wallet and
             // portfolio entries too.
             EXPECT_EQ(s.language, "en");
             EXPECT_EQ(s.pool_worker, "");
             EXPECT_EQ(s.skin_id, "quorvex");
             EXPECT_EQ(s.lite_wallet.install_id, "");
             ASSERT_EQ(s.portfolio_entries.size(), 1u);
             EXPECT_EQ(s.portfolio_entries[0].label, "P");
             EXPECT_EQ(s.portfolio_entries[0].icon, "");
         }},
        {"a layout of another type", R"({"theme": "t", "balance_layout": {"id": "donut"}, "font_scale": 1.25})",
         [](const Settings& s) { EXPECT_EQ(s.balance_layout, "classic"); }},
        // Another editor's byte: that text reads with U+FFFD, the rest as it was.
        {"Latin-1 byte", "{\"theme\": \"t\", \"pool_worker\": \"Jos\xE9\", \"font_scale\": 1.25}",
         [](const Settings& s) { EXPECT_EQ(s.pool_worker, "Jos\xEF\xBF\xBD"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies left by the previous case are removed, so each case expects exactly one.
        for (const auto& f : corruptFiles()) fs::remove(f);
        LogCapture log;
        bool ok = false;
        const Settings s = loadText(c.content, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.theme, "t");
        EXPECT_FLOAT_EQ(s.font_scale, 1.25f);
        c.check(s);
        // Unlike an unreadable file, this file stays in place and a byte-for-byte copy is kept
        // beside it (KeptAside::Copy), with a logged error naming the copy. needsResave is set
        // even when the version matches, as in the first case.
        EXPECT_TRUE(s.needsResave);
        EXPECT_TRUE(fs::exists(file)) << "the file stays for the next load";
        const auto copies = corruptFiles();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), c.content);
        EXPECT_TRUE(log.contains("[ERROR] Settings: "));
        EXPECT_TRUE(log.contains("original file kept as " + copies[0].string()));
        EXPECT_EQ(s.keptAside, Settings::KeptAside::Copy);
        EXPECT_EQ(s.keptAsidePath, copies[0].string());
    }
}

// Members this version does not know are skipped whatever they hold, however
// deep they nest (one such member once set the whole file aside); a known
// member too deep to be anything the record holds costs that member only.
TEST_F(SettingsFile, UnknownMembersAreSkippedHoweverDeep) {
    // 200000 opening brackets followed by 200000 closing ones: an array nested 200000 deep.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // 5000 nested objects, each with the single key a, around the value 1.
    const std::string deepObject = [] {
        std::string t;
        for (int i = 0; i < 5000; ++i) t += "{\"a\": ";
        t += "1";
        t += std::string(5000, '}');
        return t;
    }();
    struct Case {
        const char* name;
        std::string content;
        std::function<void(const Settings&)> check;
    };
    const Case cases[] = {
        {"deep unknown array", R"({"theme": "t", "from_a_newer_version": )" + deep + R"(, "font_scale": 1.25})",
         [](const Settings&) {}},
        {"deep unknown object", R"({"zzz": )" + deepObject + R"(, "theme": "t", "font_scale": 1.25})",
         [](const Settings&) {}},
        {"deep value of a known list",
         R"({"theme": "t", "hidden_addresses": ["zs1kept", )" + deep + R"(], "font_scale": 1.25})",
         [](const Settings& s) { EXPECT_EQ(s.hidden_addresses, std::set<std::string>{"zs1kept"}); }},
        {"deep lite_wallet server",
         R"({"theme": "t", "lite_wallet": {"servers": [{"url": "https://mine.example", "label": )" + deep +
             R"(}], "chain_name": "test"}, "font_scale": 1.25})",
         [](const Settings& s) {
             // The server survives with its url, losing only its too-deep label, and later keys of
             // lite_wallet (chain_name here) still load.
             ASSERT_FALSE(s.lite_wallet.servers.empty());
             EXPECT_EQ(s.lite_wallet.servers[0].url, "https://mine.example");
             EXPECT_EQ(s.lite_wallet.servers[0].label, "");
             EXPECT_EQ(s.lite_wallet.chain_name, "test");
         }},
        {"unknown scalar and string", R"({"theme": "t", "mystery": 1, "more": "x", "font_scale": 1.25})",
         [](const Settings&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& f : corruptFiles()) fs::remove(f);
        LogCapture log;
        bool ok = false;
        const Settings s = loadText(c.content, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.theme, "t");
        EXPECT_FLOAT_EQ(s.font_scale, 1.25f);
        c.check(s);
        // Unlike a wrongly typed value, nothing here is set aside: the file stays, no copy is
        // made, KeptAside is None and no parse failure is logged.
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(corruptFiles().empty()) << "nothing to set aside";
        EXPECT_EQ(s.keptAside, Settings::KeptAside::None);
        EXPECT_FALSE(log.contains("Failed to parse settings"));
    }
}

// The look before the window exists: it reads, and touches nothing.
TEST_F(SettingsFile, ReadOnlyLoadSetsNothingAside) {
    // Two contents: one cut off mid-value, one with a wrongly typed ui_opacity. A normal load
    // would move the first aside and copy the second.
    for (const std::string& content : {std::string("{\"window_width\": 1300, \"theme\": "),
                                      std::string(R"({"window_width": 1300, "window_height": 800, "ui_opacity": "x"})")}) {
        for (const auto& f : corruptFiles()) fs::remove(f);
        writeFile(file, content);
        LogCapture log;
        Settings s;
        s.readOnly = true;
        s.loadFrom(file);
        // Nothing is logged at all, and the file is left byte for byte as it was written.
        EXPECT_TRUE(log.lines.empty()) << content;
        EXPECT_EQ(readFile(file), content);
        EXPECT_TRUE(corruptFiles().empty()) << content;
        EXPECT_EQ(s.keptAside, Settings::KeptAside::None);
    }
    // The file now holds the second content, so this read-only load succeeds and takes both window
    // sizes despite the bad ui_opacity.
    Settings s;
    s.readOnly = true;
    ASSERT_TRUE(s.loadFrom(file));
    EXPECT_EQ(s.window_width, 1300);
    EXPECT_EQ(s.window_height, 800);
}

// For a missing file, loadFrom returns false but still sets path, writes nothing to disk or to the
// log, and leaves every other field at its default.
TEST_F(SettingsFile, MissingFileIsNotCreated) {
    LogCapture log;
    Settings s;
    EXPECT_FALSE(s.loadFrom(file));
    EXPECT_EQ(s.path, file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(s, [&] { Settings d; d.path = file; return d; }());
}

// Moves many fields off their defaults, including a duplicate in a list, a name with non-ASCII
// bytes and quotes, the maximum seed and an extra server placed first, then checks that a save and
// a load give back an equal record.
TEST_F(SettingsFile, SaveAndLoadGiveTheSameRecord) {
    Settings s;
    s.theme = "ocean";
    s.muted_chat_cids = {"m2", "m1", "m2"};
    s.blocked_chat_convs = {{"c1", "Ann \xE2\x80\x94 \"quoted\""}, {"c2", ""}};
    s.chat_emoji_color = false;
    s.chat_poll_rate_sec = 3.75f;
    s.chat_bubble_accent = 4;
    s.default_fee = 0.00012345;
    s.ui_opacity = 0.33f;
    s.balance_layout = "donut";
    s.hidden_addresses = {"zs1b", "zs1a"};
    s.address_meta["t1x"] = {"Label", "star", 2, true};
    s.address_meta["t1y"] = {"", "", -1, true};
    s.empty_wallet_warning_acked = {"w.dat"};
    s.daemon_update_prompted_size = -7;
    s.active_wallet_file = "other.dat";
    s.auto_lock_timeout = 0;
    s.debug_categories = {"net", "rpc"};
    s.lite_wallet.server_selection_mode = 1;
    s.lite_wallet.random_selection_seed = std::numeric_limits<std::uint64_t>::max();
    s.lite_wallet.servers.insert(s.lite_wallet.servers.begin(), {"https://own.example", "Own", false});
    s.lite_wallet.hidden_servers = {"https://lite3.quorvex.example"};
    s.lite_wallet.rollout_override = "force_on";
    s.lite_wallet.chain_name = "regtest";
    Settings::PortfolioEntry p;
    p.label = "Savings";
    p.addresses = {"zs1a", "t1b"};
    p.color = 0xFF00FF80u;
    p.manual_price = 1.25;
    p.scope = "w:0123456789abcdef0123456789abcdef";
    p.grid_col = 2;
    s.portfolio_entries.push_back(p);
    s.pool_select_mode = 1;
    s.saved_pool_workers = {"rig1"};
    s.font_scale = 1.25f;
    s.window_width = 1280;
    s.window_height = 800;
    ASSERT_TRUE(s.saveTo(file));

    Settings back;
    ASSERT_TRUE(back.loadFrom(file));
    EXPECT_FALSE(back.needsResave);
    EXPECT_EQ(back.loadedVersion, "2.0.2");
    // The loaded record is equal except for the two fields that loading itself sets: path and
    // loadedVersion.
    Settings expected = s;
    expected.path = file;
    expected.loadedVersion = "2.0.2";
    EXPECT_EQ(back, expected);

    const json j = json::parse(readFile(file));
    // Defaults are left out of each address entry, so an entry holding only mining=true is written
    // as that one key.
    EXPECT_EQ(j["address_meta"]["t1y"], json({{"mining", true}}));
    // The writer stores these modes as names, auto_balance and random, which load back as 1.
    EXPECT_EQ(j["pool_select_mode"], "auto_balance");
    EXPECT_EQ(j["lite_wallet"]["server_selection_mode"], "random");
    EXPECT_EQ(j["portfolio_entries"][0].size(), 18u);
}

// After a round trip, the empty address entry does not come back, and a chat font scale of 3 comes
// back clamped to 1.5.
TEST_F(SettingsFile, LoadDropsWhatTheWriterWouldNotKeep) {
    Settings s;
    s.address_meta["empty"] = {};
    s.chat_font_scale = 3.0f;
    ASSERT_TRUE(s.saveTo(file));
    Settings back;
    ASSERT_TRUE(back.loadFrom(file));
    EXPECT_EQ(back.address_meta.count("empty"), 0u);
    EXPECT_FLOAT_EQ(back.chat_font_scale, 1.5f);
}

TEST_F(SettingsFile, UnknownAndLegacyKeysVanishAtNextSave) {
    // Loading turns the legacy key into ui_opacity; neither it nor the unknown key stays in the
    // record, so the next save writes neither.
    Settings s = loadText(R"({"reduced_transparency": true, "mystery": 1, "settings_version": "2.0.2"})");
    ASSERT_TRUE(s.saveTo(file));
    const json j = json::parse(readFile(file));
    EXPECT_FALSE(j.contains("reduced_transparency"));
    EXPECT_FALSE(j.contains("mystery"));
    EXPECT_EQ(j["ui_opacity"], 1.0);
}

// One text that is not UTF-8 (a name cut inside a character) costs only its
// bad bytes, never the whole file: every other change is written with it.
TEST_F(SettingsFile, InvalidUtf8IsWrittenWithReplacementCharacters) {
    // bad is the name given to the record, and written holds the bytes expected after reloading.
    struct Case {
        const char* name;
        std::string bad;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"cut inside a character", "bad \xC3", "bad \xEF\xBF\xBD"},
        {"a stray continuation byte", "\x80" "tail", "\xEF\xBF\xBD" "tail"},
        {"an overlong form", "a\xC0\x80" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
        {"valid multi-byte text", "caf\xC3\xA9 \xE8\xB3\x87", "caf\xC3\xA9 \xE8\xB3\x87"},
    };
    // Bad byte sequences are replaced only in the file: a warning is logged when a replacement
    // happens, the record in memory keeps its original bytes, and the other fields saved with it
    // load back intact.
    for (const Case& k : cases) {
        Settings s;
        s.blocked_chat_convs = {{"cid-1", k.bad}};
        s.muted_chat_cids = {"cid-2"};
        s.chat_reply_zaddr = "zs1reply";
        LogCapture log;
        ASSERT_TRUE(s.saveTo(file)) << k.name;
        // Valid text must produce no warning, so the expected result is whether the two strings
        // differ.
        EXPECT_EQ(log.contains("[WARN] Settings: text that is not valid UTF-8"), k.bad != k.written) << k.name;
        EXPECT_EQ(s.blocked_chat_convs[0].name, k.bad) << k.name << ": the record is not changed";
        Settings back;
        ASSERT_TRUE(back.loadFrom(file)) << k.name;
        ASSERT_EQ(back.blocked_chat_convs.size(), 1u) << k.name;
        EXPECT_EQ(back.blocked_chat_convs[0].cid, "cid-1") << k.name;
        EXPECT_EQ(back.blocked_chat_convs[0].name, k.written) << k.name;
        EXPECT_EQ(back.muted_chat_cids, std::vector<std::string>{"cid-2"}) << k.name;
        EXPECT_EQ(back.chat_reply_zaddr, "zs1reply") << k.name;
    }
}

// A save that cannot be written is told to the program, which shows it.
TEST_F(SettingsFile, AFailedSaveIsReported) {
    // The reporter is process-wide and captures reported by reference, so it is cleared at the end
    // before the vector goes out of scope.
    std::vector<std::string> reported;
    Settings::setSaveFailureReporter([&](const std::string& path) { reported.push_back(path); });
    Settings s;
    s.path = (dir / "settings.json").string();
    EXPECT_TRUE(s.save());
    EXPECT_TRUE(reported.empty());
    // A regular file named file makes dir/file/settings.json impossible to create, so the save
    // fails and the reporter gets that path once.
    writeFile((dir / "file").string(), "x");
    s.path = (dir / "file" / "settings.json").string();
    EXPECT_FALSE(s.save());
    EXPECT_EQ(reported, std::vector<std::string>{s.path});
    // With saves held, save returns false without calling the reporter.
    s.savesHeld = true;
    EXPECT_FALSE(s.save());
    EXPECT_EQ(reported.size(), 1u) << "held saves are not failures";
    Settings::setSaveFailureReporter({});
}

// With an empty path, save fills path with the default path and writes there; the test first
// creates the program folder under the temporary home.
TEST(SettingsSave, EmptyPathUsesTheDefaultPath) {
    TempDir home;
    quorvex::test::ScopedHome scoped(home.path());
    fs::create_directories(home / ".config/Corvalune");
    Settings s;
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.path, Settings::getDefaultPath());
    EXPECT_TRUE(fs::exists(Settings::getDefaultPath()));
    Settings back;
    // load() with no argument reads the default path, and the version just written matches, so no
    // resave is pending.
    EXPECT_TRUE(back.load());
    EXPECT_FALSE(back.needsResave);
}
