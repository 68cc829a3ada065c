// The decisions behind a connect attempt: start-up texts, what the node's
// output says about the wallet, the attempts without a configuration, the
// reading of a connect result and what follows a failed one.
#include "app/connect_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::connect_rules {
namespace {

TEST(StartupTexts, PhaseOfALine) {
    struct Case {
        const char* line;
        const char* status;
        bool hasDetail;
    };
    // The status comes from the first phase word found, in table order. A line with no phase word
    // is returned unchanged as the status, with no detail, and an empty line stays empty.
    const Case cases[] = {
        {"init message: Loading block index...", "Loading blockchain data...", true},
        {"Verifying blocks...", "Verifying blockchain...", true},
        {"Activating best chain...", "Processing blocks...", true},
        {"Rewinding blocks if needed...", "Reorganizing chain...", true},
        {"Rescanning...", "Scanning for transactions...", true},
        {"Pruning block files", "Optimizing storage...", true},
        // The first word in the table order wins.
        {"Loading after Rescanning", "Loading blockchain data...", true},
        {"Opening LevelDB", "Opening LevelDB", false},
        {"", "", false},
    };
    // Checks the detail only for being empty or not; each phase's exact detail wording is tested
    // in the next test.
    for (const Case& c : cases) {
        const StartupPhase phase = describeNodeStartupPhase(c.line);
        EXPECT_EQ(phase.status, c.status) << c.line;
        EXPECT_EQ(!phase.detail.empty(), c.hasDetail) << c.line;
    }
}

TEST(StartupTexts, BlockHeightSuffix) {
    // The height is added only when it is positive; 0 and -1 leave the text unchanged.
    EXPECT_EQ(withBlockHeight("Loading blockchain data...", 1234), "Loading blockchain data... (Block 1234)");
    EXPECT_EQ(withBlockHeight("Loading blockchain data...", 0), "Loading blockchain data...");
    EXPECT_EQ(withBlockHeight("Loading blockchain data...", -1), "Loading blockchain data...");
}

TEST(StartupTexts, NodeStartingUsesTheNewestPhaseLine) {
    const std::string reachable =
        "The node is reachable but still initializing and isn't answering yet. This is normal after an update or on "
        "first launch \xE2\x80\x94 it can take a few minutes.";
    const std::string launching = "Launching quorvexd and waiting for it to come online\xE2\x80\xA6";
    struct Case {
        std::vector<std::string> lines;  // oldest first
        bool timedOut;
        std::string status;
        std::string detail;
    };
    // Lines are read from newest to oldest. In case one, "Rewinding blocks" beats the older
    // Loading line, and "UpdateTip" isn't a phase. In case two, the newest line is skipped and
    // Loading is used even though the node timed out. In case three there is no phase line and the
    // node timed out, so the reachable text is used. In case four there are no lines and no
    // timeout, so the launching text is used.
    const Case cases[] = {
        {{"Loading block index...", "UpdateTip: height=3", "Rewinding blocks"}, false, "Reorganizing chain...",
         "A chain reorganization was detected. Reverting to the correct chain."},
        {{"Loading block index...", "unrelated"}, true, "Loading blockchain data...",
         "Reading the block database from disk. This may take a few minutes after updates."},
        {{"unrelated"}, true, "Starting Quorvex node\xE2\x80\xA6", reachable},
        {{}, false, "Starting Quorvex node\xE2\x80\xA6", launching},
    };
    for (const Case& c : cases) {
        const StartupPhase phase = nodeStartingPhase(c.lines, c.timedOut);
        EXPECT_EQ(phase.status, c.status);
        EXPECT_EQ(phase.detail, c.detail);
    }
}

TEST(NodeOutput, SalvageAndDegradedMarks) {
    struct Case {
        const char* output;
        bool salvage;
        bool degraded;
    };
    // Salvage shows in any of several node messages. A rename counts only when the backup name
    // ends in ".bak". Text spread over several lines with no marker matches neither check.
    const Case cases[] = {
        {"CDBEnv::Salvage: wallet.dat corrupt, data salvaged", true, false},
        {"Original wallet.dat saved as wallet.1700000000.bak", true, false},
        {"wallet.dat corrupt, salvage failed", true, false},
        {"Salvage(aggressive) found no records in wallet.1.bak.", true, false},
        {"Renamed wallet.dat to wallet.1700000000.bak", true, false},
        // All three parts of the rename are needed.
        {"Renamed wallet.dat to wallet.1700000000", false, false},
        {"Wallet opened in DEGRADED mode: keypool empty", false, true},
        {"Loading wallet...\nDone loading", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showsWalletSalvage(c.output), c.salvage) << c.output;
        EXPECT_EQ(showsDegradedWallet(c.output), c.degraded) << c.output;
    }
}

TEST(NodeOutput, BlockDatabaseErrors) {
    // Any of these four texts marks the block database as unreadable. A plain exit message and an
    // empty text don't.
    for (const char* text : {"Error loading block database: bad file", "non-canonical optional discriminant",
                             "Aborted block database rebuild. Exiting.", "LoadBlockIndex() failed"}) {
        EXPECT_TRUE(isBlockDatabaseError(text)) << text;
    }
    EXPECT_FALSE(isBlockDatabaseError("quorvexd exited unexpectedly (exit code 1)"));
    EXPECT_FALSE(isBlockDatabaseError(""));
}

// The busy count is fed back into the next plan each time. The warning fires only when the count
// reaches four, at index 3, and never again while the port stays taken. Every attempt waits for
// configuration and retries soon.
TEST(WithoutConfig, PortBusyWarnsOnTheFourthAttemptOnly) {
    NoConfigFacts f;
    f.portInUse = true;
    std::vector<bool> warnings;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const NoConfigPlan plan = planWithoutConfig(f);
        EXPECT_EQ(plan.action, NoConfigAction::WaitForConfig);
        EXPECT_TRUE(plan.retrySoon);
        warnings.push_back(plan.warnPortBusy);
        f.portBusyAttempts = plan.portBusyAttempts;
    }
    EXPECT_EQ(warnings, (std::vector<bool>{false, false, false, true, false, false}));
    // A free port starts the count over.
    f.portInUse = false;
    // Any attempt that finds the port free sets the busy count back to 0.
    EXPECT_EQ(planWithoutConfig(f).portBusyAttempts, 0);
}

TEST(WithoutConfig, ActionByNodeSetting) {
    struct Case {
        bool useEmbedded, nodeRunning;
        NoConfigAction action;
        bool retrySoon;
    };
    // With the port free the node setting decides. Embedded off gives EmbeddedDisabled with no
    // retry. Embedded on with no node gives StartNode and a quick retry. A running node gives
    // NodeRunning. In every case a stale busy count of 2 is cleared and no warning is given.
    const Case cases[] = {
        {false, false, NoConfigAction::EmbeddedDisabled, false},
        {true, false, NoConfigAction::StartNode, true},
        {true, true, NoConfigAction::NodeRunning, false},
    };
    for (const Case& c : cases) {
        NoConfigFacts f;
        f.portBusyAttempts = 2;
        f.useEmbedded = c.useEmbedded;
        f.nodeRunning = c.nodeRunning;
        const NoConfigPlan plan = planWithoutConfig(f);
        EXPECT_EQ(plan.action, c.action);
        EXPECT_EQ(plan.retrySoon, c.retrySoon);
        EXPECT_FALSE(plan.warnPortBusy);
        EXPECT_EQ(plan.portBusyAttempts, 0);
    }
}

TEST(ConnectResult, Classification) {
    struct Case {
        bool connected;
        const char* error;
        bool starting, external;
        ConnectOutcome outcome;
    };
    // A successful connection is Connected whatever the error text or flags say. HTTP 401 goes to
    // CookieRetry even while a node is starting or external. A timeout while starting means the
    // node is still starting. Couldn't connect is ExternalNode when the node is external and
    // Failed otherwise.
    const Case cases[] = {
        {true, "", false, false, ConnectOutcome::Connected},
        {true, "Loading block index...", true, true, ConnectOutcome::Connected},
        // An authentication failure never waits for or starts a node.
        {false, "RPC error: HTTP 401", true, true, ConnectOutcome::CookieRetry},
        {false, "RPC request failed: Timeout was reached", true, false, ConnectOutcome::NodeStarting},
        {false, "RPC request failed: Couldn't connect to server", false, true, ConnectOutcome::ExternalNode},
        {false, "RPC request failed: Couldn't connect to server", false, false, ConnectOutcome::Failed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyConnect(c.connected, c.error, c.starting, c.external), c.outcome) << c.error;
    }
    // Only the timeout text counts as a timeout; a refused connection doesn't.
    EXPECT_TRUE(isTimeout("RPC request failed: Timeout was reached"));
    EXPECT_FALSE(isTimeout("RPC request failed: Couldn't connect to server"));
}

TEST(ConnectResult, CookieRetryStaysOnThisMachine) {
    struct Case {
        const char* host;
        const char* port;
        bool tls;
        const char* retryHost;
        const char* retryPort;
        bool retryTls;
    };
    const Case cases[] = {
        {"127.0.0.1", "18232", false, "127.0.0.1", "18232", false},
        {"localhost", "21769", true, "localhost", "21769", true},
        {"192.0.2.1", "18232", true, "127.0.0.1", "21769", false},
        {"node.example", "21769", false, "127.0.0.1", "21769", false},
    };
    for (const Case& c : cases) {
        rpc::ConnectionConfig failed;
        failed.host = c.host;
        failed.port = c.port;
        failed.useTls = c.tls;
        rpc::ConnectionConfig withCookie = failed;
        withCookie.rpcuser = "__cookie__";
        withCookie.rpcpassword = "abc";
        const rpc::ConnectionConfig retry = cookieRetryTarget(failed, withCookie);
        EXPECT_EQ(retry.host, c.retryHost) << c.host;
        EXPECT_EQ(retry.port, c.retryPort) << c.host;
        EXPECT_EQ(retry.useTls, c.retryTls) << c.host;
        EXPECT_EQ(retry.rpcpassword, "abc");
    }
}

TEST(FailedConnect, WhatFollows) {
    struct Case {
        const char* name;
        FailedConnectFacts facts;
        FailedConnectAction action;
        bool offerReindex;
        bool clearRepair;
    };
    // Each case starts from default facts with a single edit, so the facts a case doesn't name
    // stay at their defaults.
    auto facts = [](auto&& edit) {
        FailedConnectFacts f;
        edit(f);
        return f;
    };
    // Worked order: embedded off wins even after 9 crashes. Two crashes restart and three stop. A
    // block database error wins over 5 crashes and offers a reindex only the first time. An armed
    // reindex starts the node despite the old error. A wallet needing recovery wins over 3
    // crashes. A finished repair starts the node and clears the repair.
    const Case cases[] = {
        {"embedded off", facts([](FailedConnectFacts& f) { f.useEmbedded = false; f.crashCount = 9; }),
         FailedConnectAction::EmbeddedDisabled, false, false},
        {"ours runs", facts([](FailedConnectFacts& f) { f.nodeRunning = true; }), FailedConnectAction::NodeRunning,
         false, false},
        {"two crashes restart", facts([](FailedConnectFacts& f) { f.crashCount = 2; }), FailedConnectAction::StartNode,
         false, false},
        {"three crashes stop", facts([](FailedConnectFacts& f) { f.crashCount = 3; }), FailedConnectAction::Crashed,
         false, false},
        {"block database", facts([](FailedConnectFacts& f) {
             f.lastError = "Error loading block database";
             f.crashCount = 5;
         }),
         FailedConnectAction::BlockDbUnreadable, true, false},
        {"already offered", facts([](FailedConnectFacts& f) { f.blockDbUnreadable = true; }),
         FailedConnectAction::BlockDbUnreadable, false, false},
        // Once the reindex is armed, the old error must not stop the start.
        {"reindex armed", facts([](FailedConnectFacts& f) {
             f.lastError = "Error loading block database";
             f.reindexArmed = true;
         }),
         FailedConnectAction::StartNode, false, false},
        {"needs recovery", facts([](FailedConnectFacts& f) { f.walletNeedsRecovery = true; f.crashCount = 3; }),
         FailedConnectAction::NeedsRecovery, false, false},
        {"repair finished", facts([](FailedConnectFacts& f) {
             f.walletNeedsRecovery = true;
             f.finishingRepair = true;
         }),
         FailedConnectAction::StartNode, false, true},
    };
    for (const Case& c : cases) {
        const FailedConnectPlan plan = planAfterFailedConnect(c.facts);
        EXPECT_EQ(plan.action, c.action) << c.name;
        EXPECT_EQ(plan.offerReindex, c.offerReindex) << c.name;
        EXPECT_EQ(plan.clearRepair, c.clearRepair) << c.name;
        // Clearing the repair must also drop the recovery flag from the plan, or the next failed
        // connect would ask for recovery again.
        if (c.clearRepair) {
            EXPECT_FALSE(plan.walletNeedsRecovery) << c.name;
        }
    }
}

}  // namespace
}  // namespace quorvex::connect_rules
