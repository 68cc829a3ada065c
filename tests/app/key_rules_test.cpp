// The key actions' decisions: trimming, the import call per key kind, the
// error hint, the sweep's amount and texts, and the key backup's text and verdict.
#include "app/key_rules.h"

#include "services/wallet_security_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::key_rules {
namespace {

// Only space, tab, CR and LF are cut from either end: vertical tab and form feed stay, inner
// blanks stay, and all-blank or empty input gives an empty string.
TEST(KeyRules, TrimTakesOnlyOuterBlanks) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"  key\t\r\n", "key"}, {"\n\r\t key", "key"}, {"ke y", "ke y"}, {" ke y ", "ke y"},
        {" \t\r\n", ""},        {"", ""},              {"\vkey\f", "\vkey\f"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimKey(c.in), c.out) << '"' << c.in << '"';
    // An inner blank is part of the text, so the text is no key.
    EXPECT_TRUE(services::isRecognizedKey(trimKey(" secret-extended-key-main1qqqq\r\n")));
    EXPECT_FALSE(services::isRecognizedKey(trimKey(" secret-extended -key-main1qqqq\r\n")));
}

// The viewing flag wins over shielded, so a viewing key goes to z_importviewingkey even when not
// shielded; shielded calls carry "yes" and append the height only when it is above zero (0 and -1
// leave it out), while importprivkey gets an empty label and true and ignores the height.
TEST(KeyRules, ImportCallByKindAndHeight) {
    struct Case {
        bool viewing;
        bool shielded;
        int height;
        const char* method;
        const char* params;
    };
    const Case cases[] = {
        {true, false, 0, "z_importviewingkey", R"(["K","yes"])"},
        {true, true, 500, "z_importviewingkey", R"(["K","yes",500])"},
        {false, true, 0, "z_importkey", R"(["K","yes"])"},
        {false, true, -1, "z_importkey", R"(["K","yes"])"},
        {false, true, 500, "z_importkey", R"(["K","yes",500])"},
        {false, false, 0, "importprivkey", R"(["K","",true])"},
        {false, false, 500, "importprivkey", R"(["K","",true])"},
    };
    for (const Case& c : cases) {
        const ImportCall call = importCall("K", c.viewing, c.shielded, c.height);
        EXPECT_STREQ(call.method, c.method) << c.viewing << c.shielded << c.height;
        EXPECT_EQ(call.params.dump(), c.params) << c.viewing << c.shielded << c.height;
    }
}

// The hint is added only when the error contains "Invalid" with that exact case and does not name
// the coin; locked-wallet errors and empty text pass unchanged.
TEST(KeyRules, KeyHintOnlyForInvalidWithoutTheCoinName) {
    const std::string hint =
        " — check the key is for Quorvex (not another coin or network) and has no missing or altered characters.";
    struct Case {
        const char* error;
        bool hinted;
    };
    const Case cases[] = {
        {"RPC error: Invalid spending key", true},
        {"Invalid private key encoding", true},
        {"Invalid Quorvex key", false},
        {"invalid key", false},  // the word is matched with its case
        {"Error: wallet is locked", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withKeyHint(c.error), c.hinted ? c.error + hint : std::string(c.error)) << c.error;
    }
}

TEST(KeyRules, ImportedAddressFromObjectOrString) {
    // The address comes from an object's "address" string or from a bare string answer; a
    // non-string address or a null answer gives an empty string.
    EXPECT_EQ(importedAddress(json{{"type", "sapling"}, {"address", "zs1a"}}), "zs1a");
    EXPECT_EQ(importedAddress(json("R1")), "R1");
    EXPECT_EQ(importedAddress(json{{"address", 5}}), "");
    EXPECT_EQ(importedAddress(json()), "");
}

// A JSON number is taken as is; text must parse as a decimal in full, so "1.5x" fails, as do empty
// text, null and arrays.
TEST(KeyRules, BalanceIsANumberOrDecimalText) {
    struct Case {
        json answer;
        std::optional<double> balance;
    };
    const Case cases[] = {
        {json(1.5), 1.5},     {json("1.5"), 1.5},         {json("0.00010001"), 0.00010001},
        {json(2), 2.0},       {json("1.5x"), std::nullopt}, {json("abc"), std::nullopt},
        {json(""), std::nullopt}, {json(), std::nullopt},   {json::array(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readBalance(c.answer), c.balance) << c.answer.dump();
}

// The fee is 0.0001, i.e. 10000 tandrels: 1.5 is 150000000 tandrels, less 10000 gives 149990000
// and the text "1.49990000"; 0.000100004 rounds to 10000, which leaves nothing, so it is dust like
// the balances at or below the fee.
TEST(KeyRules, SweepAmountIsBalanceLessTheFee) {
    struct Case {
        double balance;
        bool dust;
        long long tandrels;
        const char* text;
    };
    const Case cases[] = {
        {0.0001, true, 0, ""},
        {0.00005, true, 0, ""},
        {0.000100004, true, 0, ""},  // rounds to the fee itself
        {0.00010001, false, 1, "0.00000001"},
        {1.5, false, 149990000, "1.49990000"},
        {12345.6789, false, 1234567880000, "12345.67880000"},
    };
    for (const Case& c : cases) {
        const SweepAmount amount = sweepAmount(c.balance);
        EXPECT_EQ(amount.dust, c.dust) << c.balance;
        EXPECT_EQ(amount.tandrels, c.tandrels) << c.balance;
        EXPECT_EQ(amount.text, c.text) << c.balance;
        // amount is tandrels / 1e8, so the dust cases carry 0.
        EXPECT_DOUBLE_EQ(amount.amount, static_cast<double>(c.tandrels) / 1e8) << c.balance;
    }
}

// Exactly one address present after the import and absent before it is the new one; none (even
// when the list shrank) means the key was already held, and two or more cannot be told apart.
TEST(KeyRules, NewAddressAfterImport) {
    struct Case {
        std::vector<std::string> before, after;
        const char* address;
        const char* error;
    };
    const Case cases[] = {
        {{"zs1a"}, {"zs1a", "zs1b"}, "zs1b", ""},
        {{}, {"zs1b"}, "zs1b", ""},
        {{"zs1a"}, {"zs1a"}, "", kAlready},
        {{"zs1a"}, {}, "", kAlready},
        {{"zs1a"}, {"zs1a", "zs1b", "zs1c"}, "", kSweepAmbiguous},
    };
    for (const Case& c : cases) {
        const NewAddress found = findNewAddress(c.before, c.after);
        EXPECT_EQ(found.address, c.address);
        EXPECT_EQ(found.error, c.error);
    }
}

// Marker constants map to user texts; any other error passes through unchanged.
TEST(KeyRules, MarkerTexts) {
    struct Case {
        const char* error;
        const char* text;
    };
    const Case cases[] = {
        {kNoFunds, "This key holds no funds to sweep."},
        {kUnconfirmed, "This key's funds are still unconfirmed — try again shortly."},
        {kAlready, "This key is already in your wallet — use Send to move its funds."},
        {kDust, "This key's balance is too small to cover the network fee."},
        {"RPC error: Invalid spending key", "RPC error: Invalid spending key"},
        {"__OTHER__", "__OTHER__"},
    };
    for (const Case& c : cases) EXPECT_EQ(sweepFailureText(c.error), c.text);
}

TEST(KeyRules, ExportMethodAndNoSeed) {
    // A zs1 address goes to z_exportkey; others, the empty one included, go to dumpprivkey. The
    // no-seed check goes by the node's message text.
    EXPECT_STREQ(exportMethod("zs1qqqq"), "z_exportkey");
    EXPECT_STREQ(exportMethod("R9abc"), "dumpprivkey");
    EXPECT_STREQ(exportMethod(""), "dumpprivkey");
    EXPECT_TRUE(isNoSeedError("RPC error: Error: this wallet is not derived from a mnemonic seed phrase"));
    EXPECT_FALSE(isNoSeedError("RPC error: Error: Please enter the wallet passphrase"));
}

TEST(KeyRules, BackupCoversTransparentThenShielded) {
    WalletState state;
    state.zAddresses = {AddressInfo("zs1a"), AddressInfo("zs1b")};
    state.tAddresses = {AddressInfo("R2"), AddressInfo("R1")};
    // Transparent addresses come first in their list order, not sorted (R2 before R1), then the
    // shielded ones.
    EXPECT_EQ(backupAddresses(state), (std::vector<std::string>{"R2", "R1", "zs1a", "zs1b"}));
}

// What the export of all keys does with the answers of a fake exporter.
TEST(KeyRules, BackupTextFromAFakeExporter) {
    struct Answer {
        const char* address;
        const char* key;
    };
    const Answer answers[] = {{"R1", "L1key"}, {"R2", ""}, {"zs1a", "secret-extended-key-main1x"}};
    // add() returns true only on the call that reaches the count given to the constructor, here
    // the third; an address with an empty key still counts toward that but is left out of the text
    // and of exported().
    KeyBackupText text(3);
    std::vector<bool> last;
    for (const Answer& a : answers) last.push_back(text.add(a.address, a.key));
    EXPECT_EQ(last, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(text.text(),
              "# Quorvex Wallet Private Keys Export\n"
              "# WARNING: Keep this file secure! Anyone with these keys can spend your coins!\n"
              "\n"
              "# R1\nL1key\n\n"
              "# zs1a\nsecret-extended-key-main1x\n\n");
    EXPECT_EQ(text.exported(), 2);
    EXPECT_EQ(text.total(), 3);
    text.wipe();
    EXPECT_TRUE(text.text().empty());

    // Many keys: the text grows without losing a byte.
    KeyBackupText many(200);
    std::string expected = kBackupHeader;
    for (int i = 0; i < 200; ++i) {
        const std::string address = "R" + std::to_string(i);
        const std::string key(52, static_cast<char>('a' + i % 26));
        many.add(address, key);
        expected += "# " + address + "\n" + key + "\n\n";
    }
    EXPECT_EQ(many.text(), expected);
}

// ok needs every key exported and the file written; a written file short of keys still reports
// failure with the INCOMPLETE note, and zero exports are NothingExported unless there were no
// addresses at all.
TEST(KeyRules, BackupVerdicts) {
    const std::string path = "/home/u/quorvex-backup.txt";
    struct Case {
        int exported, total;
        bool written;
        BackupStep step;
        bool ok;
        std::string message;
    };
    const std::string incomplete =
        " NOTE: some addresses had no spending key or the wallet is locked — this backup is INCOMPLETE.";
    const Case cases[] = {
        {3, 3, true, BackupStep::Write, true, "Wallet backup saved to " + path + " — 3 of 3 keys."},
        {2, 3, true, BackupStep::Write, false, "Wallet backup saved to " + path + " — 2 of 3 keys." + incomplete},
        {3, 3, false, BackupStep::Write, false, "Could not write file: " + path},
        {0, 4, false, BackupStep::NothingExported, false,
         "Backup failed: 0 of 4 keys could be exported. Unlock the wallet (if encrypted) and try again."},
        {0, 0, false, BackupStep::NoAddresses, false, "No addresses to back up."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backupStep(c.exported, c.total), c.step) << c.exported << '/' << c.total;
        const BackupVerdict verdict = backupVerdict(c.exported, c.total, path, c.written);
        EXPECT_EQ(verdict.ok, c.ok) << c.message;
        EXPECT_EQ(verdict.message, c.message);
    }
}

// A relative path is joined to the home directory with any leading ./ dropped; an absolute path
// and an empty one are returned as given.
TEST(KeyRules, RelativeBackupPathLandsInHome) {
    struct Case {
        const char* path;
        const char* resolved;
    };
    const Case cases[] = {
        {"quorvex-backup.txt", "/home/u/quorvex-backup.txt"},
        {"./keys/b.txt", "/home/u/keys/b.txt"},
        {"/mnt/usb/b.txt", "/mnt/usb/b.txt"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveBackupPath(c.path, "/home/u"), c.resolved) << c.path;
}

}  // namespace
}  // namespace quorvex::key_rules
