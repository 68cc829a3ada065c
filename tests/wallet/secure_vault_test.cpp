// The PIN vault: file names, the PIN rule, the file it writes and reads, and
// what it refuses. Each store and retrieve costs a 256 MiB derivation, so the
// cases share their stores and the program runs under a CTest lock.
#include "wallet/secure_vault.h"

#include "log_capture.h"
#include "test_support.h"
#include "util/platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassphrase = "correct horse battery staple";
constexpr const char* kPin = "4821";
constexpr const char* kOtherPin = "90017365";

// Each byte becomes two lowercase hex digits; b holds the two digits plus the null snprintf
// writes, so a 32-byte key gives 64 characters.
std::string hex(const unsigned char* bytes, std::size_t n) {
    std::string out;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof(b), "%02x", bytes[i]);
        out += b;
    }
    return out;
}

// Members are built in declaration order and destroyed in reverse, so the log capture starts only
// after the temporary home is in place and stops first. TearDown runs before any member is
// destroyed, so the log can still be read there.
class VaultTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Whatever happened, no line may carry a secret.
        for (const char* secret : {kPassphrase, kPin, kOtherPin}) {
            // This runs after every fixture test, passing or failing, so any test that logs the
            // passphrase or either PIN fails here.
            EXPECT_FALSE(log.containsText(secret)) << secret;
        }
    }

    fs::path configDir() const { return util::Platform::getConfigDir(); }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::LogCapture log;
};

// ---- Naming ----

TEST(VaultNaming, IdsAndFileNames) {
    // These two 60-byte names agree in their first 48 bytes, so their ids share the kept prefix
    // and differ only in the hash suffix.
    const std::string a60 = std::string(48, 'a') + std::string(12, 'x');
    const std::string b60 = std::string(48, 'a') + std::string(12, 'y');
    struct Case {
        std::string wallet;
        std::string id;
        std::string file;
    } cases[] = {
        {"wallet.dat", "", "vault.dat"},
        {"", "", "vault.dat"},
        {"Wallet.dat", "Wallet_dat-da451931", "vault-Wallet_dat-da451931.dat"},
        {"wallet2.dat", "wallet2_dat-f378b083", "vault-wallet2_dat-f378b083.dat"},
        {"my wallet.dat", "my_wallet_dat-44517369", "vault-my_wallet_dat-44517369.dat"},
        // Bytes above 0x7f count as neither letter nor digit.
        {"caf\xc3\xa9-1.dat", "caf__-1_dat-6f8a37b2", "vault-caf__-1_dat-6f8a37b2.dat"},
        // Only the first 48 bytes are kept; the hash covers all 60.
        {a60, std::string(48, 'a') + "-fc02aa43", "vault-" + std::string(48, 'a') + "-fc02aa43.dat"},
        {b60, std::string(48, 'a') + "-744990cf", "vault-" + std::string(48, 'a') + "-744990cf.dat"},
    };
    // An id is the name with spaces, dots and high bytes turned to underscores, then a dash and
    // eight hex digits. Only exactly "wallet.dat" and the empty name give no id and the plain
    // vault.dat; "Wallet.dat" shows that the match is case-sensitive.
    for (const Case& c : cases) {
        const std::string id = SecureVault::vaultIdFor(c.wallet);
        EXPECT_EQ(id, c.id) << c.wallet;
        EXPECT_EQ(SecureVault::vaultFileNameFor(id), c.file) << c.wallet;
    }
}

TEST(VaultNaming, PathFollowsTheWalletFile) {
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    // vaultPath follows the current wallet file, so setWalletFile moves it, and going back to the
    // empty name returns to vault.dat.
    SecureVault vault("wallet.dat");
    EXPECT_EQ(vault.vaultPath(), util::Platform::getConfigDir() + "vault.dat");
    vault.setWalletFile("wallet2.dat");
    EXPECT_EQ(vault.vaultId(), "wallet2_dat-f378b083");
    EXPECT_EQ(vault.vaultPath(), util::Platform::getConfigDir() + "vault-wallet2_dat-f378b083.dat");
    vault.setWalletFile("");
    EXPECT_EQ(vault.vaultPath(), util::Platform::getConfigDir() + "vault.dat");
}

TEST(VaultPin, Rule) {
    struct Case {
        const char* pin;
        bool valid;
    } cases[] = {
        {"0000", true}, {"12345678", true}, {"4821", true}, {"123", false}, {"123456789", false},
        {"12a4", false}, {" 1234", false}, {"", false},     {"1234 ", false}, {"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", false},
    };
    // A valid PIN is four to eight ASCII digits and nothing else; a leading or trailing space, a
    // letter, three digits or nine digits all fail.
    for (const Case& c : cases) EXPECT_EQ(SecureVault::isValidPin(c.pin), c.valid) << '"' << c.pin << '"';
}

// ---- Derivation ----

TEST_F(VaultTest, KeyDerivationIsArgon2id13WithThreePassesAnd256MiB) {
    // The literal is 17 bytes with its terminating null, and only the first 16 are passed as the
    // salt.
    const unsigned char salt[] = "0123456789abcdef";
    unsigned char key[32] = {};
    ASSERT_TRUE(SecureVault::deriveKey("1234", salt, 16, key, sizeof(key)));
    // The reference argon2 tool: -id -t 3 -k 262144 -p 1 -l 32.
    EXPECT_EQ(hex(key, sizeof(key)), "caa4d7bc3cc5456f95de228b9e2c4916f903db479d8b7998cc852f8e80d99e9d");
    // The same call with a 15-byte salt must fail.
    EXPECT_FALSE(SecureVault::deriveKey("1234", salt, 15, key, sizeof(key)));
}

// ---- Store and retrieve ----

TEST_F(VaultTest, StoreWritesAPrivateFileThatRetrieveReads) {
    SecureVault vault("wallet2.dat");
    const fs::path file = configDir() / "vault-wallet2_dat-f378b083.dat";
    EXPECT_FALSE(vault.exists());

    ASSERT_TRUE(vault.store(kPin, kPassphrase));
    const std::size_t n = std::string(kPassphrase).size();
    ASSERT_TRUE(vault.exists());
    ASSERT_EQ(vault.vaultPath(), file.string());
    // The file holds the passphrase plus 57 fixed bytes: 1 version byte, 16 salt bytes, 24 nonce
    // bytes and 16 more. For the 28-character passphrase that comes to 85 bytes.
    EXPECT_EQ(fs::file_size(file), n + 57);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file; every group and other permission bit must be
    // clear.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string first = test::readFile(file);
    EXPECT_EQ(first[0], '\x01');
    EXPECT_EQ(first.find(kPassphrase), std::string::npos);
    // The log says it worked and nothing of the passphrase's length.
    EXPECT_TRUE(log.has("[SecureVault] Vault saved"));
    for (const std::string& line : log.lines()) {
        if (line.rfind("[SecureVault]", 0) != 0) continue;
        // No vault log line may contain the passphrase length (28), that length plus 16 (44), or
        // the word bytes; lines without the prefix are skipped.
        EXPECT_EQ(line.find(std::to_string(n)), std::string::npos) << line;
        EXPECT_EQ(line.find(std::to_string(n + 16)), std::string::npos) << line;
        EXPECT_EQ(line.find("bytes"), std::string::npos) << line;
    }

    std::string out = "previous contents";
    // A successful retrieve replaces all of out's previous text rather than appending to it.
    ASSERT_TRUE(vault.retrieve(kPin, out));
    EXPECT_EQ(out, kPassphrase);

    // A second store of the same passphrase: new salt and nonce, same size.
    ASSERT_TRUE(vault.store(kPin, kPassphrase));
    const std::string second = test::readFile(file);
    EXPECT_EQ(second.size(), n + 57);
    EXPECT_NE(second, first);
    // Bytes 1 to 16 and bytes 17 to 40 must both change, so each store draws a fresh salt and
    // nonce even for the same PIN and passphrase.
    EXPECT_NE(second.substr(1, 16), first.substr(1, 16));
    EXPECT_NE(second.substr(17, 24), first.substr(17, 24));
}

TEST_F(VaultTest, StoreRefusesABadPinOrAnEmptyPassphrase) {
    SecureVault vault("wallet.dat");
    for (const char* pin : {"123", "123456789", "12a4", " 1234", ""}) {
        // The log is cleared for each bad PIN, so an earlier case's line cannot satisfy this one.
        log.clear();
        EXPECT_FALSE(vault.store(pin, kPassphrase)) << pin;
        EXPECT_TRUE(log.has("[SecureVault] Invalid PIN format")) << pin;
    }
    log.clear();
    EXPECT_FALSE(vault.store(kPin, ""));
    EXPECT_TRUE(log.has("[SecureVault] Empty passphrase"));
    EXPECT_FALSE(vault.exists());
}

TEST_F(VaultTest, WrongPinsLeaveEverythingAsItWas) {
    SecureVault vault("wallet.dat");
    ASSERT_TRUE(vault.store(kPin, kPassphrase));
    const std::string before = test::readFile(vault.vaultPath());
    log.clear();

    std::string out = "untouched";
    // A wrong but well-formed PIN fails silently: out keeps its text and no line at all is logged.
    EXPECT_FALSE(vault.retrieve("4822", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // An ill-formed PIN is refused before any work.
    EXPECT_FALSE(vault.retrieve("48a1", out));
    EXPECT_EQ(out, "untouched");

    // With the wrong old PIN the change fails and leaves the file byte for byte as it was.
    EXPECT_FALSE(vault.changePin("4822", kOtherPin));
    EXPECT_EQ(test::readFile(vault.vaultPath()), before);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(VaultTest, ChangePinReencryptsUnderTheNewPin) {
    SecureVault vault("my wallet.dat");
    ASSERT_TRUE(vault.store(kPin, kPassphrase));
    const std::string before = test::readFile(vault.vaultPath());

    ASSERT_TRUE(vault.changePin(kPin, kOtherPin));
    EXPECT_NE(test::readFile(vault.vaultPath()), before);
    std::string out;
    ASSERT_TRUE(vault.retrieve(kOtherPin, out));
    EXPECT_EQ(out, kPassphrase);
}

// A PIN change (and any store over a vault) zeroes the replaced vault's
// blocks where they lie, as a removal does; a second hard link shows them.
TEST_F(VaultTest, ChangingThePinZeroesTheOldVaultWhereItLay) {
    SecureVault vault("wallet.dat");
    ASSERT_TRUE(vault.store(kPin, kPassphrase));
    const std::string before = test::readFile(vault.vaultPath());
    const fs::path oldBlocks = home.path() / "old-vault-link";
    // The hard link shares the vault's inode, so after the change it shows what was done to the
    // old file's own blocks.
    ASSERT_EQ(::link(vault.vaultPath().c_str(), oldBlocks.c_str()), 0);

    ASSERT_TRUE(vault.changePin(kPin, kOtherPin));
    // The old inode reads as zeros of its full length while retrieve still succeeds, so the new
    // vault sits in a different inode that took over the path.
    EXPECT_EQ(test::readFile(oldBlocks), std::string(before.size(), '\0'));
    std::string out;
    ASSERT_TRUE(vault.retrieve(kOtherPin, out));
    EXPECT_EQ(out, kPassphrase);

    // A change with a wrong PIN writes nothing, so nothing is zeroed.
    const std::string now = test::readFile(vault.vaultPath());
    ASSERT_EQ(::unlink(oldBlocks.c_str()), 0);
    ASSERT_EQ(::link(vault.vaultPath().c_str(), oldBlocks.c_str()), 0);
    // The current PIN is now kOtherPin, so kPin is wrong as the old PIN, and both names must keep
    // identical, unzeroed bytes.
    EXPECT_FALSE(vault.changePin(kPin, kPin));
    EXPECT_EQ(test::readFile(oldBlocks), now);
    EXPECT_EQ(test::readFile(vault.vaultPath()), now);
}

TEST_F(VaultTest, DamagedOrMissingFilesAreRefused) {
    SecureVault vault("wallet.dat");
    std::string out = "untouched";
    EXPECT_FALSE(vault.retrieve(kPin, out));  // no file: quietly false
    EXPECT_TRUE(log.lines().empty());

    struct Case {
        std::string content;
        const char* line;
    } cases[] = {
        {std::string(57, '\x01'), "[SecureVault] Vault file too small"},
        {std::string(1, '\x01'), "[SecureVault] Vault file too small"},
        {std::string(1, '\x02') + std::string(69, '\0'), "[SecureVault] Unknown vault version: 2"},
        {std::string(1, '\xff') + std::string(69, '\0'), "[SecureVault] Unknown vault version: 255"},
        {std::string(1, '\x01') + std::string(SecureVault::kMaxFileBytes, '\0'), "[SecureVault] Vault file too large"},
    };
    // A 57-byte file cannot hold even one passphrase byte and is too small. The 70-byte files draw
    // the version message rather than a size one. A version-1 file of kMaxFileBytes plus one byte
    // is too large. Each case must log exactly one line and leave out untouched.
    for (const Case& c : cases) {
        log.clear();
        test::writeFile(vault.vaultPath(), c.content);
        EXPECT_FALSE(vault.retrieve(kPin, out)) << c.line;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(out, "untouched");
    }
}

// ---- Removal ----

TEST_F(VaultTest, RemoveZeroesTheBytesWhereTheyLieThenDeletes) {
    SecureVault vault("wallet2.dat");
    EXPECT_TRUE(vault.remove()) << "no file is success";

    // A stand-in vault (removal does not read it); a second hard link shows
    // what happened to the file's own blocks.
    const std::string image(1 + 16 + 24 + 16 + 20, '\xab');
    test::writeFile(vault.vaultPath(), image);
    const fs::path link = home.path() / "kept-link";
    ASSERT_EQ(::link(vault.vaultPath().c_str(), link.c_str()), 0);

    EXPECT_TRUE(vault.remove());
    EXPECT_FALSE(vault.exists());
    // The link outlives the vault name and reads back all zeros of the same length, so removal
    // overwrote the file in place before unlinking it.
    EXPECT_EQ(test::readFile(link), std::string(image.size(), '\0'));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(VaultTest, RemoveDeletesALinkWithoutTouchingItsTarget) {
    SecureVault vault("wallet.dat");
    const fs::path target = home.path() / "elsewhere.bin";
    test::writeFile(target, "not ours");
    fs::create_directories(configDir());
    // The vault path becomes a symbolic link to a file outside the config directory, and exists()
    // counts the link.
    fs::create_symlink(target, vault.vaultPath());
    ASSERT_TRUE(vault.exists());

    EXPECT_TRUE(vault.remove());
    EXPECT_FALSE(vault.exists());
    // Removal unlinks the link itself and neither zeroes nor deletes the file it points to.
    EXPECT_EQ(test::readFile(target), "not ours");
}

}  // namespace
}  // namespace quorvex
