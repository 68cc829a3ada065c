// The wallet security controller with fake gateways: the pending encryption
// and its retry pacing, the encryption step, the PIN entry rules, and the
// key-kind tests over keys the simulated node makes and keys built here.
#include "services/wallet_security_controller.h"

#include "log_capture.h"
#include "sim_node_harness.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

// Distinctive texts that the encryption test later searches for in the captured log. The
// passphrase is long enough to be stored outside the string object itself.
constexpr const char* kPassphrase = "long enough to live on the heap, not in the string";
constexpr const char* kPin = "7391";

// ---- Fakes ----

struct FakeRpc : WalletSecurityController::RpcGateway {
    // Sets the result of encryptWallet. The failure text is copied into error only when succeed is
    // false, so on success error keeps whatever the controller passed in.
    bool succeed = true;
    std::string failure;
    // Counts calls and records the passphrase as it was seen during the call. The request's own
    // strings are checked empty afterwards, so these show the gateway got the secret before it was
    // cleared.
    int encryptCalls = 0;
    std::string seenPassphrase;

    bool encryptWallet(const std::string& passphrase, std::string& error) override {
        ++encryptCalls;
        seenPassphrase = passphrase;
        if (!succeed) error = failure;
        return succeed;
    }
    // Returns false and leaves error untouched. These tests drive only encryption through this
    // gateway.
    bool unlockWallet(const std::string&, int, std::string&) override { return false; }
    bool exportWallet(const std::string&, int, std::string&) override { return false; }
    bool importWallet(const std::string&, int, std::string&) override { return false; }
};

// Records the PIN and passphrase handed over and counts calls, so a test can tell whether the
// controller skipped the vault.
struct FakeVault : WalletSecurityController::VaultGateway {
    bool succeed = true;
    int calls = 0;
    std::string seenPin, seenPassphrase;

    bool storePassphrase(const std::string& pin, const std::string& passphrase) override {
        ++calls;
        seenPin = pin;
        seenPassphrase = passphrase;
        return succeed;
    }
};

// ---- Pending encryption ----

TEST(PendingEncryption, AttemptsAreDueAtOnceThenEveryThreeSeconds) {
    WalletSecurityController controller;
    // With nothing pending, no attempt is due at any time.
    EXPECT_FALSE(controller.shouldAttemptPendingEncryption(0.0, 3.0)) << "nothing pending";

    controller.setPendingEncryption(kPassphrase, kPin);
    ASSERT_TRUE(controller.hasPendingEncryption());
    // A fresh request starts with lastAttempt at -10.0. At time 0.0 with a 3.0 interval that is
    // 10.0 apart, so the first check is due at once.
    EXPECT_DOUBLE_EQ(controller.pendingEncryption().lastAttempt, -10.0);
    struct Step {
        double now;
        bool due;
    } steps[] = {{0.0, true}, {2.9, false}, {3.0, true}, {5.99, false}, {6.0, true}, {100.0, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(controller.shouldAttemptPendingEncryption(s.now, 3.0), s.due) << s.now;
    }

    // A new request starts over: due at once even right after an attempt.
    controller.setPendingEncryption("another passphrase", "");
    // Only 0.5 has passed since the attempt at 100.0. It is due anyway because setting a new
    // request puts lastAttempt back to its starting value.
    EXPECT_TRUE(controller.shouldAttemptPendingEncryption(100.5, 3.0));

    // Clearing returns the record to the same defaults a fresh controller has: empty texts and
    // lastAttempt -10.0.
    controller.clearPendingEncryption();
    EXPECT_FALSE(controller.hasPendingEncryption());
    EXPECT_TRUE(controller.pendingEncryption().passphrase.empty());
    EXPECT_TRUE(controller.pendingEncryption().pin.empty());
    EXPECT_DOUBLE_EQ(controller.pendingEncryption().lastAttempt, -10.0);
    // Nothing is pending, so no time makes an attempt due.
    EXPECT_FALSE(controller.shouldAttemptPendingEncryption(200.0, 3.0));
}

TEST(PendingEncryption, CopyLeavesThePendingRecordInPlace) {
    WalletSecurityController controller;
    controller.setPendingEncryption(kPassphrase, kPin);
    // copyPendingEncryption returns a separate request. The pending record must stay, so a later
    // retry can still use it.
    EncryptRequest request = controller.copyPendingEncryption();
    EXPECT_EQ(request.passphrase, kPassphrase);
    EXPECT_EQ(request.pin, kPin);
    EXPECT_TRUE(controller.hasPendingEncryption());
    EXPECT_EQ(controller.pendingEncryption().passphrase, kPassphrase);
}

// ---- Encryption step ----

TEST(EncryptWallet, OutcomesAndTheRequestIsAlwaysConsumed) {
    // Captures log output for the whole test, so that every case below can be checked for leaked
    // secrets.
    test::LogCapture log;
    // One row per outcome. The first six fields set up the fakes and the request. The rest are
    // what the result and the vault counter must show.
    struct Case {
        const char* name;
        const char* pin;
        bool rpcOk;
        const char* rpcError;
        bool withVault;
        bool vaultOk;
        // expected
        bool ok, pinRequested, pinStored;
        const char* error;
        int vaultCalls;
    } cases[] = {
        {"no PIN never touches the vault", "", true, "", true, true, true, false, false, "", 0},
        {"PIN stored", kPin, true, "", true, true, true, true, true, "", 1},
        {"PIN without a vault", kPin, true, "", false, true, true, true, false, "", 0},
        {"vault write fails, encryption stands", kPin, true, "", true, false, true, true, false, "", 1},
        {"node refuses", kPin, false, "RPC error: wallet encryption is disabled", true, true, false, true, false,
         "RPC error: wallet encryption is disabled", 0},
        {"node refuses without a text", "", false, "", true, true, false, false, false, "encryptwallet failed", 0},
    };
    // Each case gets its own controller and fakes, so call counters start at zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalletSecurityController controller;
        FakeRpc rpc;
        rpc.succeed = c.rpcOk;
        rpc.failure = c.rpcError;
        FakeVault vault;
        vault.succeed = c.vaultOk;
        // Passed by reference, and expected emptied after the call whatever the outcome.
        EncryptRequest request(kPassphrase, c.pin);

        // A null vault is allowed. The "PIN without a vault" row then expects pinRequested true
        // but pinStored false.
        const EncryptResult r = controller.encryptWallet(request, rpc, c.withVault ? &vault : nullptr);

        EXPECT_EQ(r.ok, c.ok);
        // encrypted follows ok in every row.
        EXPECT_EQ(r.encrypted, c.ok);
        EXPECT_EQ(r.pinRequested, c.pinRequested);
        EXPECT_EQ(r.pinStored, c.pinStored);
        EXPECT_EQ(r.error, c.error);
        // The node is asked exactly once per request, even with no PIN or when it refuses.
        EXPECT_EQ(rpc.encryptCalls, 1);
        EXPECT_EQ(rpc.seenPassphrase, kPassphrase);
        // The vault is reached only after the node succeeds and a PIN was given. In the "node
        // refuses" row the vault is present but has zero calls. A failed vault write leaves ok
        // true.
        EXPECT_EQ(vault.calls, c.vaultCalls);
        if (c.vaultCalls > 0) {
            EXPECT_EQ(vault.seenPin, kPin);
            EXPECT_EQ(vault.seenPassphrase, kPassphrase);
        }
        // The request is consumed in every row, including failures.
        EXPECT_TRUE(request.passphrase.empty());
        EXPECT_TRUE(request.pin.empty());
    }
    // Checked once after all six cases, so no outcome path may log the passphrase or PIN.
    EXPECT_FALSE(log.containsText(kPassphrase));
    EXPECT_FALSE(log.containsText(kPin));
}

// ---- PIN entry rules ----

TEST(ValidatePin, Table) {
    // Rows are checked with a minimum length of 4. The table shows these rules: empty passes only
    // when allowed, a mismatch gives code 2, too short gives 3, and any non-digit (a space
    // included) gives 4. No maximum length applies here.
    struct Case {
        const char* pin;
        const char* confirm;
        bool allowEmpty;
        int code;
        const char* message;
    } cases[] = {
        {"", "", true, 0, ""},
        {"", "", false, 1, "PIN is required"},
        {"", "1234", true, 2, "PINs do not match"},
        {"1234", "1243", true, 2, "PINs do not match"},
        {"1234", "12345", true, 2, "PINs do not match"},
        {"12", "12", true, 3, "PIN is too short"},
        {"12a4", "12a4", true, 4, "PIN must contain only digits"},
        {"1 34", "1 34", false, 4, "PIN must contain only digits"},
        {"0000", "0000", false, 0, ""},
        {"123456789", "123456789", false, 0, ""},  // no upper limit here
    };
    for (const Case& c : cases) {
        const PinValidation v = WalletSecurityController::validatePin(c.pin, c.confirm, c.allowEmpty, 4);
        EXPECT_EQ(v.code, c.code) << '"' << c.pin << "\" / \"" << c.confirm << '"';
        // ok must be true exactly when code is 0.
        EXPECT_EQ(v.ok, c.code == 0) << c.pin;
        // The message is a C string, empty on success, so it is compared by content.
        EXPECT_STREQ(v.message, c.message) << c.pin;
    }
}

// ---- Key kinds ----

std::vector<std::uint8_t> sha256d(const std::vector<std::uint8_t>& data) {
    // Two SHA-256 passes through libsodium, each 32 bytes. The second hashes the first digest.
    unsigned char once[crypto_hash_sha256_BYTES], twice[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(once, data.data(), data.size());
    crypto_hash_sha256(twice, once, sizeof(once));
    return {twice, twice + sizeof(twice)};
}

// Appends the first four bytes of the double hash as a checksum. When breakChecksum is set, it
// flips the low bit of the last checksum byte. It then writes the bytes as a base-58 number by
// repeated long division.
std::string base58Check(std::vector<std::uint8_t> payload, bool breakChecksum = false) {
    static const char* kDigits = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    const std::vector<std::uint8_t> check = sha256d(payload);
    payload.insert(payload.end(), check.begin(), check.begin() + 4);
    if (breakChecksum) payload.back() ^= 1;
    std::string out;
    std::vector<std::uint8_t> n = payload;
    while (!n.empty()) {
        int rem = 0;
        std::vector<std::uint8_t> q;
        for (const std::uint8_t b : n) {
            const int cur = rem * 256 + b;
            // Leading zero quotient bytes are dropped so the loop ends once the value reaches
            // zero. Trace with bytes {1, 0} (value 256): the first byte gives 0 remainder 1 and is
            // skipped; the second gives 256/58 = 4 remainder 24. The next pass turns {4} into
            // remainder 4. The output is digits 4 then 24, and 4*58+24 = 256.
            if (!q.empty() || cur / 58) q.push_back(static_cast<std::uint8_t>(cur / 58));
            rem = cur % 58;
        }
        // Remainders come out least significant first, hence insertion at the front.
        out.insert(out.begin(), kDigits[rem]);
        n = q;
    }
    // Leading zero bytes vanish from the numeric value, so each becomes a leading '1'. Payloads
    // built here start with a nonzero first byte.
    for (std::size_t i = 0; i < payload.size() && payload[i] == 0; ++i) out.insert(out.begin(), '1');
    return out;
}

// size counts the first byte. So 33 means the first byte plus 32 filler bytes of 0x5c.
std::vector<std::uint8_t> payloadOf(std::uint8_t first, std::size_t size) {
    std::vector<std::uint8_t> p(size, 0x5c);
    p[0] = first;
    return p;
}

// Builds the prefix, a '1', dataLength data symbols from the pattern (i*7+3)%32 (3, 10, 17, ...),
// and six checksum symbols.
std::string bech32(const std::string& hrp, std::size_t dataLength) {
    static const char* kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    // Folds 5-bit symbols into the checksum. It keeps the low 25 bits, shifts them up 5 and adds
    // the symbol. For each of the 5 bits that fell off the top, it XORs in the matching constant.
    auto polymod = [](const std::vector<std::uint8_t>& v) {
        static const std::uint32_t gen[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
        std::uint32_t chk = 1;
        for (const std::uint8_t x : v) {
            const std::uint32_t top = chk >> 25;
            chk = ((chk & 0x1ffffff) << 5) ^ x;
            for (int i = 0; i < 5; ++i) {
                if ((top >> i) & 1) chk ^= gen[i];
            }
        }
        return chk;
    };
    std::vector<std::uint8_t> data(dataLength);
    for (std::size_t i = 0; i < dataLength; ++i) data[i] = static_cast<std::uint8_t>((i * 7 + 3) % 32);
    std::vector<std::uint8_t> v;
    // The prefix enters the checksum twice: first the high bits of each character, then a zero
    // separator, then the low five bits of each.
    for (const char c : hrp) v.push_back(static_cast<std::uint8_t>(c) >> 5);
    v.push_back(0);
    for (const char c : hrp) v.push_back(static_cast<std::uint8_t>(c) & 31);
    v.insert(v.end(), data.begin(), data.end());
    // Six zero symbols hold the place of the checksum. The result is then XORed with 1 before
    // being written out.
    v.insert(v.end(), 6, 0);
    const std::uint32_t mod = polymod(v) ^ 1;
    std::string out = hrp + "1";
    for (const std::uint8_t d : data) out += kCharset[d];
    // Writes the 30-bit checksum five bits at a time, most significant first, using shifts 25, 20,
    // 15, 10, 5 and 0.
    for (int i = 0; i < 6; ++i) out += kCharset[(mod >> (5 * (5 - i))) & 31];
    return out;
}

// Expected answers of the four kind tests for one text.
struct KeyCase {
    std::string name;
    std::string text;
    bool shieldedAddress, looksShielded, viewing, spending;
};

// isRecognizedKey is expected true exactly when the text is a viewing or a spending key.
void checkKinds(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.text);
        EXPECT_EQ(isShieldedAddress(c.text), c.shieldedAddress);
        EXPECT_EQ(looksLikeShieldedKey(c.text), c.looksShielded);
        EXPECT_EQ(isViewingKey(c.text), c.viewing);
        EXPECT_EQ(isSpendingKey(c.text), c.spending);
        EXPECT_EQ(isRecognizedKey(c.text), c.viewing || c.spending);
    }
}

TEST(KeyKinds, KeysAndAddressesOfTheSimulatedNode) {
    namespace sim = test::simnode;
    test::TempDir tmp;
    sim::SimNode node(tmp / "node");
    // Asserted because every later call needs a running node.
    ASSERT_TRUE(node.start());
    const std::string z = node.call("z_getnewaddress");
    const std::string t = node.call("getnewaddress");
    const std::string zkey = node.call("z_exportkey", {z});
    const std::string tkey = node.call("dumpprivkey", {t});
    const std::string vkey = node.call("z_exportviewingkey", {z});
    // All texts are fetched before the stop, so the checks below need no node.
    node.stop();

    // The table expects the viewing key to pass isShieldedAddress and looksLikeShieldedKey too. It
    // expects the transparent address to match none of the four tests.
    checkKinds({
        {"shielded address", z, true, true, false, false},
        {"transparent address", t, false, false, false, false},
        {"shielded spending key", zkey, false, true, false, true},
        {"transparent key (WIF, compressed)", tkey, false, false, false, true},
        {"viewing key", vkey, true, true, true, false},
    });
}

TEST(KeyKinds, BuiltKeysAndShortTexts) {
    // Accepted as spending keys: first byte 0x80 with 33 or 34 bytes, and 0xbc with 33. Rejected:
    // 0x81, 32 or 35 bytes, and a broken checksum. The one-letter texts show that the first
    // character alone decides some answers, with "S" and "s" treated differently.
    checkKinds({
        {"WIF payload 0x80, 33 bytes", base58Check(payloadOf(0x80, 33)), false, false, false, true},
        {"WIF payload 0x80, 34 bytes", base58Check(payloadOf(0x80, 34)), false, false, false, true},
        {"WIF payload 0xbc, 33 bytes", base58Check(payloadOf(0xbc, 33)), false, false, false, true},
        {"payload 0x81, 33 bytes", base58Check(payloadOf(0x81, 33)), false, false, false, false},
        {"payload 0x80, 32 bytes", base58Check(payloadOf(0x80, 32)), false, false, false, false},
        {"payload 0x80, 35 bytes", base58Check(payloadOf(0x80, 35)), false, false, false, false},
        {"WIF with a broken checksum", base58Check(payloadOf(0x80, 33), true), false, false, false, false},
        {"viewing key, test network", bech32("zivktestsapling", 52), true, true, true, false},
        {"viewing key, regtest", bech32("zivkregtestsapling", 52), true, true, true, false},
        {"viewing key, main network", bech32("zivks", 52), true, true, true, false},
        {"other bech32 prefix", bech32("zxviews", 52), true, true, false, false},
        {"SK", "SK", false, true, false, true},
        {"S", "S", false, false, false, false},
        {"z", "z", true, true, false, false},
        {"s", "s", false, true, false, false},
        {"t address text", "t1abc", false, false, false, false},
        {"empty", "", false, false, false, false},
    });
    std::string broken = bech32("zivks", 52);
    // The last character is a checksum symbol. Choosing 'p' when it is 'q' makes sure the
    // replacement differs, so the checksum no longer matches.
    broken.back() = broken.back() == 'q' ? 'p' : 'q';
    EXPECT_FALSE(isViewingKey(broken));
}

TEST(KeyKinds, ImportMessages) {
    // Among the values tried, only 1 gives the Z-address text; 0 and 7 both give the T-address
    // text.
    EXPECT_STREQ(importSuccessMessage(1), "Z-address key imported successfully. Wallet is rescanning.");
    EXPECT_STREQ(importSuccessMessage(0), "T-address key imported successfully. Wallet is rescanning.");
    EXPECT_STREQ(importSuccessMessage(7), "T-address key imported successfully. Wallet is rescanning.");
}

}  // namespace
}  // namespace quorvex::services
