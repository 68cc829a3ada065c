// The light-wallet server list: the URL rule, the official test, the server
// choice, the connection service over the fake backend, and the mapping to
// and from settings.json's lite_wallet object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lite_fake_backend.h"
#include "util/known_hosts.h"
#include "util/settings.h"
#include "wallet/lite_server_settings.h"
#include "wallet/lite_servers.h"
#include "wallet/lite_status.h"

namespace quorvex::wallet {
namespace {

using test::lite::FakeLiteBackend;

const std::string kPrimary(util::hosts::kBuiltinLiteServers.front().url);

TEST(LiteStatusRecord, Defaults) {
    const LiteStatus s;
    EXPECT_EQ(s.code, LiteStatusCode::Unavailable);
    EXPECT_EQ(static_cast<int>(s.code), 0);
    EXPECT_TRUE(s.message.empty());
    EXPECT_FALSE(s.syncedBlocks.has_value());
    EXPECT_FALSE(s.totalBlocks.has_value());
    EXPECT_EQ(s.progress, 0.0);
    const LiteBuildInfo b;
    EXPECT_EQ(b.buildKind, 0u);
    EXPECT_FALSE(b.backendPresent);
    EXPECT_FALSE(b.isLiteBuild());
}

TEST(LiteServerUrl, UsableRule) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://", true},
        {"https://lite.quorvex.example", true},
        {"https:// no host at all", true},
        {"  https://lite.quorvex.example/path  ", true},
        {"https:/", false},
        {"HTTPS://lite.quorvex.example", false},
        {"ftp://localhost/", false},
        {"http://localhost:9067/path", true},
        {"http://user@localhost:9067", true},
        {"http://user:pw@localhost", true},
        {"http://[::1]:9067", true},
        {"http://[::1]", true},
        {"http://127.0.0.1:9067", true},
        {"http://127.255.255.255", true},
        {"http://127.0.0.1?x=1", true},
        {"http://127.0.0.1#top", true},
        {"http://127.1", false},
        {"http://127.0.0.1.5", false},
        {"http://128.0.0.1", false},
        {"http://127.0.0.256", false},
        {"http://127.0001.0.1", false},
        {"http://127..0.1", false},
        {"http://localhostX", false},
        {"http://localhost.example.com", false},
        {"http://LOCALHOST", false},
        {"http://lite.quorvex.example", false},
        {"http://[::2]:9067", false},
        {"http://[::1", false},
        {"http://localhost@evil.example", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& [url, usable] : cases) EXPECT_EQ(isUsableLiteServerUrl(url), usable) << "'" << url << "'";
}

// The activity log names a server by host and port: never the user
// information, however the password is written, nor path or query.
TEST(LiteServerUrl, LogNameIsHostAndPortOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://lite.quorvex.example:9067", "lite.quorvex.example:9067"},
        {"https://user:secret@lite.quorvex.example:9067/x?key=1", "lite.quorvex.example:9067"},
        {"https://user:pa/ss@lite.quorvex.example", "lite.quorvex.example"},
        {"https://user:p@ss@lite.quorvex.example:443", "lite.quorvex.example:443"},
        {"http://127.0.0.1:9067", "127.0.0.1:9067"},
        {"http://[::1]:9067/", "[::1]:9067"},
        {"lite.quorvex.example:9067", "lite.quorvex.example:9067"},
        {"https://lite.quorvex.example#frag@x", "lite.quorvex.example"},
        {"https://", "<server>"},
        {"https://bad host:1", "<server>"},
        {"", "<server>"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(liteServerLogName(url), name) << url;
}

TEST(LiteServerUrl, OfficialServers) {
    ASSERT_EQ(builtinLiteServers().size(), 8u);
    for (const LiteServerEntry& e : builtinLiteServers()) {
        EXPECT_TRUE(isOfficialLiteServer(e.url)) << e.url;
        EXPECT_TRUE(e.enabled);
        EXPECT_EQ(e.url.rfind("https://", 0), 0u);
        EXPECT_EQ(e.url.find('/', 8), std::string::npos) << "no path or trailing /";
    }
    EXPECT_EQ(builtinLiteServers().front().label, "Quorvex Lite");
    EXPECT_EQ(builtinLiteServers().back().label, "Quorvex Lite 7");
    EXPECT_TRUE(isOfficialLiteServer("  " + kPrimary + " \t"));
    EXPECT_FALSE(isOfficialLiteServer(kPrimary + "/"));
    EXPECT_FALSE(isOfficialLiteServer("http://127.0.0.1:9067"));
    EXPECT_FALSE(isOfficialLiteServer(""));
    // The settings' defaults are the same list.
    const Settings settings;
    ASSERT_EQ(settings.lite_wallet.servers.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(settings.lite_wallet.servers[i].url, builtinLiteServers()[i].url);
}

TEST(LiteServerChoice, Selection) {
    const LiteServerEntry a{"https://a.example", "A", true};
    const LiteServerEntry off{"https://off.example", "Off", false};
    const LiteServerEntry bad{"http://public.example", "Bad", true};
    const LiteServerEntry b{" https://b.example ", "B", true};
    const LiteServerEntry c{"http://127.0.0.1:9067", "C", true};
    const std::vector<LiteServerEntry> mixed = {a, off, b, bad, off, c};  // candidates at 0, 2, 5

    struct Case {
        const char* what;
        std::vector<LiteServerEntry> servers;
        LiteServerSelection mode;
        std::string sticky;
        std::uint64_t seed;
        LiteServerChoice expected;
    };
    const std::vector<Case> cases = {
        {"sticky in the list", mixed, LiteServerSelection::Sticky, "https://b.example", 0,
         {true, "https://b.example", "B", true, 2, false, ""}},
        {"sticky with blanks", mixed, LiteServerSelection::Sticky, "  http://127.0.0.1:9067 ", 0,
         {true, "http://127.0.0.1:9067", "C", true, 5, false, ""}},
        {"sticky not listed", mixed, LiteServerSelection::Sticky, "https://mine.example", 0,
         {true, "https://mine.example", "Custom", true, 0, true, ""}},
        {"sticky equals a disabled entry", mixed, LiteServerSelection::Sticky, "https://off.example", 0,
         {true, "https://off.example", "Custom", true, 0, true, ""}},
        {"sticky unusable", mixed, LiteServerSelection::Sticky, "http://public.example", 0,
         {true, "https://a.example", "A", true, 0, false, ""}},
        {"sticky empty", mixed, LiteServerSelection::Sticky, "", 0, {true, "https://a.example", "A", true, 0, false, ""}},
        {"random seed 7 of three", mixed, LiteServerSelection::Random, "https://a.example", 7,
         {true, "https://b.example", "B", true, 2, false, ""}},
        {"random seed 2 of three", mixed, LiteServerSelection::Random, "", 2,
         {true, "http://127.0.0.1:9067", "C", true, 5, false, ""}},
        {"random huge seed", mixed, LiteServerSelection::Random, "", 18446744073709551615ull,
         {true, "https://a.example", "A", true, 0, false, ""}},
        {"unknown mode", mixed, static_cast<LiteServerSelection>(9), "https://b.example", 1,
         {true, "https://a.example", "A", true, 0, false, ""}},
        {"all disabled, no sticky", {off, off}, LiteServerSelection::Sticky, "", 0,
         {false, "", "", true, 0, false, "no usable lite servers are configured"}},
        {"all disabled, sticky", {off, off}, LiteServerSelection::Sticky, "https://mine.example", 0,
         {true, "https://mine.example", "Custom", true, 0, true, ""}},
        {"all disabled, random", {off}, LiteServerSelection::Random, "https://mine.example", 3,
         {false, "", "", true, 0, false, "no usable lite servers are configured"}},
        {"empty list", {}, LiteServerSelection::Sticky, "", 0,
         {false, "", "", true, 0, false, "no usable lite servers are configured"}},
    };
    for (const Case& c : cases) {
        LiteServerConfig config;
        config.servers = c.servers;
        config.selectionMode = c.mode;
        config.stickyServerUrl = c.sticky;
        config.randomSelectionSeed = c.seed;
        const LiteServerChoice got = selectLiteServer(config);
        EXPECT_EQ(got.ok, c.expected.ok) << c.what;
        EXPECT_EQ(got.url, c.expected.url) << c.what;
        EXPECT_EQ(got.label, c.expected.label) << c.what;
        EXPECT_EQ(got.enabled, c.expected.enabled) << c.what;
        EXPECT_EQ(got.index, c.expected.index) << c.what;
        EXPECT_EQ(got.custom, c.expected.custom) << c.what;
        EXPECT_EQ(got.error, c.expected.error) << c.what;
    }
    EXPECT_STREQ(liteServerSelectionName(LiteServerSelection::Sticky), "Sticky");
    EXPECT_STREQ(liteServerSelectionName(LiteServerSelection::Random), "Random");
    EXPECT_STREQ(liteServerSelectionName(static_cast<LiteServerSelection>(7)), "Unknown");
}

TEST(LiteServerChoice, DefaultConfiguration) {
    const LiteServerConfig config = defaultLiteServerConfig();
    EXPECT_EQ(config.servers, builtinLiteServers());
    EXPECT_EQ(config.selectionMode, LiteServerSelection::Sticky);
    EXPECT_EQ(config.stickyServerUrl, kPrimary);
    EXPECT_EQ(config.chainName, "main");
    EXPECT_EQ(config.randomSelectionSeed, 0u);
    const LiteServerChoice choice = selectLiteServer(config);
    EXPECT_EQ(choice.url, kPrimary);
    EXPECT_EQ(choice.label, "Quorvex Lite");
    EXPECT_FALSE(choice.custom);
}

class LiteConnection : public ::testing::Test {
protected:
    test::lite::LiteFakeBackendScope fake;
};

TEST_F(LiteConnection, AvailabilityTakesTheFirstRuleThatHolds) {
    LiteServerConfig none;
    none.servers = {{"https://off.example", "Off", false}};
    none.stickyServerUrl = "";
    struct Case {
        const char* what;
        LiteBuildInfo build;
        bool completeTable;
        LiteServerConfig config;
        LiteAvailability availability;
        LiteStatusCode statusCode;
        std::string statusMessage;
        LiteStatusCode connectionCode;
        std::string connectionMessage;
    };
    const std::string ready = "lite connection scaffold ready; wallet lifecycle is not implemented";
    const std::string unsupported = "lite connection service is unsupported in full-node builds";
    const std::vector<Case> cases = {
        {"full-node build 0", {0, true}, true, none, LiteAvailability::UnsupportedBuild, LiteStatusCode::Unavailable,
         unsupported, LiteStatusCode::Unavailable, unsupported},
        {"full-node build 2", {2, true}, true, defaultLiteServerConfig(), LiteAvailability::UnsupportedBuild,
         LiteStatusCode::Unavailable, unsupported, LiteStatusCode::Unavailable, unsupported},
        {"no backend", {1, false}, true, none, LiteAvailability::BackendUnavailable, LiteStatusCode::Unavailable,
         "lite backend is not linked", LiteStatusCode::Unavailable, "lite backend is not linked"},
        {"default bridge", {1, true}, false, none, LiteAvailability::BridgeUnavailable, LiteStatusCode::Unavailable,
         "lite backend is not linked", LiteStatusCode::Unavailable, "lite backend is not linked"},
        {"no usable server", {1, true}, true, none, LiteAvailability::NoUsableServer, LiteStatusCode::Ready, ready,
         LiteStatusCode::Failed, "no usable lite servers are configured"},
        {"ready", {1, true}, true, defaultLiteServerConfig(), LiteAvailability::Ready, LiteStatusCode::Ready, ready,
         LiteStatusCode::Ready, ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LiteConnectionService service(c.build, c.config,
                                            c.completeTable ? LiteClientBridge(FakeLiteBackend::api()) : LiteClientBridge());
        EXPECT_EQ(service.availability(), c.availability);
        const LiteStatus status = service.statusReport();
        EXPECT_EQ(status.code, c.statusCode);
        EXPECT_EQ(status.message, c.statusMessage);
        const LiteStatus connection = service.connectionStatus();
        EXPECT_EQ(connection.code, c.connectionCode);
        EXPECT_EQ(connection.message, c.connectionMessage);
    }
    EXPECT_TRUE(FakeLiteBackend::callsTo("probeServer").empty());
    EXPECT_TRUE(FakeLiteBackend::callsTo("walletExists").empty());
}

TEST_F(LiteConnection, MakeStatusMessages) {
    const LiteConnectionService service({1, true}, defaultLiteServerConfig(),
                                        LiteClientBridge(std::string("library missing")));
    struct Case {
        LiteAvailability availability;
        std::string given;
        LiteStatusCode code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {LiteAvailability::Ready, "", LiteStatusCode::Ready,
         "lite connection scaffold ready; wallet lifecycle is not implemented"},
        {LiteAvailability::Ready, "fine", LiteStatusCode::Ready, "fine"},
        {LiteAvailability::UnsupportedBuild, "ignored", LiteStatusCode::Unavailable,
         "lite connection service is unsupported in full-node builds"},
        {LiteAvailability::BackendUnavailable, "", LiteStatusCode::Unavailable, "lite backend is not linked"},
        {LiteAvailability::BridgeUnavailable, "", LiteStatusCode::Unavailable, "library missing"},
        {LiteAvailability::BridgeUnavailable, "given", LiteStatusCode::Unavailable, "given"},
        {LiteAvailability::NoUsableServer, "", LiteStatusCode::Failed, "no usable lite servers are configured"},
        {static_cast<LiteAvailability>(9), "x", LiteStatusCode::Unavailable, "unknown lite connection state"},
    };
    for (const Case& c : cases) {
        const LiteStatus s = service.makeStatus(c.availability, c.given);
        EXPECT_EQ(s.code, c.code) << liteAvailabilityName(c.availability);
        EXPECT_EQ(s.message, c.message) << liteAvailabilityName(c.availability);
        EXPECT_FALSE(s.syncedBlocks.has_value());
        EXPECT_EQ(s.progress, 0.0);
    }
    EXPECT_STREQ(liteAvailabilityName(LiteAvailability::NoUsableServer), "NoUsableServer");
    EXPECT_STREQ(liteAvailabilityName(static_cast<LiteAvailability>(5)), "Unknown");
}

TEST_F(LiteConnection, PresenceAndServerReportAskTheBackendOnlyWhenReady) {
    LiteServerConfig config = defaultLiteServerConfig();
    config.chainName = "  test ";
    config.stickyServerUrl = "http://127.0.0.1:9067";
    FakeLiteBackend::walletExists("test", true);
    FakeLiteBackend::probeResult("http://127.0.0.1:9067", 1);
    const LiteConnectionService ready({1, true}, config, LiteClientBridge(FakeLiteBackend::api()));
    EXPECT_EQ(ready.chainName(), "test");

    const LiteWalletPresence presence = ready.walletPresence();
    EXPECT_TRUE(presence.ready);
    EXPECT_TRUE(presence.probed);
    EXPECT_TRUE(presence.exists);
    EXPECT_EQ(presence.chainName, "test");
    EXPECT_EQ(presence.status.code, LiteStatusCode::Ready);
    EXPECT_TRUE(presence.detail.empty());

    const LiteServerReport report = ready.serverReport();
    EXPECT_TRUE(report.ready);
    EXPECT_TRUE(report.reachable);
    EXPECT_EQ(report.server.url, "http://127.0.0.1:9067");
    EXPECT_EQ(report.server.label, "Custom");
    EXPECT_TRUE(report.server.custom);
    ASSERT_EQ(FakeLiteBackend::callsTo("probeServer").size(), 1u);
    EXPECT_EQ(FakeLiteBackend::callsTo("probeServer")[0].serverUrl, "http://127.0.0.1:9067");

    // No usable server: the report fails, without a probe.
    FakeLiteBackend::reset();
    LiteServerConfig none;
    none.servers.clear();
    none.stickyServerUrl.clear();
    const LiteConnectionService empty({1, true}, none, LiteClientBridge(FakeLiteBackend::api()));
    const LiteServerReport failed = empty.serverReport();
    EXPECT_FALSE(failed.ready);
    EXPECT_FALSE(failed.probed);
    EXPECT_EQ(failed.status.code, LiteStatusCode::Failed);
    EXPECT_EQ(failed.detail, "no usable lite servers are configured");
    EXPECT_TRUE(failed.server.url.empty());
    EXPECT_EQ(empty.chainName(), "main");

    // The program's own bridge: nothing is asked, the reason is the bridge's.
    const LiteConnectionService unlinked({1, true}, config, LiteClientBridge());
    const LiteWalletPresence p = unlinked.walletPresence();
    EXPECT_FALSE(p.ready);
    EXPECT_FALSE(p.probed);
    EXPECT_EQ(p.detail, "lite backend is not linked");
    const LiteServerReport r = unlinked.serverReport();
    EXPECT_FALSE(r.probed);
    EXPECT_EQ(r.server.url, "http://127.0.0.1:9067") << "the chosen server is still named";
    EXPECT_EQ(r.detail, "lite backend is not linked");
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
}

TEST(LiteServerSettings, FromSettings) {
    Settings s;
    s.lite_wallet.servers = {{"  https://a.example \n", " A label ", true},
                             {"http://public.example", "Bad", false},
                             {"https://a.example", "Dup", true}};
    s.lite_wallet.chain_name = "   ";
    s.lite_wallet.sticky_server_url = "";
    s.lite_wallet.random_selection_seed = 42;
    s.lite_wallet.hidden_servers = {"https://a.example"};
    struct Mode {
        int stored;
        LiteServerSelection mapped;
    };
    for (const Mode m : {Mode{0, LiteServerSelection::Sticky}, Mode{1, LiteServerSelection::Random},
                         Mode{2, LiteServerSelection::Sticky}, Mode{-1, LiteServerSelection::Sticky}}) {
        s.lite_wallet.server_selection_mode = m.stored;
        EXPECT_EQ(liteServerConfigFromSettings(s).selectionMode, m.mapped) << m.stored;
    }
    const LiteServerConfig config = liteServerConfigFromSettings(s);
    ASSERT_EQ(config.servers.size(), 3u);
    EXPECT_EQ(config.servers[0], (LiteServerEntry{"https://a.example", " A label ", true}));
    EXPECT_EQ(config.servers[1], (LiteServerEntry{"http://public.example", "Bad", false}));
    EXPECT_EQ(config.servers[2], (LiteServerEntry{"https://a.example", "Dup", true}));
    EXPECT_EQ(config.chainName, "main");
    EXPECT_EQ(config.stickyServerUrl, "");
    EXPECT_EQ(config.randomSelectionSeed, 42u);
}

TEST(LiteServerSettings, StoreTouchesOnlyTheMappedKeys) {
    Settings s;
    s.lite_wallet.persist_selected_server = false;
    s.lite_wallet.rollout_override = "force_on";
    s.lite_wallet.install_id = "install-1";
    s.lite_wallet.hidden_servers = {"https://x.example"};
    LiteServerConfig config;
    config.servers = {{" https://b.example ", "B ", false}};
    config.selectionMode = LiteServerSelection::Random;
    config.stickyServerUrl = "\thttps://b.example ";
    config.chainName = " test ";
    config.randomSelectionSeed = 18446744073709551615ull;
    storeLiteServerConfig(s, config);
    const Settings::LiteWalletSettings& lw = s.lite_wallet;
    ASSERT_EQ(lw.servers.size(), 1u);
    EXPECT_EQ(lw.servers[0], (Settings::LiteServer{"https://b.example", "B ", false}));
    EXPECT_EQ(lw.server_selection_mode, 1);
    EXPECT_EQ(lw.sticky_server_url, "https://b.example");
    EXPECT_EQ(lw.chain_name, "test");
    EXPECT_EQ(lw.random_selection_seed, 18446744073709551615ull);
    EXPECT_FALSE(lw.persist_selected_server);
    EXPECT_EQ(lw.rollout_override, "force_on");
    EXPECT_EQ(lw.install_id, "install-1");
    EXPECT_EQ(lw.hidden_servers, std::set<std::string>{"https://x.example"});

    config.selectionMode = LiteServerSelection::Sticky;
    config.chainName = "   ";
    storeLiteServerConfig(s, config);
    EXPECT_EQ(s.lite_wallet.server_selection_mode, 0);
    EXPECT_EQ(s.lite_wallet.chain_name, "main");

    // There and back: only trimming and the default chain name change anything.
    Settings round;
    round.lite_wallet.servers = {{"https://c.example", "C", true}};
    round.lite_wallet.server_selection_mode = 1;
    round.lite_wallet.sticky_server_url = "https://c.example";
    round.lite_wallet.chain_name = "regtest";
    round.lite_wallet.random_selection_seed = 9;
    const Settings before = round;
    storeLiteServerConfig(round, liteServerConfigFromSettings(round));
    EXPECT_EQ(round.lite_wallet, before.lite_wallet);
}

TEST(LiteServerSettings, LogFormOfAUrl) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  https://user:pw@lite.quorvex.example:9067/path?q=1  ", "https://<redacted>"},
        {"http://127.0.0.1:9067", "http://<redacted>"},
        {"lite.quorvex.example:9067", "<redacted>"},
        {"   ", "<empty>"},
        {"", "<empty>"},
        {"://x", "://<redacted>"},
    };
    for (const auto& [url, logged] : cases) EXPECT_EQ(redactLiteServerUrl(url), logged) << url;
}

}  // namespace
}  // namespace quorvex::wallet
