// The lifecycle service over the fake backend: availability in rule order,
// plans and their redactions, the exact arguments each backend entry gets,
// and that no secret or reply text reaches a result or a log line.
#include "wallet/lite_lifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lite_fake_backend.h"
#include "log_capture.h"

namespace quorvex::wallet {
namespace {

using test::lite::FakeLiteBackend;
using A = LiteServiceAvailability;

// The cases in AvailabilityTakesTheFirstRuleThatHolds show what these two members gate: a zero
// first member yields UnsupportedBuild and a false second member yields BackendUnavailable. This
// value passes both checks.
constexpr LiteBuildInfo kLiteBuild{1, true};
// Secret text for the leak checks. The tests search results and log lines for its first word,
// "abandon", and require that it never appears in any of them.
const std::string kSeed = "abandon ability able about above absent absorb abstract absurd abuse access accident";
const std::string kPass = "correct horse battery";
// A wallet path that the plans must report only as "<redacted>". No text field of a recorded
// backend call may contain it.
const std::string kPath = "/home/user/.config/Velmora/QUORVEX/lite-wallet.dat";

// A config whose only server has an ftp URL and whose sticky URL is cleared. The availability
// cases expect it to yield NoUsableServer, and selectLiteServer is expected to fail on it.
LiteServerConfig noUsableServers() {
    LiteServerConfig c;
    c.servers = {{"ftp://nope.example", "Nope", true}};
    c.stickyServerUrl.clear();
    return c;
}

class LiteLifecycle : public ::testing::Test {
protected:
    // Declared before the bridge, so it is constructed before the bridge and destroyed after it.
    test::lite::LiteFakeBackendScope scope;
    // Every service built by the fixture receives this same bridge by address, so it must outlive
    // each service.
    LiteClientBridge bridge{FakeLiteBackend::api()};

    // Builds a fresh service with the default server config, the rollout not disabled and an empty
    // rollout message. Only the calls switch varies.
    LiteWalletLifecycleService service(bool callsEnabled = true) {
        return LiteWalletLifecycleService(kLiteBuild, defaultLiteServerConfig(), &bridge, callsEnabled, false, "");
    }
};

TEST_F(LiteLifecycle, AvailabilityTakesTheFirstRuleThatHolds) {
    // This bridge's API lacks one entry. The "incomplete bridge" case expects it to be reported as
    // BridgeUnavailable with its own message, distinct from a null bridge.
    const LiteClientBridge incomplete{FakeLiteBackend::apiWithout(2)};
    // One row holds the six constructor arguments plus the availability, status code and message
    // that the service must report.
    struct Case {
        const char* name;
        LiteBuildInfo build;
        const LiteClientBridge* bridge;
        LiteServerConfig config;
        bool callsEnabled;
        bool rolloutDisabled;
        std::string rolloutMessage;
        A expected;
        LiteStatusCode code;
        std::string message;
    };
    // The rows are ordered so that each one breaks an earlier rule while later rules may also
    // fail. That pins the order: build, backend, null bridge, incomplete bridge, rollout, servers,
    // calls. For example, "rollout before servers" has unusable servers and calls disabled, yet
    // RolloutDisabled wins. A non-empty rollout message replaces the default text. NoUsableServer
    // alone reports Failed rather than Unavailable.
    const std::vector<Case> cases = {
        {"full-node build", {0, true}, &bridge, defaultLiteServerConfig(), true, false, "", A::UnsupportedBuild,
         LiteStatusCode::Unavailable, "lite wallet lifecycle is unsupported in full-node builds"},
        {"no backend", {1, false}, &bridge, defaultLiteServerConfig(), true, false, "", A::BackendUnavailable,
         LiteStatusCode::Unavailable, "lite backend is not linked"},
        {"no bridge", kLiteBuild, nullptr, defaultLiteServerConfig(), true, false, "", A::BridgeUnavailable,
         LiteStatusCode::Unavailable, "lite bridge is unavailable"},
        {"incomplete bridge", kLiteBuild, &incomplete, defaultLiteServerConfig(), true, false, "",
         A::BridgeUnavailable, LiteStatusCode::Unavailable, "lite client bridge API is incomplete"},
        {"rollout before servers", kLiteBuild, &bridge, noUsableServers(), false, true, "", A::RolloutDisabled,
         LiteStatusCode::Unavailable, "the lite wallet is disabled by the rollout policy"},
        {"rollout with its text", kLiteBuild, &bridge, defaultLiteServerConfig(), true, true, "Not yet.",
         A::RolloutDisabled, LiteStatusCode::Unavailable, "Not yet."},
        {"servers before calls", kLiteBuild, &bridge, noUsableServers(), false, false, "", A::NoUsableServer,
         LiteStatusCode::Failed, "no usable lite servers are configured"},
        {"calls disabled", kLiteBuild, &bridge, defaultLiteServerConfig(), false, false, "", A::BridgeCallsDisabled,
         LiteStatusCode::Unavailable, "lite wallet lifecycle bridge calls are disabled"},
        {"ready", kLiteBuild, &bridge, defaultLiteServerConfig(), true, false, "", A::Ready, LiteStatusCode::Ready,
         "lite wallet lifecycle scaffold ready; sync is not implemented"},
    };
    for (const Case& c : cases) {
        // Built directly rather than through the fixture's factory, so every constructor argument
        // comes from the row.
        const LiteWalletLifecycleService s(c.build, c.config, c.bridge, c.callsEnabled, c.rolloutDisabled,
                                           c.rolloutMessage);
        EXPECT_EQ(s.availability(), c.expected) << c.name;
        const LiteStatus st = s.availabilityStatus();
        EXPECT_EQ(st.code, c.code) << c.name;
        EXPECT_EQ(st.message, c.message) << c.name;
        // A refused service must not reach the bridge, even when asked to create a wallet.
        if (c.expected != A::Ready) {
            const LiteWalletLifecycleResult r = s.createNew({false, "", kPass});
            EXPECT_FALSE(r.bridgeCalled) << c.name;
            // The plan resolves the server before availability is asked.
            EXPECT_EQ(r.detail, selectLiteServer(c.config).ok ? c.message : "no usable lite servers are configured")
                << c.name;
        }
    }
    // Neither availability queries nor refused creates may record a backend call.
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
    // Values cast outside the named enumerators must map to the text "Unknown" instead of failing.
    EXPECT_STREQ(liteServiceAvailabilityName(static_cast<A>(7)), "Unknown");
    EXPECT_STREQ(liteLifecycleOperationName(static_cast<LiteLifecycleOperation>(3)), "Unknown");
    EXPECT_STREQ(liteRedactedFieldName(static_cast<LiteRedactedField>(4)), "Unknown");
    EXPECT_STREQ(liteServiceAvailabilityName(A::RolloutDisabled), "RolloutDisabled");
}

TEST_F(LiteLifecycle, PlansRedactEverySecret) {
    // The scripted reply for the "open" entry marks success. The result's walletReady below
    // depends on this reply.
    FakeLiteBackend::reply("open", "{\"opened\":true}");
    // The server URL has surrounding spaces and the passphrase is empty. The plan trims the URL,
    // labels it "Request" and marks it custom at index 0.
    const LiteWalletLifecycleResult open = service().openExisting({true, "  http://127.0.0.1:9067  ", kPath, ""});
    ASSERT_TRUE(open.plan.ok);
    EXPECT_EQ(open.plan.serverUrl, "http://127.0.0.1:9067");
    EXPECT_EQ(open.plan.serverLabel, "Request");
    EXPECT_EQ(open.plan.serverIndex, 0u);
    EXPECT_TRUE(open.plan.serverCustom);
    // For openExisting, the path is redacted first and the passphrase second. An empty passphrase
    // is recorded as not present, with the text "<empty>".
    ASSERT_EQ(open.plan.redactions.size(), 2u);
    EXPECT_EQ(open.plan.redactions[0].field, LiteRedactedField::WalletPath);
    EXPECT_EQ(open.plan.redactions[0].text, "<redacted>");
    EXPECT_EQ(open.plan.redactions[1].field, LiteRedactedField::Passphrase);
    EXPECT_FALSE(open.plan.redactions[1].present);
    EXPECT_EQ(open.plan.redactions[1].text, "<empty>");
    EXPECT_TRUE(open.walletReady);

    // With this URL the plan refuses before any bridge call, and the status carries Failed.
    const LiteWalletLifecycleResult refused = service().openExisting({true, "http://example.org", kPath, kPass});
    EXPECT_FALSE(refused.plan.ok);
    EXPECT_FALSE(refused.bridgeCalled);
    EXPECT_EQ(refused.detail, "lite lifecycle server URL is not usable");
    EXPECT_EQ(refused.status.code, LiteStatusCode::Failed);

    // The seed is only whitespace. It is still recorded as present and redacted, yet the request
    // is refused as missing a seed, so the presence check and the requirement check treat blanks
    // differently.
    const LiteWalletLifecycleResult blank = service().restoreFromSeed({false, "", " \t\n ", 5, 1, false, "", kPass});
    EXPECT_FALSE(blank.bridgeCalled);
    EXPECT_EQ(blank.detail, "restore seed phrase is required");
    ASSERT_EQ(blank.plan.redactions.size(), 3u);
    EXPECT_EQ(blank.plan.redactions[0].field, LiteRedactedField::SeedPhrase);
    EXPECT_TRUE(blank.plan.redactions[0].present) << "blanks count as given";
    EXPECT_EQ(blank.plan.redactions[0].text, "<redacted>");
    EXPECT_EQ(blank.plan.redactions[1].text, "<empty>");
    EXPECT_EQ(blank.plan.redactions[2].field, LiteRedactedField::Passphrase);

    // createNew carries only the passphrase, so its plan holds a single redaction.
    const LiteWalletLifecycleResult create = service().createNew({false, "", ""});
    ASSERT_EQ(create.plan.redactions.size(), 1u);
    EXPECT_EQ(create.plan.redactions[0].field, LiteRedactedField::Passphrase);
    EXPECT_EQ(create.plan.redactions[0].text, "<empty>");
    // None of the plans above reached the restore entry: the blank seed was refused before the
    // bridge.
    EXPECT_EQ(FakeLiteBackend::callsTo("restore").size(), 0u);
}

TEST_F(LiteLifecycle, EachEntryGetsExactlyItsArguments) {
    // Captures log output so the test can confirm at the end that neither the seed nor the
    // passphrase was written.
    test::LogCapture log;
    // The create reply embeds the seed inside JSON, so any echo of the reply into a result or log
    // would expose it.
    FakeLiteBackend::reply("create", "{\"seed\":\"" + kSeed + "\"}");
    FakeLiteBackend::reply("restore", "{\"restored\":true}");
    // The open reply is error text that contains the passphrase, which checks that failure text is
    // not copied out either.
    FakeLiteBackend::reply("open", "Error: bad passphrase " + kPass);
    const auto create = service().createNew({true, "", kPass});
    // The restore request names its own server, a seed with two leading spaces, a birthday of
    // 812000, a number of 3 and a true exists flag. Each of these values must arrive unchanged.
    const auto restore = service().restoreFromSeed({false, "https://lite.example", "  " + kSeed, 812000, 3, true, kPath, kPass});
    const auto open = service().openExisting({true, "", kPath, kPass});

    ASSERT_EQ(FakeLiteBackend::calls().size(), 3u);
    const auto c = FakeLiteBackend::callsTo("create").at(0);
    EXPECT_TRUE(c.flag);
    // With an empty requested URL, create goes to the server that the plan selected, and that
    // server is non-empty.
    EXPECT_EQ(c.serverUrl, create.plan.serverUrl);
    EXPECT_FALSE(c.serverUrl.empty());
    const auto r = FakeLiteBackend::callsTo("restore").at(0);
    EXPECT_FALSE(r.flag);
    EXPECT_EQ(r.serverUrl, "https://lite.example");
    EXPECT_EQ(r.seedPhrase, "  " + kSeed) << "the seed goes out untrimmed";
    EXPECT_EQ(r.birthday, 812000u);
    EXPECT_EQ(r.number, 3u);
    EXPECT_TRUE(r.existsFlag);
    // No recorded text field of any call (URL, seed, arguments, command) may contain the
    // passphrase or the wallet path.
    for (const auto& call : FakeLiteBackend::calls()) {
        for (const std::string* field : {&call.serverUrl, &call.seedPhrase, &call.arguments, &call.command}) {
            EXPECT_EQ(field->find(kPass), std::string::npos) << call.entry;
            EXPECT_EQ(field->find(kPath), std::string::npos) << call.entry;
        }
    }

    EXPECT_TRUE(create.succeeded && create.walletReady && create.bridgeCallOk);
    EXPECT_EQ(create.status.message, "lite wallet lifecycle bridge call completed; sync is not implemented");
    // Even a successful reply is reported only as "<redacted>", never as its text.
    EXPECT_EQ(create.bridgeResponse, "<redacted>");
    EXPECT_EQ(restore.operation, LiteLifecycleOperation::RestoreFromSeed);
    EXPECT_TRUE(restore.walletReady);
    EXPECT_TRUE(open.bridgeCalled);
    // An "Error:" reply counts as a called but failed bridge call. All three success flags stay
    // false, and the detail is a fixed message.
    EXPECT_FALSE(open.succeeded || open.bridgeCallOk || open.walletReady);
    EXPECT_EQ(open.bridgeResponse, "<redacted>");
    EXPECT_EQ(open.detail, "lite wallet lifecycle bridge call failed");
    EXPECT_EQ(open.status.code, LiteStatusCode::Failed);
    // Every result text, including the plan error, is checked for the seed's first word and the
    // passphrase.
    for (const auto* res : {&create, &restore, &open}) {
        for (const std::string& text : {res->detail, res->status.message, res->bridgeResponse, res->plan.error}) {
            EXPECT_EQ(text.find("abandon"), std::string::npos);
            EXPECT_EQ(text.find(kPass), std::string::npos);
        }
    }
    EXPECT_FALSE(log.containsText("abandon"));
    EXPECT_FALSE(log.containsText(kPass));
}

TEST_F(LiteLifecycle, AnEmptySuccessIsNotAnOpenWallet) {
    // An empty reply still counts as a successful call. Without content, though, the wallet is not
    // marked ready, and the response reads "<empty>".
    FakeLiteBackend::reply("create", "");
    const LiteWalletLifecycleResult r = service().createNew({false, "", "x"});
    EXPECT_TRUE(r.bridgeCalled);
    EXPECT_TRUE(r.succeeded);
    EXPECT_FALSE(r.walletReady);
    EXPECT_EQ(r.bridgeResponse, "<empty>");
    EXPECT_EQ(r.detail, "");

    // A default-constructed result starts with the server enabled, the response "<empty>" and no
    // ready wallet.
    const LiteWalletLifecycleResult fresh;
    EXPECT_TRUE(fresh.plan.serverEnabled);
    EXPECT_EQ(fresh.bridgeResponse, "<empty>");
    EXPECT_FALSE(fresh.walletReady);
}

}  // namespace
}  // namespace quorvex::wallet
