// The light-wallet servers page's decisions by tables: each change is saved
// to a temporary settings.json and read back from the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "test_support.h"
#include "ui/pages/lite/lite_servers_rules.h"
#include "util/known_hosts.h"
#include "util/settings.h"

namespace quorvex::ui::lite_servers {
namespace {

using Result = util::LiteServerProbe::Result;

const std::string kOfficial(util::hosts::kBuiltinLiteServers.front().url);
// A loopback URL, listed as the second server in SetUp.
const std::string kLocal = "http://127.0.0.1:9067";

// The settings file lives in a fresh temp dir. SetUp gives two enabled servers, the built-in one
// sticky, and an empty hidden set.
class LiteServersRules : public ::testing::Test {
protected:
    void SetUp() override {
        settings.path = (dir.path() / "settings.json").string();
        settings.lite_wallet.servers = {{kOfficial, "Quorvex Lite", true}, {kLocal, "Mine", true}};
        settings.lite_wallet.sticky_server_url = kOfficial;
        settings.lite_wallet.hidden_servers.clear();
    }

    // Applies what the page does after a change, then reads the file back.
    Settings::LiteWalletSettings saved(const Change& change) {
        // When the change asks for no save, this returns the in-memory settings instead. Otherwise
        // it saves, then reloads into a fresh Settings, so the file's contents are what gets
        // checked.
        if (!change.save) return settings.lite_wallet;
        EXPECT_TRUE(settings.save());
        Settings fresh;
        EXPECT_TRUE(fresh.loadFrom(settings.path));
        return fresh.lite_wallet;
    }

    test::TempDir dir;
    Settings settings;
};

TEST_F(LiteServersRules, AddingAServer) {
    struct Case {
        const char* what;
        std::string url;
        std::string label;
        const char* error;
        bool added;
        Settings::LiteServer stored;
    };
    // The rows cover trimming of URL and label, an empty label falling back to the URL, and
    // loopback over plain http. The refused rows are plain http to a public host, an empty URL and
    // a non-http scheme. Duplicates, with or without blanks, are refused with no error key.
    const std::vector<Case> cases = {
        {"trimmed", "  http://127.0.0.1:18232 \t", " Node box\r\n", nullptr, true,
         {"http://127.0.0.1:18232", "Node box", true}},
        {"empty label takes the URL", "https://lite.example.org", "  ", nullptr, true,
         {"https://lite.example.org", "https://lite.example.org", true}},
        {"localhost with a path", "http://localhost:9067/x", "", nullptr, true,
         {"http://localhost:9067/x", "http://localhost:9067/x", true}},
        {"plain http to a public host", "http://lite.example.org", "x", "lite_net_invalid_url", false, {}},
        {"empty", "", "", "lite_net_invalid_url", false, {}},
        {"ftp", "ftp://localhost", "", "lite_net_invalid_url", false, {}},
        {"already listed", kLocal, "Again", nullptr, false, {}},
        {"already listed with blanks", " " + kOfficial + " ", "", nullptr, false, {}},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each row, so the server one row adds does not turn the next row
        // into a duplicate.
        SetUp();
        const AddOutcome out = addServer(settings.lite_wallet, c.url, c.label);
        if (c.error) {
            ASSERT_NE(out.errorKey, nullptr) << c.what;
            EXPECT_STREQ(out.errorKey, c.error) << c.what;
            // Every error row shares the one key, so each checks the same English text.
            EXPECT_STREQ(util::tr(out.errorKey), "Enter a valid http(s):// URL.");
        } else {
            EXPECT_EQ(out.errorKey, nullptr) << c.what << ": the error is cleared";
        }
        // An accepted add saves, restarts the probe and clears the inputs. A refused one does none
        // of these, and no row notifies the App.
        EXPECT_EQ(out.change.save, c.added) << c.what;
        EXPECT_EQ(out.change.restartProbe, c.added) << c.what;
        EXPECT_EQ(out.change.clearInputs, c.added) << c.what << ": a refused add keeps the inputs";
        EXPECT_FALSE(out.change.notifyApp) << c.what;
        const Settings::LiteWalletSettings file = saved(out.change);
        if (c.added) {
            ASSERT_EQ(settings.lite_wallet.servers.size(), 3u) << c.what;
            EXPECT_EQ(settings.lite_wallet.servers.back(), c.stored) << c.what;
            // The file holds it too (loading puts the missing built-in servers back after it).
            ASSERT_GE(file.servers.size(), 3u) << c.what;
            EXPECT_EQ(file.servers[2], c.stored) << c.what;
        } else {
            EXPECT_EQ(settings.lite_wallet.servers.size(), 2u) << c.what;
        }
    }
}

// The steps share state, and each starts from what the one before left. For example, the
// hidden-card click is checked against the local sticky URL that the first step set.
TEST_F(LiteServersRules, CardClicksAndHiding) {
    // A visible card becomes the sticky server and the App is told.
    settings.lite_wallet.server_selection_mode = 1;
    Change c = clickCard(settings.lite_wallet, kLocal, false);
    EXPECT_TRUE(c.save);
    EXPECT_TRUE(c.notifyApp);
    Settings::LiteWalletSettings file = saved(c);
    EXPECT_EQ(file.sticky_server_url, kLocal);
    EXPECT_EQ(file.server_selection_mode, 0);
    EXPECT_TRUE(inUse(file, kLocal));
    EXPECT_FALSE(inUse(file, kOfficial));

    // A hidden card ignores clicks.
    c = clickCard(settings.lite_wallet, kOfficial, true);
    EXPECT_FALSE(c.save);
    EXPECT_FALSE(c.notifyApp);
    EXPECT_EQ(settings.lite_wallet.sticky_server_url, kLocal);

    // Hiding the server in use keeps it in use; unhiding brings it back.
    c = toggleHidden(settings.lite_wallet, kLocal, false);
    EXPECT_TRUE(c.save);
    EXPECT_FALSE(c.notifyApp);
    file = saved(c);
    EXPECT_TRUE(file.hidden_servers.count(kLocal));
    EXPECT_TRUE(isHidden(file, kLocal));
    EXPECT_TRUE(inUse(file, kLocal));
    EXPECT_EQ(file.sticky_server_url, kLocal);
    file = saved(toggleHidden(settings.lite_wallet, kLocal, true));
    EXPECT_FALSE(isHidden(file, kLocal));

    // Random: no card is in use.
    c = setRandom(settings.lite_wallet, true);
    EXPECT_TRUE(c.notifyApp);
    file = saved(c);
    EXPECT_EQ(file.server_selection_mode, 1);
    EXPECT_TRUE(isRandom(file));
    EXPECT_FALSE(inUse(file, kLocal));
    file = saved(setRandom(settings.lite_wallet, false));
    EXPECT_EQ(file.server_selection_mode, 0);
    EXPECT_TRUE(inUse(file, kLocal));
}

TEST(LiteServersTexts, LatencyTones) {
    // The boundaries: below 100 ms is Success, 100 to 499 is Warning, and 500 and above is Error,
    // so 99 gives Success and 100 gives Warning.
    const std::vector<std::pair<int, Tone>> cases = {
        {0, Tone::Success}, {99, Tone::Success}, {100, Tone::Warning}, {499, Tone::Warning},
        {500, Tone::Error}, {8000, Tone::Error},
    };
    for (const auto& [ms, tone] : cases) EXPECT_EQ(latencyTone(ms), tone) << ms;
}

TEST(LiteServersTexts, ProbeLabelsAndAddressLines) {
    // The results are built by position. The third field is the latency and the fourth the
    // resolved address, as the expected labels show.
    const ProbeResults results = {
        {"http://127.0.0.1:1", {true, true, 42, "127.0.0.1"}},
        {"https://lite.quorvex.example", {true, true, 120, "203.0.113.7"}},
        {"https://down.example", {true, false, 0, ""}},
    };
    struct Case {
        std::string url;
        std::string text;
        Tone tone;
        bool dot;
        std::string line;
    };
    // A reachable server shows its latency, toned by latencyTone. An unreachable one shows offline
    // with the Error tone, and a URL with no result shows as checking, Disabled and without the
    // dot. The address line drops the scheme and path.
    const std::vector<Case> cases = {
        // The address is compared with host:port, so a port makes it show.
        {"http://127.0.0.1:1", "42ms", Tone::Success, true, "127.0.0.1:1  \xC2\xB7  127.0.0.1"},
        {"https://lite.quorvex.example", "120ms", Tone::Warning, true,
         "lite.quorvex.example  \xC2\xB7  203.0.113.7"},
        {"https://down.example", "offline", Tone::Error, true, "down.example"},
        {"https://new.example/path", "checking\xE2\x80\xA6", Tone::Disabled, false, "new.example"},
    };
    for (const Case& c : cases) {
        const ProbeLabel label = probeLabel(results, c.url);
        EXPECT_EQ(label.text, c.text) << c.url;
        EXPECT_EQ(label.tone, c.tone) << c.url;
        EXPECT_EQ(label.dot, c.dot) << c.url;
        EXPECT_EQ(cardAddressLine(c.url, results), c.line) << c.url;
    }
    // The same address as the host shows no address after it.
    EXPECT_EQ(cardAddressLine("http://127.0.0.1", {{"http://127.0.0.1", {true, true, 1, "127.0.0.1"}}}), "127.0.0.1");
}

TEST(LiteServersTexts, StatusServerLabel) {
    const ProbeResults results = {
        {"https://lite.quorvex.example", {true, true, 42, "203.0.113.7"}},
        {"https://down.example:443", {true, false, 0, ""}},
    };
    struct Case {
        int mode;
        std::string sticky;
        std::string label;
    };
    // Random mode wins over any sticky URL, and an empty sticky URL gives a placeholder. A
    // reachable probed server adds its latency. A down or unprobed one shows only the host, plus a
    // port if the URL has one, with user info and path dropped.
    const std::vector<Case> cases = {
        {1, "https://lite.quorvex.example", "Random server"},
        {0, "", "\xE2\x80\x94"},
        {0, "https://lite.quorvex.example", "lite.quorvex.example  \xC2\xB7  42ms"},
        {0, "https://down.example:443", "down.example:443"},
        {0, "https://user:pw@unprobed.example/x", "unprobed.example"},
    };
    for (const Case& c : cases) {
        Settings::LiteWalletSettings lw;
        lw.server_selection_mode = c.mode;
        lw.sticky_server_url = c.sticky;
        EXPECT_EQ(statusServerLabel(lw, results), c.label) << c.sticky;
    }
}

TEST(LiteServersTexts, SyncLineAndState) {
    struct Case {
        SyncFacts facts;
        StatusState state;
        const char* key;
        std::string line;
    };
    // The percentage keeps one decimal, so 0.4213 shows as 42.1%. The last row is not connected
    // but has an error text, and it shows that text in the line instead of the heights.
    const std::vector<Case> cases = {
        {{true, true, 10, 20, 0.4213, ""}, StatusState::Syncing, "lite_net_syncing",
         "Sync: 42.1%  \xC2\xB7  10 / 20"},
        {{true, false, 1234, 1234, 1.0, ""}, StatusState::Synced, "lite_net_synced",
         "Sync: Synced  \xC2\xB7  block 1234"},
        {{false, false, 0, 0, 0.0, ""}, StatusState::Disconnected, "lite_net_disconnected", "Sync: No wallet open"},
        {{false, true, 5, 9, 0.5, "server refused the wallet"}, StatusState::Disconnected, "lite_net_disconnected",
         "Sync: server refused the wallet"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusState(c.facts), c.state) << c.line;
        EXPECT_STREQ(statusStateKey(c.state), c.key);
        EXPECT_EQ(syncLine(c.facts), c.line);
    }
    EXPECT_STREQ(util::tr("lite_net_disconnected"), "Not connected");
    // syncFraction clamps into 0 to 1: -0.5 gives 0, and 3.0 gives 1.
    EXPECT_EQ(syncFraction(-0.5), 0.0f);
    EXPECT_EQ(syncFraction(0.25), 0.25f);
    EXPECT_EQ(syncFraction(3.0), 1.0f);
}

}  // namespace
}  // namespace quorvex::ui::lite_servers
