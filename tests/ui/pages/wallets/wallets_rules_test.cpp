// The wallets dialog's decisions by tables: link names, new-wallet names,
// badges, the details line, the cuts and the row order.
#include "ui/pages/wallets/wallets_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::ui::wallets {
namespace {

// foldedHash's values are pinned so link names stay the same between runs; externalLinkName writes
// the hash as "wallet-ip-", eight lowercase hex digits and ".dat", as the "abc" pair shows.
TEST(WalletsRules, LinkNameFoldsTheCanonicalPath) {
    EXPECT_EQ(foldedHash(""), 0x67f80c33u);
    EXPECT_EQ(foldedHash("abc"), 0xecd09facu);
    EXPECT_EQ(externalLinkName("abc"), "wallet-ip-ecd09fac.dat");
    EXPECT_EQ(externalLinkName(""), "wallet-ip-67f80c33.dat");
    // isExternalLinkName accepts that generated form and rejects other names that start with
    // "wallet-".
    EXPECT_TRUE(isExternalLinkName("wallet-ip-ecd09fac.dat"));
    EXPECT_FALSE(isExternalLinkName("wallet-savings.dat"));
}

TEST(WalletsRules, ListedNames) {
    struct Case {
        const char* name;
        bool data, extra;
    };
    // data is what keepDataFolderName keeps, extra what keepExtraFolderName keeps. The data folder
    // takes only wallet.dat and other wallet- names, while extra folders also take other .dat
    // names and link names. Both reject node files, a bare ".dat" and the upper-case extension.
    const std::vector<Case> cases = {
        {"wallet.dat", true, true},
        {"wallet-savings.dat", true, true},
        {"wallet-ip-1a2b3c4d.dat", false, true},
        {"peers.dat", false, false},
        {"wallet.1700000000.bak", false, false},
        {"backup.dat", false, true},
        {"my-wallet.dat", false, true},
        {"mempool.dat", false, false},
        {"blk00000.dat", false, false},
        {"rev00000.dat", false, false},
        {".dat", false, false},
        {"wallet.DAT", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keepDataFolderName(c.name), c.data) << c.name;
        EXPECT_EQ(keepExtraFolderName(c.name), c.extra) << c.name;
    }
    // isSkippedFolder is what makes the extra-folder walk pass over the chainstate folder.
    EXPECT_TRUE(isSkippedFolder("chainstate"));
    EXPECT_FALSE(isSkippedFolder("wallets"));
}

TEST(WalletsRules, NewWalletNames) {
    struct Case {
        const char* input;
        bool exists;
        std::string name;
        CreateVerdict verdict;
    };
    // newWalletFileName drops whitespace and other unusable characters and cuts folder parts
    // before / or \. It keeps a .dat ending once and prefixes "wallet-" unless the name already
    // starts with "wallet". A name left with nothing usable comes back empty.
    const std::vector<Case> cases = {
        {"  My Savings.dat ", false, "wallet-MySavings.dat", CreateVerdict::Create},
        {"wallet_cold", false, "wallet_cold.dat", CreateVerdict::Create},
        {"../x/cold", false, "wallet-cold.dat", CreateVerdict::Create},
        {"C:\\w\\a.dat", false, "wallet-a.dat", CreateVerdict::Create},
        {"!!! ...", false, "", CreateVerdict::Invalid},
        {"", false, "", CreateVerdict::Invalid},
        {"wallet-ip-x", false, "wallet-ip-x.dat", CreateVerdict::Invalid},
        {"ip-1", false, "wallet-ip-1.dat", CreateVerdict::Invalid},
        {"wallet", true, "wallet.dat", CreateVerdict::Exists},
    };
    for (const Case& c : cases) {
        const std::string name = newWalletFileName(c.input);
        EXPECT_EQ(name, c.name) << c.input;
        // The verdict judges the finished name, so "ip-1" is refused once prefixing turns it into
        // the reserved link form "wallet-ip-1.dat".
        EXPECT_EQ(createVerdict(name, c.exists), c.verdict) << c.input;
    }
}

TEST(WalletsRules, Badges) {
    using B = Badge;
    using S = WalletSeedStatus;
    // Builds a wallet result from a seed kind and the encrypted, hd and complete flags.
    const auto r = [](int seedKind, bool e, bool h, bool c) {
        ProbeResult p;
        p.isWallet = true;
        p.seedKind = seedKind;
        p.encrypted = e;
        p.hd = h;
        p.complete = c;
        return p;
    };
    struct Case {
        const char* what;
        bool hasResult;
        ProbeResult result;
        bool active;
        S status;
        std::vector<B> badges;
    };
    // Without a result only the active row gets a badge, taken from its status. Seed kind 1 adds
    // SeedPhrase, seed kind 2 gives Encrypted and Legacy, and kind 5 only Encrypted when
    // encrypted. Kind 0 follows the status on the active row and otherwise the flags. Badge order
    // matters, since whole vectors are compared.
    const std::vector<Case> cases = {
        {"no result, other row", false, {}, false, S::Seed, {}},
        {"no result, active, seed", false, {}, true, S::Seed, {B::SeedPhrase}},
        {"not a wallet, active, legacy", true, ProbeResult{}, true, S::Legacy, {B::Legacy}},
        {"no result, active, unknown", false, {}, true, S::Unsupported, {}},
        {"seed kind 1, encrypted", true, r(1, true, true, true), false, S::NotProbed, {B::SeedPhrase, B::Encrypted}},
        {"kind 0, active with seed status", true, r(0, false, false, false), true, S::Seed, {B::SeedPhrase}},
        {"seed kind 2, encrypted", true, r(2, true, true, true), false, S::NotProbed, {B::Encrypted, B::Legacy}},
        {"kind 0, active with legacy status", true, r(0, false, true, true), true, S::Legacy, {B::Legacy}},
        {"other kind, encrypted", true, r(5, true, false, true), false, S::NotProbed, {B::Encrypted}},
        {"other kind, plain", true, r(5, false, false, true), false, S::NotProbed, {}},
        {"encrypted, complete, no hd", true, r(0, true, false, true), false, S::NotProbed, {B::Encrypted, B::Legacy}},
        {"encrypted, hd", true, r(0, true, true, true), false, S::NotProbed, {B::Encrypted}},
        {"encrypted, incomplete", true, r(0, true, false, false), false, S::NotProbed, {B::Encrypted}},
        {"plain hd", true, r(0, false, true, false), false, S::NotProbed, {B::HdWallet}},
        {"plain, complete", true, r(0, false, false, true), false, S::NotProbed, {B::Legacy}},
        {"plain, incomplete", true, r(0, false, false, false), false, S::NotProbed, {B::Unknown}},
    };
    for (const Case& c : cases) EXPECT_EQ(badgesFor(c.hasResult, c.result, c.active, c.status), c.badges) << c.what;
}

// shortFolder keeps the last two folder names and prefixes the three-byte marker when more were
// dropped. A trailing separator is ignored and backslashes become slashes, while a lone root gives
// no marker, as "/home/wallets" shows.
TEST(WalletsRules, ShortFolder) {
    EXPECT_EQ(shortFolder("/home/ann/wallets/"), "\xE2\x80\xA6/ann/wallets");
    EXPECT_EQ(shortFolder("/home/wallets"), "home/wallets");
    EXPECT_EQ(shortFolder("/wallets"), "wallets");
    EXPECT_EQ(shortFolder("wallets"), "wallets");
    EXPECT_EQ(shortFolder("D:\\coins\\old"), "\xE2\x80\xA6/coins/old");
}

TEST(WalletsRules, DetailsLine) {
    // Parts are joined by dot in this order: folder (outside rows only), size, count,
    // transactions, created, balance, last opened.
    const std::string dot = "  \xC2\xB7  ";
    DetailsFacts data;
    data.sizeText = "1.2 MB";
    data.hasIndexEntry = true;
    data.indexAddressCount = 12;
    data.indexBalance = 1.5;
    data.indexLastOpened = 100;
    data.lastOpenedText = "3 days ago";
    data.hasResult = true;
    data.result.detailed = true;
    data.result.keyCount = 40;
    data.result.txCount = 7;
    data.result.createdTime = 1700000000;
    data.createdText = "Nov 2023";
    // The index entry's address count of 12 wins over the result's 40 keys.
    EXPECT_EQ(detailsLine(data), "1.2 MB" + dot + "12 Addresses" + dot + "7 txs" + dot + "created Nov 2023" + dot +
                                     "1.5000 QRVX" + dot + "3 days ago");
    // The open wallet while the node's figures are refused: a dash, not the
    // figure stored from before, with or without one.
    DetailsFacts refused = data;
    refused.balanceRefused = true;
    // balanceRefused swaps the number for a dash while every other part stays.
    EXPECT_EQ(detailsLine(refused), "1.2 MB" + dot + "12 Addresses" + dot + "7 txs" + dot + "created Nov 2023" + dot +
                                        "\xE2\x80\x94 QRVX" + dot + "3 days ago");
    refused.indexBalance = -1.0;
    // A negative stored balance still shows only the dash.
    EXPECT_NE(detailsLine(refused).find(dot + "\xE2\x80\x94 QRVX" + dot), std::string::npos);

    DetailsFacts outside;
    outside.outside = true;
    outside.folder = "/media/usb/old";
    outside.sizeText = "64 KB";
    outside.hasResult = true;
    outside.result.detailed = true;
    outside.result.keyCount = 3;
    // With no index entry the outside row counts keys instead of addresses, shows 0 txs for an
    // unset count, and ends in "Never opened".
    EXPECT_EQ(detailsLine(outside),
              "\xE2\x80\xA6/usb/old" + dot + "64 KB" + dot + "3 keys" + dot + "0 txs" + dot + "Never opened");

    DetailsFacts bare;
    bare.sizeText = "2 KB";
    // Without a result no count, transaction, created or balance part appears.
    EXPECT_EQ(detailsLine(bare), "2 KB" + dot + "Never opened");
}

TEST(WalletsRules, CutsKeepWholeCharacters) {
    // One unit per byte: easy widths.
    const auto width = [](std::string_view s) { return static_cast<float>(s.size()); };
    EXPECT_EQ(cutToWidth("short", 10, width), "short");
    // The marker takes three units, so width 6 leaves room for three letters.
    EXPECT_EQ(cutToWidth("abcdefgh", 6, width), "abc\xE2\x80\xA6");
    // "é" is two bytes: never split.
    EXPECT_EQ(cutToWidth("ab\xC3\xA9\xC3\xA9", 5, width), "ab\xE2\x80\xA6");
    // Even at width 0 the first whole character is kept before the marker.
    EXPECT_EQ(cutToWidth("\xC3\xA9xyz", 0, width), "\xC3\xA9\xE2\x80\xA6") << "one character stays";
    // cutFrontToWidth drops from the start instead: the marker plus "c/d" fills the 6 units
    // exactly.
    EXPECT_EQ(cutFrontToWidth("/a/b/c/d", 6, width), "\xE2\x80\xA6" "c/d");
}

}  // namespace
}  // namespace quorvex::ui::wallets
