// The transaction history cache on a file of its own: the exact tables, the
// seal (checked with libsodium directly, outside the class), the chain check,
// the pruning of other wallets and the strict reading of the sealed JSON.
// Every unlock costs 64 MiB of Argon2id, so the tables share their unlocks.
#include "services/transaction_history_cache.h"

#include "log_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using Bytes = std::vector<unsigned char>;

// Identities are built from shielded and transparent address lists. B has no transparent address,
// so the two identities and their hashes differ.
const std::string kIdentityA = TransactionHistoryCache::buildWalletIdentity({"zs1alpha"}, {"t1alpha"});
const std::string kIdentityB = TransactionHistoryCache::buildWalletIdentity({"zs1beta"}, {});
constexpr const char* kPassphrase = "correct horse battery staple";

// The timestamp is in milliseconds and confirmations are fixed. from_address is filled only for
// "send", so the expected JSON shows both an empty and a filled sender.
TransactionInfo row(const std::string& txid, const std::string& type, double amount, const std::string& memo = {}) {
    TransactionInfo t;
    t.txid = txid;
    t.type = type;
    t.amount = amount;
    t.timestamp = 1700000000123LL;
    t.confirmations = 12;
    t.address = "zs1alpha";
    t.from_address = type == "send" ? "zs1alpha" : "";
    t.memo = memo;
    return t;
}

// The first memo holds two-byte UTF-8 sequences, a quote and a newline. It checks that the sealed
// JSON escapes the quote and newline and keeps the UTF-8 as raw bytes.
const std::vector<TransactionInfo> kRows = {row("aa01", "receive", 1.5, "gr\xC3\xBC\xC3\x9F" "e \"quoted\"\n"),
                                            row("bb02", "send", -0.25), row("cc03", "mined", 3.125)};

// Raw access to the file, beside the class.
class Db {
public:
    // The file is opened with no error check. Failures show up as empty results or false from the
    // methods below.
    explicit Db(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // This returns column 0 of every row as text, with "<null>" standing in for SQL NULL. A
    // statement that fails to prepare yields an empty list.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.push_back(text ? text : "<null>");
        }
        sqlite3_finalize(st);
        return out;
    }
    // Only the first row is read, and no row at all yields an empty vector.
    Bytes blob(const std::string& sql) {
        Bytes out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
            out.assign(data, data + sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Runs sql with one blob parameter (or none).
    bool exec(const std::string& sql, const Bytes* param = nullptr) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
        // An empty vector may have a null data(), and binding a null blob pointer binds SQL NULL,
        // which the NOT NULL columns reject. A zero-length zeroblob stores a real empty blob
        // instead.
        if (param && param->empty()) sqlite3_bind_zeroblob(st, 1, 0);
        if (param && !param->empty())
            sqlite3_bind_blob(st, 1, param->data(), static_cast<int>(param->size()), SQLITE_TRANSIENT);
        // Only SQLITE_DONE counts as success, so a statement that returns rows is reported as a
        // failure.
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
};

// The seal as the format defines it, built from libsodium alone.
struct Sealer {
    std::array<unsigned char, 32> key{};

    // Argon2id with 2 passes and 64 MiB over a 16-byte salt gives the 32-byte key. Every Sealer
    // pays this cost once, which is why the tests share unlocks.
    Sealer(const std::string& passphrase, const Bytes& salt) {
        EXPECT_EQ(salt.size(), 16u);
        EXPECT_EQ(crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), salt.data(), 2,
                                64ull * 1024 * 1024, crypto_pwhash_ALG_ARGON2ID13),
                  0);
    }
    // The additional data binds each seal to its wallet hash, so moving a row to another
    // wallet_hash makes opening fail.
    static std::string ad(const std::string& hash) { return "corvalune-tx-history-cache-v1:" + hash; }

    // XChaCha20-Poly1305 needs a 24-byte nonce, and the ciphertext carries a 16-byte tag. Any size
    // or tag failure returns a marker string that no expected plaintext equals.
    std::string open(const std::string& hash, const Bytes& nonce, const Bytes& sealed) const {
        if (nonce.size() != 24 || sealed.size() < 16) return "<unopened>";
        std::string plain(sealed.size() - 16, '\0');
        const std::string a = ad(hash);
        unsigned long long n = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &n, nullptr,
                                                       sealed.data(), sealed.size(),
                                                       reinterpret_cast<const unsigned char*>(a.data()), a.size(),
                                                       nonce.data(), key.data()) != 0) {
            return "<unopened>";
        }
        return plain;
    }
    // Replaces the wallet's sealed JSON by plaintext, under a fresh nonce.
    void reseal(Db& db, const std::string& hash, const std::string& plaintext) const {
        Bytes nonce(24);
        randombytes_buf(nonce.data(), nonce.size());
        // The ciphertext is the plaintext plus the 16-byte tag, the same layout the cache writes.
        Bytes sealed(plaintext.size() + 16);
        const std::string a = ad(hash);
        unsigned long long n = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &n,
                                                   reinterpret_cast<const unsigned char*>(plaintext.data()),
                                                   plaintext.size(), reinterpret_cast<const unsigned char*>(a.data()),
                                                   a.size(), nullptr, nonce.data(), key.data());
        // The nonce and ciphertext are written by two statements keyed on wallet_hash. Both must
        // succeed, or the row would pair a new nonce with an old ciphertext.
        ASSERT_TRUE(db.exec("UPDATE transaction_history_snapshots SET nonce = ? WHERE wallet_hash = '" + hash + "'",
                            &nonce));
        ASSERT_TRUE(db.exec(
            "UPDATE transaction_history_snapshots SET ciphertext = ? WHERE wallet_hash = '" + hash + "'", &sealed));
    }
};

std::string hashOf(const std::string& identity) { return TransactionHistoryCache::walletHash(identity); }

Bytes saltOf(Db& db, const std::string& identity) {
    return db.blob("SELECT salt FROM transaction_history_keys WHERE wallet_hash = '" + hashOf(identity) + "'");
}

// Only the permission bits are returned, and 0 when stat fails, so a missing file cannot pass as
// 0600.
unsigned modeOf(const std::filesystem::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// The Corvalune folder under the temporary directory is not created here, so each cache has to
// create it itself.
class HistoryCache : public ::testing::Test {
protected:
    std::string path() const { return (dir_.path() / "Corvalune" / "transaction_history.sqlite").string(); }

    test::TempDir dir_;
};

TEST_F(HistoryCache, FileTablesAndSealFollowTheFormat) {
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    // The arguments are the identity, tip height -1, tip hash, rows, updated_at and scan heights.
    // The empty address and the -1 height never reach the JSON checked below.
    ASSERT_TRUE(cache.store(kIdentityA, -1, "00ab", kRows, 1700000500, {{"zs1alpha", 41}, {"", 5}, {"zs1gone", -1}}));

    // The folder and the file (and SQLite's companions) are the owner's only.
    EXPECT_EQ(modeOf(dir_.path() / "Corvalune"), 0700u);
    // The WAL and shared-memory companions are checked as well, since they hold the same data as
    // the main file.
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(modeOf(path() + "-wal"), 0600u);
    EXPECT_EQ(modeOf(path() + "-shm"), 0600u);

    Db db(path());
    // The schema is compared as exact text, ordered by table name, so any change to a column or
    // constraint fails here.
    EXPECT_EQ(db.column("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"),
              (std::vector<std::string>{
                  "CREATE TABLE transaction_history_keys (wallet_hash TEXT PRIMARY KEY,salt BLOB NOT NULL)",
                  "CREATE TABLE transaction_history_snapshots (wallet_hash TEXT PRIMARY KEY,schema_version INTEGER "
                  "NOT NULL,tip_height INTEGER NOT NULL,tip_hash TEXT NOT NULL,updated_at INTEGER NOT NULL,nonce BLOB "
                  "NOT NULL,ciphertext BLOB NOT NULL)"}));
    // The file is kept in WAL journal mode, which is why the -wal and -shm files exist to be
    // checked above.
    EXPECT_EQ(db.column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    const std::string hash = hashOf(kIdentityA);
    // A tip of -1 lies in the column as 0; the JSON keeps it.
    EXPECT_EQ(db.column("SELECT wallet_hash || '|' || schema_version || '|' || tip_height || '|' || tip_hash || '|' || "
                        "updated_at || '|' || length(nonce) FROM transaction_history_snapshots"),
              std::vector<std::string>{hash + "|1|0|00ab|1700000500|24"});

    // The key is derived here from the stored salt and the passphrase alone, independent of the
    // class, so the format itself is what gets checked.
    const Sealer sealer(kPassphrase, saltOf(db, kIdentityA));
    const Bytes nonce = db.blob("SELECT nonce FROM transaction_history_snapshots");
    const Bytes sealed = db.blob("SELECT ciphertext FROM transaction_history_snapshots");
    const std::string plain = sealer.open(hash, nonce, sealed);
    // No padding: the ciphertext is exactly the JSON plus the tag.
    EXPECT_EQ(sealed.size(), plain.size() + 16);
    // The JSON is compact, with keys in alphabetical order at every level, the order
    // nlohmann::json keeps by default. The tip stays -1 and the scan heights hold only the valid
    // entry.
    const std::string expected =
        R"({"schema_version":1,"shielded_scan_heights":{"zs1alpha":41},"tip_hash":"00ab","tip_height":-1,)"
        R"("transactions":[{"address":"zs1alpha","amount":1.5,"confirmations":12,"from_address":"",)"
        R"("memo":"grüße \"quoted\"\n","timestamp":1700000000123,"txid":"aa01","type":"receive"},)"
        R"({"address":"zs1alpha","amount":-0.25,"confirmations":12,"from_address":"zs1alpha","memo":"",)"
        R"("timestamp":1700000000123,"txid":"bb02","type":"send"},)"
        R"({"address":"zs1alpha","amount":3.125,"confirmations":12,"from_address":"","memo":"",)"
        R"("timestamp":1700000000123,"txid":"cc03","type":"mined"}],"updated_at":1700000500,)"
        R"("wallet_hash":")" + hash + R"("})";
    EXPECT_EQ(plain, expected);

    // The round trip, through a second object on the same file.
    TransactionHistoryCache again(path());
    ASSERT_TRUE(again.unlock(kIdentityA, kPassphrase));
    // Current tip 0 skips the chain check, so this load depends only on the key and the seal.
    const TransactionHistorySnapshot s = again.load(kIdentityA, 0, "");
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.transactions, kRows);
    EXPECT_EQ(s.shieldedScanHeights, (std::unordered_map<std::string, int>{{"zs1alpha", 41}}));
    // The loaded tip is 0 as in the column, not the -1 kept in the JSON.
    EXPECT_EQ(s.tipHeight, 0);
    EXPECT_EQ(s.tipHash, "00ab");
    EXPECT_EQ(s.updatedAt, 1700000500);
    EXPECT_EQ(again.count(), 1);
}

// Changing one byte of the ciphertext, tag or nonce, shortening the nonce, or emptying the
// ciphertext each stops the seal from opening.
TEST_F(HistoryCache, ChangedBytesOrAnotherWalletOpenNothing) {
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    ASSERT_TRUE(cache.store(kIdentityA, 10, "", kRows, 1, {}));
    Db db(path());
    const std::string a = hashOf(kIdentityA);
    const std::string b = hashOf(kIdentityB);
    const Bytes nonce = db.blob("SELECT nonce FROM transaction_history_snapshots");
    const Bytes sealed = db.blob("SELECT ciphertext FROM transaction_history_snapshots");
    const Bytes salt = saltOf(db, kIdentityA);

    struct Case {
        const char* name;
        const char* column;
        Bytes value;
    };
    Bytes flippedCipher = sealed;
    // The first flip hits a byte in the middle of the ciphertext, the second flips the top bit of
    // the last tag byte, and the nonce flip hits its first byte.
    flippedCipher[flippedCipher.size() / 2] ^= 0x01;
    Bytes flippedTag = sealed;
    flippedTag.back() ^= 0x80;
    Bytes flippedNonce = nonce;
    flippedNonce[0] ^= 0x01;
    const Bytes shortNonce(nonce.begin(), nonce.begin() + 23);
    const std::vector<Case> cases = {{"ciphertext byte", "ciphertext", flippedCipher},
                                     {"tag byte", "ciphertext", flippedTag},
                                     {"nonce byte", "nonce", flippedNonce},
                                     {"short nonce", "nonce", shortNonce},
                                     {"empty ciphertext", "ciphertext", Bytes{}}};
    for (const Case& c : cases) {
        // After each change, both columns are restored and the row must open again, so every case
        // starts from an intact snapshot.
        ASSERT_TRUE(db.exec(std::string("UPDATE transaction_history_snapshots SET ") + c.column + " = ?", &c.value));
        EXPECT_FALSE(cache.load(kIdentityA, 0, "").loaded) << c.name;
        ASSERT_TRUE(db.exec("UPDATE transaction_history_snapshots SET nonce = ?", &nonce));
        ASSERT_TRUE(db.exec("UPDATE transaction_history_snapshots SET ciphertext = ?", &sealed));
        EXPECT_TRUE(cache.load(kIdentityA, 0, "").loaded) << c.name << " restored";
    }

    // The same key and row under another wallet hash: the additional data
    // differs, so the seal does not open.
    ASSERT_TRUE(db.exec("UPDATE transaction_history_snapshots SET wallet_hash = '" + b + "'"));
    // B gets A's salt, so B's derived key equals A's. Only the wallet hash in the additional data
    // differs.
    ASSERT_TRUE(db.exec("INSERT INTO transaction_history_keys (wallet_hash, salt) VALUES ('" + b + "', ?)", &salt));
    ASSERT_TRUE(cache.unlock(kIdentityB, kPassphrase));
    EXPECT_FALSE(cache.load(kIdentityB, 0, "").loaded);
    // The cache holds a key for one wallet at a time. Unlocking B ends A's unlock.
    EXPECT_FALSE(cache.load(kIdentityA, 0, "").loaded) << "unlocked for another wallet";
    EXPECT_FALSE(cache.isUnlockedFor(kIdentityA));
    EXPECT_NE(a, b);
}

// unlock keeps no verifier, so a wrong passphrase is accepted. It then derives a key that opens
// nothing, and the next store seals a snapshot under that wrong key.
TEST_F(HistoryCache, AWrongPassphraseOpensNothingAndTheNextStoreReplacesTheSnapshot) {
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    ASSERT_TRUE(cache.store(kIdentityA, 10, "", kRows, 1, {}));

    // Accepted, because nothing is checked against the old snapshot at unlock time.
    ASSERT_TRUE(cache.unlock(kIdentityA, "not the passphrase"));
    EXPECT_TRUE(cache.isUnlockedFor(kIdentityA));
    EXPECT_FALSE(cache.load(kIdentityA, 0, "").loaded);
    const std::vector<TransactionInfo> newer = {row("dd04", "receive", 9.0)};
    ASSERT_TRUE(cache.store(kIdentityA, 11, "", newer, 2, {}));
    // A store under the wrong key replaces the single row and reads back under the same key.
    EXPECT_EQ(cache.load(kIdentityA, 0, "").transactions, newer);

    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    // The correct passphrase now fails, because the snapshot in the file was sealed under the
    // wrong key.
    EXPECT_FALSE(cache.load(kIdentityA, 0, "").loaded);
    cache.lock();
    EXPECT_FALSE(cache.isUnlockedFor(kIdentityA));
    EXPECT_FALSE(cache.load(kIdentityA, 0, "").loaded) << "locked";
    // Once locked, store and load both refuse.
    EXPECT_FALSE(cache.store(kIdentityA, 11, "", newer, 2, {})) << "locked";
}

// A snapshot is dropped when the node is below its tip, or at the same tip with a different
// non-empty hash. An empty hash on either side, a node ahead, or a current tip of 0 or less keeps
// it. A stored -1 is compared as 0, so current tip 1 counts as ahead.
TEST_F(HistoryCache, ChainCheckDropsSnapshotsOfAnotherChain) {
    struct Case {
        const char* name;
        int storedTip;
        const char* storedHash;
        int currentTip;
        const char* currentHash;
        bool loaded;
        bool rowKept;
    };
    const Case cases[] = {
        {"node behind the snapshot", 120, "h120", 119, "x", false, false},
        {"same tip, other hash", 120, "h120", 120, "other", false, false},
        {"same tip, same hash", 120, "h120", 120, "h120", true, true},
        {"same tip, stored hash empty", 120, "", 120, "h120", true, true},
        {"same tip, current hash empty", 120, "h120", 120, "", true, true},
        {"node ahead", 120, "h120", 500, "h500", true, true},
        {"current tip 0 skips the check", 120, "h120", 0, "other", true, true},
        {"current tip -1 skips the check", 120, "h120", -1, "other", true, true},
        {"stored -1 reads as 0", -1, "h", 1, "other", true, true},
    };
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    for (const Case& c : cases) {
        // Each store replaces the row, so a row dropped by the previous case exists again here.
        ASSERT_TRUE(cache.store(kIdentityA, c.storedTip, c.storedHash, kRows, 1, {})) << c.name;
        const TransactionHistorySnapshot s = cache.load(kIdentityA, c.currentTip, c.currentHash);
        EXPECT_EQ(s.loaded, c.loaded) << c.name;
        EXPECT_EQ(cache.count(), c.rowKept ? 1 : 0) << c.name;
        if (s.loaded) {
            // A stored -1 comes back as 0, the value kept in the column.
            EXPECT_EQ(s.tipHeight, std::max(c.storedTip, 0)) << c.name;
        }
    }
    // A dropped snapshot keeps the wallet's salt: the key still fits.
    Db db(path());
    // Only the snapshot row is dropped. The salt remains, so the unlocked key still matches later
    // stores.
    EXPECT_EQ(saltOf(db, kIdentityA).size(), 16u);
}

TEST_F(HistoryCache, StoringOneWalletRemovesTheOthersAndAWrongSaltIsReplaced) {
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    ASSERT_TRUE(cache.store(kIdentityA, 10, "", kRows, 1, {}));
    // Unlocking B adds B's salt beside A's, so two key rows exist before any store for B.
    ASSERT_TRUE(cache.unlock(kIdentityB, kPassphrase));
    {
        Db db(path());
        EXPECT_EQ(db.column("SELECT count(*) FROM transaction_history_keys"), std::vector<std::string>{"2"});
    }
    // Storing B removes A's snapshot and A's salt, so only B remains in both tables.
    ASSERT_TRUE(cache.store(kIdentityB, 10, "", kRows, 1, {}));
    Db db(path());
    EXPECT_EQ(db.column("SELECT wallet_hash FROM transaction_history_snapshots"),
              std::vector<std::string>{hashOf(kIdentityB)});
    EXPECT_EQ(db.column("SELECT wallet_hash FROM transaction_history_keys"),
              std::vector<std::string>{hashOf(kIdentityB)});

    // A salt of 17 bytes is drawn anew at the next unlock: the old snapshot
    // no longer opens, and the next store replaces it.
    const Bytes longSalt(17, 0x5a);
    // A salt of the wrong size, 17 bytes, is not used. The next unlock replaces it with 16 fresh
    // bytes.
    ASSERT_TRUE(db.exec("UPDATE transaction_history_keys SET salt = ?", &longSalt));
    ASSERT_TRUE(cache.unlock(kIdentityB, kPassphrase));
    const Bytes fresh = saltOf(db, kIdentityB);
    EXPECT_EQ(fresh.size(), 16u);
    // The new salt gives a new key, so the snapshot sealed under the old one no longer opens.
    EXPECT_FALSE(cache.load(kIdentityB, 0, "").loaded);
    ASSERT_TRUE(cache.store(kIdentityB, 10, "", kRows, 1, {}));
    EXPECT_TRUE(cache.load(kIdentityB, 0, "").loaded);

    // deleteWallet removes the snapshot but keeps the salt, so a later store under the same unlock
    // still uses the key that matches it.
    cache.deleteWallet(kIdentityB);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(saltOf(db, kIdentityB), fresh) << "the salt stays";
}

// Non-object entries in transactions are skipped, but an object whose field has the wrong type
// rejects the whole snapshot. Absent fields take defaults. Scan heights keep only integers under a
// non-empty address, negatives included. schema_version must be exactly 1 and wallet_hash must be
// this wallet's hash as a string. transactions must be an array. A top-level array, comments and
// truncated text are refused.
TEST_F(HistoryCache, TheSealedJsonIsReadStrictly) {
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    ASSERT_TRUE(cache.store(kIdentityA, 10, "", kRows, 1, {}));
    Db db(path());
    const Sealer sealer(kPassphrase, saltOf(db, kIdentityA));
    const std::string hash = hashOf(kIdentityA);
    // The shared prefix supplies a valid version and hash, so each case varies only what follows
    // it.
    const std::string head = R"({"schema_version":1,"wallet_hash":")" + hash + R"(",)";

    struct Case {
        const char* name;
        std::string plaintext;
        bool loaded;
        std::vector<std::string> txids;
        std::unordered_map<std::string, int> heights;
    };
    const std::vector<Case> cases = {
        {"a number among the transactions is skipped",
         head + R"("transactions":[7,{"txid":"t1","amount":2},"x",{"txid":"t2"}]})", true, {"t1", "t2"}, {}},
        {"missing fields take defaults", head + R"("transactions":[{}]})", true, {""}, {}},
        {"a number under txid", head + R"("transactions":[{"txid":"t1"},{"txid":5}]})", false, {}, {}},
        {"text under amount", head + R"("transactions":[{"txid":"t1","amount":"1.0"}]})", false, {}, {}},
        {"text under timestamp", head + R"("transactions":[{"timestamp":"now"}]})", false, {}, {}},
        {"null under memo", head + R"("transactions":[{"memo":null}]})", false, {}, {}},
        {"scan heights: integers with an address only",
         head + R"("transactions":[],"shielded_scan_heights":{"zs1a":7,"zs1b":1.5,"":3,"zs1c":"9","zs1d":-2}})",
         true, {}, {{"zs1a", 7}, {"zs1d", -2}}},
        {"scan heights not an object", head + R"("transactions":[],"shielded_scan_heights":[1]})", true, {}, {}},
        {"schema version 2",
         R"({"schema_version":2,"wallet_hash":")" + hash + R"(","transactions":[]})", false, {}, {}},
        {"schema version missing", R"({"wallet_hash":")" + hash + R"(","transactions":[]})", false, {}, {}},
        {"another wallet hash", R"({"schema_version":1,"wallet_hash":"00","transactions":[]})", false, {}, {}},
        {"wallet hash missing", R"({"schema_version":1,"transactions":[]})", false, {}, {}},
        {"wallet hash a number", R"({"schema_version":1,"wallet_hash":5,"transactions":[]})", false, {}, {}},
        {"transactions missing", head + R"("tip_height":1})", false, {}, {}},
        {"transactions an object", head + R"("transactions":{}})", false, {}, {}},
        {"an array", "[1,2]", false, {}, {}},
        {"a comment", head + R"(/* c */ "transactions":[]})", false, {}, {}},
        {"cut short", head + R"("transactions":[)", false, {}, {}},
    };
    for (const Case& c : cases) {
        // Each case replaces the sealed JSON with valid seals, so every failure comes from the
        // JSON itself and none from the crypto.
        sealer.reseal(db, hash, c.plaintext);
        const TransactionHistorySnapshot s = cache.load(kIdentityA, 0, "");
        EXPECT_EQ(s.loaded, c.loaded) << c.name;
        std::vector<std::string> txids;
        for (const TransactionInfo& t : s.transactions) txids.push_back(t.txid);
        EXPECT_EQ(txids, c.txids) << c.name;
        EXPECT_EQ(s.shieldedScanHeights, c.heights) << c.name;
        // A snapshot that opens but fails to parse is not deleted, unlike a chain mismatch. It
        // stays until a store replaces it.
        EXPECT_EQ(cache.count(), 1) << c.name << ": an unreadable snapshot stays until replaced";
    }
}

TEST_F(HistoryCache, AMemoThatIsNotUtf8IsKeptWithAReplacementCharacter) {
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    // 0xFF can never occur in UTF-8. The memo still round-trips, with that byte replaced by the
    // encoded U+FFFD.
    ASSERT_TRUE(cache.store(kIdentityA, 1, "", {row("aa01", "receive", 1.0, "ok \xFF!")}, 1, {}));
    const TransactionHistorySnapshot s = cache.load(kIdentityA, 0, "");
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.transactions.at(0).memo, "ok \xEF\xBF\xBD!");
}

TEST_F(HistoryCache, WithoutAnIdentityOrAPassphraseNothingHappens) {
    TransactionHistoryCache cache(path());
    // An empty identity or an empty passphrase refuses the unlock, and no later call creates
    // anything.
    EXPECT_FALSE(cache.unlock("", kPassphrase));
    EXPECT_FALSE(cache.unlock(kIdentityA, ""));
    EXPECT_FALSE(cache.isUnlockedFor(""));
    EXPECT_FALSE(cache.store("", 1, "", kRows, 1, {}));
    EXPECT_FALSE(cache.load("", 1, "").loaded);
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(HistoryCache, AFileThatCannotBeOpenedFailsQuietlyAndIsRetried) {
    test::LogCapture log;
    // A folder where the database file should be.
    std::filesystem::create_directories(path());
    TransactionHistoryCache cache(path());
    // The failure is logged with a fixed prefix, and the call returns false without throwing.
    EXPECT_FALSE(cache.unlock(kIdentityA, kPassphrase));
    EXPECT_EQ(cache.count(), 0);
    EXPECT_TRUE(log.hasPrefix("Failed to open transaction history cache: "));

    // The next operation tries again from the start.
    std::filesystem::remove(path());
    // The earlier failure is not remembered. Once the directory is gone, the same object opens the
    // file.
    EXPECT_TRUE(cache.unlock(kIdentityA, kPassphrase));

    // A file where the folder should be.
    const std::string blocked = (dir_.path() / "file" / "transaction_history.sqlite").string();
    // A regular file named "file" sits where the cache's folder belongs, so creating that folder
    // fails, which is logged under its own prefix.
    test::writeFile(dir_.path() / "file", "x");
    TransactionHistoryCache other(blocked);
    EXPECT_FALSE(other.unlock(kIdentityA, kPassphrase));
    EXPECT_TRUE(log.hasPrefix("Failed to create transaction history cache directory: "));
}

std::vector<std::string> keptAside(const std::string& path) {
    std::vector<std::string> out;
    const std::string prefix = std::filesystem::path(path).filename().string() + ".corrupt-";
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 is a starts-with test.
        if (name.rfind(prefix, 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            out.push_back(e.path().string());
    }
    return out;
}

// This counts log lines containing part, so "logged once" can be checked as a count of exactly 1.
int linesWith(const test::LogCapture& log, const std::string& part) {
    const auto lines = log.lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// A damaged file costs the snapshot, not the cache: it is set aside once with
// one log line, a fresh file takes the next store, and no SQL error follows.
TEST_F(HistoryCache, ADamagedFileIsSetAsideOnceAndAFreshOneTakesTheStore) {
    // 64 KiB of random bytes, which SQLite cannot read as a database.
    std::string random(64 * 1024, '\0');
    randombytes_buf(random.data(), random.size());
    std::string shape;
    {
        test::TempDir scratch;
        const std::string other = (scratch.path() / "other.sqlite").string();
        {
            // This produces a valid SQLite file whose keys table has the wrong columns.
            Db db(other);
            ASSERT_TRUE(db.exec("CREATE TABLE transaction_history_keys (something_else TEXT)"));
        }
        shape = test::readFile(other);
    }
    // A newer version's file: its snapshots table has a column that every
    // row must fill and that this version does not know.
    std::string newer;
    {
        test::TempDir scratch;
        const std::string other = (scratch.path() / "newer.sqlite").string();
        {
            // A real file is written first and then its snapshot table is rebuilt with an extra
            // NOT NULL origin column. Inserts that omit origin then fail as they would against a
            // newer format.
            TransactionHistoryCache made(other);
            ASSERT_TRUE(made.unlock(kIdentityA, kPassphrase));
            ASSERT_TRUE(made.store(kIdentityA, 9, "old", kRows, 1700000000, {}));
        }
        {
            Db db(other);
            ASSERT_TRUE(db.exec("DROP TABLE transaction_history_snapshots"));
            ASSERT_TRUE(db.exec("CREATE TABLE transaction_history_snapshots (wallet_hash TEXT PRIMARY KEY,schema_version "
                                "INTEGER NOT NULL,tip_height INTEGER NOT NULL,tip_hash TEXT NOT NULL,updated_at INTEGER "
                                "NOT NULL,nonce BLOB NOT NULL,ciphertext BLOB NOT NULL,origin TEXT NOT NULL)"));
        }
        newer = test::readFile(other);
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool withWal;
        bool newerFormat = false;  // said so, not called damaged
    };
    // The cut header is the 16-byte SQLite magic string plus 84 random bytes, 100 bytes in all,
    // the size of an SQLite header with no pages behind it.
    const Case cases[] = {
        {"random bytes", random, false},
        {"random bytes and a stale journal", random, true},
        {"a database header cut short", std::string("SQLite format 3\0", 16) + random.substr(0, 84), false},
        {"tables of another shape", shape, false},
        {"a required column of a newer format", newer, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The whole directory is removed each time, so earlier kept files do not count toward this
        // case.
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
        test::writeFile(path(), k.bytes);
        if (k.withWal) test::writeFile(path() + "-wal", "not a journal");
        test::LogCapture log;
        TransactionHistoryCache cache(path());
        // The damage is handled inside the first call, so unlock and store both succeed on the
        // fresh file.
        ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
        ASSERT_TRUE(cache.store(kIdentityA, 10, "tip", kRows, 1700000000, {}));
        EXPECT_EQ(cache.count(), 1);
        const auto snapshot = cache.load(kIdentityA, 10, "tip");
        EXPECT_TRUE(snapshot.loaded);
        EXPECT_EQ(snapshot.transactions.size(), kRows.size());

        const auto kept = keptAside(path());
        ASSERT_EQ(kept.size(), 1u);
        // The file set aside holds exactly the original bytes.
        EXPECT_EQ(test::readFile(kept[0]), k.bytes) << "kept as it was";
        // The stale journal went with the file (or SQLite dropped it): none
        // is read into the fresh one.
        if (k.withWal) {
            EXPECT_NE(test::readFile(path() + "-wal"), "not a journal");
        }
        EXPECT_EQ(modeOf(path()), 0600u);
        // Only the newer-format case gets the newer-format message, naming the column. Every other
        // case gets the damaged message, each logged exactly once.
        EXPECT_EQ(linesWith(log, k.newerFormat ? "Transaction history cache is of a newer format this version cannot "
                                                 "write (transaction_history_snapshots.origin must be given a value)"
                                               : "Transaction history cache was damaged"),
                  1);
        // The log names the path of the kept file.
        EXPECT_EQ(linesWith(log, "kept it as " + kept[0] + " and started a fresh one"), 1);
        EXPECT_EQ(linesWith(log, "SQL error"), 0);
        EXPECT_EQ(cache.replacedNewerFormat(), k.newerFormat);
        // The notice returns the kept path once and is then empty.
        EXPECT_EQ(cache.takeReplacedNotice(), kept[0]);
        EXPECT_EQ(cache.takeReplacedNotice(), std::nullopt) << "told once";
    }
}

// A file that refuses the rows this version writes (here a check of a
// newer version) once made every store fail without a word while the chain
// moved on. The refused store is the last: the file is set aside once, the
// next store fills a fresh one, and the key in use opens it after a restart.
TEST_F(HistoryCache, AFileThatRefusesOurRowsIsSetAsideOnceAndTheNextStoreFillsAFreshOne) {
    // The CHECK on schema_version rejects every row that writes version 1, while opening the file
    // and preparing statements still succeed.
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    {
        Db db(path());
        ASSERT_TRUE(db.exec("CREATE TABLE transaction_history_keys (wallet_hash TEXT PRIMARY KEY,salt BLOB NOT NULL)"));
        ASSERT_TRUE(db.exec("CREATE TABLE transaction_history_snapshots (wallet_hash TEXT PRIMARY KEY,schema_version "
                            "INTEGER NOT NULL CHECK (schema_version >= 2),tip_height INTEGER NOT NULL,tip_hash TEXT NOT "
                            "NULL,updated_at INTEGER NOT NULL,nonce BLOB NOT NULL,ciphertext BLOB NOT NULL)"));
    }
    test::LogCapture log;
    {
        TransactionHistoryCache cache(path());
        ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
        // The first refused store returns false and sets nothing aside.
        EXPECT_FALSE(cache.store(kIdentityA, 10, "tip", kRows, 1700000000, {}));
        EXPECT_EQ(cache.takeReplacedNotice(), std::nullopt) << "nothing set aside yet";
        // The next store sets the refusing file aside and writes into a fresh file.
        ASSERT_TRUE(cache.store(kIdentityA, 10, "tip", kRows, 1700000000, {}));
        const auto kept = keptAside(path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(test::readFile(kept[0]).find("CHECK (schema_version >= 2)"), std::string::npos)
            << "the refusing file was kept";
        EXPECT_TRUE(cache.replacedNewerFormat());
        EXPECT_EQ(cache.takeReplacedNotice(), kept[0]);
        EXPECT_EQ(cache.takeReplacedNotice(), std::nullopt) << "told once";
        // Later stores go to the fresh file and set nothing further aside.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(cache.store(kIdentityA, 11 + i, "tip", kRows, 1700000001, {}));
    }
    EXPECT_EQ(keptAside(path()).size(), 1u);
    EXPECT_EQ(linesWith(log, "Transaction history cache is of a newer format this version cannot write (refuses our "
                             "rows: CHECK constraint failed"),
              1);
    EXPECT_EQ(linesWith(log, "SQL error"), 0);

    // A new object with the same passphrase opens the fresh file. Tip 13 is the last store, 11 +
    // 2.
    TransactionHistoryCache again(path());
    ASSERT_TRUE(again.unlock(kIdentityA, kPassphrase));
    const auto snapshot = again.load(kIdentityA, 13, "tip");
    ASSERT_TRUE(snapshot.loaded);
    EXPECT_EQ(snapshot.transactions.size(), kRows.size());
}

// A file whose triggers drop or rewrite the rows this version writes: every
// statement completes, and the cache once stayed at its old tip without a
// word while the chain moved on. A write that does not read back is a file
// this version cannot write: set aside once, said to be of a newer format,
// and the next store fills a fresh one that a restart reads.
TEST_F(HistoryCache, AFileThatIgnoresOurWritesIsSetAsideOnceAsOfANewerFormat) {
    // Each case adds triggers to a file written at tip 9. Every statement succeeds, but the
    // written row is discarded or rewritten, so the write does not read back.
    struct Case {
        const char* name;
        std::vector<std::string> sql;  // run on a file this version wrote at tip 9
        bool unlockRefused;            // the salt cannot be kept: the first unlock fails
        const char* table;
    };
    const Case cases[] = {
        {"snapshot inserts ignored",
         {"CREATE TRIGGER keep_old BEFORE INSERT ON transaction_history_snapshots BEGIN SELECT RAISE(IGNORE); END"},
         false, "transaction_history_snapshots"},
        {"snapshot rows rewritten after the insert",
         {"CREATE TRIGGER rewrite AFTER INSERT ON transaction_history_snapshots BEGIN UPDATE "
          "transaction_history_snapshots SET ciphertext = x'00112233445566778899aabbccddeeff00' WHERE wallet_hash = "
          "NEW.wallet_hash; END"},
         false, "transaction_history_snapshots"},
        {"salt inserts ignored",
         {"DELETE FROM transaction_history_keys",
          "CREATE TRIGGER keep_keys BEFORE INSERT ON transaction_history_keys BEGIN SELECT RAISE(IGNORE); END"},
         true, "transaction_history_keys"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(dir_.path());
        {
            TransactionHistoryCache made(path());
            ASSERT_TRUE(made.unlock(kIdentityA, kPassphrase));
            ASSERT_TRUE(made.store(kIdentityA, 9, "old", kRows, 1700000000, {}));
        }
        {
            Db db(path());
            // The triggers are added through a raw connection, outside the class.
            for (const std::string& sql : k.sql) ASSERT_TRUE(db.exec(sql)) << sql;
        }
        test::LogCapture log;
        {
            TransactionHistoryCache cache(path());
            // With the key rows deleted and inserts ignored, the salt can never be kept, so the
            // first unlock fails rather than the store.
            if (k.unlockRefused) {
                EXPECT_FALSE(cache.unlock(kIdentityA, kPassphrase));
            } else {
                ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
                EXPECT_FALSE(cache.store(kIdentityA, 10, "tip", kRows, 1700000001, {})) << "not taken";
            }
            // After that first failure nothing has been set aside yet.
            EXPECT_EQ(cache.takeReplacedNotice(), std::nullopt) << "nothing set aside yet";
            // The retry ends with one file set aside and the last store on a fresh file.
            ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
            ASSERT_TRUE(cache.store(kIdentityA, 10, "tip", kRows, 1700000001, {}));
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(cache.store(kIdentityA, 11 + i, "tip", kRows, 1700000002, {}));

            const auto kept = keptAside(path());
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_NE(test::readFile(kept[0]).find("CREATE TRIGGER"), std::string::npos) << "the file with its triggers";
            EXPECT_TRUE(cache.replacedNewerFormat());
            EXPECT_EQ(cache.takeReplacedNotice(), kept[0]);
            EXPECT_EQ(cache.takeReplacedNotice(), std::nullopt) << "told once";
        }
        EXPECT_EQ(keptAside(path()).size(), 1u);
        EXPECT_EQ(linesWith(log, std::string("Transaction history cache is of a newer format this version cannot write "
                                             "(ignores the rows written into ") +
                                     k.table + ")"),
                  1);
        // A file that ignores writes is reported only as being of a newer format, never as
        // damaged.
        EXPECT_EQ(linesWith(log, "damaged"), 0);
        EXPECT_EQ(linesWith(log, "SQL error"), 0);

        TransactionHistoryCache again(path());
        ASSERT_TRUE(again.unlock(kIdentityA, kPassphrase));
        const auto snapshot = again.load(kIdentityA, 13, "tip");
        ASSERT_TRUE(snapshot.loaded) << "the fresh file holds the last store";
        // The reopened file holds tip 13 from the last store, not 9 from the trigger file.
        EXPECT_EQ(snapshot.tipHeight, 13);
        EXPECT_EQ(snapshot.transactions.size(), kRows.size());
    }
}

// Damaged again in the same run: nothing more is set aside or logged; the
// cache stays closed until the next start.
TEST_F(HistoryCache, DamagedAgainInTheSameRunTheCacheStaysClosed) {
    // 8 KiB of random bytes is enough for SQLite to reject the file.
    std::string random(8192, '\0');
    randombytes_buf(random.data(), random.size());
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    test::writeFile(path(), random);
    test::LogCapture log;
    TransactionHistoryCache cache(path());
    ASSERT_TRUE(cache.unlock(kIdentityA, kPassphrase));
    // The first damage is handled as usual: one file set aside and a fresh one written.
    ASSERT_TRUE(cache.store(kIdentityA, 10, "tip", kRows, 1700000000, {}));
    // The file is closed and overwritten with random bytes again, so the same run meets damage a
    // second time.
    cache.close();
    test::writeFile(path(), random);
    // Every operation fails quietly: count 0, store false, load not loaded. No second file is set
    // aside.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cache.count(), 0);
        EXPECT_FALSE(cache.store(kIdentityA, 11, "tip2", kRows, 1700000001, {}));
        EXPECT_FALSE(cache.load(kIdentityA, 11, "tip2").loaded);
    }
    EXPECT_EQ(keptAside(path()).size(), 1u);
    // The second damaged file is left in place untouched.
    EXPECT_EQ(test::readFile(path()), random) << "the second damaged file stays where it is";
    // The second damage is logged once, not once per operation.
    EXPECT_EQ(linesWith(log, "Transaction history cache is damaged again"), 1);
    EXPECT_EQ(linesWith(log, "SQL error"), 0);
    // The notice from the first replacement is still pending and is given once.
    ASSERT_TRUE(cache.takeReplacedNotice().has_value());
    EXPECT_EQ(cache.takeReplacedNotice(), std::nullopt);
}

TEST(HistoryCacheDefaults, TheDefaultFileLivesInTheConfigurationFolder) {
    test::TempDir home;
    // HOME is pointed at a temporary folder, so the default path can be checked without touching
    // the real one.
    test::ScopedHome scoped(home.path());
    TransactionHistoryCache cache;
    EXPECT_EQ(std::filesystem::path(cache.path()),
              home.path() / ".config" / "Corvalune" / "transaction_history.sqlite");
    // The additional data is the 30-character prefix used in Sealer::ad followed by the hash, so a
    // 64-character hash gives 94 bytes.
    EXPECT_EQ(TransactionHistoryCache::additionalData(std::string(64, 'a')).size(), 94u);
}

}  // namespace
}  // namespace quorvex
