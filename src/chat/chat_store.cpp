/*
 * Encrypted per-wallet storage of chat messages, deletion tombstones and pinned peer keys in one
 * SQLite file. unlock derives a storage key and a wallet tag from the wallet secret by labelled
 * BLAKE2b, opens the database and loads tombstones. Every later read or write requires that
 * unlocked state and filters rows by the tag. Row keys are keyed hashes of txid and position, or
 * of the address for pins. Payloads are JSON sealed with XChaCha20-Poly1305, whose additional data
 * binds each row to the wallet tag and row type. Result codes pass through noteResult, which
 * latches a damaged flag that blocks open until setAsideDamaged moves the file away.
 */
#include "chat/chat_store.h"

#include "util/bounded_json.h"
#include "util/platform.h"
#include "util/sqlite_db.h"
#include "util/store_file.h"

#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <limits>
#include <utility>

namespace quorvex::chat {

namespace {

using json = nlohmann::json;
using util::SqliteStatement;

// All wallets share one table, separated by wallet_tag. The primary key allows one row per message
// per wallet.
constexpr const char* kMessagesTable =
    "CREATE TABLE IF NOT EXISTS chat_messages (wallet_tag TEXT NOT NULL, dedup_hash TEXT NOT NULL, nonce BLOB NOT "
    "NULL, payload BLOB NOT NULL, PRIMARY KEY (wallet_tag, dedup_hash))";
// Tombstones hold only the dedup hash, so a deleted message is recognised without keeping any of
// its content.
constexpr const char* kDeletedTable =
    "CREATE TABLE IF NOT EXISTS chat_deleted (wallet_tag TEXT NOT NULL, dedup_hash TEXT NOT NULL, PRIMARY KEY "
    "(wallet_tag, dedup_hash))";
// OR IGNORE leaves an existing row untouched; insertMessage then reads sqlite3_changes to tell a
// new row from a duplicate.
constexpr const char* kInsert =
    "INSERT OR IGNORE INTO chat_messages (wallet_tag, dedup_hash, nonce, payload) VALUES (?, ?, ?, ?)";
constexpr const char* kPinsTable =
    "CREATE TABLE IF NOT EXISTS chat_pins (wallet_tag TEXT NOT NULL, address_hash TEXT NOT NULL, nonce BLOB NOT "
    "NULL, payload BLOB NOT NULL, PRIMARY KEY (wallet_tag, address_hash))";
// On conflict a pin's nonce and payload are replaced in place, so each address keeps one row.
constexpr const char* kUpsertPin =
    "INSERT INTO chat_pins (wallet_tag, address_hash, nonce, payload) VALUES (?, ?, ?, ?) ON "
    "CONFLICT(wallet_tag, address_hash) DO UPDATE SET nonce=excluded.nonce, payload=excluded.payload";
// A pin's row is sealed with its own additional data, so it never opens as
// a message row (nor a message row as a pin).
constexpr std::string_view kPinDataPrefix = "Corvalune chat pinned key v1";
// Unlike kInsert, this rewrites an existing row's sealed payload; upsertMessage and restore use
// it.
constexpr const char* kUpsert =
    "INSERT INTO chat_messages (wallet_tag, dedup_hash, nonce, payload) VALUES (?, ?, ?, ?) ON "
    "CONFLICT(wallet_tag, dedup_hash) DO UPDATE SET nonce=excluded.nonce, payload=excluded.payload";

// sodium_bin2hex writes a terminating NUL, hence the extra byte that pop_back removes. Each byte
// becomes two hex digits, so 32 bytes give 64 characters.
std::string hexOf(const unsigned char* data, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

// BLAKE2b-256 of text keyed with key.
bool keyedHash(std::string_view text, const unsigned char* key, std::size_t keySize,
               std::array<unsigned char, ChatStore::kKeyBytes>& out) {
    // The digest length is fixed by the array size. A nonzero libsodium status becomes false.
    return crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                              text.size(), key, keySize) == 0;
}

// The label is the hash key, so different labels give unrelated digests for the same secret.
bool labelHash(std::string_view text, std::string_view label, std::array<unsigned char, ChatStore::kKeyBytes>& out) {
    return keyedHash(text, reinterpret_cast<const unsigned char*>(label.data()), label.size(), out);
}

// Wipes the strings a parsed or built message document holds.
void wipeDocument(json& doc) {
    // Only top-level string members are wiped; nested arrays and objects are not visited.
    if (!doc.is_object()) return;
    for (auto& [key, value] : doc.items()) {
        if (value.is_string()) wipeText(value.get_ref<std::string&>());
    }
}

// An absent key counts as success and leaves out unchanged, so missing fields keep their defaults.
// A present value must be an integer inside T's range. Example: 3000000000 into int32 fails, and
// any negative value into an unsigned T fails because its minimum is 0.
template <typename T>
bool readInteger(const json& doc, const char* key, T& out) {
    const auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_number_integer()) return false;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(u);
        return true;
    }
    const auto s = it->get<std::int64_t>();
    // Positive values are compared as uint64, so the check also holds when T is a 64-bit unsigned
    // type.
    if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (s > 0 && static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return false;
    out = static_cast<T>(s);
    return true;
}

// An absent key leaves out unchanged and succeeds; a present non-string fails the whole decode.
bool readText(const json& doc, const char* key, std::string& out) {
    const auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

// The file name is appended directly to the config directory string.
std::string chatDatabasePath() { return util::Platform::getConfigDir() + "chat_messages.sqlite"; }

ChatStore::ChatStore() : ChatStore(chatDatabasePath()) {}

ChatStore::ChatStore(std::string path) : path_(std::move(path)) {}

// Closing also wipes the storage key through forgetWallet.
ChatStore::~ChatStore() { close(); }

// ---- Database ----

bool ChatStore::open() {
    // Repeated calls return at once while a handle exists. A latched damage blocks any new
    // attempt.
    if (db_) return true;
    if (damaged_) return false;  // until the damaged file is set aside
    db_ = util::openPrivateDatabase(path_, "chat database");
    if (!db_) return false;
    // A file that is not a database fails on this first read.
    exec("PRAGMA journal_mode=WAL");
    if (!damaged_) exec("PRAGMA synchronous=NORMAL");
    // On failure the handle is closed and nulled, so a later call tries again unless damage is
    // latched.
    if (damaged_ || !createTables()) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Also files an older run left wider; a missing one is no failure.
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((path_ + suffix).c_str(), S_IRUSR | S_IWUSR);
    return true;
}

// A failure is recorded only when a handle exists to ask for its code.
bool ChatStore::exec(const char* sql) {
    const bool ok = util::execLogged(db_, sql, "Chat database");
    if (!ok && db_) noteResult(sqlite3_errcode(db_));
    return ok;
}

bool ChatStore::createTables() { return exec(kMessagesTable) && exec(kDeletedTable) && exec(kPinsTable); }

// Only the first damaging code and its text are kept. rc is returned unchanged so callers can
// chain, as in noteResult(st.step()) == SQLITE_DONE.
int ChatStore::noteResult(int rc) {
    if (util::isDamagedDatabaseCode(rc) && !damaged_) {
        damaged_ = true;
        damageText_ = sqlite3_errstr(rc);
    }
    return rc;
}

// The handle is closed first so the file can be moved. keptAs is filled whenever a target name
// came back, even if the move failed. Damage is cleared only after a successful move, so the next
// open creates a fresh file at path_.
bool ChatStore::setAsideDamaged(std::string& keptAs, std::string& error) {
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    // Named as the history and explorer caches name theirs.
    std::string target;
    const bool moved = util::setAsideDatabase(path_, &target, &error);
    if (!target.empty()) keptAs = target;
    if (!moved) return false;
    damaged_ = false;
    damageText_.clear();
    return true;
}

// forgetWallet runs first, so the key is wiped even when no database is open.
void ChatStore::close() {
    forgetWallet();
    if (!db_) return;
    sqlite3_close(db_);
    db_ = nullptr;
}

// ---- Keys ----

bool ChatStore::unlock(std::string_view secret) {
    // sodium_init must succeed before any libsodium use. Clearing the previous wallet first means
    // any failure below leaves the store locked with no key.
    if (sodium_init() < 0) return false;
    forgetWallet();
    if (!labelHash(secret, kStorageLabel, storageKey_)) {
        forgetWallet();
        return false;
    }
    std::array<unsigned char, kKeyBytes> walletId{};
    if (!labelHash(secret, kWalletIdLabel, walletId)) {
        sodium_memzero(walletId.data(), walletId.size());
        forgetWallet();
        return false;
    }
    // Only the hex form of the second labelled hash is kept; the raw digest is wiped at once.
    walletTag_ = hexOf(walletId.data(), walletId.size());
    sodium_memzero(walletId.data(), walletId.size());
    // This must be set before open and reloadTombstones, since reloadTombstones reads nothing
    // while locked.
    unlocked_ = true;
    if (!open()) {
        forgetWallet();
        return false;
    }
    reloadTombstones();
    return true;
}

void ChatStore::lock() { forgetWallet(); }

// The key is zeroed with sodium_memzero, but the database handle stays open for the next unlock.
void ChatStore::forgetWallet() {
    sodium_memzero(storageKey_.data(), storageKey_.size());
    walletTag_.clear();
    unlocked_ = false;
    tombstones_.clear();
}

// The hashed text is txid, a colon and the decimal position, e.g. "ab:2". Because it is keyed by
// the storage key, the same message gets a different hash under another secret. The result is
// empty if hashing fails.
std::string ChatStore::dedupHash(const std::string& txid, std::uint64_t position) const {
    std::array<unsigned char, kKeyBytes> digest{};
    const std::string key = txid + ":" + std::to_string(position);
    if (!keyedHash(key, storageKey_.data(), storageKey_.size(), digest)) return {};
    return hexOf(digest.data(), digest.size());
}

// A row sealed under one wallet's tag fails authentication when opened under another.
std::string ChatStore::additionalData() const { return std::string(kAdditionalDataPrefix) + walletTag_; }

bool ChatStore::isDeleted(const ChatMessage& message) const {
    // Skips hashing entirely when nothing is deleted.
    if (!unlocked_ || tombstones_.empty()) return false;
    return tombstones_.count(dedupHash(message.txid, message.position)) > 0;
}

// Prepare and step errors go to noteResult. A read that stops early keeps the hashes read so far,
// and NULL text is skipped.
void ChatStore::reloadTombstones() {
    tombstones_.clear();
    if (!unlocked_ || !db_) return;
    SqliteStatement st(db_, "SELECT dedup_hash FROM chat_deleted WHERE wallet_tag = ?");
    if (!st) noteResult(sqlite3_errcode(db_));
    if (!st || !st.text(1, walletTag_)) return;
    int rc = SQLITE_ROW;
    while ((rc = st.step()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        if (text) tombstones_.insert(text);
    }
    noteResult(rc);
}

// ---- Rows ----

bool ChatStore::encryptPayload(const std::string& plaintext, std::vector<unsigned char>& nonce,
                               std::vector<unsigned char>& ciphertext) const {
    return sealRow(plaintext, additionalData(), nonce, ciphertext);
}

bool ChatStore::decryptPayload(const std::vector<unsigned char>& nonce, const std::vector<unsigned char>& ciphertext,
                               std::string& plaintext) const {
    return openRow(nonce, ciphertext, additionalData(), plaintext);
}

// A fresh random nonce is drawn for every seal, so rewriting the same message never reuses one.
// The buffer is sized for plaintext plus tag and trimmed to the written length.
bool ChatStore::sealRow(const std::string& plaintext, const std::string& ad, std::vector<unsigned char>& nonce,
                        std::vector<unsigned char>& ciphertext) const {
    if (!unlocked_) return false;
    nonce.assign(kNonceBytes, 0);
    randombytes_buf(nonce.data(), nonce.size());
    ciphertext.assign(plaintext.size() + kTagBytes, 0);
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            ciphertext.data(), &written, reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(),
            reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce.data(),
            storageKey_.data()) != 0) {
        return false;
    }
    ciphertext.resize(static_cast<std::size_t>(written));
    return true;
}

bool ChatStore::openRow(const std::vector<unsigned char>& nonce, const std::vector<unsigned char>& ciphertext,
                        const std::string& ad, std::string& plaintext) const {
    // A wrong nonce length or a ciphertext shorter than the tag is rejected before decryption is
    // tried.
    if (!unlocked_ || nonce.size() != kNonceBytes || ciphertext.size() < kTagBytes) return false;
    std::vector<unsigned char> buffer(ciphertext.size() - kTagBytes);
    unsigned long long length = 0;
    const bool opened =
        crypto_aead_xchacha20poly1305_ietf_decrypt(buffer.data(), &length, nullptr, ciphertext.data(),
                                                   ciphertext.size(), reinterpret_cast<const unsigned char*>(ad.data()),
                                                   ad.size(), nonce.data(), storageKey_.data()) == 0;
    if (opened) plaintext.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
    // The scratch buffer is wiped whether or not decryption succeeded; plaintext is only assigned
    // on success.
    if (!buffer.empty()) sodium_memzero(buffer.data(), buffer.size());
    return opened;
}

std::string ChatStore::encodeMessage(const ChatMessage& m) {
    // These short keys are the stored field names, and decodeMessage reads the same ones.
    json doc = {{"d", static_cast<std::int32_t>(m.direction)},
                {"k", static_cast<std::int32_t>(m.kind)},
                {"txid", m.txid},
                {"cid", m.cid},
                {"z", m.peerAddress},
                {"p", m.peerKey},
                {"b", m.body},
                {"ts", m.timestamp},
                {"pos", m.position},
                {"dl", static_cast<std::int32_t>(m.delivery)}};
    // Only while known, so other rows keep their old form.
    if (!m.operationId.empty()) doc["op"] = m.operationId;
    if (!m.sentTxid.empty()) doc["tx"] = m.sentTxid;
    // Odd bytes in a text are replaced rather than refused: the row is written.
    std::string text = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    wipeDocument(doc);
    return text;
}

bool ChatStore::decodeMessage(std::string_view text, ChatMessage& out) {
    // Every field is optional, but each present one must have the right type, so rows without
    // newer fields such as "op" or "tx" still decode.
    json doc = util::parseJsonBoundedOrDiscarded(text);
    if (!doc.is_object()) return false;
    ChatMessage m;
    std::int32_t direction = 0, kind = 0, delivery = 0;
    bool ok = readInteger(doc, "d", direction) && readInteger(doc, "k", kind) && readText(doc, "txid", m.txid) &&
              readText(doc, "cid", m.cid) && readText(doc, "z", m.peerAddress) && readText(doc, "p", m.peerKey) &&
              readText(doc, "b", m.body) && readInteger(doc, "ts", m.timestamp) &&
              readInteger(doc, "pos", m.position) && readText(doc, "op", m.operationId) &&
              readText(doc, "tx", m.sentTxid);
    if (ok) {
        // A boolean "dl" reads as 1 for true and 0 for false; otherwise it must be an integer in
        // range.
        if (const auto dl = doc.find("dl"); dl != doc.end() && dl->is_boolean()) delivery = dl->get<bool>() ? 1 : 0;
        else ok = readInteger(doc, "dl", delivery);
    }
    wipeDocument(doc);
    if (!ok) {
        wipeText(m.body);
        return false;
    }
    m.direction = static_cast<ChatDirection>(direction);
    m.kind = static_cast<ChatMemoKind>(kind);
    m.delivery = static_cast<ChatDeliveryState>(delivery);
    // A message still on its way when it was stored was never confirmed
    // sent. Without an operation or transaction to ask the node about it
    // comes back failed, so its thread offers to send it again; with one it
    // stays Sending until the node has answered.
    if (m.delivery == ChatDeliveryState::Sending && m.operationId.empty() && m.sentTxid.empty())
        m.delivery = ChatDeliveryState::Failed;
    // out is only written when the decode succeeded.
    out = std::move(m);
    return true;
}

// The plaintext is wiped right after sealing, before any statement runs. Success means the single
// step returned SQLITE_DONE.
bool ChatStore::writeRow(const ChatMessage& message, const char* sql) {
    std::string plaintext = encodeMessage(message);
    std::vector<unsigned char> nonce, ciphertext;
    const bool sealed = encryptPayload(plaintext, nonce, ciphertext);
    wipeText(plaintext);
    if (!sealed) return false;
    SqliteStatement st(db_, sql);
    if (!st || !st.text(1, walletTag_) || !st.text(2, dedupHash(message.txid, message.position)) ||
        !st.blob(3, nonce) || !st.blob(4, ciphertext)) {
        if (!st) noteResult(sqlite3_errcode(db_));
        return false;
    }
    return noteResult(st.step()) == SQLITE_DONE;
}

// Tombstoned messages are refused. The result is true only when a new row was written, so a
// duplicate returns false.
bool ChatStore::insertMessage(const ChatMessage& message) {
    if (!unlocked_ || !open()) return false;
    if (isDeleted(message)) return false;
    return writeRow(message, kInsert) && sqlite3_changes(db_) > 0;
}

// No tombstone check here, so an upsert can write back a message deleted earlier.
bool ChatStore::upsertMessage(const ChatMessage& message) {
    if (!unlocked_ || !open()) return false;
    return writeRow(message, kUpsert);
}

// rowid order follows insertion. Rows with empty blobs, payloads that fail to open (such as
// another wallet's key) or JSON that does not decode are skipped silently. The plaintext buffer is
// reused and wiped on every pass.
std::vector<ChatMessage> ChatStore::loadMessages() {
    std::vector<ChatMessage> out;
    if (!unlocked_ || !open()) return out;
    SqliteStatement st(db_, "SELECT nonce, payload FROM chat_messages WHERE wallet_tag = ? ORDER BY rowid");
    if (!st) noteResult(sqlite3_errcode(db_));
    if (!st || !st.text(1, walletTag_)) return out;
    std::string plaintext;
    int rc = SQLITE_ROW;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::vector<unsigned char> nonce = st.blobColumn(0);
        const std::vector<unsigned char> payload = st.blobColumn(1);
        if (nonce.empty() || payload.empty()) continue;
        if (!decryptPayload(nonce, payload, plaintext)) continue;
        ChatMessage m;
        const bool decoded = decodeMessage(plaintext, m);
        wipeText(plaintext);
        if (decoded) out.push_back(std::move(m));
    }
    noteResult(rc);
    return out;
}

// All deletes and tombstones run in one transaction, and any failed statement rolls all of them
// back. An empty list returns true without touching the database.
bool ChatStore::deleteMessages(const std::vector<ChatMessage>& messages, bool recordTombstones) {
    if (!unlocked_ || !open()) return false;
    if (messages.empty()) return true;
    if (!exec("BEGIN")) return false;
    bool failed = false;
    std::vector<std::string> hashes;
    hashes.reserve(messages.size());
    // A failure only sets failed, so the loop still runs every statement before the rollback.
    const auto run = [&](const char* sql, const std::string& hash) {
        SqliteStatement st(db_, sql);
        if (!st || !st.text(1, walletTag_) || !st.text(2, hash) || noteResult(st.step()) != SQLITE_DONE) failed = true;
    };
    for (const ChatMessage& m : messages) {
        hashes.push_back(dedupHash(m.txid, m.position));
        run("DELETE FROM chat_messages WHERE wallet_tag = ? AND dedup_hash = ?", hashes.back());
        if (recordTombstones)
            run("INSERT OR IGNORE INTO chat_deleted (wallet_tag, dedup_hash) VALUES (?, ?)", hashes.back());
    }
    // False as well when ROLLBACK or COMMIT itself fails. In-memory tombstones grow only after a
    // successful commit.
    if (!exec(failed ? "ROLLBACK" : "COMMIT")) return false;
    if (failed) return false;
    if (recordTombstones) tombstones_.insert(hashes.begin(), hashes.end());
    return true;
}

// Deletes this wallet's rows from all three tables; step results are not checked. In-memory
// tombstones are cleared even without a database, and the key and unlocked state stay as they
// were.
void ChatStore::clearWallet() {
    if (!walletTag_.empty() && db_) {
        for (const char* sql : {"DELETE FROM chat_messages WHERE wallet_tag = ?", "DELETE FROM chat_deleted WHERE wallet_tag = ?",
                                "DELETE FROM chat_pins WHERE wallet_tag = ?"}) {
            SqliteStatement st(db_, sql);
            if (st && st.text(1, walletTag_)) st.step();
        }
    }
    tombstones_.clear();
}

// ---- Pinned keys ----

std::string ChatStore::pinHash(const std::string& address) const {
    // The hashed text is "pin:" followed by the address under the storage key, so the row key
    // never contains the address itself.
    std::array<unsigned char, kKeyBytes> digest{};
    if (!keyedHash("pin:" + address, storageKey_.data(), storageKey_.size(), digest)) return {};
    return hexOf(digest.data(), digest.size());
}

bool ChatStore::savePin(const std::string& address, const std::string& key) {
    // An empty address is refused. An empty key is written here, but loadPins skips it.
    if (!unlocked_ || !open() || address.empty()) return false;
    json doc = {{"z", address}, {"p", key}};
    std::string plaintext = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    std::vector<unsigned char> nonce, ciphertext;
    const bool sealed = sealRow(plaintext, std::string(kPinDataPrefix) + walletTag_, nonce, ciphertext);
    wipeText(plaintext);
    if (!sealed) return false;
    SqliteStatement st(db_, kUpsertPin);
    if (!st) noteResult(sqlite3_errcode(db_));
    if (!st || !st.text(1, walletTag_) || !st.text(2, pinHash(address)) || !st.blob(3, nonce) || !st.blob(4, ciphertext))
        return false;
    return noteResult(st.step()) == SQLITE_DONE;
}

// The whole restore is one transaction. Messages go through upsert, so tombstones do not stop
// them.
bool ChatStore::restore(const std::vector<ChatMessage>& messages,
                        const std::unordered_map<std::string, std::string>& pins) {
    if (!unlocked_ || !open()) return false;
    if (!exec("BEGIN")) return false;
    bool ok = true;
    // writeRow is placed before && ok, so every row is still attempted after an earlier failure.
    for (const ChatMessage& m : messages) ok = writeRow(m, kUpsert) && ok;
    // savePin's own open call returns at once because the handle is already open inside the
    // transaction.
    for (const auto& [address, key] : pins) ok = savePin(address, key) && ok;
    if (!exec(ok ? "COMMIT" : "ROLLBACK")) return false;
    return ok;
}

// Pins come back in rowid order. Rows that fail to open, do not parse, or lack a non-empty string
// "z" or "p" are skipped.
std::vector<std::pair<std::string, std::string>> ChatStore::loadPins() {
    std::vector<std::pair<std::string, std::string>> out;
    if (!unlocked_ || !open()) return out;
    SqliteStatement st(db_, "SELECT nonce, payload FROM chat_pins WHERE wallet_tag = ? ORDER BY rowid");
    if (!st) noteResult(sqlite3_errcode(db_));
    if (!st || !st.text(1, walletTag_)) return out;
    const std::string ad = std::string(kPinDataPrefix) + walletTag_;
    std::string plaintext;
    int rc = SQLITE_ROW;
    while ((rc = st.step()) == SQLITE_ROW) {
        if (!openRow(st.blobColumn(0), st.blobColumn(1), ad, plaintext)) continue;
        const json doc = util::parseJsonBoundedOrDiscarded(plaintext);
        wipeText(plaintext);
        const auto z = doc.is_object() ? doc.find("z") : doc.end();
        const auto p = doc.is_object() ? doc.find("p") : doc.end();
        if (z == doc.end() || p == doc.end() || !z->is_string() || !p->is_string()) continue;
        if (z->get_ref<const std::string&>().empty() || p->get_ref<const std::string&>().empty()) continue;
        out.emplace_back(z->get<std::string>(), p->get<std::string>());
    }
    noteResult(rc);
    return out;
}

}  // namespace quorvex::chat
