// The light-wallet sync driver over the fake backend: availability rules in
// order, the server a request names, which calls go out, how replies become
// status records, and that no reply or bridge error text reaches a result or
// a log line. The poll evaluator by a table.
#include "wallet/lite_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "lite_fake_backend.h"
#include "log_capture.h"

namespace quorvex::wallet {
namespace {

using test::lite::FakeLiteBackend;
using Avail = LiteSyncAvailability;

constexpr LiteBuildInfo kLiteBuild{1, true};

LiteServerConfig noUsableServers() {
    LiteServerConfig c;
    c.servers = {{"ftp://nope.example", "Nope", true}, {"https://off.example", "Off", false}};
    c.stickyServerUrl.clear();
    return c;
}

class LiteSync : public ::testing::Test {
protected:
    test::lite::LiteFakeBackendScope scope;
    LiteClientBridge bridge{FakeLiteBackend::api()};

    LiteSyncDriver driver(bool callsEnabled = true, LiteServerConfig config = defaultLiteServerConfig()) {
        return LiteSyncDriver(kLiteBuild, std::move(config), &bridge, callsEnabled);
    }
};

TEST_F(LiteSync, AvailabilityTakesTheFirstRuleThatHolds) {
    const LiteClientBridge incomplete{FakeLiteBackend::apiWithout(4)};
    struct Case {
        const char* name;
        LiteBuildInfo build;
        const LiteClientBridge* bridge;
        LiteServerConfig config;
        bool callsEnabled;
        Avail expected;
        LiteStatusCode code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"full-node build", {0, false}, nullptr, noUsableServers(), false, Avail::UnsupportedBuild,
         LiteStatusCode::Unavailable, "lite sync service is unsupported in full-node builds"},
        {"no backend", {1, false}, nullptr, noUsableServers(), false, Avail::BackendUnavailable,
         LiteStatusCode::Unavailable, "lite backend is not linked"},
        {"no bridge", kLiteBuild, nullptr, noUsableServers(), false, Avail::BridgeUnavailable,
         LiteStatusCode::Unavailable, "lite bridge is unavailable"},
        {"incomplete bridge", kLiteBuild, &incomplete, noUsableServers(), false, Avail::BridgeUnavailable,
         LiteStatusCode::Unavailable, "lite client bridge API is incomplete"},
        {"no usable server, calls off", kLiteBuild, &bridge, noUsableServers(), false, Avail::NoUsableServer,
         LiteStatusCode::Failed, "no usable lite servers are configured"},
        {"calls off", kLiteBuild, &bridge, defaultLiteServerConfig(), false, Avail::BridgeCallsDisabled,
         LiteStatusCode::Unavailable, "lite syncstatus bridge calls are disabled"},
        {"ready", kLiteBuild, &bridge, defaultLiteServerConfig(), true, Avail::Ready, LiteStatusCode::Ready,
         "lite sync scaffold ready; sync is not started"},
    };
    for (const Case& c : cases) {
        const LiteSyncDriver d(c.build, c.config, c.bridge, c.callsEnabled);
        EXPECT_EQ(d.availability(), c.expected) << c.name;
        const LiteStatus s = d.currentStatus();
        EXPECT_EQ(s.code, c.code) << c.name;
        EXPECT_EQ(s.message, c.message) << c.name;
        EXPECT_FALSE(s.syncedBlocks.has_value());
    }
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
}

TEST_F(LiteSync, StatusForEachAvailabilityAndGivenMessage) {
    const LiteSyncDriver d = driver();
    const LiteSyncDriver bare(kLiteBuild, defaultLiteServerConfig(), nullptr, true);
    struct Case {
        const LiteSyncDriver* driver;
        Avail value;
        std::string given;
        LiteStatusCode code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {&d, Avail::Ready, "", LiteStatusCode::Ready, "lite sync scaffold ready; sync is not started"},
        {&d, Avail::Ready, "go", LiteStatusCode::Ready, "go"},
        {&d, Avail::UnsupportedBuild, "x", LiteStatusCode::Unavailable,
         "lite sync service is unsupported in full-node builds"},
        {&d, Avail::BackendUnavailable, "x", LiteStatusCode::Unavailable, "lite backend is not linked"},
        {&d, Avail::BridgeUnavailable, "gone", LiteStatusCode::Unavailable, "gone"},
        {&d, Avail::BridgeUnavailable, "", LiteStatusCode::Unavailable, ""},  // a complete bridge's empty message
        {&bare, Avail::BridgeUnavailable, "", LiteStatusCode::Unavailable, "lite bridge is unavailable"},
        {&d, Avail::BridgeCallsDisabled, "x", LiteStatusCode::Unavailable, "lite syncstatus bridge calls are disabled"},
        {&d, Avail::NoUsableServer, "", LiteStatusCode::Failed, "no usable lite servers are configured"},
        {&d, Avail::NoUsableServer, "none left", LiteStatusCode::Failed, "none left"},
        {&d, static_cast<Avail>(7), "x", LiteStatusCode::Unavailable, "unknown lite sync state"},
    };
    for (const Case& c : cases) {
        const LiteStatus s = c.driver->statusForAvailability(c.value, c.given);
        EXPECT_EQ(s.code, c.code) << liteSyncAvailabilityName(c.value) << " / " << c.given;
        EXPECT_EQ(s.message, c.message) << liteSyncAvailabilityName(c.value) << " / " << c.given;
    }
}

TEST_F(LiteSync, RequestsNameTheConfiguredOrTheExplicitServer) {
    const LiteSyncDriver d = driver(false);
    const LiteSyncRequest configured = d.buildPollRequest("");
    const LiteServerChoice choice = selectLiteServer(defaultLiteServerConfig());
    EXPECT_TRUE(configured.ok);
    EXPECT_EQ(configured.step, LiteSyncStep::PollSyncStatus);
    EXPECT_EQ(configured.phase, LiteSyncPhase::Startup);
    EXPECT_EQ(configured.command, "syncstatus");
    EXPECT_TRUE(configured.arguments.empty());
    EXPECT_EQ(configured.serverUrl, choice.url);
    EXPECT_EQ(configured.serverLabel, choice.label);
    EXPECT_FALSE(configured.serverCustom);
    EXPECT_FALSE(configured.bridgeCallsEnabled);

    const LiteSyncRequest explicitUrl =
        d.buildStartRequest({LiteSyncPhase::Rescan, "  https://mine.example:9067  ", true, false});
    EXPECT_TRUE(explicitUrl.ok);
    EXPECT_EQ(explicitUrl.command, "sync");
    EXPECT_EQ(explicitUrl.phase, LiteSyncPhase::Rescan);
    EXPECT_EQ(explicitUrl.serverUrl, "https://mine.example:9067");
    EXPECT_EQ(explicitUrl.serverLabel, "Request");
    EXPECT_EQ(explicitUrl.serverIndex, 0u);
    EXPECT_TRUE(explicitUrl.serverCustom);
    EXPECT_TRUE(explicitUrl.serverEnabled);
    EXPECT_TRUE(explicitUrl.optionFlag1);
    EXPECT_FALSE(explicitUrl.optionFlag2);

    const LiteSyncRequest refused = d.buildPollRequest("http://192.168.1.5:9067");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "lite sync server URL is not usable");
    EXPECT_TRUE(refused.serverUrl.empty());
    EXPECT_TRUE(refused.serverLabel.empty());
    EXPECT_EQ(refused.command, "syncstatus");
}

TEST_F(LiteSync, RefusalsMakeNoCall) {
    struct Case {
        const char* name;
        bool callsEnabled;
        LiteServerConfig config;
        std::string url;
        LiteStatusCode code;
        std::string message;
        bool startCalls;  // a start goes out although the poll is refused
    };
    const std::vector<Case> cases = {
        {"unusable explicit URL", true, defaultLiteServerConfig(), "ftp://x.example", LiteStatusCode::Failed,
         "lite sync server URL is not usable", false},
        {"usable URL, no usable server", true, noUsableServers(), "https://mine.example", LiteStatusCode::Failed,
         "no usable lite servers are configured", false},
        {"calls disabled", false, defaultLiteServerConfig(), "", LiteStatusCode::Unavailable,
         "lite syncstatus bridge calls are disabled", true},
    };
    for (const Case& c : cases) {
        FakeLiteBackend::reset();
        FakeLiteBackend::reply("sync", "ok");
        const LiteSyncDriver d = driver(c.callsEnabled, c.config);
        const LiteSyncPollResult poll = d.pollSyncStatus(c.url);
        EXPECT_FALSE(poll.callAttempted) << c.name;
        EXPECT_FALSE(poll.statusParsed) << c.name;
        EXPECT_EQ(poll.status.code, c.code) << c.name;
        EXPECT_EQ(poll.status.message, c.message) << c.name;
        EXPECT_EQ(poll.error, c.message) << c.name;
        EXPECT_EQ(poll.responseText, "<empty>") << c.name;
        EXPECT_TRUE(FakeLiteBackend::callsTo("syncstatus").empty()) << c.name;

        const LiteSyncStartResult start = d.startSync({LiteSyncPhase::Startup, c.url, false, false});
        EXPECT_EQ(start.callAttempted, c.startCalls) << c.name;
        EXPECT_EQ(FakeLiteBackend::callsTo("sync").size(), c.startCalls ? 1u : 0u) << c.name;
        if (c.startCalls) {
            EXPECT_TRUE(start.started);
            EXPECT_EQ(start.status.code, LiteStatusCode::Syncing);
            EXPECT_EQ(start.status.message, "lite sync started");
            EXPECT_TRUE(start.error.empty());
        } else {
            EXPECT_EQ(start.status.code, c.code) << c.name;
            EXPECT_EQ(start.error, c.message) << c.name;
        }
    }
}

TEST_F(LiteSync, StartSendsSyncAndReportsAFailedCall) {
    FakeLiteBackend::reply("sync", "Error: seed words here");
    const LiteSyncStartResult r = driver().startSync({LiteSyncPhase::Restore, "", false, true});
    const auto calls = FakeLiteBackend::callsTo("sync");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].arguments.empty());
    EXPECT_TRUE(r.callAttempted);
    EXPECT_FALSE(r.callSucceeded);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.status.code, LiteStatusCode::Failed);
    EXPECT_EQ(r.status.message, "lite sync start bridge call failed");
    EXPECT_EQ(r.error, "lite sync start bridge call failed");
    EXPECT_EQ(r.request.phase, LiteSyncPhase::Restore);
    EXPECT_TRUE(r.request.optionFlag2);
}

TEST_F(LiteSync, PollRepliesBecomeStatusesAndNoReplyTextLeaks) {
    const std::string secret = "s3cr3t-view-key";
    struct Case {
        const char* name;
        std::optional<std::string> reply;  // nullopt: a null reply
        bool succeeded;
        bool parsed;
        LiteParseErrorCode parseError;
        LiteStatusCode code;
        std::string message;
        std::optional<std::int32_t> synced;
        std::optional<std::int32_t> total;
        double progress;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"not JSON", "not json " + secret, true, false, LiteParseErrorCode::InvalidJson, LiteStatusCode::Failed,
         "lite syncstatus response could not be parsed", std::nullopt, std::nullopt, 0.0, false},
        {"wrong type", R"({"syncing":true,"k":")" + secret + "\"}", true, false,
         LiteParseErrorCode::InvalidFieldType, LiteStatusCode::Failed, "lite syncstatus response could not be parsed",
         std::nullopt, std::nullopt, 0.0, false},
        {"bridge error", "Error: " + secret, false, false, LiteParseErrorCode::None, LiteStatusCode::Failed,
         "lite syncstatus bridge call failed", std::nullopt, std::nullopt, 0.0, false},
        {"null reply", std::nullopt, false, false, LiteParseErrorCode::None, LiteStatusCode::Failed,
         "lite syncstatus bridge call failed", std::nullopt, std::nullopt, 0.0, false},
        {"not syncing", R"({"syncing":"no","k":")" + secret + "\"}", true, true, LiteParseErrorCode::None,
         LiteStatusCode::Synced, "lite syncstatus reports sync complete", 0, 0, 1.0, true},
        {"syncing", R"({"syncing":"true","synced_blocks":25,"total_blocks":100})", true, true,
         LiteParseErrorCode::None, LiteStatusCode::Syncing, "lite syncstatus reports sync in progress", 25, 100, 0.25,
         false},
        {"huge counts", R"({"syncing":"1","synced_blocks":2147483648,"total_blocks":2147483648})", true, true,
         LiteParseErrorCode::None, LiteStatusCode::Syncing, "lite syncstatus reports sync in progress", 2147483647,
         2147483647, 1.0, false},
    };
    for (const Case& c : cases) {
        FakeLiteBackend::reset();
        test::LogCapture log;
        if (c.reply) {
            FakeLiteBackend::reply("syncstatus", *c.reply);
        } else {
            FakeLiteBackend::replyNull("syncstatus");
        }
        const LiteSyncPollResult r = driver().pollSyncStatus("");
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FakeLiteBackend::callsTo("syncstatus").size(), 1u);
        EXPECT_TRUE(r.callAttempted);
        EXPECT_EQ(r.callSucceeded, c.succeeded);
        EXPECT_EQ(r.statusParsed, c.parsed);
        EXPECT_EQ(r.parseError, c.parseError);
        EXPECT_EQ(r.status.code, c.code);
        EXPECT_EQ(r.status.message, c.message);
        EXPECT_EQ(r.error, c.parsed ? "" : c.message);
        EXPECT_EQ(r.status.syncedBlocks, c.synced);
        EXPECT_EQ(r.status.totalBlocks, c.total);
        EXPECT_DOUBLE_EQ(r.status.progress, c.progress);
        EXPECT_EQ(r.syncComplete, c.complete);
        EXPECT_EQ(r.responseText, "<redacted>") << "every bridge failure here carries an error text";
        if (c.parsed) {
            EXPECT_DOUBLE_EQ(r.progress, c.progress);
        }
        if (std::string(c.name) == "huge counts") {
            EXPECT_EQ(r.syncedBlocks, 2147483648u) << "the result keeps the parsed count";
        }
        for (const std::string* text : {&r.status.message, &r.error, &r.responseText, &r.request.serverUrl,
                                        &r.request.serverLabel, &r.request.error}) {
            EXPECT_EQ(text->find(secret), std::string::npos);
        }
        EXPECT_FALSE(log.containsText(secret));
        EXPECT_EQ(FakeLiteBackend::outstandingStrings(), 0);
    }
}

TEST(LiteSyncStatus, FromSyncValues) {
    const LiteStatus done = liteStatusFromSyncStatus(0, 0, 1.0, true);
    EXPECT_EQ(done.code, LiteStatusCode::Synced);
    EXPECT_EQ(done.syncedBlocks, 0);
    const LiteStatus big = liteStatusFromSyncStatus(5000000000u, 2147483647u, 0.5, false);
    EXPECT_EQ(big.code, LiteStatusCode::Syncing);
    EXPECT_EQ(big.syncedBlocks, 2147483647);
    EXPECT_EQ(big.totalBlocks, 2147483647);
    EXPECT_DOUBLE_EQ(big.progress, 0.5);
}

TEST(LiteSyncPoll, EvaluationTable) {
    using O = LiteSyncPollOutcome;
    struct Case {
        LiteSyncPollInput in;
        O outcome;
    };
    // hasPrevious, previous, synced, total, unchanged, threshold
    const std::vector<Case> cases = {
        {{false, 0, 0, 0, 0, 0}, O::KeepPolling},
        {{false, 0, 5, 4, 0, 0}, O::InvalidStatus},
        {{true, 30, 5, 4, 9, 1}, O::InvalidStatus},
        {{true, 30, 20, 20, 0, 3}, O::ReorgDetected},
        {{true, 10, 10, 20, 3, 3}, O::Stuck},
        {{true, 10, 10, 20, 2, 3}, O::KeepPolling},
        {{true, 10, 10, 20, 1, 0}, O::Stuck},
        {{true, 10, 10, 20, 0, 0}, O::KeepPolling},
        {{false, 10, 10, 20, 9, 1}, O::KeepPolling},
        {{false, 0, 20, 20, 0, 0}, O::SyncComplete},
        {{true, 20, 20, 20, 9, 1}, O::SyncComplete},
        {{true, 5, 9, 0, 0, 0}, O::KeepPolling},
    };
    for (const Case& c : cases) {
        const LiteSyncPollDecision d = evaluateLiteSyncPoll(c.in);
        EXPECT_EQ(d.outcome, c.outcome) << liteSyncPollOutcomeName(d.outcome) << " for " << c.in.previousSyncedBlocks
                                        << "/" << c.in.syncedBlocks << "/" << c.in.totalBlocks;
    }
    struct Flags {
        O outcome;
        bool keep, clear, rescan, recovery, invalid;
        const char* reason;
    };
    const std::vector<Flags> flags = {
        {O::KeepPolling, true, false, false, false, false, "syncstatus is usable; keep polling"},
        {O::SyncComplete, false, false, false, false, false, "syncstatus reports all blocks synced"},
        {O::Stuck, false, false, false, true, false,
         "synced block count has not advanced past the configured threshold"},
        {O::ReorgDetected, false, true, true, true, false,
         "synced block count moved backwards; model clear/rescan recovery"},
        {O::InvalidStatus, false, false, false, false, true, "synced block count is greater than total block count"},
    };
    for (const Flags& f : flags) {
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.outcome == f.outcome; });
        ASSERT_NE(it, cases.end());
        const LiteSyncPollDecision d = evaluateLiteSyncPoll(it->in);
        EXPECT_EQ(d.keepPolling, f.keep) << f.reason;
        EXPECT_EQ(d.clearModel, f.clear) << f.reason;
        EXPECT_EQ(d.rescanNeeded, f.rescan) << f.reason;
        EXPECT_EQ(d.recoveryNeeded, f.recovery) << f.reason;
        EXPECT_EQ(d.statusInvalid, f.invalid) << f.reason;
        EXPECT_EQ(d.reason, f.reason);
    }
}

TEST(LiteSyncNames, KnownAndUnknown) {
    EXPECT_STREQ(liteSyncAvailabilityName(Avail::BridgeCallsDisabled), "BridgeCallsDisabled");
    EXPECT_STREQ(liteSyncAvailabilityName(Avail::NoUsableServer), "NoUsableServer");
    EXPECT_STREQ(liteSyncStepName(LiteSyncStep::PollSyncStatus), "PollSyncStatus");
    EXPECT_STREQ(liteSyncPhaseName(LiteSyncPhase::Recovery), "Recovery");
    EXPECT_STREQ(liteSyncPollOutcomeName(LiteSyncPollOutcome::ReorgDetected), "ReorgDetected");
    EXPECT_STREQ(liteSyncAvailabilityName(static_cast<Avail>(7)), "Unknown");
    EXPECT_STREQ(liteSyncStepName(static_cast<LiteSyncStep>(7)), "Unknown");
    EXPECT_STREQ(liteSyncPhaseName(static_cast<LiteSyncPhase>(7)), "Unknown");
    EXPECT_STREQ(liteSyncPollOutcomeName(static_cast<LiteSyncPollOutcome>(7)), "Unknown");
}

}  // namespace
}  // namespace quorvex::wallet
