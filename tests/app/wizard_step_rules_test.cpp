// The decisions of the wizard's Bootstrap and Encryption steps, by tables:
// the node status line, the download views, the watch for someone else's
// node and whom its stop may reach, and the encryption form's checks.
#include "app/wizard_step_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quorvex::wizard_rules {
namespace {

// The dot follows the status text and the key follows the running flag. The node's exact "Stopping
// ..." text turns the dot amber even once the node is no longer running. While running, that text
// gives the stopping key. When not running, the key is stopped whatever the text says. The match
// is case-sensitive, so lower-case "stopping" leaves the dot grey.
TEST(WizardStepRules, NodeStatusLineIsAmberWheneverTheNodeSaysStopping) {
    // running is the node's running flag, status is the text the node reports, and dot and key are
    // the expected colour and text key.
    struct Case {
        bool running;
        const char* status;
        NodeDot dot;
        const char* key;
    };
    const Case cases[] = {
        {true, "Running", NodeDot::Green, "bootstrap_daemon_running"},
        {true, "Stopping daemon for bootstrap...", NodeDot::Amber, "bootstrap_daemon_stopping"},
        {false, "Stopping daemon for bootstrap...", NodeDot::Amber, "bootstrap_daemon_stopped"},
        {false, "", NodeDot::Grey, "bootstrap_daemon_stopped"},
        {false, "stopping", NodeDot::Grey, "bootstrap_daemon_stopped"},  // the node's own capitalised word only
    };
    for (const Case& c : cases) {
        const NodeStatusLine line = nodeStatusLine(c.running, c.status);
        EXPECT_EQ(line.dot, c.dot) << c.status;
        EXPECT_STREQ(line.key, c.key) << c.status;
    }
}

// Download states 1 and 2 have their own keys. Each other state tried, 0 and 3 to 5, falls back to
// the extracting key. The wallet-protected note appears in state 3 but not in state 1.
TEST(WizardStepRules, DownloadViewTextsAndOutcome) {
    EXPECT_STREQ(downloadStateKey(1), "bootstrap_downloading");
    EXPECT_STREQ(downloadStateKey(2), "bootstrap_verifying");
    for (int state : {0, 3, 4, 5}) EXPECT_STREQ(downloadStateKey(state), "bootstrap_extracting") << state;
    EXPECT_TRUE(showsWalletProtected(3));
    EXPECT_FALSE(showsWalletProtected(1));
    // percentText keeps one decimal, so 99.96 rounds up to "100.0%", the same text as a finished
    // download.
    EXPECT_EQ(percentText(0.0f), "0.0%");
    EXPECT_EQ(percentText(42.5f), "42.5%");
    EXPECT_EQ(percentText(99.96f), "100.0%");
    EXPECT_EQ(percentText(100.0f), "100.0%");

    // While the first flag is false the outcome is Running, whatever the state. Once it is true,
    // state 4 reads as Completed and state 5 as Failed.
    EXPECT_EQ(downloadOutcome(false, 5), DownloadOutcome::Running);
    EXPECT_EQ(downloadOutcome(true, 4), DownloadOutcome::Completed);
    EXPECT_EQ(downloadOutcome(true, 5), DownloadOutcome::Failed);
    // failureText prefers the specific message and falls back to the generic one only when the
    // specific one is empty.
    EXPECT_EQ(failureText("Download cancelled", "Bootstrap failed"), "Download cancelled");
    EXPECT_EQ(failureText("", "Bootstrap failed"), "Bootstrap failed");
}

// Going by the expectations, the first two arguments are the current and last check times in
// seconds, and the third marks a check still in flight. A check is due at 2.0 seconds after the
// last, not at 1.9, and never while one is running. A node is reported only when one answers and
// it is not our own.
TEST(WizardStepRules, ExternalNodeCheckEveryTwoSecondsAndNeverOurOwnNode) {
    EXPECT_FALSE(externalCheckDue(1.9, 0.0, false));
    EXPECT_TRUE(externalCheckDue(2.0, 0.0, false));
    EXPECT_FALSE(externalCheckDue(10.0, 0.0, true));  // one at a time
    EXPECT_TRUE(externalNodeReported(true, false));
    EXPECT_FALSE(externalNodeReported(true, true));
    EXPECT_FALSE(externalNodeReported(false, false));
}

// Any of the three loopback spellings sends, but only with both a user and a password. A loopback
// host missing either gives NoCredentials. Hosts off this machine, whether an address or a name,
// give RemoteHost even with credentials.
TEST(WizardStepRules, ExternalStopGoesOnlyToThisMachineWithCredentials) {
    struct Case {
        const char* host;
        bool user, password;
        ExternalStopSend expect;
    };
    const Case cases[] = {
        {"127.0.0.1", true, true, ExternalStopSend::Send},
        {"localhost", true, true, ExternalStopSend::Send},
        {"::1", true, true, ExternalStopSend::Send},
        {"127.0.0.1", true, false, ExternalStopSend::NoCredentials},
        {"127.0.0.1", false, true, ExternalStopSend::NoCredentials},
        {"192.0.2.1", true, true, ExternalStopSend::RemoteHost},
        {"node.example.org", true, true, ExternalStopSend::RemoteHost},
    };
    for (const Case& c : cases) {
        // The braces build the stop facts in host, user, password order.
        EXPECT_EQ(externalStopSend({c.host, c.user, c.password}), c.expect) << c.host;
    }
}

// The length counts bytes, not characters. The thresholds sit at 8, 12 and 16 bytes, and the
// colour goes from Error to Warning to Secondary. Only the empty field leaves the bar blank; 7
// bytes is still weak but fills a quarter.
TEST(WizardStepRules, StrengthFollowsTheLengthInBytes) {
    struct Case {
        std::size_t length;
        const char* key;
        StrengthColour colour;
        float fill;
    };
    const Case cases[] = {
        {0, "wiz_strength_weak", StrengthColour::Error, 0.0f},
        {7, "wiz_strength_weak", StrengthColour::Error, 0.25f},
        {8, "wiz_strength_fair", StrengthColour::Warning, 0.5f},
        {12, "wiz_strength_good", StrengthColour::Secondary, 0.75f},
        {16, "wiz_strength_strong", StrengthColour::Secondary, 1.0f},
        {255, "wiz_strength_strong", StrengthColour::Secondary, 1.0f},
    };
    for (const Case& c : cases) {
        const WizardStrength s = wizardStrength(c.length);
        EXPECT_STREQ(s.key, c.key) << c.length;
        EXPECT_EQ(s.colour, c.colour) << c.length;
        EXPECT_FLOAT_EQ(s.fill, c.fill) << c.length;
    }
}

// The button needs all of the following: a passphrase of at least 8 bytes with no blank at either
// end, an equal confirmation, no encryption running, and a PIN that is either empty or all digits
// of a length the table accepts. 4 digits pass; 3 and 9 digits, a dot or a minus fail. When the
// PIN is empty its confirmation is ignored.
TEST(WizardStepRules, EncryptAndContinueNeedsAValidFormAndNoRunningEncryption) {
    struct Case {
        const char* what;
        const char* pass;
        const char* confirm;
        const char* pin;
        const char* pinConfirm;
        bool busy;
        bool enabled;
        PassMessage passMessage;
        PinMessage pinMessage;
    };
    // The message columns show what the form says, not whether it is accepted. An edge blank or a
    // busy encryption disables the button with no message. An empty confirmation shows no Mismatch
    // yet, while 7 bytes shows TooShort.
    const Case cases[] = {
        {"7 bytes", "abcdefg", "abcdefg", "", "", false, false, PassMessage::TooShort, PinMessage::None},
        {"8 bytes", "abcdefgh", "abcdefgh", "", "", false, true, PassMessage::None, PinMessage::None},
        {"8 bytes, confirmation still empty", "abcdefgh", "", "", "", false, false, PassMessage::None,
         PinMessage::None},
        {"mismatch", "abcdefgh", "abcdefgx", "", "", false, false, PassMessage::Mismatch, PinMessage::None},
        {"trailing space", "abcdefgh ", "abcdefgh ", "", "", false, false, PassMessage::None, PinMessage::None},
        {"leading tab", "\tabcdefgh", "\tabcdefgh", "", "", false, false, PassMessage::None, PinMessage::None},
        {"inner space is fine", "abcd efgh", "abcd efgh", "", "", false, true, PassMessage::None, PinMessage::None},
        {"pin of 3 digits", "abcdefgh", "abcdefgh", "123", "123", false, false, PassMessage::None,
         PinMessage::Invalid},
        {"pin with a dot", "abcdefgh", "abcdefgh", "12.4", "12.4", false, false, PassMessage::None,
         PinMessage::Invalid},
        {"pin with a minus", "abcdefgh", "abcdefgh", "-1234", "-1234", false, false, PassMessage::None,
         PinMessage::Invalid},
        {"pin of 9 digits", "abcdefgh", "abcdefgh", "123456789", "123456789", false, false, PassMessage::None,
         PinMessage::Invalid},
        {"pin mismatch", "abcdefgh", "abcdefgh", "1234", "1235", false, false, PassMessage::None,
         PinMessage::Mismatch},
        {"pin confirmed", "abcdefgh", "abcdefgh", "0000", "0000", false, true, PassMessage::None, PinMessage::None},
        {"empty pin with a confirmation", "abcdefgh", "abcdefgh", "", "1234", false, true, PassMessage::None,
         PinMessage::None},
        {"encryption running", "abcdefgh", "abcdefgh", "", "", true, false, PassMessage::None, PinMessage::None},
    };
    // Only canEncryptAndContinue sees the busy flag. The two message functions receive the texts
    // alone, so the busy row still expects no message.
    for (const Case& c : cases) {
        EncryptStepFacts f;
        f.passphrase = c.pass;
        f.confirm = c.confirm;
        f.pin = c.pin;
        f.pinConfirm = c.pinConfirm;
        f.encryptionBusy = c.busy;
        EXPECT_EQ(canEncryptAndContinue(f), c.enabled) << c.what;
        EXPECT_EQ(passphraseMessage(c.pass, c.confirm), c.passMessage) << c.what;
        EXPECT_EQ(pinMessage(c.pin, c.pinConfirm), c.pinMessage) << c.what;
    }
    // An empty text has no edge blank. pinToKeep returns the PIN only when it equals its
    // confirmation and is non-empty; a mismatch or an empty PIN gives "".
    EXPECT_TRUE(hasEdgeBlank(" a"));
    EXPECT_FALSE(hasEdgeBlank(""));
    EXPECT_EQ(pinToKeep("1234", "1234"), "1234");
    EXPECT_EQ(pinToKeep("", "1234"), "");
    EXPECT_EQ(pinToKeep("1234", "1235"), "");
}

// Going by the case names, the facts are: already requested, connected, has an embedded node, node
// running, and connection attempt running. The first visit always marks the request, so any later
// visit plans nothing. The node is started only when it is embedded and stopped. A connection is
// tried unless one is already up or under way.
TEST(WizardStepRules, EncryptionStepStartsTheNodeOncePerProcess) {
    struct Case {
        const char* what;
        NodeStartFacts facts;
        bool mark, start, connect;
    };
    const Case cases[] = {
        {"first time, embedded node stopped", {false, false, true, false, false}, true, true, true},
        {"first time, node already running", {false, false, true, true, false}, true, false, true},
        {"first time, external node only", {false, false, false, false, false}, true, false, true},
        {"first time, a connection attempt runs", {false, false, true, true, true}, true, false, false},
        {"first time, already connected", {false, true, true, false, false}, true, false, false},
        {"second time", {true, false, true, false, false}, false, false, false},
    };
    for (const Case& c : cases) {
        const NodeStartPlan p = encryptionNodeStart(c.facts);
        EXPECT_EQ(p.markRequested, c.mark) << c.what;
        EXPECT_EQ(p.startNode, c.start) << c.what;
        EXPECT_EQ(p.tryConnect, c.connect) << c.what;
    }
}

}  // namespace
}  // namespace quorvex::wizard_rules
