#pragma once
// The per-wallet transaction history cache: an SQLite file in the program's
// configuration folder holding, per wallet, a sealed snapshot of the
// transaction list and of the shielded scan heights, so the history shows
// and the scan resumes before the node has been asked anything.
//
// Only the wallet hash, the salt, the nonce, the chain tip, the update time
// and the sizes lie in clear; the key is derived from a passphrase and the
// wallet's salt (Argon2id) and the snapshot sealed with XChaCha20-Poly1305.
// The file is an outside format: statements, key derivation and snapshot JSON
// must not change. Main thread only; nothing here throws.
//
// A damaged file (not a database, malformed, tables of another shape), or
// one of a newer format that the cache cannot write (a column it does not
// fill, a constraint that refuses its rows, triggers that drop them: a store
// that does not read back), is set aside once per run as
// "<path>.corrupt-<unix seconds>", with one log line,
// and a fresh file started that the next store fills; damaged again in the
// same run, the cache stays closed until the program starts again.
#include "services/wallet_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace quorvex {

// What a load found; tipHeight, tipHash and updatedAt come from the row's
// columns, not from the sealed JSON.
struct TransactionHistorySnapshot {
    bool loaded = false;
    int tipHeight = 0;
    std::string tipHash;
    std::int64_t updatedAt = 0;
    std::vector<TransactionInfo> transactions;
    std::unordered_map<std::string, int> shieldedScanHeights;
};

class TransactionHistoryCache {
public:
    // Part of every seal's additional data, before the wallet hash. Another
    // label makes every existing snapshot unreadable: never change it.
    static constexpr std::string_view kAdditionalDataLabel = "corvalune-tx-history-cache-v1:";
    static_assert(kAdditionalDataLabel.size() == 30);
    static constexpr std::size_t kKeyBytes = 32;
    static constexpr std::size_t kSaltBytes = 16;
    static constexpr std::size_t kNonceBytes = 24;
    static constexpr std::size_t kTagBytes = 16;

    // transaction_history.sqlite in the program's configuration folder.
    TransactionHistoryCache();
    explicit TransactionHistoryCache(std::string path);
    // Wipes the key and closes the file.
    ~TransactionHistoryCache();
    TransactionHistoryCache(const TransactionHistoryCache&) = delete;
    TransactionHistoryCache& operator=(const TransactionHistoryCache&) = delete;

    // Empty for a wallet without addresses; otherwise "wallet-addresses-v1"
    // and a line feed, then one "z:<address>" or "t:<address>" line per
    // non-empty address, sorted by bytes, each ended by a line feed. The
    // order in which the node lists its addresses does not matter.
    static std::string buildWalletIdentity(const std::vector<std::string>& shielded,
                                           const std::vector<std::string>& transparent);
    // BLAKE2b-256 of the text (no key), as 64 lower-case hex digits.
    static std::string walletHash(const std::string& text);
    // The label followed by the wallet hash: 94 bytes.
    static std::string additionalData(const std::string& walletHash);

    // Derives the wallet's key from passphrase and its salt (a salt of the
    // wrong length is drawn anew). A wrong passphrase is not detected here:
    // its key simply opens nothing. An empty identity or passphrase fails.
    bool unlock(const std::string& identity, const std::string& passphrase);
    void lock();
    bool isUnlockedFor(const std::string& identity) const;
    // Seals and writes the whole snapshot, then deletes every other wallet's
    // snapshot and salt, and checkpoints the journal into the file. A store
    // whose tip, transactions and scan heights equal those this object last
    // wrote for the wallet (under the same key, the row not deleted since)
    // writes nothing: an idle wallet leaves the file alone, and the update
    // time in the row stays that of the last change. False leaves the
    // previous snapshot in place.
    bool store(const std::string& identity, int tipHeight, const std::string& tipHash,
               const std::vector<TransactionInfo>& transactions, std::int64_t updatedAt,
               const std::unordered_map<std::string, int>& shieldedScanHeights);
    // The snapshot when it opens and parses. With currentTipHeight above 0 a
    // snapshot from a higher tip, or from the same tip with another hash, is
    // deleted instead: it belongs to a chain the node no longer follows.
    TransactionHistorySnapshot load(const std::string& identity, int currentTipHeight,
                                    const std::string& currentTipHash);
    // Snapshot rows in the file; 0 on any failure.
    int count();
    void deleteWallet(const std::string& identity);
    void close();

    const std::string& path() const { return path_; }
    // Where a damaged file was kept once it was replaced, given out once:
    // the caller tells the user. Empty when it could not be moved.
    std::optional<std::string> takeReplacedNotice();
    // The file set aside was not damaged but of a newer format that this
    // version cannot write (a column it does not fill, a constraint that
    // refuses its rows, triggers that drop them).
    bool replacedNewerFormat() const { return replacedNewerFormat_; }

private:
    struct Row {
        int tipHeight = 0;
        std::string tipHash;
        std::int64_t updatedAt = 0;
        std::vector<unsigned char> nonce;
        std::vector<unsigned char> ciphertext;
    };

    bool open();
    // Journal settings and tables of a file that opened.
    bool prepare();
    // The text of what SQLite says is wrong with the open file; empty when
    // it reads as this cache's database (or is new).
    std::string damageOfOpenFile();
    // Remembers a failed statement that met a damaged file; the next open
    // replaces it.
    void noteFailure();
    // As noteFailure, and a write the file refuses (a broken constraint)
    // counts as damage too: the file is of a shape the cache cannot write.
    void noteWriteFailure();
    // A write the statement reported done that the table did not take.
    void noteWriteNotTaken(const char* table);
    // The wallet's row holds exactly this nonce and ciphertext.
    bool rowHolds(const std::string& hash, const std::vector<unsigned char>& nonce,
                  const std::vector<unsigned char>& ciphertext);
    // Closes, sets the damaged file aside and opens a fresh one (once per run).
    bool replaceDamaged(const std::string& reason);
    bool createTables();
    bool logSqlError(const char* sql);
    std::vector<unsigned char> getOrCreateSalt(const std::string& hash);
    bool deriveKey(const std::string& passphrase, const std::vector<unsigned char>& salt,
                   std::array<unsigned char, kKeyBytes>& out) const;
    bool encrypt(const std::string& hash, const std::string& plaintext, std::vector<unsigned char>& nonce,
                 std::vector<unsigned char>& ciphertext) const;
    bool decrypt(const std::string& hash, const std::vector<unsigned char>& nonce,
                 const std::vector<unsigned char>& ciphertext, std::string& plaintext) const;
    bool readRow(const std::string& hash, Row& row);
    void deleteWalletHash(const std::string& hash);
    void pruneOtherWallets(const std::string& hash);

    void forgetStoredDigest();

    sqlite3* db_ = nullptr;
    std::string path_;
    bool replaced_ = false;    // a damaged file was set aside in this run
    bool replacedNewerFormat_ = false;  // ... and it was of a newer format
    bool unusable_ = false;    // damaged again or not movable: closed for the run
    std::string damageSeen_;   // damage a statement met, settled by the next open
    std::optional<std::string> replacedNotice_;
    std::array<unsigned char, kKeyBytes> key_{};
    bool unlocked_ = false;
    std::string unlockedHash_;
    std::vector<unsigned char> salt_;  // the unlocked key's salt
    // What the last store wrote: the wallet hash and a digest of its tip,
    // transactions and scan heights. Emptied by every unlock, lock, delete
    // and close, so the next store after any of them writes.
    std::string storedHash_;
    std::array<unsigned char, 32> storedDigest_{};
};

}  // namespace quorvex
