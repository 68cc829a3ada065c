// The light-wallet refresh over the fake backend: which commands go out and
// in what order, how replies and failures merge into one snapshot, the
// usable/complete rules, and that no reply text reaches a result or a log
// line. Then the scripted backend carried through to the wallet model.
#include "wallet/lite_refresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lite_fake_backend.h"
#include "log_capture.h"
#include "wallet/lite_bundle.h"

namespace quorvex::wallet {
namespace {

using test::lite::FakeLiteBackend;
using Kind = LiteRefreshKind;

// Set against the table in AvailabilityRulesRefuseBeforeAnyCall, where {0, false} is refused as a
// full-node build and {1, false} as having no backend, this is the build value that gets past both
// build checks.
constexpr LiteBuildInfo kLiteBuild{1, true};

// latest_block_height (812345) differs from the height reply (812340), so the model test can tell
// latestBlockHeight apart from height.
const std::string kInfo = R"({"chain_name":"main","version":"v2.0.1","vendor":"Velmora","latest_block_height":812345})";
const std::string kHeight = R"({"height":812340})";
// The model test expects totalBalance 400000000, which is tbalance 150000000 plus zbalance
// 250000000. The spendable figure 230000000 differs from the verified one, so spendableZbalance
// shows which field was taken.
const std::string kBalance = R"({"tbalance":150000000,"zbalance":250000000,"unconfirmed":1000,)"
                             R"("verified_zbalance":240000000,"spendable_zbalance":230000000})";
// Two shielded addresses then one transparent one; the model test expects all three in this order,
// with R1gamma third and of kind Transparent.
const std::string kAddresses = R"({"z_addresses":["zs1alpha","zs1beta"],"t_addresses":["R1gamma"]})";
// One unspent note of value 5 and one pending UTXO of value 7, with the other two arrays empty.
// The model test expects both as notes, the pending UTXO second with kind PendingUtxo.
const std::string kNotes = R"({"unspent_notes":[{"address":"zs1alpha","created_in_txid":"aa","value":5}],)"
                           R"("utxos":[],"pending_notes":[],)"
                           R"("pending_utxos":[{"address":"R1gamma","created_in_txid":"bb","value":7}]})";
// s1 is a send with two outputs, 3000 + 2000 = 5000, which the model reports as amount 5000 and
// signedAmount -5000. r1 is an unconfirmed receive of 250000000 with a memo, which keeps a
// positive signed amount.
const std::string kList = R"([{"txid":"s1","datetime":101,"block_height":50,)"
                          R"("outgoing_metadata":[{"address":"zs1x","value":3000,"memo":"hi"},{"address":"R1y","value":2000}]},)"
                          R"({"txid":"r1","datetime":102,"unconfirmed":true,"address":"zs1alpha",)"
                          R"("amount":250000000,"memo":"thanks","position":2}])";

// Sets every want flag, so refresh sends all six kinds.
LiteRefreshInput allSix() {
    LiteRefreshInput in;
    in.wantInfo = in.wantHeight = in.wantBalance = in.wantAddresses = in.wantNotes = in.wantList = true;
    return in;
}

// Scripts a reply for each command by name. The notes reply can be swapped so one test can plant a
// notes reply that fails to parse while the other five still parse.
void scriptAll(const std::string& notes = kNotes) {
    FakeLiteBackend::reply("info", kInfo);
    FakeLiteBackend::reply("height", kHeight);
    FakeLiteBackend::reply("balance", kBalance);
    FakeLiteBackend::reply("addresses", kAddresses);
    FakeLiteBackend::reply("notes", notes);
    FakeLiteBackend::reply("list", kList);
}

// Returns the command names of every execute call in the order the fake recorded them. It also
// checks that each call carried an empty argument string.
std::vector<std::string> sentCommands() {
    std::vector<std::string> out;
    for (const auto& c : FakeLiteBackend::callsTo("execute")) {
        EXPECT_EQ(c.arguments, "") << c.command;
        out.push_back(c.command);
    }
    return out;
}

class LiteRefresh : public ::testing::Test {
protected:
    test::lite::LiteFakeBackendScope scope;
    // The gateways built below keep a pointer to this bridge, so it lives in the fixture and
    // outlasts every gateway made in a test.
    LiteClientBridge bridge{FakeLiteBackend::api()};

    // Builds a fresh gateway on each call. Passing callsEnabled false gives the one gateway here
    // that builds commands but may not run them.
    LiteWalletGateway gateway(bool callsEnabled = true, LiteServerConfig config = defaultLiteServerConfig()) {
        return LiteWalletGateway(kLiteBuild, std::move(config), &bridge, callsEnabled);
    }
};

// The commands go out in kind order. Each reply text is replaced by "<redacted>" in the result,
// and one server label covers the first and the last command.
TEST_F(LiteRefresh, SendsTheSixCommandsInKindOrderAndMergesEveryReply) {
    scriptAll();
    const LiteRefreshResult r = gateway().refresh(allSix());
    EXPECT_EQ(sentCommands(), (std::vector<std::string>{"info", "height", "balance", "addresses", "notes", "list"}));
    ASSERT_TRUE(r.usable);
    EXPECT_TRUE(r.executed);
    EXPECT_TRUE(r.requestOk);
    ASSERT_EQ(r.results.size(), 6u);
    for (const auto& c : r.results) {
        EXPECT_TRUE(c.parsed) << c.command.command;
        EXPECT_EQ(c.responseText, "<redacted>");
        EXPECT_EQ(c.error, "");
    }
    EXPECT_EQ(r.commands[0].serverLabel, r.commands[5].serverLabel) << "one server for the whole refresh";
    const LiteSyncSnapshot& s = r.snapshot;
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.parsedReplies, 6u);
    // The input carries no sync status, so the snapshot reports none even though all six replies
    // parsed.
    EXPECT_FALSE(s.hasSyncStatus);
    EXPECT_EQ(s.info.chainName, "main");
    EXPECT_EQ(s.height, 812340);
    EXPECT_EQ(s.zbalance, 250000000u);
    EXPECT_EQ(s.zAddresses.size(), 2u);
    EXPECT_EQ(s.pendingUtxos.size(), 1u);
    EXPECT_EQ(s.transactions.size(), 2u);
    EXPECT_EQ(r.status.code, LiteStatusCode::Ready);
    EXPECT_EQ(r.status.message, "lite wallet refresh bundle assembled; runtime wallet state is unchanged");
    EXPECT_EQ(r.error, "");
}

// Two cases fail while the request is built: requestOk is false and no commands exist. With calls
// disabled, the six commands are built but never run. In every case the error equals the status
// message and the fake records no call.
TEST_F(LiteRefresh, RefusalsBeforeAnyCall) {
    struct Case {
        const char* name;
        LiteRefreshInput input;
        bool callsEnabled;
        bool requestOk;
        std::size_t commands;
        LiteStatusCode code;
        std::string message;
    };
    LiteRefreshInput none;
    LiteRefreshInput badUrl = allSix();
    // Uses a non-http scheme padded with spaces. The gateway refuses it before any command is
    // built.
    badUrl.serverUrl = "  ftp://example.org ";
    const std::vector<Case> cases = {
        {"no kind wanted", none, true, false, 0, LiteStatusCode::Failed, "lite refresh request has no commands"},
        {"unusable explicit server", badUrl, true, false, 0, LiteStatusCode::Failed,
         "lite gateway server URL is not usable"},
        {"calls disabled", allSix(), false, true, 6, LiteStatusCode::Unavailable,
         "lite wallet gateway bridge calls are disabled"},
    };
    for (const Case& c : cases) {
        const LiteRefreshResult r = gateway(c.callsEnabled).refresh(c.input);
        EXPECT_EQ(r.requestOk, c.requestOk) << c.name;
        EXPECT_EQ(r.commands.size(), c.commands) << c.name;
        EXPECT_FALSE(r.executed) << c.name;
        EXPECT_FALSE(r.usable) << c.name;
        EXPECT_TRUE(r.results.empty()) << c.name;
        EXPECT_EQ(r.status.code, c.code) << c.name;
        EXPECT_EQ(r.status.message, c.message) << c.name;
        EXPECT_EQ(r.error, c.message) << c.name;
    }
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
}

TEST_F(LiteRefresh, AvailabilityRulesRefuseBeforeAnyCall) {
    // An API table with one entry removed, which the gateway reports as an incomplete bridge.
    const LiteClientBridge incomplete{FakeLiteBackend::apiWithout(4)};
    LiteServerConfig noServer;
    // The only configured server has an ftp URL and the sticky URL is cleared, so no usable server
    // remains.
    noServer.servers = {{"ftp://nope.example", "Nope", true}};
    noServer.stickyServerUrl.clear();
    struct Case {
        const char* name;
        LiteBuildInfo build;
        const LiteClientBridge* bridge;
        LiteServerConfig config;
        LiteSyncAvailability expected;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"full-node build", {0, false}, &bridge, defaultLiteServerConfig(), LiteSyncAvailability::UnsupportedBuild,
         "lite wallet gateway is unsupported in full-node builds"},
        {"no backend", {1, false}, &bridge, defaultLiteServerConfig(), LiteSyncAvailability::BackendUnavailable,
         "lite backend is not linked"},
        {"no bridge", kLiteBuild, nullptr, defaultLiteServerConfig(), LiteSyncAvailability::BridgeUnavailable,
         "lite bridge is unavailable"},
        {"incomplete bridge", kLiteBuild, &incomplete, defaultLiteServerConfig(),
         LiteSyncAvailability::BridgeUnavailable, "lite client bridge API is incomplete"},
        {"no usable server", kLiteBuild, &bridge, noServer, LiteSyncAvailability::NoUsableServer,
         "no usable lite servers are configured"},
    };
    LiteRefreshInput heightOnly;
    heightOnly.wantHeight = true;
    heightOnly.serverUrl = "https://explicit.example";  // the request builds; availability still refuses
    for (const Case& c : cases) {
        const LiteWalletGateway g(c.build, c.config, c.bridge, true);
        EXPECT_EQ(g.availability(), c.expected) << c.name;
        // The gateway's availability name and the plain availability name agree for every case.
        EXPECT_STREQ(liteGatewayAvailabilityName(g.availability()), liteSyncAvailabilityName(c.expected));
        const LiteRefreshResult r = g.refresh(heightOnly);
        EXPECT_TRUE(r.requestOk) << c.name;
        EXPECT_FALSE(r.executed) << c.name;
        EXPECT_EQ(r.error, c.message) << c.name;
        // refreshOne refuses in the same way. Because no call was attempted, its text is "<empty>"
        // rather than "<redacted>", and the error is still filled in.
        const LiteRefreshCommandResult one = g.refreshOne(Kind::Height, "");
        EXPECT_FALSE(one.callAttempted) << c.name;
        EXPECT_EQ(one.responseText, "<empty>") << c.name;
        EXPECT_FALSE(one.error.empty()) << c.name;
    }
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
}

TEST_F(LiteRefresh, FailuresAndPartialReplies) {
    // The marker "deadbeef" inside this text is searched for later in results, errors and the
    // captured log.
    const std::string secret = "Error: wallet secret 0xdeadbeef at /home/user";
    struct Case {
        const char* name;
        bool notesBroken;      // the notes reply does not parse; the rest parse
        bool everyCallFails;   // every call answers a null reply
        bool errorText;        // every call fails with an error text
        bool syncStatus;       // the input carries a sync status (not complete)
        bool usable;
        bool complete;
        std::uint64_t parsed;
        LiteStatusCode code;
        std::string message;
        std::string marker;  // the first result's marker
    };
    const std::vector<Case> cases = {
        // The bridge words every failure (a null reply too), so a sent command reads "<redacted>".
        {"all calls answer null", false, true, false, false, false, false, 0, LiteStatusCode::Failed,
         "lite wallet gateway bridge call failed", "<redacted>"},
        {"all calls fail with a text", false, false, true, false, false, false, 0, LiteStatusCode::Failed,
         "lite wallet gateway bridge call failed", "<redacted>"},
        {"all fail, sync status given", false, true, false, true, true, false, 0, LiteStatusCode::Syncing,
         "lite syncstatus reports sync in progress", "<redacted>"},
        {"notes broken", true, false, false, false, true, false, 5, LiteStatusCode::Ready,
         "lite wallet refresh bundle assembled; runtime wallet state is unchanged", "<redacted>"},
    };
    for (const Case& c : cases) {
        // The fixture is shared by every loop pass, so the fake's script and call record are
        // cleared per case, and a new log capture starts per case.
        FakeLiteBackend::reset();
        test::LogCapture log;
        if (c.everyCallFails) {
            FakeLiteBackend::defaultReply({"", true, 0});
        } else if (c.errorText) {
            FakeLiteBackend::defaultReply({secret, false, 0});
        } else {
            // This notes reply embeds the marker text and leaves out fields the notes parser
            // needs. Notes alone then fails with MissingField while the other five replies parse.
            scriptAll(R"({"unspent_notes":[{"address":"zs1","value":1,"x":")" + secret + R"("}]})");
        }
        LiteRefreshInput in = allSix();
        // With a sync status of 40 of 100 blocks, a refresh where nothing parsed is still usable
        // and reports Syncing, though not complete.
        if (c.syncStatus) {
            in.hasSyncStatus = true;
            in.syncedBlocks = 40;
            in.totalBlocks = 100;
            in.progress = 0.4;
        }
        const LiteRefreshResult r = gateway().refresh(in);
        // A failed or unparsed reply never stops the later commands; all six are sent in every
        // case.
        EXPECT_EQ(FakeLiteBackend::callsTo("execute").size(), 6u) << c.name << ": a failure never stops the rest";
        ASSERT_EQ(r.results.size(), 6u) << c.name;
        EXPECT_EQ(r.usable, c.usable) << c.name;
        EXPECT_EQ(r.snapshot.complete, c.complete) << c.name;
        EXPECT_EQ(r.snapshot.parsedReplies, c.parsed) << c.name;
        EXPECT_EQ(r.status.code, c.code) << c.name;
        EXPECT_EQ(r.status.message, c.message) << c.name;
        // The top-level error is empty exactly when the refresh is usable; otherwise it repeats
        // the status message.
        EXPECT_EQ(r.error, c.usable ? "" : c.message) << c.name;
        EXPECT_EQ(r.results[0].responseText, c.marker) << c.name;
        if (c.syncStatus) {
            EXPECT_TRUE(r.snapshot.hasSyncStatus);
            EXPECT_EQ(r.snapshot.syncedBlocks, 40u);
            EXPECT_EQ(r.status.syncedBlocks, 40);
        }
        if (c.notesBroken) {
            const LiteRefreshCommandResult& notes = r.results[4];
            EXPECT_EQ(notes.command.kind, Kind::Notes);
            EXPECT_FALSE(notes.parsed);
            EXPECT_TRUE(notes.callSucceeded);
            EXPECT_EQ(notes.parseError, LiteParseErrorCode::MissingField);
            EXPECT_EQ(notes.error, "lite wallet gateway response could not be parsed");
            // The broken notes reply leaves hasNotes false and both note lists empty, while the
            // list reply is still merged. That gives five parsed replies and an incomplete
            // snapshot.
            EXPECT_FALSE(r.snapshot.hasNotes);
            EXPECT_TRUE(r.snapshot.unspentNotes.empty());
            EXPECT_TRUE(r.snapshot.pendingUtxos.empty());
            EXPECT_TRUE(r.snapshot.hasTransactions);
        }
        for (const auto& res : r.results) {
            // Whether a call succeeded, failed or went unparsed, its text is only ever one of the
            // two markers.
            EXPECT_TRUE(res.responseText == "<redacted>" || res.responseText == "<empty>");
            EXPECT_EQ(res.status.message.find("deadbeef"), std::string::npos);
            EXPECT_EQ(res.error.find("deadbeef"), std::string::npos);
        }
        EXPECT_EQ(r.error.find("deadbeef"), std::string::npos);
        EXPECT_FALSE(log.containsText("deadbeef")) << c.name;
    }
}

TEST_F(LiteRefresh, InfoWithoutChainNameAndAHeightOnlyRefresh) {
    // The info reply has no chain_name, so chainName stays an empty optional while version and
    // vendor are still read.
    FakeLiteBackend::reply("info", R"({"version":"v2","vendor":"V","latest_block_height":9})");
    FakeLiteBackend::reply("height", kHeight);
    LiteRefreshInput info;
    info.wantInfo = true;
    const LiteRefreshResult a = gateway().refresh(info);
    ASSERT_TRUE(a.snapshot.hasInfo);
    EXPECT_FALSE(a.snapshot.info.chainName.has_value());
    EXPECT_EQ(a.snapshot.info.version, "v2");
    EXPECT_EQ(a.snapshot.info.vendor, "V");

    LiteRefreshInput height;
    height.wantHeight = true;
    const LiteRefreshResult b = gateway().refresh(height);
    // Completeness follows the kinds asked for: a height-only refresh is complete with a single
    // parsed reply.
    EXPECT_TRUE(b.snapshot.complete);
    EXPECT_EQ(b.snapshot.parsedReplies, 1u);
    EXPECT_FALSE(b.snapshot.hasInfo);

    // Passing an explicit URL to refreshOne marks the command's server as custom with the label
    // "Request".
    const LiteRefreshCommandResult one = gateway().refreshOne(Kind::Height, "https://other.example");
    EXPECT_TRUE(one.parsed);
    EXPECT_EQ(one.height, 812340);
    EXPECT_EQ(one.command.serverLabel, "Request");
    EXPECT_TRUE(one.command.serverCustom);
}

TEST(LiteRefreshKinds, NamesAndWantedOrder) {
    EXPECT_STREQ(liteRefreshKindName(Kind::Notes), "notes");
    EXPECT_STREQ(liteRefreshKindName(Kind::List), "list");
    // Kind value 6 is past the last kind and is named "unknown".
    EXPECT_STREQ(liteRefreshKindName(static_cast<Kind>(6)), "unknown");
    LiteRefreshInput in;
    in.wantList = in.wantInfo = in.wantNotes = true;
    // The kinds come back in kind order, not in the order the flags were set.
    EXPECT_EQ(requestedLiteRefreshKinds(in), (std::vector<Kind>{Kind::Info, Kind::Notes, Kind::List}));
}

// The whole way: a backend answering all six commands gives a wallet model
// whose figures match the script, in base units.
TEST_F(LiteRefresh, ScriptedBackendBecomesTheWalletModel) {
    scriptAll();
    const LiteSnapshotBundle b = buildLiteSnapshotBundle(gateway().refresh(allSix()));
    ASSERT_TRUE(b.ok);
    EXPECT_TRUE(b.issues.empty());
    const LiteWalletModel& m = b.model;
    EXPECT_TRUE(m.complete);
    EXPECT_EQ(m.chainName, "main");
    EXPECT_EQ(m.latestBlockHeight, 812345);
    EXPECT_EQ(m.height, 812340);
    EXPECT_EQ(m.tbalance, 150000000u);
    EXPECT_EQ(m.spendableZbalance, 230000000u);
    // 150000000 transparent plus 250000000 shielded from kBalance.
    EXPECT_EQ(m.totalBalance, 400000000u);
    ASSERT_EQ(m.addresses.size(), 3u);
    EXPECT_EQ(m.addresses[0].address, "zs1alpha");
    EXPECT_EQ(m.addresses[2].address, "R1gamma");
    EXPECT_EQ(m.addresses[2].kind, LiteAddressKind::Transparent);
    ASSERT_EQ(m.notes.size(), 2u);
    EXPECT_EQ(m.notes[0].value, 5u);
    EXPECT_EQ(m.notes[1].kind, LiteNoteKind::PendingUtxo);
    ASSERT_EQ(m.transactions.size(), 2u);
    EXPECT_EQ(m.transactions[0].kind, LiteTxKind::Send);
    // The send's amount is the sum of its two outputs, 3000 + 2000; the signed amount below is
    // negated because it is a send.
    EXPECT_EQ(m.transactions[0].amount, 5000);
    EXPECT_EQ(m.transactions[0].signedAmount, -5000);
    EXPECT_EQ(m.transactions[0].outputs.size(), 2u);
    // The receive keeps a positive signed amount equal to its amount, 250000000.
    EXPECT_EQ(m.transactions[1].signedAmount, 250000000);
    EXPECT_EQ(m.transactions[1].memo, "thanks");
    EXPECT_TRUE(m.transactions[1].unconfirmed);
}

}  // namespace
}  // namespace quorvex::wallet
