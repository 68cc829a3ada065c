/*
 * Keeps one sealed transaction-history snapshot per wallet in an SQLite file, keyed by the hex
 * BLAKE2b hash of the wallet's address set. unlock derives an XChaCha20-Poly1305 key with Argon2id
 * from the passphrase and a per-wallet salt row. store serialises the rows and scan heights, seals
 * them with the hash as additional data, writes the row, reads it back and prunes other wallets.
 * load drops snapshots that are ahead of or forked from the node's tip, then opens them. open sets
 * a damaged or newer-format file aside once per object and starts a fresh one.
 */
#include "services/transaction_history_cache.h"

#include "rpc/wipe.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/private_file.h"
#include "util/sqlite_db.h"
#include "util/store_file.h"

#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace quorvex {

namespace {

using json = nlohmann::json;

constexpr const char* kKeysTable =
    "CREATE TABLE IF NOT EXISTS transaction_history_keys (wallet_hash TEXT PRIMARY KEY,salt BLOB NOT NULL)";
constexpr const char* kSnapshotsTable =
    "CREATE TABLE IF NOT EXISTS transaction_history_snapshots (wallet_hash TEXT PRIMARY KEY,schema_version INTEGER "
    "NOT NULL,tip_height INTEGER NOT NULL,tip_hash TEXT NOT NULL,updated_at INTEGER NOT NULL,nonce BLOB NOT "
    "NULL,ciphertext BLOB NOT NULL)";
// load rejects any snapshot whose sealed schema_version is not this value.
constexpr int kSchemaVersion = 1;
// Begins every reason that is a file this version cannot write rather than a
// damaged one.
constexpr std::string_view kNewerFormat = "of a newer format: ";
// Argon2id cost: 2 passes over 64 MiB. Changing either gives another key from the same passphrase
// and salt, so existing snapshots would no longer open.
constexpr unsigned long long kArgonOps = 2;
constexpr std::size_t kArgonMemory = 64ull * 1024 * 1024;

using Statement = util::SqliteStatement;

// The columns every statement relies on; a table of another shape fails to
// prepare here.
constexpr const char* kShapeChecks[] = {
    "SELECT wallet_hash, salt FROM transaction_history_keys LIMIT 0",
    "SELECT wallet_hash, schema_version, tip_height, tip_hash, updated_at, nonce, ciphertext FROM "
    "transaction_history_snapshots LIMIT 0",
};
// Index-aligned with kShapeChecks and kWrittenColumns.
constexpr const char* kShapeTables[] = {"transaction_history_keys", "transaction_history_snapshots"};
// The columns the statements write, per table of kShapeTables.
constexpr std::string_view kWrittenColumns[][7] = {
    {"wallet_hash", "salt"},
    {"wallet_hash", "schema_version", "tip_height", "tip_hash", "updated_at", "nonce", "ciphertext"},
};

bool writtenColumn(std::size_t table, std::string_view name) {
    for (std::string_view column : kWrittenColumns[table])
        if (!column.empty() && column == name) return true;
    return false;
}

// A column beyond ours that must be given a value (NOT NULL, no default, not
// a row id): a newer format, in which every write of ours fails. Empty when
// there is none.
std::string requiredForeignColumn(sqlite3* db, std::size_t table) {
    // dflt_value IS NULL yields 1 for a column without a default. A statement that cannot be
    // prepared or bound counts as no foreign column.
    Statement columns(db, "SELECT name, type, \"notnull\", dflt_value IS NULL, pk FROM pragma_table_info(?)");
    if (!columns || !columns.text(1, kShapeTables[table])) return {};
    while (columns.step() == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
        const bool notNull = sqlite3_column_int(columns.get(), 2) != 0;
        const bool noDefault = sqlite3_column_int(columns.get(), 3) != 0;
        // A single INTEGER primary key is SQLite's row id alias, filled in by SQLite itself, so it
        // never blocks our inserts.
        const bool rowId = sqlite3_column_int(columns.get(), 4) == 1 && type && sqlite3_stricmp(type, "INTEGER") == 0;
        // Example: a file whose snapshots table adds "label TEXT NOT NULL" with no default returns
        // "label".
        if (!name || writtenColumn(table, name) || !notNull || !noDefault || rowId) continue;
        return name;
    }
    return {};
}

// Runs one statement whose only parameter is the wallet hash; errors ignored.
void runWithHash(sqlite3* db, const char* sql, const std::string& hash) {
    Statement st(db, sql);
    if (st && st.text(1, hash)) st.step();
}

json transactionJson(const TransactionInfo& t) {
    json row{{"txid", t.txid},       {"type", t.type},       {"amount", t.amount},
             {"timestamp", t.timestamp}, {"confirmations", t.confirmations}, {"address", t.address},
             {"from_address", t.from_address}, {"memo", t.memo}};
    // Only a known fee is written: a row without one reads as it always did.
    if (t.fee > 0.0) row["fee"] = t.fee;
    return row;
}

// A present key of another JSON kind throws nlohmann's type_error, which
// ends the whole load.
template <typename T>
void readField(const json& obj, const char* key, T& out) {
    const auto it = obj.find(key);
    if (it != obj.end()) out = it->get<T>();
}

TransactionInfo transactionFromJson(const json& obj) {
    // A missing key leaves the TransactionInfo default in place.
    TransactionInfo t;
    readField(obj, "txid", t.txid);
    readField(obj, "type", t.type);
    readField(obj, "amount", t.amount);
    readField(obj, "timestamp", t.timestamp);
    readField(obj, "confirmations", t.confirmations);
    readField(obj, "address", t.address);
    readField(obj, "from_address", t.from_address);
    readField(obj, "memo", t.memo);
    readField(obj, "fee", t.fee);  // absent from snapshots of earlier versions
    return t;
}

// BLAKE2b-256 over the tip and the compact texts of the rows and the scan
// heights, each wiped after use. The update time is left out: it moves with
// every refresh, also one that found nothing new.
std::array<unsigned char, 32> contentDigest(int tipHeight, const std::string& tipHash, const json& rows,
                                            const json& heights) {
    crypto_generichash_state state;
    // Unkeyed, 32-byte output, the same length as storedDigest_.
    crypto_generichash_init(&state, nullptr, 0, 32);
    const json tip = json::array({tipHeight, tipHash});
    for (const json* part : {&tip, &rows, &heights}) {
        // Each part is preceded by its length, so moving text from one part into the next still
        // changes the digest.
        std::string text = part->dump(-1, ' ', false, json::error_handler_t::replace);
        const std::uint64_t size = text.size();
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&size), sizeof(size));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        rpc::wipeString(text);
    }
    std::array<unsigned char, 32> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    sodium_memzero(&state, sizeof(state));
    return digest;
}

}  // namespace

TransactionHistoryCache::TransactionHistoryCache()
    : TransactionHistoryCache(util::Platform::getConfigDir() + "transaction_history.sqlite") {}

TransactionHistoryCache::TransactionHistoryCache(std::string path) : path_(std::move(path)) {
    // A failed initialisation is only logged; construction goes on.
    if (sodium_init() < 0) QLOG("Failed to initialize libsodium for transaction history cache\n");
}

TransactionHistoryCache::~TransactionHistoryCache() {
    // The key is wiped before the file closes.
    lock();
    close();
}

// Empty addresses are skipped and the lines are sorted, so node order does not matter. Example:
// shielded {b} and transparent {a} give the header, then "t:a", then "z:b". With no addresses the
// identity is empty, and unlock, store, load and deleteWallet all refuse it.
std::string TransactionHistoryCache::buildWalletIdentity(const std::vector<std::string>& shielded,
                                                         const std::vector<std::string>& transparent) {
    std::vector<std::string> lines;
    lines.reserve(shielded.size() + transparent.size());
    for (const std::string& a : shielded) {
        if (!a.empty()) lines.push_back("z:" + a);
    }
    for (const std::string& a : transparent) {
        if (!a.empty()) lines.push_back("t:" + a);
    }
    if (lines.empty()) return {};
    std::sort(lines.begin(), lines.end());
    std::string identity = "wallet-addresses-v1\n";
    for (const std::string& line : lines) {
        identity += line;
        identity += '\n';
    }
    return identity;
}

std::string TransactionHistoryCache::walletHash(const std::string& text) {
    // crypto_generichash_BYTES is 32, so the result is 64 lowercase hex characters; the
    // terminating zero of the buffer is left out.
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data(), digest.size() * 2);
}

std::string TransactionHistoryCache::additionalData(const std::string& walletHash) {
    // Binds each ciphertext to its wallet hash: a sealed row moved under another hash fails to
    // decrypt.
    return std::string(kAdditionalDataLabel) + walletHash;
}

// ---- File ----

bool TransactionHistoryCache::logSqlError(const char* sql) {
    return util::execLogged(db_, sql, "Transaction history cache");
}

// The && stops at the first failure, so the snapshots table is not tried after the keys table
// fails.
bool TransactionHistoryCache::createTables() { return logSqlError(kKeysTable) && logSqlError(kSnapshotsTable); }

// Damage noted since the last call is acted on here, at the start of the next operation:
// damageSeen_ is cleared as it is handed over. After a failed replacement every call returns
// false.
bool TransactionHistoryCache::open() {
    if (db_ && damageSeen_.empty()) return true;
    if (db_) return replaceDamaged(std::exchange(damageSeen_, {}));
    if (unusable_) return false;
    // Whatever is on disk may differ from the last store, so the next store writes in full.
    forgetStoredDigest();
    db_ = util::openPrivateDatabase(path_, "transaction history cache");
    if (!db_) return false;
    // Checked before anything is written or logged: a file of random bytes
    // would otherwise fail every statement of every refresh.
    if (const std::string damage = damageOfOpenFile(); !damage.empty()) return replaceDamaged(damage);
    return prepare();
}

bool TransactionHistoryCache::prepare() {
    logSqlError("PRAGMA journal_mode=WAL");
    logSqlError("PRAGMA synchronous=NORMAL");
    // Whatever checkpoints the journal also cuts it back to this size.
    logSqlError("PRAGMA journal_size_limit=1048576");
    if (!createTables()) {
        close();
        return false;
    }
    return true;
}

std::string TransactionHistoryCache::damageOfOpenFile() {
    {
        // An error that is not a damage code (busy, locked) returns an empty reason, so such a
        // file is not set aside.
        Statement check(db_, "SELECT COUNT(*) FROM sqlite_master");
        const int rc = check ? check.step() : sqlite3_errcode(db_);
        if (rc != SQLITE_ROW) return util::isDamagedDatabaseCode(rc) ? sqlite3_errmsg(db_) : std::string();
    }
    for (std::size_t i = 0; i < std::size(kShapeChecks); ++i) {
        Statement exists(db_, "SELECT 1 FROM sqlite_master WHERE name = ?");
        // A table that does not exist yet is skipped; createTables makes it later.
        if (!exists || !exists.text(1, kShapeTables[i]) || exists.step() != SQLITE_ROW) continue;
        Statement shape(db_, kShapeChecks[i]);
        // A shape check that fails to prepare means a column the statements rely on is missing.
        if (!shape) return std::string("unexpected tables: ") + sqlite3_errmsg(db_);
        if (const std::string column = requiredForeignColumn(db_, i); !column.empty())
            return std::string(kNewerFormat) + kShapeTables[i] + "." + column + " must be given a value";
    }
    return {};
}

void TransactionHistoryCache::noteFailure() {
    // Only the first damage message is kept, and only for damage codes; other errors change
    // nothing.
    if (db_ && damageSeen_.empty() && util::isDamagedDatabaseCode(sqlite3_errcode(db_)))
        damageSeen_ = sqlite3_errmsg(db_);
}

void TransactionHistoryCache::noteWriteFailure() {
    // Our writes replace whole rows of our own tables: a constraint they
    // break (a CHECK, a trigger, a column of a newer format) is the file's.
    if (db_ && damageSeen_.empty() && (sqlite3_errcode(db_) & 0xff) == SQLITE_CONSTRAINT) {
        damageSeen_ = std::string(kNewerFormat) + "refuses our rows: " + sqlite3_errmsg(db_);
        return;
    }
    noteFailure();
}

void TransactionHistoryCache::noteWriteNotTaken(const char* table) {
    if (db_ && damageSeen_.empty())
        damageSeen_ = std::string(kNewerFormat) + "ignores the rows written into " + table;
}

bool TransactionHistoryCache::replaceDamaged(const std::string& reason) {
    close();
    // At most one replacement per object. Further damage leaves the cache unusable for the rest of
    // its life, and every later open returns false.
    if (replaced_) {
        unusable_ = true;
        QLOG("[WARN] Transaction history cache is damaged again (%s); the history is not kept on disk until the "
             "next start\n",
             reason.c_str());
        return false;
    }
    replaced_ = true;
    std::string keptAs, error;
    if (!util::setAsideDatabase(path_, &keptAs, &error)) {
        unusable_ = true;
        QLOG("[WARN] Transaction history cache was damaged (%s) and cannot be set aside (%s); the history is not "
             "kept on disk until the next start\n",
             reason.c_str(), error.c_str());
        return false;
    }
    // The prefix test picks the newer-format message below and strips the prefix for it.
    replacedNewerFormat_ = reason.rfind(kNewerFormat, 0) == 0;
    db_ = util::openPrivateDatabase(path_, "transaction history cache");
    const std::string freshDamage = db_ ? damageOfOpenFile() : std::string("cannot be opened");
    if (!freshDamage.empty() || !prepare()) {
        close();
        unusable_ = true;
        QLOG("[WARN] Transaction history cache was damaged (%s); kept it as %s, but a fresh one cannot be started "
             "(%s)\n",
             reason.c_str(), keptAs.c_str(), freshDamage.empty() ? "its tables cannot be made" : freshDamage.c_str());
        // The old file is already set aside, so the notice is given even though no fresh file
        // could be started.
        replacedNotice_ = keptAs;
        return false;
    }
    if (replacedNewerFormat_) {
        QLOG("[WARN] Transaction history cache is of a newer format this version cannot write (%s); kept it as %s "
             "and started a fresh one\n",
             reason.substr(kNewerFormat.size()).c_str(), keptAs.c_str());
    } else {
        QLOG("[WARN] Transaction history cache was damaged (%s); kept it as %s and started a fresh one\n",
             reason.c_str(), keptAs.c_str());
    }
    replacedNotice_ = keptAs;
    // The key in use stays good: its salt goes into the fresh file, so what
    // the next store seals opens again after a restart.
    if (unlocked_ && salt_.size() == kSaltBytes) {
        Statement st(db_, "INSERT OR REPLACE INTO transaction_history_keys (wallet_hash, salt) VALUES (?, ?)");
        // The result is ignored; a salt that is not kept only means the next unlock makes a new
        // salt.
        if (st && st.text(1, unlockedHash_) && st.blob(2, salt_)) st.step();
    }
    return true;
}

std::optional<std::string> TransactionHistoryCache::takeReplacedNotice() {
    // Hands the name out once; later calls return nullopt until another replacement.
    return std::exchange(replacedNotice_, std::nullopt);
}

void TransactionHistoryCache::close() {
    forgetStoredDigest();
    if (!db_) return;
    sqlite3_close(db_);
    db_ = nullptr;
}

int TransactionHistoryCache::count() {
    // Returns 0 both for an empty table and on any failure.
    if (!open()) return 0;
    Statement st(db_, "SELECT COUNT(*) FROM transaction_history_snapshots");
    if (!st || st.step() != SQLITE_ROW) {
        noteFailure();
        return 0;
    }
    return sqlite3_column_int(st.get(), 0);
}

void TransactionHistoryCache::deleteWallet(const std::string& identity) {
    if (identity.empty() || !open()) return;
    // Only the snapshot row goes; the salt row stays, so a later unlock derives the same key.
    deleteWalletHash(walletHash(identity));
}

void TransactionHistoryCache::forgetStoredDigest() {
    // An empty storedHash_ never equals a wallet hash, so the next store writes.
    storedHash_.clear();
    sodium_memzero(storedDigest_.data(), storedDigest_.size());
}

void TransactionHistoryCache::deleteWalletHash(const std::string& hash) {
    forgetStoredDigest();
    runWithHash(db_, "DELETE FROM transaction_history_snapshots WHERE wallet_hash = ?", hash);
}

void TransactionHistoryCache::pruneOtherWallets(const std::string& hash) {
    if (hash.empty() || !open()) return;
    // After a successful store only this wallet's snapshot and salt remain in the file.
    runWithHash(db_, "DELETE FROM transaction_history_snapshots WHERE wallet_hash <> ?", hash);
    runWithHash(db_, "DELETE FROM transaction_history_keys WHERE wallet_hash <> ?", hash);
}

// ---- Keys ----

std::vector<unsigned char> TransactionHistoryCache::getOrCreateSalt(const std::string& hash) {
    {
        Statement st(db_, "SELECT salt FROM transaction_history_keys WHERE wallet_hash = ?");
        if (!st || !st.text(1, hash)) {
            noteFailure();
            return {};
        }
        const int rc = st.step();
        if (rc == SQLITE_ROW) {
            std::vector<unsigned char> salt = st.blobColumn(0);
            // A stored salt of any other length is replaced below by a fresh one.
            if (salt.size() == kSaltBytes) return salt;
        } else if (rc != SQLITE_DONE) {
            noteFailure();
            return {};
        }
    }
    std::vector<unsigned char> salt(kSaltBytes);
    // A new random salt for this wallet; any snapshot sealed under an earlier salt no longer
    // opens.
    randombytes_buf(salt.data(), salt.size());
    Statement st(db_, "INSERT OR REPLACE INTO transaction_history_keys (wallet_hash, salt) VALUES (?, ?)");
    if (!st || !st.text(1, hash) || !st.blob(2, salt) || st.step() != SQLITE_DONE) {
        noteWriteFailure();
        return {};
    }
    // A salt that was not kept would seal snapshots no later start can open.
    if (sqlite3_changes(db_) == 0) {
        noteWriteNotTaken("transaction_history_keys");
        return {};
    }
    return salt;
}

bool TransactionHistoryCache::deriveKey(const std::string& passphrase, const std::vector<unsigned char>& salt,
                                        std::array<unsigned char, kKeyBytes>& out) const {
    // crypto_pwhash also fails when it cannot allocate the 64 MiB.
    if (salt.size() != crypto_pwhash_SALTBYTES) return false;
    return crypto_pwhash(out.data(), out.size(), passphrase.data(), passphrase.size(), salt.data(), kArgonOps,
                         kArgonMemory, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool TransactionHistoryCache::unlock(const std::string& identity, const std::string& passphrase) {
    // The passphrase is not checked against anything: a wrong one still unlocks, and load then
    // fails to decrypt and returns an empty snapshot.
    if (identity.empty() || passphrase.empty() || !open()) return false;
    const std::string hash = walletHash(identity);
    const std::vector<unsigned char> salt = getOrCreateSalt(hash);
    if (salt.size() != kSaltBytes) return false;
    std::array<unsigned char, kKeyBytes> derived{};
    if (!deriveKey(passphrase, salt, derived)) {
        sodium_memzero(derived.data(), derived.size());
        return false;
    }
    // The key is copied in and the temporary wiped, so a failed derivation leaves the previous key
    // untouched.
    key_ = derived;
    sodium_memzero(derived.data(), derived.size());
    salt_ = salt;
    // Another key (a changed passphrase) rewrites the snapshot at the next store.
    forgetStoredDigest();
    unlockedHash_ = hash;
    unlocked_ = true;
    return true;
}

void TransactionHistoryCache::lock() {
    // Wipes the key; the cache can no longer seal or open snapshots until the next unlock.
    if (unlocked_) sodium_memzero(key_.data(), key_.size());
    forgetStoredDigest();
    unlocked_ = false;
    unlockedHash_.clear();
    salt_.clear();
}

bool TransactionHistoryCache::isUnlockedFor(const std::string& identity) const {
    // The identity is hashed again on every call and must match the hash that unlock used.
    return unlocked_ && !identity.empty() && walletHash(identity) == unlockedHash_;
}

// ---- Sealing ----

bool TransactionHistoryCache::encrypt(const std::string& hash, const std::string& plaintext,
                                      std::vector<unsigned char>& nonce,
                                      std::vector<unsigned char>& ciphertext) const {
    if (!unlocked_) return false;
    // A fresh random nonce for every seal.
    nonce.assign(kNonceBytes, 0);
    randombytes_buf(nonce.data(), nonce.size());
    // The ciphertext is the plaintext plus the tag; the buffer is trimmed to the length the call
    // reports.
    ciphertext.assign(plaintext.size() + kTagBytes, 0);
    const std::string ad = additionalData(hash);
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            ciphertext.data(), &written, reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(),
            reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce.data(), key_.data()) != 0) {
        return false;
    }
    ciphertext.resize(static_cast<std::size_t>(written));
    return true;
}

bool TransactionHistoryCache::decrypt(const std::string& hash, const std::vector<unsigned char>& nonce,
                                      const std::vector<unsigned char>& ciphertext, std::string& plaintext) const {
    // A ciphertext shorter than the tag, or a nonce of the wrong size, is refused before any
    // decryption.
    if (!unlocked_ || nonce.size() != kNonceBytes || ciphertext.size() < kTagBytes) return false;
    // The spare byte keeps the buffer non-empty when the ciphertext is only a tag, that is, an
    // empty plaintext.
    std::vector<unsigned char> opened(ciphertext.size() - kTagBytes + 1);
    const std::string ad = additionalData(hash);
    unsigned long long length = 0;
    const bool ok = crypto_aead_xchacha20poly1305_ietf_decrypt(
                        opened.data(), &length, nullptr, ciphertext.data(), ciphertext.size(),
                        reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nonce.data(), key_.data()) == 0;
    if (ok) plaintext.assign(reinterpret_cast<const char*>(opened.data()), static_cast<std::size_t>(length));
    // The buffer is wiped whether or not the tag matched.
    sodium_memzero(opened.data(), opened.size());
    return ok;
}

// ---- Snapshots ----

bool TransactionHistoryCache::store(const std::string& identity, int tipHeight, const std::string& tipHash,
                                    const std::vector<TransactionInfo>& transactions, std::int64_t updatedAt,
                                    const std::unordered_map<std::string, int>& shieldedScanHeights) {
    if (!isUnlockedFor(identity) || !open()) return false;
    const std::string hash = walletHash(identity);

    json rows = json::array();
    for (const TransactionInfo& t : transactions) rows.push_back(transactionJson(t));
    json heights = json::object();
    for (const auto& [address, height] : shieldedScanHeights) {
        // Empty addresses and negative heights are not stored.
        if (!address.empty() && height >= 0) heights[address] = height;
    }
    // The history as it would be written; nothing to do when the row holds it.
    const std::array<unsigned char, 32> digest = contentDigest(tipHeight, tipHash, rows, heights);
    // A store of unchanged content returns true without touching the file, so the row's updated_at
    // stays at the earlier time.
    if (hash == storedHash_ && sodium_memcmp(digest.data(), storedDigest_.data(), digest.size()) == 0) {
        rpc::wipeJsonStrings(rows);
        rpc::wipeJsonStrings(heights);
        return true;
    }

    json doc = json::object();
    doc["schema_version"] = kSchemaVersion;
    doc["wallet_hash"] = hash;
    doc["tip_height"] = tipHeight;
    doc["tip_hash"] = tipHash;
    doc["updated_at"] = updatedAt;
    doc["transactions"] = std::move(rows);
    doc["shielded_scan_heights"] = std::move(heights);

    // Compact, keys in byte order; a memo that is not valid UTF-8 gets
    // replacement characters rather than failing the whole snapshot.
    std::string plaintext = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    // Plaintext and document strings are wiped as soon as the text is sealed.
    rpc::wipeJsonStrings(doc);
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> ciphertext;
    const bool sealed = encrypt(hash, plaintext, nonce, ciphertext);
    rpc::wipeString(plaintext);
    if (!sealed) return false;

    Statement st(db_,
                 "INSERT OR REPLACE INTO transaction_history_snapshots (wallet_hash, schema_version, tip_height, "
                 "tip_hash, updated_at, nonce, ciphertext) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // A negative tip height is stored as 0 in the column, while the sealed document keeps the
    // given value; load compares the column.
    if (!st || !st.text(1, hash) || !st.int32(2, kSchemaVersion) || !st.int32(3, std::max(tipHeight, 0)) ||
        !st.text(4, tipHash) || !st.int64(5, updatedAt) || !st.blob(6, nonce) || !st.blob(7, ciphertext) ||
        st.step() != SQLITE_DONE) {
        noteWriteFailure();
        // After a failed write the row's content is unknown, so the next store writes again.
        forgetStoredDigest();
        return false;
    }
    // A file whose triggers drop or rewrite our rows completes the statement
    // and keeps its old snapshot: only reading the row back tells.
    if (sqlite3_changes(db_) == 0 || !rowHolds(hash, nonce, ciphertext)) {
        noteWriteNotTaken("transaction_history_snapshots");
        forgetStoredDigest();
        return false;
    }
    // Pruning runs only once the row is confirmed, so a failed store never deletes another
    // wallet's data.
    pruneOtherWallets(hash);
    storedHash_ = hash;
    storedDigest_ = digest;
    // The journal goes back into the file at once: it does not grow with
    // every store, and the file alone holds the snapshot.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return true;
}

bool TransactionHistoryCache::rowHolds(const std::string& hash, const std::vector<unsigned char>& nonce,
                                       const std::vector<unsigned char>& ciphertext) {
    Row row;
    // Nonce and ciphertext must both match byte for byte what this store just wrote.
    return readRow(hash, row) && row.nonce == nonce && row.ciphertext == ciphertext;
}

bool TransactionHistoryCache::readRow(const std::string& hash, Row& row) {
    Statement st(db_,
                 "SELECT tip_height, tip_hash, updated_at, nonce, ciphertext FROM transaction_history_snapshots "
                 "WHERE wallet_hash = ?");
    if (!st || !st.text(1, hash)) {
        noteFailure();
        return false;
    }
    if (const int rc = st.step(); rc != SQLITE_ROW) {
        // No row is not a failure; only other codes are noted.
        if (rc != SQLITE_DONE) noteFailure();
        return false;
    }
    row.tipHeight = sqlite3_column_int(st.get(), 0);
    const auto* tip = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
    // The length comes from sqlite3_column_bytes, so the hash is copied as stored.
    row.tipHash = tip ? std::string(tip, static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1))) : std::string();
    row.updatedAt = sqlite3_column_int64(st.get(), 2);
    row.nonce = st.blobColumn(3);
    row.ciphertext = st.blobColumn(4);
    // A row with an empty nonce or ciphertext counts as absent.
    return !row.nonce.empty() && !row.ciphertext.empty();
}

TransactionHistorySnapshot TransactionHistoryCache::load(const std::string& identity, int currentTipHeight,
                                                         const std::string& currentTipHash) {
    TransactionHistorySnapshot result;
    // Every early return gives loaded false with empty contents.
    if (!isUnlockedFor(identity) || !open()) return result;
    const std::string hash = walletHash(identity);
    Row row;
    if (!readRow(hash, row)) return result;

    // A current height of 0 or less skips the tip checks. Example: a snapshot at 1200 with the
    // node at 1150 is deleted, and so is one at equal height with another hash. A snapshot below
    // the current tip is kept.
    if (currentTipHeight > 0) {
        const bool ahead = row.tipHeight > currentTipHeight;
        const bool forked = row.tipHeight == currentTipHeight && !row.tipHash.empty() && !currentTipHash.empty() &&
                            row.tipHash != currentTipHash;
        if (ahead || forked) {
            deleteWalletHash(hash);
            return result;
        }
    }

    std::string plaintext;
    // A wrong key or an altered row returns an empty result but leaves the row in place.
    if (!decrypt(hash, row.nonce, row.ciphertext, plaintext)) return result;
    // Parses without throwing; bad text yields a discarded value.
    json doc = json::parse(plaintext, nullptr, false, false);
    rpc::wipeString(plaintext);
    rpc::JsonWiper docWiper(doc);
    if (doc.is_discarded() || !doc.is_object()) return result;

    try {
        const auto version = doc.find("schema_version");
        if (version == doc.end() || !version->is_number_integer() || version->get<std::int64_t>() != kSchemaVersion) {
            return result;
        }
        std::string storedHash;
        readField(doc, "wallet_hash", storedHash);
        // The hash sealed inside the document must match too, on top of the additional data.
        const bool sameWallet = storedHash == hash;
        rpc::wipeString(storedHash);
        if (!sameWallet) return result;
        const auto rows = doc.find("transactions");
        if (rows == doc.end() || !rows->is_array()) return result;

        std::vector<TransactionInfo> transactions;
        transactions.reserve(rows->size());
        // Array elements that are not objects are skipped.
        for (const json& element : *rows) {
            if (element.is_object()) transactions.push_back(transactionFromJson(element));
        }
        std::unordered_map<std::string, int> heights;
        const auto scan = doc.find("shielded_scan_heights");
        if (scan != doc.end() && scan->is_object()) {
            for (const auto& [address, height] : scan->items()) {
                if (!address.empty() && height.is_number_integer()) heights[address] = height.get<int>();
            }
        }
        result.transactions = std::move(transactions);
        result.shieldedScanHeights = std::move(heights);
    } catch (const json::exception&) {
        // A field of the wrong JSON kind discards the whole snapshot.
        return TransactionHistorySnapshot{};
    }
    result.loaded = true;
    // Tip and update time come from the row's columns, not from the sealed document.
    result.tipHeight = row.tipHeight;
    result.tipHash = row.tipHash;
    result.updatedAt = row.updatedAt;
    return result;
}

}  // namespace quorvex
